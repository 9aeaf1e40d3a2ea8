/*
 * Tests how SoundPlayer drives a sound device: it opens a file, starts it, starts it again after a
 * successful end while loops remain, and then closes the device. A fake output logs the calls in
 * order and lets a test end a play by hand, so no sound or waiting is needed. The last test uses
 * the Qt output itself, with files it must refuse.
 */
#include "app/sound_player.h"

#include <fstream>

#include "platform/qt/qt_sound_output.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "tests/support/scratch_folder.h"

namespace vqx::app {
namespace {

using platform::PlayEnd;

// Records what the player asks of the device; a test ends plays by hand.
class FakeSoundOutput : public platform::SoundOutput {
public:
    platform::Status Open(const std::filesystem::path& file) override
    {
        log.push_back("open " + file.string());
        // The attempt is logged before this check, and open stays as it was, so a name containing
        // "bad" acts as a file the device refuses.
        if (file.string().find("bad") != std::string::npos)
            return platform::Error{"cannot open"};
        open = true;
        return platform::Status::Success();
    }
    platform::Status PlayFromStart() override
    {
        log.push_back("play");
        return platform::Status::Success();
    }
    void Close() override
    {
        log.push_back("close");
        open = false;
    }
    bool IsOpen() const override { return open; }

    // Calls the handler the player installed on the device. With none installed the empty
    // std::function would throw, so a player must be alive when a test uses this.
    void End(PlayEnd end) { OnPlayEnd(end); }

    std::vector<std::string> log;
    bool open = false;
};

// Counts starts, repeats included, by looking for "play" entries; opens and closes are ignored.
int Starts(const FakeSoundOutput& output)
{
    int n = 0;
    for (const auto& entry : output.log)
        n += entry == "play";
    return n;
}

struct LoopCase {
    int loops;
    int expectedPlays;
};

class SoundPlayerLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(SoundPlayerLoops, PlaysTheRequestedNumberOfTimesAndOnceForNoneOrLess)
{
    FakeSoundOutput output;
    SoundPlayer player(output);
    ASSERT_TRUE(player.Play("tune.wav", GetParam().loops));
    // The limit of ten ends the test even if the player never closes. With three loops, Play makes
    // the first start, two successful ends make the second and third, and the third end closes the
    // device.
    for (int i = 0; i < 10 && player.DeviceOpen(); ++i)
        output.End(PlayEnd::Successful);
    EXPECT_EQ(Starts(output), GetParam().expectedPlays);
    EXPECT_FALSE(player.DeviceOpen());
    EXPECT_EQ(output.log.back(), "close");
}

INSTANTIATE_TEST_SUITE_P(Loops, SoundPlayerLoops,
                         ::testing::Values(LoopCase{3, 3}, LoopCase{1, 1}, LoopCase{0, 1}, LoopCase{-1, 1}));

TEST(SoundPlayer, ASecondSoundStopsTheFirstAtOnce)
{
    FakeSoundOutput output;
    SoundPlayer player(output);
    player.Play("first.wav", 5);
    player.Play("second.mid", 1);
    // Four plays of the first sound were still due, yet it is closed before the second file is
    // opened and none of them follows.
    EXPECT_EQ(output.log, (std::vector<std::string>{"open first.wav", "play", "close", "open second.mid", "play"}));
    EXPECT_EQ(player.SoundFile(), "second.mid");
}

TEST(SoundPlayer, OnlyASuccessfulEndStartsTheNextPlay)
{
    FakeSoundOutput output;
    SoundPlayer player(output);
    player.Play("tune.wav", 2);
    // Neither of these ends uses up the remaining loop, so the successful end further down still
    // brings the second play.
    output.End(PlayEnd::Aborted);
    output.End(PlayEnd::Failed);
    EXPECT_EQ(Starts(output), 1);
    EXPECT_TRUE(player.DeviceOpen()) << "an aborted or failed play leaves the device open";
    output.End(PlayEnd::Successful);
    EXPECT_EQ(Starts(output), 2);
}

TEST(SoundPlayer, AFileThatCannotBeOpenedPlaysNothing)
{
    FakeSoundOutput output;
    SoundPlayer player(output);
    EXPECT_FALSE(player.Play("bad.wav", 3));
    // A failed open must stop before PlayFromStart, whatever loop count was asked for.
    EXPECT_EQ(Starts(output), 0);
    EXPECT_FALSE(player.DeviceOpen());
}

TEST(SoundPlayer, DestroyingThePlayerClosesAPlayingSound)
{
    FakeSoundOutput output;
    {
        // The player sits in an inner block because it refers to the output, which has to outlive
        // it and is inspected afterwards.
        SoundPlayer player(output);
        player.Play("tune.wav", 3);
    }
    EXPECT_EQ(output.log.back(), "close");
    EXPECT_FALSE(output.OnPlayEnd) << "no notice may reach a player that is gone";
}

}  // namespace
}  // namespace vqx::app

namespace vqx::app {
namespace {

// The real device refuses what it cannot play before it ever looks for a sound card, so a page whose
// sound is missing or empty costs nothing and says nothing.
TEST(QtSoundOutput, AMissingOrEmptyFileDoesNotOpen)
{
    platform::qt::QtSoundOutput output;
    const vqx::test_support::ScratchFolder scratch;
    const auto empty = scratch.Write("empty.wav", "");
    EXPECT_FALSE(output.Open(empty).Ok());
    EXPECT_FALSE(output.Open("/no/such/tune.mid").Ok());
    EXPECT_FALSE(output.IsOpen());
    // Both opens failed, so there is nothing to start, and this must come back as an error status.
    EXPECT_FALSE(output.PlayFromStart().Ok());
    std::filesystem::remove(empty);

    SoundPlayer player(output);
    // The refusal by the device reaches the caller as false from Play.
    EXPECT_FALSE(player.Play("/no/such/tune.mid", 3));
}

}  // namespace
}  // namespace vqx::app
