#pragma once

#include <string>
#include <string_view>

namespace vqx::platform {

// The desktop's clipboard, as plain text in engine text (UTF-8).
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents.
    virtual void SetText(std::string_view text) = 0;
    // The clipboard's plain text, well-formed UTF-8.
    virtual std::string Text() const = 0;
};

}  // namespace vqx::platform
