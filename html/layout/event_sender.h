#pragma once

#include <variant>

namespace vqx::html {

class FrameSet;
class FramesView;
class PageView;

// Who raised an event of a parse: the page viewer whose document is being built, or the frame viewer
// reading a frame document; a META tag of a frame document is reported by the frame set that reads it.
// The engine below the viewers only passes the sender on, so the viewers are named here without their
// headers.
using EventSender = std::variant<PageView*, FramesView*, FrameSet*>;

}  // namespace vqx::html
