#include "app/sound_player.h"

namespace vqx::app {

SoundPlayer::SoundPlayer(platform::SoundOutput& output) : output_(output)
{
    output_.OnPlayEnd = [this](platform::PlayEnd end) { PlayEnded(end); };
}

SoundPlayer::~SoundPlayer()
{
    CloseDevice();
    output_.OnPlayEnd = nullptr;
}

bool SoundPlayer::Play(const std::filesystem::path& FileName, int Loops)
{
    playsLeft_ = static_cast<int16_t>(Loops);
    soundFile_ = FileName;
    if (!OpenDevice())
        return false;
    PlayOnce();
    return true;
}

bool SoundPlayer::OpenDevice()
{
    if (deviceOpen_)
        CloseDevice();
    if (!output_.Open(soundFile_).Ok())
        return false;
    deviceOpen_ = true;
    return true;
}

void SoundPlayer::CloseDevice()
{
    if (!deviceOpen_)
        return;
    output_.Close();
    deviceOpen_ = false;
}

void SoundPlayer::PlayOnce()
{
    if (!deviceOpen_)
        return;
    --playsLeft_;
    // A failure to start is the same as a sound that never ends: the device stays open until the next
    // sound or the end of the program.
    (void)output_.PlayFromStart();
}

void SoundPlayer::PlayEnded(platform::PlayEnd end)
{
    // Only a play that ran to its end counts; an aborted or failed one leaves the device as it is.
    if (end != platform::PlayEnd::Successful || !deviceOpen_)
        return;
    if (playsLeft_ <= 0)
        CloseDevice();
    else
        PlayOnce();
}

}  // namespace vqx::app
