#pragma once

#include <string>
#include <string_view>

namespace vqx::platform {

// The desktop's clipboard, as plain text in ISO-8859-1.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents.
    virtual void SetText(std::string_view latin1) = 0;
    // The clipboard's plain text; characters outside Latin-1 become '?'.
    virtual std::string Text() const = 0;
};

}  // namespace vqx::platform
