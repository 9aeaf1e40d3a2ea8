#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/sound_output.h"

namespace vqx::app {

// Plays a page's background sound a given number of times: it opens the file, plays it from the start
// and starts it again on each successful end until the plays are used up. One sound at a time; a new
// one stops the old.
class SoundPlayer {
public:
    // output must outlive the player.
    explicit SoundPlayer(platform::SoundOutput& output);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays FileName Loops times, once for Loops of 0 or less. False, and nothing plays, when the file
    // cannot be opened (missing, empty, of a kind the system cannot play, or no sound device).
    bool Play(const std::filesystem::path& FileName, int Loops);

    bool DeviceOpen() const { return deviceOpen_; }
    int16_t PlaysLeft() const { return playsLeft_; }
    const std::filesystem::path& SoundFile() const { return soundFile_; }

private:
    bool OpenDevice();
    void CloseDevice();
    void PlayOnce();
    void PlayEnded(platform::PlayEnd end);

    platform::SoundOutput& output_;
    bool deviceOpen_ = false;
    int16_t playsLeft_ = 0;
    std::filesystem::path soundFile_;
};

}  // namespace vqx::app
