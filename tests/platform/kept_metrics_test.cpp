/*
 * Checks that text measures and picture sizes noted during one run can answer for the real canvas
 * and picture readers in a later one. A recorder passes questions on to the real object and fills
 * a KeptMetrics; KeptMetricsCanvas and KeptPictureReaders then answer from those facts alone, and
 * a question the facts do not cover is noted as a miss that stays noted. The later tests put the
 * facts in a file, which is believed only under the setup it was written in, is merged with new
 * facts by Keep, and must survive damage and two processes writing at once.
 */
#include "platform/kept_metrics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/fixed_metric_canvas.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace vqx::platform {
namespace {

namespace fs = std::filesystem;
using testing::FixedMetricCanvas;

// Advances in 1/64 pixel that differ from character to character, added up and rounded half up as
// the toolkit measures a string (the overhang added): no single character's extent tells its advance.
class SixtyFourthsCanvas : public FixedMetricCanvas {
public:
    // Gives 300 to 510 sixty-fourths, from about 4.7 to just under 8 pixels. The letter a, code
    // 97, gets 300 + 3589 % 211 = 302.
    static int32_t Advance(unsigned char c) { return 300 + (c * 37) % 211; }
    Size TextExtent(std::string_view text) override
    {
        int64_t total = 0;
        for (char c : text)
            total += Advance(static_cast<unsigned char>(c));
        // The sum is rounded once, not character by character: one a is (302 + 32) >> 6 = 5
        // pixels, but two are (604 + 32) >> 6 = 9 and not 10, before the overhang.
        return Size{static_cast<int>((total + 32) >> 6) + Metrics().overhang, Metrics().height};
    }
    size_t FitText(std::string_view text, int width) override { return Canvas::FitText(text, width); }
};

// A face that tucks V under A: a string is not the sum of its characters.
class KerningCanvas : public FixedMetricCanvas {
public:
    Size TextExtent(std::string_view text) override
    {
        Size extent = FixedMetricCanvas::TextExtent(text);
        // Each pair costs 2 pixels, so AVA comes out 2 narrower than its three characters added
        // up. That is what makes this font unfit to be kept by character.
        for (size_t at = text.find("AV"); at != std::string_view::npos; at = text.find("AV", at + 1))
            extent.width -= 2;
        return extent;
    }
    size_t FitText(std::string_view text, int width) override { return Canvas::FitText(text, width); }
};

const FontDescription kFonts[] = {
    {"Times New Roman", 12, {}, kBlack},
    {"Arial", 10, FontStyle::Italic, kBlack},  // the fixed canvas gives italic an overhang
    {"Courier New", 14, FontStyle::Bold | FontStyle::Underline, kBlack},
};
// Plain letters, Latin-1 bytes, UTF-8 sequences, the empty text.
const std::string_view kTexts[] = {"", "a", "Hello, world", "The quick brown fox jumps.", "caf\xE9 \xFF",
                                   "na\xC3\xAFve \xE2\x82\xAC 5"};
// Takes in a negative width and zero. On the sixty-fourths canvas 120 is too narrow for the
// longest text, 26 characters of at least 300/64 pixels each, and 10000 has room for every one.
const int kWidths[] = {-1, 0, 7, 40, 120, 10000};

// Asks real, through a recorder, what a layout asks of every font, text and width.
void AskEverything(Canvas& canvas)
{
    // The answers are dropped, because the calls are made for what a recorder notes while it
    // passes them on. SetFont comes first, as the questions are about the font then set.
    for (const FontDescription& font : kFonts) {
        canvas.SetFont(font);
        canvas.Metrics();
        for (std::string_view text : kTexts) {
            canvas.TextExtent(text);
            for (int width : kWidths)
                canvas.FitText(text, width);
        }
    }
}

template <typename Real>
void ExpectKeptAnswersAsReal()
{
    Real real;
    KeptMetrics facts;
    MetricsRecorder recorder(real, facts);
    AskEverything(recorder);
    KeptMetricsCanvas kept(facts, real.Device());
    for (const FontDescription& font : kFonts) {
        SCOPED_TRACE(font.face);
        real.SetFont(font);
        kept.SetFont(font);
        const TextMetrics a = real.Metrics(), b = kept.Metrics();
        EXPECT_EQ(std::tie(a.height, a.ascent, a.descent, a.externalLeading, a.overhang),
                  std::tie(b.height, b.ascent, b.descent, b.externalLeading, b.overhang));
        for (std::string_view asked : kTexts) {
            // The text asked, and the same characters in an order nobody asked.
            const std::string reversed(asked.rbegin(), asked.rend());
            // The reversed text has the same characters but was not measured as a string, so facts
            // kept by whole string would fail here; the answer has to come from advances added up.
            for (std::string_view text : {asked, std::string_view(reversed)}) {
                if (text != asked && text.find('\xC3') != std::string_view::npos)
                    continue;  // reversed UTF-8 is other characters
                SCOPED_TRACE(std::string(text));
                EXPECT_EQ(kept.TextExtent(text), real.TextExtent(text));
                for (int width : kWidths)
                    EXPECT_EQ(kept.FitText(text, width), real.FitText(text, width)) << width;
            }
        }
    }
    EXPECT_FALSE(kept.Missed());
}

TEST(KeptMetricsTest, WhatWasRecordedIsAnsweredAsTheRealCanvasAnswersIt)
{
    {
        SCOPED_TRACE("whole pixels, with overhang");
        ExpectKeptAnswersAsReal<FixedMetricCanvas>();
    }
    {
        SCOPED_TRACE("sixty-fourths rounded from their sum");
        // Needs advances finer than the whole pixels TextExtent returns: widths added up from
        // single rounded characters would drift from the real ones.
        ExpectKeptAnswersAsReal<SixtyFourthsCanvas>();
    }
}

TEST(KeptMetricsTest, AFontWhoseTextIsNotItsCharactersAddedUpIsLeftToTheRealCanvas)
{
    // A page that asks for A and V apart still has the pair measured when the font is first met.
    for (std::string_view asked : {"AVA", "A"}) {
        SCOPED_TRACE(std::string(asked));
        KerningCanvas real;
        KeptMetrics facts;
        MetricsRecorder recorder(real, facts);
        recorder.SetFont(kFonts[0]);
        // The recorder hands on the real width, kerning included, and still marks the font as not
        // additive. In the second round that has to happen although the text asked holds no pair.
        EXPECT_EQ(recorder.TextExtent(asked), real.TextExtent(asked));
        ASSERT_EQ(facts.Fonts().size(), 1u);
        EXPECT_FALSE(facts.Fonts().begin()->second.additive);
        KeptMetricsCanvas kept(facts, real.Device());
        kept.SetFont(kFonts[0]);
        // The whole font is given up, not only its text: even Metrics, which kerning does not
        // touch, is a miss.
        EXPECT_THROW(kept.Metrics(), MetricsMiss);
        EXPECT_TRUE(kept.Missed());
    }
}

TEST(KeptMetricsTest, EveryQuestionTheFactsCannotAnswerIsAMissThatStaysKnown)
{
    FixedMetricCanvas real;
    KeptMetrics facts;
    MetricsRecorder recorder(real, facts);
    recorder.SetFont(kFonts[0]);
    // The cases below are built around a, b and c being the plain characters measured: d and z are
    // unknown, while cab can be answered.
    recorder.TextExtent("abc");
    recorder.TextExtent("ab\xCC\x81");  // asked, and still not kept
    const Bitmap picture(2, 2);
    // Lambdas without captures turn into plain function pointers, so a case can use its canvas and
    // names of namespace scope, but not the local picture; StretchDraw is therefore asked after
    // the loop.
    const struct {
        const char* what;
        void (*ask)(KeptMetricsCanvas&);
    } cases[] = {
        {"a font never measured", [](KeptMetricsCanvas& c) { c.SetFont(kFonts[1]); c.Metrics(); }},
        {"the same font at another resolution", [](KeptMetricsCanvas& c) { c.SetLogicalResolution(600); c.Metrics(); }},
        {"a character never measured", [](KeptMetricsCanvas& c) { c.TextExtent("abcd"); }},
        {"a mark, whose room depends on its letter", [](KeptMetricsCanvas& c) { c.TextExtent("ab\xCC\x81"); }},
        {"a fit over a character never measured", [](KeptMetricsCanvas& c) { c.FitText("abz", 1000); }},
        {"text drawn", [](KeptMetricsCanvas& c) { c.TextOut({0, 0}, "abc"); }},
        {"a rectangle filled", [](KeptMetricsCanvas& c) { c.FillRect({0, 0, 4, 4}); }},
        {"a line", [](KeptMetricsCanvas& c) { c.Line({0, 0}, {4, 4}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new canvas for each case, since a miss stays noted and would hide whether the next
        // case makes one of its own.
        KeptMetricsCanvas kept(facts, real.Device());
        kept.SetFont(kFonts[0]);
        EXPECT_EQ(kept.TextExtent("cab"), real.TextExtent("cab"));
        // The engine lets some faults pass; the canvas still knows it was asked what it cannot answer.
        try {
            c.ask(kept);
            ADD_FAILURE() << "answered";
        } catch (const MetricsMiss&) {
        }
        EXPECT_TRUE(kept.Missed());
    }
    KeptMetricsCanvas kept(facts, real.Device());
    EXPECT_THROW(kept.StretchDraw({0, 0, 2, 2}, picture), MetricsMiss);
}

TEST(KeptMetricsTest, RunsThatDisagreeAboutAFontLeaveItToTheRealCanvas)
{
    KeptMetrics kept, same, other;
    FixedMetricCanvas real;
    for (KeptMetrics* facts : {&kept, &same}) {
        MetricsRecorder recorder(real, *facts);
        recorder.SetFont(kFonts[0]);
        // The two runs overlap in b and agree on it, so the merge can join them into a, b and c.
        recorder.TextExtent(facts == &kept ? "ab" : "bc");
    }
    kept.Merge(same);
    const std::string key = kept.Fonts().begin()->first;
    EXPECT_TRUE(kept.Find(key)->additive);
    for (char32_t c : {U'a', U'b', U'c'})
        EXPECT_TRUE(kept.Find(key)->advances.contains(c));
    other.Entry(key) = *kept.Find(key);
    // One advance that differs is enough. Neither run is taken to be right: the font stops being
    // additive and its advances are dropped, so that later questions go to the real canvas.
    other.Entry(key).advances['b'] += 64;
    kept.Merge(other);
    EXPECT_FALSE(kept.Find(key)->additive);
    EXPECT_TRUE(kept.Find(key)->advances.empty());
}

TEST(KeptMetricsTest, MergingHoldsTheBounds)
{
    KeptMetrics kept, many;
    for (size_t i = 0; i < KeptMetrics::kMaxFonts + 20; ++i) {
        KeptFont& font = many.Entry("face" + std::to_string(i));
        font.hasMetrics = true;
        for (char32_t c = 0; c < 200; ++c)
            font.advances[c] = 64;
    }
    kept.Merge(many);
    EXPECT_EQ(kept.Fonts().size(), KeptMetrics::kMaxFonts);
    size_t advances = 0;
    for (const auto& [key, font] : kept.Fonts())
        advances += font.advances.size();
    // Whichever bound comes first is met exactly. If kMaxAdvances is less than 200 for each kept
    // font, the number of fonts is still kMaxFonts and some advances are left out.
    EXPECT_EQ(advances, std::min(KeptMetrics::kMaxAdvances, KeptMetrics::kMaxFonts * 200));
}

// Reads every picture as a 3 x 2 one, except those that begin with 'x', which it cannot read.
class FixedPictureReaders : public ImageLibrary {
public:
    Result<Bitmap> Decode(ImageFormat, std::span<const uint8_t> bytes) override
    {
        if (!bytes.empty() && bytes[0] == 'x')
            return Error{"unreadable"};
        Bitmap picture(3, 2);
        picture.SetHasAlpha(true);
        return picture;
    }
};

// The span is only a view, so the text must live as long as it is used.
std::span<const uint8_t> BytesOf(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

TEST(KeptMetricsTest, PicturesAreKnownByTheirBytesAndFormatAndReadAtTheirSize)
{
    FixedPictureReaders real;
    KeptMetrics facts;
    PictureRecorder recorder(real, facts);
    EXPECT_TRUE(recorder.Decode(ImageFormat::Png, BytesOf("picture")));
    EXPECT_FALSE(recorder.Decode(ImageFormat::Png, BytesOf("x-damaged")));

    KeptPictureReaders kept(facts);
    Result<Bitmap> read = kept.Decode(ImageFormat::Png, BytesOf("picture"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value().Width(), 3);
    EXPECT_EQ(read.Value().Height(), 2);
    EXPECT_TRUE(read.Value().HasAlpha());
    EXPECT_FALSE(kept.Decode(ImageFormat::Png, BytesOf("x-damaged")));
    EXPECT_FALSE(kept.Missed()) << "a picture its reader could not read is kept as such";
    // Near matches: the same bytes in another format, one letter in the other case, one byte more.
    // Decode fails for these as it does for the damaged picture, and Missed is what tells an
    // unknown picture from one known to be unreadable.
    for (auto [format, bytes] : {std::pair{ImageFormat::Jpeg, "picture"}, std::pair{ImageFormat::Png, "picturE"},
                                 std::pair{ImageFormat::Png, "picture "}}) {
        KeptPictureReaders fresh(facts);
        EXPECT_FALSE(fresh.Decode(format, BytesOf(bytes))) << bytes;
        EXPECT_TRUE(fresh.Missed()) << bytes;
    }
}

// On Linux this path leads to the running program, so the facts are tied to this test executable
// itself.
const Measurer kBy{"1.0", "/proc/self/exe"};

class KeptMetricsFileTest : public ::testing::Test {
protected:
    KeptMetricsFileTest()
    {
        FixedMetricCanvas real;
        MetricsRecorder recorder(real, facts_);
        AskEverything(recorder);
        facts_.KeepPicture(KeptMetrics::KeyOf(ImageFormat::Bmp, BytesOf("BM...")), {true, false, 640, 480});
        facts_.KeepPicture(KeptMetrics::KeyOf(ImageFormat::Jpeg, BytesOf("damaged")), {});
        watched_ = scratch_.Write("watched.so", "a library");
        facts_.Files = {watched_.string()};
    }
    fs::path File() const { return scratch_ / "cache" / "page-metrics"; }
    static std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Compares all the fonts but only one of the two pictures. FindPicture is tested before its
    // result is dereferenced, so facts that were refused give false and not a crash.
    bool Believed() const
    {
        const KeptMetrics read = KeptMetrics::Read(File(), kBy);
        const auto picture = KeptMetrics::KeyOf(ImageFormat::Bmp, BytesOf("BM..."));
        return read.Fonts() == facts_.Fonts() && read.FindPicture(picture) &&
               *read.FindPicture(picture) == *facts_.FindPicture(picture);
    }

    test_support::ScratchFolder scratch_;
    KeptMetrics facts_;
    fs::path watched_;
};

TEST_F(KeptMetricsFileTest, FactsWrittenAreReadBackUnderTheSameSetup)
{
    ASSERT_TRUE(facts_.Write(File(), kBy));
    EXPECT_TRUE(Believed());
    EXPECT_EQ(KeptMetrics::Read(File(), kBy).Files, facts_.Files);
}

TEST_F(KeptMetricsFileTest, ARunThatMeasuredNothingNewLeavesTheFileAsItIs)
{
    ASSERT_TRUE(KeptMetrics::Keep(File(), kBy, facts_));
    // A file put in place by a rename has another inode number than the one it replaces, so an
    // unchanged number shows that Keep put no new file there.
    const auto inode = [&] {
        struct stat st {};
        stat(File().c_str(), &st);
        return st.st_ino;
    };
    const ino_t first = inode();
    ASSERT_TRUE(KeptMetrics::Keep(File(), kBy, facts_));
    EXPECT_EQ(inode(), first);
    KeptMetrics more;
    // This object holds just one font, yet the earlier ones are found afterwards too: Keep adds to
    // what the file has instead of replacing it.
    more.Entry("another face") = facts_.Fonts().begin()->second;
    ASSERT_TRUE(KeptMetrics::Keep(File(), kBy, more));
    EXPECT_NE(inode(), first);
    const KeptMetrics read = KeptMetrics::Read(File(), kBy);
    EXPECT_TRUE(read.Find("another face"));
    EXPECT_TRUE(read.Find(facts_.Fonts().begin()->first));
}

TEST_F(KeptMetricsFileTest, AChangedSetupIsNotBelieved)
{
    ASSERT_TRUE(facts_.Write(File(), kBy));
    EXPECT_TRUE(KeptMetrics::Read(File(), Measurer{"1.1", kBy.program}).Empty()) << "another version of the program";
    EXPECT_TRUE(KeptMetrics::Read(File(), Measurer{kBy.version, watched_.string()}).Empty()) << "another program";
    {
        test_support::ScopedEnvironment variable("FONTCONFIG_FILE", (scratch_ / "fonts.conf").c_str());
        EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty()) << "another fontconfig configuration";
    }
    {
        test_support::ScopedEnvironment variable("QT_FONT_DPI", "120");
        EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty()) << "a variable of the toolkit";
    }
    {
        const fs::path fonts = scratch_ / "data";
        test_support::ScopedEnvironment variable("XDG_DATA_HOME", fonts.c_str());
        scratch_.Write("data/fonts/serif/old.ttf", "a face");
        // Written anew because the changed variable alone makes the earlier file unbelieved, and
        // the font checks would then prove nothing. The later writes in this test renew the
        // starting point for the same reason.
        ASSERT_TRUE(facts_.Write(File(), kBy));
        EXPECT_TRUE(Believed());
        scratch_.Write("data/fonts/serif/new.ttf", "a face");
        EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty()) << "a font installed for the user";
        ASSERT_TRUE(facts_.Write(File(), kBy));
        // A rename leaves the number of fonts and their contents as they were, so the names have
        // to count too.
        fs::rename(fonts / "fonts/serif/new.ttf", fonts / "fonts/serif/newer.ttf");
        EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty()) << "a font renamed";
    }
    ASSERT_TRUE(facts_.Write(File(), kBy));
    EXPECT_TRUE(Believed());
    scratch_.Write("watched.so", "a library, rebuilt");
    EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty()) << "a library the measuring program used";
}

TEST_F(KeptMetricsFileTest, ADamagedOrForeignFileIsNotBelievedAndIsReplaced)
{
    ASSERT_TRUE(facts_.Write(File(), kBy));
    const std::string whole = Bytes(File());
    // The version and the length, each changed with the checksum made right again.
    auto resealed = [&](size_t at, char value) {
        std::string bytes = whole;
        bytes[at] = value;
        bytes.resize(bytes.size() - 8);
        uint64_t sum = 0xCBF29CE484222325ull;
        for (unsigned char c : bytes)
            sum = (sum ^ c) * 0x100000001B3ull;
        for (int i = 0; i < 8; ++i)
            bytes += static_cast<char>(sum >> (8 * i));
        return bytes;
    };
    std::string flipped = whole;
    flipped[whole.size() / 2] ^= 0x20;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, whole.size() - 9)},
        {"cut to its header", whole.substr(0, 20)},
        {"a byte changed", flipped},
        {"longer", whole + "x"},
        {"another kind of file", "\x89PNG\r\n\x1a\n" + whole.substr(8)},
        {"another version of the format", resealed(8, static_cast<char>(whole[8] + 1))},
        {"a length that is not the file's", resealed(12, static_cast<char>(whole[12] + 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_.Write("cache/page-metrics", c.bytes);
        EXPECT_TRUE(KeptMetrics::Read(File(), kBy).Empty());
        // Keep must take a refused file for an empty one and not fail on it. Believed compares the
        // fonts as a whole, so a font merged in from the damaged bytes would show.
        ASSERT_TRUE(KeptMetrics::Keep(File(), kBy, facts_));
        EXPECT_TRUE(Believed());
    }
}

TEST_F(KeptMetricsFileTest, TwoWritersAtOnceLeaveOneGoodFile)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The folder goes too, so both writers start without it and may both have to make it.
        fs::remove_all(File().parent_path());
        std::vector<pid_t> writers;
        for (int w = 0; w < 2; ++w) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                bool kept = true;
                for (int i = 0; i < 20; ++i) {
                    KeptMetrics facts;
                    facts.Entry("writer" + std::to_string(w) + "-" + std::to_string(i)) = facts_.Fonts().begin()->second;
                    // Keep stands before the && so that it runs in every pass, also after one has
                    // failed.
                    kept = KeptMetrics::Keep(File(), kBy, facts) && kept;
                }
                // Ends the child at once: it must not go back into the test runner, run the
                // destructors of the fixture it shares a folder with, or flush output copied from
                // the parent.
                _exit(kept ? 0 : 1);
            }
            writers.push_back(pid);
        }
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // One whole file and nothing half-written beside it; what the writer that renamed last had
        // read and measured is in it.
        std::vector<fs::path> files(fs::directory_iterator(File().parent_path()), fs::directory_iterator());
        EXPECT_EQ(files, std::vector<fs::path>{File()});
        const KeptMetrics read = KeptMetrics::Read(File(), kBy);
        // Both writers may read the same file and then replace it in turn, so entries of the one
        // that was first can be lost. The very last rename comes from some writer's final pass,
        // number 19, so at least one of these two is there.
        EXPECT_TRUE(read.Find("writer0-19") || read.Find("writer1-19"));
    }
}

}  // namespace
}  // namespace vqx::platform
