// The builder's images: an IMG becomes an image object in the section being filled.

#include "html/layout/cell.h"
#include "html/layout/text_section.h"
#include "html/parser/builder.h"

namespace vqx::html {

void DocumentBuilder::ParseImage(int level)
{
    EnsureSection(level);
    if (!CurrentSection)
        return;
    auto image = std::make_unique<InlineImage>(Attributes());
    image->OwnerCell = CurrentCell;
    CurrentSection->AddImageObject(std::move(image));
}

}  // namespace vqx::html
