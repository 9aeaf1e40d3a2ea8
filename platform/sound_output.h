#pragma once

#include <filesystem>
#include <functional>

#include "platform/result.h"

namespace vqx::platform {

// How a play ended, as the completion notice reports it.
enum class PlayEnd { Successful, Aborted, Failed };

// One sound device: a sound file opened, played from its start any number of times, closed.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Opens file (the system picks the decoder from its content and extension); an open device is
    // closed first.
    virtual Status Open(const std::filesystem::path& file) = 0;
    // Plays the open sound from its start; OnPlayEnd follows on the program's thread.
    virtual Status PlayFromStart() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    std::function<void(PlayEnd)> OnPlayEnd;
};

}  // namespace vqx::platform
