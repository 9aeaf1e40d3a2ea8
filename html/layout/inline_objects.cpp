/*
 * Answers questions about a section's form controls by character index, walking the list from the
 * front. The height and width lookups go through FindControl and report a missing control as -1.
 * The distance lookup stops at its first match, so it needs the controls in text order.
 */
#include "html/layout/inline_objects.h"

namespace vqx::html {

namespace {

// What the counting lookups answer when no object follows: more than a section ever holds.
constexpr int32_t kNoObject = 9999;

}  // namespace

FormControl* FormControlList::FindControl(int32_t pos) const
{
    for (FormControl* control : *this)
        if (control->Pos == pos)
            return control;
    return nullptr;
}

int16_t FormControlList::ControlHeightAt(int32_t pos, bool& onBaseline) const
{
    onBaseline = false;
    FormControl* control = FindControl(pos);
    if (!control)
        return -1;
    onBaseline = control->OnBaseline;
    return control->Height();
}

int16_t FormControlList::ControlWidthAt(int32_t pos) const
{
    FormControl* control = FindControl(pos);
    return control ? control->Width() : int16_t{-1};
}

int32_t FormControlList::CharsToNextControl(int32_t pos) const
{
    for (FormControl* control : *this)
        if (control->Pos >= pos)
            return control->Pos - pos;
    return kNoObject;
}

}  // namespace vqx::html
