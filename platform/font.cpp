/*
 * Stores new font values before calling Changed(), so the handler already reads the updated
 * description; setting an equal value still notifies.
 */
#include "platform/font.h"

namespace vqx::platform {

void Font::SetName(const std::string& face)
{
    description_.face = face;
    Changed();
}

void Font::SetSize(int points)
{
    description_.size = points;
    Changed();
}

void Font::SetStyle(FontStyles style)
{
    description_.style = style;
    Changed();
}

void Font::SetColor(Color color)
{
    description_.color = color;
    Changed();
}

void Font::Assign(const Font& source)
{
    if (&source != this)
        description_ = source.description_;
    // Reached on self-assignment too, where the copy is skipped.
    Changed();
}

}  // namespace vqx::platform
