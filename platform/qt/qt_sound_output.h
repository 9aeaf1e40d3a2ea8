#pragma once

#include <memory>

#include "platform/sound_output.h"

class QAudioOutput;
class QMediaPlayer;

namespace vqx::platform::qt {

// Sound through Qt Multimedia. Where the machine has no audio output, opening fails and nothing else
// happens: no player is made, no message is shown.
class QtSoundOutput : public SoundOutput {
public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    Status Open(const std::filesystem::path& file) override;
    Status PlayFromStart() override;
    void Close() override;
    bool IsOpen() const override { return open_; }

private:
    std::unique_ptr<QAudioOutput> audio_;
    std::unique_ptr<QMediaPlayer> player_;
    bool open_ = false;
    bool playing_ = false;
};

}  // namespace vqx::platform::qt
