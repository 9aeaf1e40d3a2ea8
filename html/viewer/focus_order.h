#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "html/layout/cell.h"
#include "html/resources/url_target.h"

namespace vqx::html {

class FormControl;

// One stop of the keyboard's focus: a link, by the characters of the page it covers, an area of an image
// map, or a form control.
struct FocusStop {
    UrlTarget Link;  // none for a form control
    FormControl* Control = nullptr;
    int Area = -1;     // for an area, its index in the map of the picture that is the character at From
    int32_t From = 0;  // document-wide character positions, To past the last one
    int32_t To = 0;
    const void* Source = nullptr;  // what the stop was taken from: the links of one run share it
};

// The links, image map areas and form controls of a page in reading order: its sections from the top, a
// table's caption and cells row by row as Copy reads them. A link broken over lines or line breaks is
// one stop; two links to the same address with text between them are two.
std::vector<FocusStop> FocusOrder(const Cell& cell);

// Calls visit with every section of the cell in reading order, the sections of a table's caption and
// cells, row by row, in the place of the table.
void VisitInReadingOrder(const Cell& cell, const std::function<void(const Section&)>& visit);

// Where Tab goes from stop current (-1 for none) among count stops: the next one, or the previous one
// backwards; -1 when it leaves the page.
int NextFocusStop(int current, int count, bool forward);

}  // namespace vqx::html
