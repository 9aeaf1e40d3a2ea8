#pragma once

namespace vqx::html::qt {

class PageViewWidget;

// Gives every page widget its interface for assistive technology (a screen reader): the page as a
// document whose text is what Copy gives, with its headings, links, pictures and form controls as
// children in reading order. Installed once, by the first page widget.
void InstallPageAccessibility();

// What a screen reader is told as the page changes: a new page, the keyboard's focus on another link,
// the caret moved. Nothing is done while no assistive technology listens.
void AnnouncePage(PageViewWidget& page);
void AnnounceFocusStop(PageViewWidget& page);
void AnnounceCaret(PageViewWidget& page);

}  // namespace vqx::html::qt
