#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/owning_list.h"
#include "html/resources/symbols.h"

namespace vqx::html {

// One attribute of a tag as the lexer read it.
struct Attribute {
    Attribute(html::Symbol symbol, int32_t value, std::string text)
        : Symbol(symbol), Value(value), Text(std::move(text))
    {
    }

    html::Symbol Symbol;
    int32_t Value;     // the numeric value: the text read as a decimal number, 0 when it is none
    std::string Text;  // as written in the tag, at most 255 characters
};

// A tag's attributes in the order they stood in the tag.
class AttributeList : public base::OwningList<Attribute> {
public:
    // The first attribute with this symbol: a tag that repeats an attribute gets its first value.
    const Attribute* Find(Symbol symbol) const;
    Attribute* Find(Symbol symbol);
    bool Find(Symbol symbol, const Attribute*& attribute) const
    {
        attribute = Find(symbol);
        return attribute != nullptr;
    }
};

// An ALIGN value as a justification: "left" 1, "center" 2, "right" 3, anything else 0. The value is
// compared without regard to case after it is cut to maxLength characters; each tag that reads ALIGN
// has its own cut (paragraphs and divisions 10, table cells 9), so the cut is the caller's.
uint8_t AlignmentOf(const Attribute& align, size_t maxLength);
// The same for the tag's first ALIGN; 0 when it has none.
uint8_t AlignmentOf(const AttributeList& attributes, size_t maxLength);

}  // namespace vqx::html
