#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/notifier.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/sound_output.h"

namespace vqx::platform::testing {

// A clipboard in memory that remembers every text put on it.
class RecordingClipboard : public Clipboard {
public:
    void SetText(std::string_view text) override { history.emplace_back(text); }
    std::string Text() const override { return history.empty() ? std::string() : history.back(); }

    std::vector<std::string> history;
};

// A shell that records what it was asked to do and answers with the outcomes a test queued (success
// when none is queued).
class RecordingShell : public Shell {
public:
    enum class Kind { OpenAddress, OpenFile, StartProgram };
    struct Request {
        Kind kind;
        std::string target;  // the address, or the file or program as a host path
        std::vector<std::string> arguments;
        std::filesystem::path workingFolder;
    };

    Status OpenAddress(const std::string& address) override;
    Status OpenFile(const std::filesystem::path& file) override;
    Status StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& workingFolder = {}) override;

    std::vector<Request> requests;
    std::deque<Status> outcomes;

private:
    Status Answer(Request request);
};

// A sound device that plays nothing, open from Open to Close.
class SilentSoundOutput : public SoundOutput {
public:
    Status Open(const std::filesystem::path&) override
    {
        open_ = true;
        return Status::Success();
    }
    Status PlayFromStart() override { return Status::Success(); }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

private:
    bool open_ = false;
};

// Message boxes that are never shown, only remembered.
class RecordingNotifier : public Notifier {
public:
    enum class Kind { Information, Error };
    struct Message {
        Kind kind;
        std::string text;
        std::string title;  // the caption the box had
    };

    void ShowInformation(const std::string& text) override
    {
        messages.push_back({Kind::Information, text, title});
    }
    void ShowError(const std::string& text) override { messages.push_back({Kind::Error, text, title}); }
    void SetTitle(const std::string& caption) override { title = caption; }

    std::vector<Message> messages;
    std::string title;
};

// A screen described by the platform settings.
class FixedScreen : public Screen {
public:
    explicit FixedScreen(PlatformSettings settings = {}, Size resolution = {1920, 1080})
        : settings_(settings), resolution_(resolution) {}

    int PixelsPerInch() const override { return settings_.screenPixelsPerInch; }
    int ColorBits() const override { return settings_.screenColorBits; }
    Size Resolution() const override { return resolution_; }
    Color SystemColorValue(SystemColor which) const override { return settings_.systemColors[which]; }

private:
    PlatformSettings settings_;
    Size resolution_;
};

}  // namespace vqx::platform::testing
