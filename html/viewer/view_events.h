#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "base/stream.h"
#include "base/string_list.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace vqx::html {

class FormControl;
class FrameSet;
class FramesView;
class PageView;

// Who raised an event of a parse: the page view whose document is being built, or the frames view
// reading a frame document; a META tag of a frame document is reported by the frame set that reads it.
using EventSender = std::variant<PageView*, FramesView*, FrameSet*>;

// The viewers' published events that the engine raises. The engine's own handlers carry no sender;
// a viewer installs these into it through BindSender, with itself as the sender.
using IncludeType = std::function<void(EventSender Sender, const std::string& Command, base::StringList<> Params,
                                       std::string& Buffer)>;
using SoundType = std::function<void(EventSender Sender, const std::string& SRC, int16_t Loop, bool Terminate)>;
using MetaType = std::function<void(EventSender Sender, const std::string& HttpEq, const std::string& Name,
                                    const std::string& Content)>;
using ScriptEvent = std::function<void(EventSender Sender, const std::string& Language, const std::string& Script)>;
using GetBitmapEvent = std::function<void(PageView* Sender, const std::string& SRC,
                                          std::unique_ptr<platform::Bitmap>& Bitmap, platform::Color& Color)>;
using GetImageEvent = std::function<void(PageView* Sender, const std::string& SRC, base::MemoryStream*& Stream)>;
using ObjectClickEvent = std::function<void(PageView* Sender, FormControl* Obj, const std::string& OnClick)>;

// The handler with sender bound in as its first argument, as the engine calls it; empty when the
// handler is, so that the engine still skips an unassigned event.
template <typename Given, typename Sender, typename... Args>
std::function<void(Args...)> BindSender(Given sender, const std::function<void(Sender, Args...)>& handler)
{
    if (!handler)
        return nullptr;
    return [handler, sender](Args... args) { handler(Sender(sender), std::forward<Args>(args)...); };
}

}  // namespace vqx::html
