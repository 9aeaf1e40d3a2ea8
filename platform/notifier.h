#pragma once

#include <string>

namespace vqx::platform {

// Message boxes with one OK button; they return when the reader has closed them.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // The caption of the boxes shown from now on: the program's title, which follows the page shown.
    virtual void SetTitle(const std::string& title) = 0;
};

}  // namespace vqx::platform
