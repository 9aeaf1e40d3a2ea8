#pragma once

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

}  // namespace vqx::html
