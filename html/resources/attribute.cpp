#include "html/resources/attribute.h"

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
    return const_cast<Attribute*>(static_cast<const AttributeList*>(this)->Find(symbol));
}

}  // namespace vqx::html
