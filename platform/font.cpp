#include "platform/font.h"

namespace vqx::platform {

void Font::SetName(const std::string& face)
{
    spec_.face = face;
    Changed();
}

void Font::SetSize(int points)
{
    spec_.size = points;
    Changed();
}

void Font::SetStyle(FontStyles style)
{
    spec_.style = style;
    Changed();
}

void Font::SetColor(Color color)
{
    spec_.color = color;
    Changed();
}

void Font::Assign(const Font& source)
{
    if (&source != this)
        spec_ = source.spec_;
    Changed();
}

}  // namespace vqx::platform
