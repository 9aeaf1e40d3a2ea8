/*
 * Produces repeatable benchmark input as byte vectors, cut to the size asked. Prose and HTML both
 * come from a seeded word generator whose vocabulary is built once, in its constructor, and whose
 * random state then advances with each word, sentence or choice drawn. The order of those draws
 * therefore decides the output: one extra draw changes everything after it. Machine code is read
 * from shared libraries on disk instead, so that input depends on the machine and can come out
 * shorter than asked.
 */
#include "bench/encode_inputs.h"

#include <dlfcn.h>

#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vqx::bench {

namespace {

// Words made of syllables, drawn with Zipf's law as the words of running prose are, in sentences
// and paragraphs of ragged lines.
class ProseWriter {
public:
    // The seed alone fixes the vocabulary and all that is drawn later, with the same standard
    // library: the sequence of mt19937 is laid down by the C++ standard, but the way the
    // distributions map it to values is not.
    explicit ProseWriter(uint32_t seed) : rng_(seed)
    {
        static const char* const syllables[] = {"the", "an", "er", "in", "on", "at", "re", "st", "en", "ing",
                                                "ou", "ed", "is", "it", "al", "ar", "or", "te", "ti", "ve",
                                                "co", "de", "ra", "li", "se", "me", "ne", "pro", "com", "ment",
                                                "tion", "ly", "ex", "ma", "pa", "ho", "wi", "ca", "ta", "ro"};
        std::uniform_int_distribution<int> syllable(0, sizeof syllables / sizeof *syllables - 1);
        std::uniform_int_distribution<int> count(1, 3);
        // The common words go in first because a word's place in the list is its rank, and the
        // rank decides how often it is drawn.
        for (const char* w : {"the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "he", "was", "for",
                              "on", "are", "as", "with", "his", "they", "at", "be", "this", "have", "from"})
            words_.push_back(w);
        // Made-up words fill the list up to 4000 entries. The same word may come up twice, which
        // only makes it likelier to be drawn.
        while (words_.size() < 4000) {
            std::string w;
            for (int n = count(rng_); n > 0; --n)
                w += syllables[syllable(rng_)];
            words_.push_back(w);
        }
        std::vector<double> weights;
        // Rank r gets the weight 1/r, so "the" (rank 1) is drawn twice as often as "of" (rank 2)
        // and 100 times as often as the word at rank 100. Ranks start at 1 to keep the division
        // defined.
        for (size_t r = 1; r <= words_.size(); ++r)
            weights.push_back(1.0 / static_cast<double>(r));
        pick_ = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }

    std::string Sentence()
    {
        std::uniform_int_distribution<int> length(4, 22);
        std::string s;
        const int n = length(rng_);
        for (int i = 0; i < n; ++i) {
            std::string w = words_[pick_(rng_)];
            // The capital is plain ASCII arithmetic, which holds because the common words and the
            // syllables all begin with a lowercase letter.
            if (i == 0)
                w[0] = static_cast<char>(w[0] - 'a' + 'A');
            s += w;
            if (i + 1 < n)
                s += rng_() % 11 == 0 ? ", " : " ";
        }
        s += rng_() % 9 == 0 ? "? " : ". ";
        return s;
    }

    // A paragraph broken into lines of at most 72 characters.
    std::string Paragraph()
    {
        std::string text;
        for (int n = 2 + static_cast<int>(rng_() % 6); n > 0; --n)
            text += Sentence();
        std::string out;
        size_t lineStart = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            out += text[i];
            // The line is broken at the first space that brings it past 64 characters. The newline
            // replaces that space, so breaking never changes the length of the text and never
            // splits a word.
            if (text[i] == ' ' && out.size() - lineStart > 64) {
                out.back() = '\n';
                lineStart = out.size();
            }
        }
        return out + "\n\n";
    }

    std::string Word() { return words_[pick_(rng_)]; }
    uint32_t Next() { return rng_(); }

private:
    std::mt19937 rng_;
    std::vector<std::string> words_;
    std::discrete_distribution<size_t> pick_;
};

// Copies the first size bytes, wherever that falls, so a word or an HTML tag may be cut in two at
// the end. A shorter text is returned whole.
std::vector<uint8_t> Cut(const std::string& text, size_t size)
{
    return std::vector<uint8_t>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(size, text.size())));
}

}  // namespace

