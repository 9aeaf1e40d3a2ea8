// Where vqx dump breaks the lines of a paragraph, at many widths, with the desktop's faces: Chinese and
// Japanese between two characters but never before closing punctuation or after opening, and text with
// spaces as it always broke, whatever character set its page is written in.
#include <filesystem>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace vqx;

namespace {

constexpr std::string_view kClosing[] = {"。", "、", "，", "」", "）", "！", "？", "："};
constexpr std::string_view kOpening[] = {"「", "（"};

class LineBreaks : public ::testing::Test {
protected:
    // The dump of the page at the width.
    std::string Dump(const std::string& page, int width)
    {
        const fs::path file = scratch_.Write("page.html", page);
        const test_support::ProgramResult r = test_support::RunProgram(
            VQX_BINARY_DIR "/tools/vqx/vqx", {"dump", file.string(), "--width", std::to_string(width)},
            scratch_.Path());
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    // The text of each line the dump shows.
    std::vector<std::string> Lines(const std::string& page, int width)
    {
        std::vector<std::string> lines;
        const std::string dump = Dump(page, width);
        for (size_t at = dump.find("line \""); at != std::string::npos; at = dump.find("line \"", at)) {
            at += 6;
            const size_t end = dump.rfind("\" x=", dump.find('\n', at));
            lines.push_back(dump.substr(at, end - at));
        }
        return lines;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += line;
        return all;
    }
    static bool StartsWithAny(std::string_view text, std::span<const std::string_view> marks)
    {
        for (std::string_view mark : marks)
            if (text.starts_with(mark))
                return true;
        return false;
    }
    static bool EndsWithAny(std::string_view text, std::span<const std::string_view> marks)
    {
        for (std::string_view mark : marks)
            if (text.ends_with(mark))
                return true;
        return false;
    }

    test_support::ScratchFolder scratch_;
};

TEST_F(LineBreaks, ChineseAndJapaneseBreakBetweenCharactersButNotAtTheirPunctuation)
{
    const std::string text =
        "我能吞下玻璃而不伤身体。这是一段没有空格的中文文字，它在汉字之间换行，但不在句号、逗号或者「引号」"
        "之前换行（括号也一样）！日本語の文章も同じように、句読点の前では改行しません。";
    const std::string page = "<meta charset=utf-8><p>" + text;
    int betweenCharacters = 0;
    for (int width = 140; width <= 420; width += 14) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = Lines(page, width);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Joined(lines), text);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(i > 0 && StartsWithAny(lines[i], kClosing)) << lines[i];
            EXPECT_FALSE(i + 1 < lines.size() && EndsWithAny(lines[i], kOpening)) << lines[i];
            // A line that ends in neither punctuation nor a space was broken between two characters.
            if (i + 1 < lines.size() && !EndsWithAny(lines[i], kClosing) && !lines[i].ends_with(" "))
                ++betweenCharacters;
        }
    }
    EXPECT_GT(betweenCharacters, 10);
}

// Text with spaces keeps its breaks at the spaces; a word longer than the line stands whole on a line of
// its own. A page in UTF-8 lays out as the same page in the Windows character set does.
TEST_F(LineBreaks, TextWithSpacesBreaksAtTheSpacesInEveryCharacterSet)
{
    const std::string before = "The quick brown fox jumps over the lazy dog, and then ";
    const std::string word = "Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4nswitwenrente";
    const std::string after = " was paid to the captain's widow at last.";
    const std::string windows = "Donaudampfschifffahrtsgesellschaftskapit\xE4nswitwenrente";
    for (int width = 140; width <= 420; width += 28) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = Lines("<meta charset=utf-8><p>" + before + word + after, width);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Joined(lines), before + word + after);
        bool whole = false;
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].ends_with(" ")) << lines[i];
            whole = whole || lines[i].starts_with(word);
        }
        EXPECT_TRUE(whole);
        EXPECT_EQ(Dump("<meta charset=utf-8><p>" + before + word + after, width),
                  Dump("<p>" + before + windows + after, width));
    }
}

// Latin words inside Chinese or Japanese text are never cut, and the two kinds of text share lines.
TEST_F(LineBreaks, LatinWordsAmongChineseCharactersStayWhole)
{
    const std::string text = "这个程序叫做VQX View，它可以显示Greek、Cyrillic和Japanese的页面，也可以打印它们。";
    for (int width = 120; width <= 360; width += 12) {
        SCOPED_TRACE(width);
        const std::vector<std::string> lines = Lines("<meta charset=utf-8><p>" + text, width);
        EXPECT_EQ(Joined(lines), text);
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const char last = lines[i].back(), next = lines[i + 1].front();
            const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
            EXPECT_FALSE(letter(last) && letter(next)) << lines[i] << " | " << lines[i + 1];
        }
    }
}

}  // namespace
