#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html/layout/cell.h"
#include "html/resources/url_target.h"

namespace vqx::html {

class FormControl;
class InlineImage;

// What a screen reader is told of a page besides its text: its headings, links, pictures and form
// controls, in reading order.
struct OutlineItem {
    enum class Kind : uint8_t { Heading, Link, Picture, Control };
    Kind Type = Kind::Heading;
    int Level = 0;     // of a heading, 1 to 6
    std::string Name;  // a heading's or a link's text, a picture's ALT
    UrlTarget Link;    // of a link, or of an area of a mapped picture
    FormControl* Control = nullptr;
    const InlineImage* Picture = nullptr;
    int32_t From = 0;    // the document-wide characters it covers, To past the last one
    int32_t To = 0;
    int FocusStop = -1;  // a link's or a control's place in the page's focus order
};

// A link is named by its text, one of pictures only by their ALT text, an area of a mapped picture (which
// has no text) by its address.
std::vector<OutlineItem> PageOutline(const Cell& cell);

}  // namespace vqx::html
