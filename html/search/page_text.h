#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/stream.h"
#include "package/package.h"

namespace vqx::html {
class Document;
}

// The text of a page as its reader sees it: the page built by the engine and its text taken as Select All
// and Copy take it, markup gone and entities read, without the cost of laying it out. Nothing here draws or asks the desktop,
// so pages can be read on any thread, each with its own package.
namespace vqx::search {

// How pages are read into their text. An index kept on disk was made by one reading and answers with
// its text until it is built again: raise this whenever what a reader's text of a page is changes (what
// the parser keeps or drops, how it reads characters and entities, how titles are taken, how the text is
// walked) or how it is split into words and folded, so that every index kept by another reading is
// built again rather than believed.
inline constexpr uint64_t kPageTextReading = 6;

struct PageText {
    std::string Member;  // the member name, as the directory has it
    std::string Title;   // the page's TITLE, empty when it has none
    std::string Text;    // engine text (UTF-8, read leniently), each block of text ended by CR LF
};

// The directory entries that the viewer shows as pages (viewable names that are no pictures), in
// directory order.
std::vector<size_t> PageMembers(const package::Package& package);

// The text of one HTML page.
PageText TextOfPage(std::string_view html);

// The text of a page the engine has built, as TextOfPage takes it (TextOfPage builds its page for the
// text alone, without font runs or links; the text is the same as of a page built to be shown).
std::string TextOfDocument(html::Document& document);

// The text of the page at directory entry index; raises base::Exception when the member cannot be
// expanded (damaged, or locked with another key).
PageText TextOfMember(package::Package& package, size_t index);
// Reads the pages of one package one after the other, keeping its buffers' room from page to page.
class PageReader {
public:
    // As TextOfMember.
    PageText Read(package::Package& package, size_t index);

private:
    base::MemoryStream member_;
    std::string text_;
};

}  // namespace vqx::search