std::vector<uint8_t> MakeText(size_t size)
{
    ProseWriter prose(1);
    std::string text;
    // The spare 4096 bytes hold the last paragraph's overshoot without a reallocation: at most 7
    // sentences of 22 words, each word up to 12 letters plus a comma and a space, come to about
    // 2200 bytes.
    text.reserve(size + 4096);
    while (text.size() < size)
        text += prose.Paragraph();
    return Cut(text, size);
}

// Whole pages are appended until the size is reached, then the last one is cut. The generator has
// another seed than MakeText's, so the two inputs do not share their prose.
std::vector<uint8_t> MakeHtml(size_t size)
{
    ProseWriter prose(2);
    std::string html;
    html.reserve(size + 65536);
    for (int page = 0; html.size() < size; ++page) {
        html += "<HTML>\n<HEAD>\n<TITLE>" + prose.Word() + " " + prose.Word() + "</TITLE>\n</HEAD>\n";
        html += "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\">\n";
        html += "<H1><FONT FACE=\"Arial\" COLOR=\"#800000\">" + prose.Sentence() + "</FONT></H1>\n";
        for (int block = 3 + static_cast<int>(prose.Next() % 8); block > 0; --block) {
            // Of the five equally likely draws, 3 and 4 both fall to the default, so about two
            // blocks in five are paragraphs and one in five each a table, a list or a picture.
            switch (prose.Next() % 5) {
            case 0:
                html += "<TABLE BORDER=1 CELLPADDING=4 WIDTH=\"100%\">\n";
                for (int row = 2 + static_cast<int>(prose.Next() % 5); row > 0; --row) {
                    html += "<TR>";
                    for (int cell = 0; cell < 3; ++cell)
                        html += "<TD ALIGN=LEFT VALIGN=TOP>" + prose.Word() + " " + prose.Word() + "</TD>";
                    html += "</TR>\n";
                }
                html += "</TABLE>\n";
                break;
            case 1:
                html += "<UL>\n";
                for (int item = 2 + static_cast<int>(prose.Next() % 6); item > 0; --item)
                    html += "<LI><A HREF=\"" + prose.Word() + "\\" + prose.Word() + ".htm\">" + prose.Sentence() +
                            "</A>\n";
                html += "</UL>\n";
                break;
            case 2:
                html += "<P ALIGN=CENTER><IMG SRC=\"images\\" + prose.Word() + std::to_string(prose.Next() % 40) +
                        ".gif\" WIDTH=" + std::to_string(32 + prose.Next() % 400) +
                        " HEIGHT=" + std::to_string(32 + prose.Next() % 300) + " ALT=\"" + prose.Word() + "\"></P>\n";
                break;
            default:
                html += "<P>" + prose.Paragraph() + "<B>" + prose.Sentence() + "</B><I>" + prose.Word() +
                        "</I> <A HREF=\"page" + std::to_string(prose.Next() % 200) + ".htm\">" + prose.Word() +
                        "</A></P>\n";
                break;
            }
        }
        html += "<HR>\n<P><FONT SIZE=2>Page " + std::to_string(page) + "</FONT></P>\n</BODY>\n</HTML>\n";
    }
    return Cut(html, size);
}

std::vector<uint8_t> MakeBinary(size_t size)
{
    namespace fs = std::filesystem;
    // The address of a Qt function leads to the file of the library that holds it, and so to the
    // directory to search, with no path built in.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&qVersion), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const fs::path dir = fs::path(info.dli_fname).parent_path();
    // The Qt libraries first, then the other shared libraries beside them, until there is enough.
    std::vector<fs::path> libraries, others;
    // With an error code, a directory that cannot be opened yields an empty range instead of an
    // exception, and the result is then empty.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Only versioned names such as libx.so.1 pass. Symbolic links are left out because they
        // usually name a library in the same directory, which would then be read twice.
        if (name.rfind("lib", 0) != 0 || name.find(".so.") == std::string::npos || !entry.is_regular_file(ec) ||
            entry.is_symlink(ec))
            continue;
        (name.rfind("libQt6", 0) == 0 ? libraries : others).push_back(entry.path());
    }
    // Directory order is unspecified. Sorting each group makes the same set of files give the same
    // bytes on every run.
    std::sort(libraries.begin(), libraries.end());
    std::sort(others.begin(), others.end());
    libraries.insert(libraries.end(), others.begin(), others.end());
    std::vector<uint8_t> out;
    for (const fs::path& library : libraries) {
        if (out.size() >= size)
            break;
        std::ifstream f(library, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    out.resize(std::min(out.size(), size));
    return out;
}

}  // namespace vqx::bench
