/*
 * Finds a tag's attributes by symbol and turns ALIGN texts into justification numbers, with one
 * linear scan behind every lookup.
 */
#include "html/resources/attribute.h"

#include <string_view>

#include "base/short_text.h"

namespace vqx::html {

const Attribute* AttributeList::Find(Symbol symbol) const
{
    for (const auto& attribute : *this)
        if (attribute->Symbol == symbol)
            return attribute.get();
    return nullptr;
}

Attribute* AttributeList::Find(Symbol symbol)
{
    // The cast to const picks the other overload; without it this call would recurse forever.
    return const_cast<Attribute*>(static_cast<const AttributeList*>(this)->Find(symbol));
}

uint8_t AlignmentOf(const Attribute& align, size_t maxLength)
{
    // Cutting comes before comparing: with maxLength 4, "LEFTMOST" would give 1.
    std::string value = base::AsciiLower(std::string_view(align.Text).substr(0, maxLength));
    if (value == "left")
        return 1;
    if (value == "center")
        return 2;
    if (value == "right")
        return 3;
    return 0;
}

uint8_t AlignmentOf(const AttributeList& attributes, size_t maxLength)
{
    const Attribute* align = attributes.Find(symAlign);
    return align ? AlignmentOf(*align, maxLength) : 0;
}

}  // namespace vqx::html
