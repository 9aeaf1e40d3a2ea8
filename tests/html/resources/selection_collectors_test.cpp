#include <gtest/gtest.h>

#include <array>
#include <string>

#include "html/resources/selection_collectors.h"
#include "platform/testing/recording_services.h"

namespace vqx::html {
namespace {

// The text of two paragraphs as the sections hand it over: an image's place-holder (4) in the first, a
// form control's (2) in the second, each paragraph ended through AddLine.
void FeedTwoParagraphs(SelectionCounter& collector)
{
    collector.Add("   ");
    collector.AddLine("one \x04two");
    collector.Add("three\x02");
    collector.AddLine("");
}

TEST(SelectionCollectors, CountAndCopyWithoutPlaceHoldersButWithLineBreaks)
{
    SelectionCounter counter;
    FeedTwoParagraphs(counter);
    EXPECT_EQ(counter.Finish(), 19);  // 3 spaces, "one two", CR LF, "three", CR LF

    std::array<char, 64> storage;
    storage.fill('#');
    SelectionBuffer buffer(storage);
    FeedTwoParagraphs(buffer);
    EXPECT_EQ(buffer.Finish(), 20);  // the terminator counts
    EXPECT_EQ(std::string(storage.data()), "   one two\r\nthree\r\n");
    EXPECT_EQ(storage[20], '#') << "nothing written past the terminator";

    platform::testing::RecordingClipboard clipboard;
    ClipboardCollector copy(clipboard);
    FeedTwoParagraphs(copy);
    EXPECT_EQ(copy.Finish(), 20);
    ASSERT_EQ(clipboard.history.size(), 1u);
    EXPECT_EQ(clipboard.history[0], "   one two\r\nthree\r\n");
}

TEST(SelectionCollectors, EmptySelections)
{
    SelectionCounter counter;
    EXPECT_EQ(counter.Finish(), 0);

    std::array<char, 4> storage = {'x', 'x', 'x', 'x'};
    SelectionBuffer buffer(storage);
    EXPECT_EQ(buffer.Finish(), 1);
    EXPECT_EQ(storage[0], '\0');
    EXPECT_EQ(storage[1], 'x');

    platform::testing::RecordingClipboard clipboard;
    ClipboardCollector copy(clipboard);
    EXPECT_EQ(copy.Finish(), 1);
    ASSERT_EQ(clipboard.history.size(), 1u);
    EXPECT_EQ(clipboard.history[0], "") << "an empty selection still replaces the clipboard";
}

TEST(SelectionCollectors, BuffersStopOneShortOfTheirSize)
{
    std::array<char, 5> storage;
    SelectionBuffer buffer(storage);
    buffer.Add("ab\x04");
    buffer.Add("cdefg");
    EXPECT_EQ(buffer.Count(), 4);
    EXPECT_EQ(buffer.Finish(), 5);
    EXPECT_EQ(std::string(storage.data()), "abcd");

    // A character goes in whole or not at all, and nothing after one left out.
    std::array<char, 6> small;
    SelectionBuffer greek(small);
    greek.Add("αβ");
    greek.Add("γa");
    EXPECT_EQ(greek.Finish(), 5);
    EXPECT_EQ(std::string(small.data()), "αβ");

    // A buffer without room even for the terminator is left alone.
    char untouched = 'u';
    SelectionBuffer none(std::span<char>(&untouched, 0));
    none.Add("abc");
    EXPECT_EQ(none.Finish(), 0);
    EXPECT_EQ(untouched, 'u');

    // More selected characters than the clipboard's buffer holds reach the clipboard as the first
    // kBufferSize - 1; fewer than expected are all copied.
    std::string selection;
    for (int i = 0; i < ClipboardCollector::kBufferSize + 100; ++i)
        selection.push_back(static_cast<char>('a' + i % 26));
    platform::testing::RecordingClipboard clipboard;
    ClipboardCollector copy(clipboard);
    copy.Add(selection.substr(0, 100));
    copy.Add(selection.substr(100));
    EXPECT_EQ(copy.Finish(), ClipboardCollector::kBufferSize);
    ASSERT_EQ(clipboard.history.size(), 1u);
    EXPECT_EQ(clipboard.history[0], selection.substr(0, ClipboardCollector::kBufferSize - 1));

    ClipboardCollector expecting(clipboard, 135690);
    expecting.Add(selection.substr(0, 135690));
    EXPECT_EQ(expecting.Finish(), 135691);
    EXPECT_EQ(clipboard.Text(), selection.substr(0, 135690));
}

}  // namespace
}  // namespace vqx::html
