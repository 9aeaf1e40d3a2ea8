#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "html/resources/symbols.h"

// The engine's HTML vocabulary: the tag, attribute and entity tables and what the lexer needs to know
// about each tag. Lookups are binary searches over tables sorted once at compile time, so a page of
// tags costs a handful of comparisons per tag.
namespace vqx::html {

struct TagEntry {
    std::string_view Name;  // upper case, at most 12 characters
    Symbol StartSymbol;
    Symbol EndSymbol;  // symUnknownTag for the tags that have no end symbol
};

struct AttributeEntry {
    std::string_view Name;  // upper case, at most 12 characters
    Symbol AttributeSymbol;
};

struct EntityEntry {
    std::string_view Name;  // compared with exact case
    char32_t Code;
    // Found without its ";" too, as pages of the era wrote these names ("&copy 1999"). The names that
    // came later need theirs: "&Alpha=" in a link's query stays as written.
    bool Bare = false;
};

// The tables in their own order (the tag table's first 48 entries have end symbols).
std::span<const TagEntry> TagTable();
std::span<const AttributeEntry> AttributeTable();
std::span<const EntityEntry> EntityTable();

// upperName: the name as collected, already upper case. nullptr when the tag is not in the table.
const TagEntry* FindTag(std::string_view upperName);
// No tag in the table has a longer name, so a longer name needs no look-up.
inline constexpr size_t kLongestTagName = 10;
// symOtherAttribute when the name is not in the table.
Symbol FindAttribute(std::string_view upperName);
// The character a named entity stands for (exact case), or -1: the 252 names of HTML 4, of which only
// the bare ones without a semicolon after them.
int FindEntity(std::string_view name, bool semicolon = true);
// No entity has a longer name, so a longer name needs no look-up.
inline constexpr size_t kLongestEntityName = 8;

// Only these start tags refill the lexer's attribute list; every other tag's attributes are read and
// dropped, and the list keeps the previous tag's attributes.
bool CollectsAttributes(Symbol symbol);

// The link hook rewrites HREF and SRC of these tags only: they name members the page refers to.
bool IsLinkTag(Symbol symbol);

// The symbol's name as the code writes it ("symTable", "symTableEnd", "symHttpEquiv"), for dumps and
// messages.
std::string SymbolName(Symbol symbol);

}  // namespace vqx::html
