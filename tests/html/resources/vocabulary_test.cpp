/*
 * Pins down the fixed word tables of the HTML engine and the small value types built on them. The
 * tag, attribute and entity tables are first walked entry by entry through their own lookups, then
 * probed with near misses and with chosen names whose symbols or codes are written out. The
 * remaining tests cover colour parsing, which edits the text it is given, the search of an
 * attribute list, and the partial assignment of a link's address and target. The tests share no
 * state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "html/resources/attribute.h"
#include "html/resources/colors.h"
#include "html/resources/url_target.h"
#include "html/resources/vocabulary.h"

using namespace vqx::html;

namespace {

// The lookups are binary searches over an order computed at compile time: every name of every table
// must be found again, with its own symbol, and near misses must not be.
TEST(VocabularyTest, EveryTableNameIsFoundWithItsSymbol)
{
    // The exact size keeps the loop below from passing over an empty or shortened table; adding or
    // removing a tag means changing this count too.
    ASSERT_EQ(TagTable().size(), 65u);
    for (const TagEntry& tag : TagTable()) {
        const TagEntry* found = FindTag(tag.Name);
        // A fatal check, because the next line dereferences the result.
        ASSERT_NE(found, nullptr) << tag.Name;
        EXPECT_EQ(found->StartSymbol, tag.StartSymbol) << tag.Name;
    }
    ASSERT_EQ(AttributeTable().size(), 58u);
    for (const AttributeEntry& attribute : AttributeTable())
        EXPECT_EQ(FindAttribute(attribute.Name), attribute.AttributeSymbol) << attribute.Name;
    ASSERT_EQ(EntityTable().size(), 252u);
    for (const EntityEntry& entity : EntityTable())
        EXPECT_EQ(FindEntity(entity.Name), entity.Code) << entity.Name;

    // Lookups compare the whole name and its case: "TABL" and "TABLES" are one letter off a tag,
    // while the empty name and "ZZZ" try the ends of the search.
    for (const char* miss : {"", "h1", "TABLES", "TABL", "AA", "ZZZ", "Table"})
        EXPECT_EQ(FindTag(miss), nullptr) << miss;
    // An unknown attribute gets a symbol of its own rather than a null or negative result, so
    // callers compare with symOtherAttribute.
    for (const char* miss : {"", "HTTPEQUIV", "href", "CLASS", "ZZ"})
        EXPECT_EQ(FindAttribute(miss), symOtherAttribute) << miss;
    for (const char* miss : {"", "AUML", "Amp", "nbs", "zzzz", "apos", "thetasy", "Thetasym"})
        EXPECT_EQ(FindEntity(miss), -1) << miss;
}

TEST(VocabularyTest, TagsEntitiesAndSymbolsAsTheEngineUsesThem)
{
    EXPECT_EQ(FindTag("TR")->EndSymbol, symTrEnd);         // the last tag with an end symbol
    EXPECT_EQ(FindTag("LI")->EndSymbol, symUnknownTag);    // the first without one
    EXPECT_EQ(FindTag("SELECTED")->StartSymbol, symSelected);
    EXPECT_EQ(FindAttribute("SELECTED"), symSelected);  // tag and attribute share the word's symbol
    EXPECT_EQ(FindAttribute("WRAP"), symWrap);
    EXPECT_EQ(FindAttribute("TEXT"), symText);
    EXPECT_EQ(FindAttribute("HTTP-EQUIV"), symHttpEquiv);

    EXPECT_EQ(FindEntity("amp"), '&');
    EXPECT_EQ(FindEntity("quot"), '"');
    EXPECT_EQ(FindEntity("nbsp"), 160);
    EXPECT_EQ(FindEntity("Auml"), 196);
    EXPECT_EQ(FindEntity("auml"), 228);
    EXPECT_EQ(FindEntity("yuml"), 255);
    // Upper and lower case are separate entries with no fixed distance: Auml and auml lie 32
    // apart, but Yuml is 0x178 against 255 for yuml.
    EXPECT_EQ(FindEntity("Yuml"), 0x178);
    EXPECT_EQ(FindEntity("euro"), 0x20AC);
    EXPECT_EQ(FindEntity("thetasym"), 0x3D1);
    EXPECT_EQ(FindEntity("Prime"), 0x2033);
    EXPECT_EQ(FindEntity("prime"), 0x2032);
    EXPECT_EQ(FindEntity("diams"), 0x2666);
    // Without a semicolon only the names pages wrote so: Latin-1's and those of Windows' own characters.
    EXPECT_EQ(FindEntity("copy", false), 169);
    EXPECT_EQ(FindEntity("euro", false), 0x20AC);
    EXPECT_EQ(FindEntity("Alpha", false), -1);
    EXPECT_EQ(FindEntity("sum", false), -1);

    EXPECT_TRUE(CollectsAttributes(symP));
    EXPECT_TRUE(CollectsAttributes(symMeta));
    EXPECT_FALSE(CollectsAttributes(symB));
    EXPECT_FALSE(CollectsAttributes(symPEnd));
    EXPECT_FALSE(CollectsAttributes(symUnknownTag));

    EXPECT_EQ(SymbolName(symTable), "symTable");
    EXPECT_EQ(SymbolName(symBlockquoteEnd), "symBlockquoteEnd");
    EXPECT_EQ(SymbolName(symBgsound), "symBgsound");
    EXPECT_EQ(SymbolName(symHttpEquiv), "symHttpEquiv");
    EXPECT_EQ(SymbolName(symMarginheight), "symMarginheight");
    EXPECT_EQ(SymbolName(symOtherAttribute), "symOtherAttribute");
}

TEST(ParseColorTest, NamesAndHexNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        ColorRef color;
        const char* after;  // the text after the call: the first "#" is gone
    };
    // The "#" is removed wherever it stands, even when parsing then fails. So "12#34" becomes
    // "1234", read as 001234: red 00, green 12, blue 34, which is 0x341200 with red in the low
    // byte.
    const Case cases[] = {
        {"#ff0000", true, RgbColor(255, 0, 0), "ff0000"},
        {"ff0000", true, RgbColor(255, 0, 0), "ff0000"},
        {"#FF00", true, RgbColor(0, 255, 0), "FF00"},  // read as the number 00FF00
        {"#0000ff", true, RgbColor(0, 0, 255), "0000ff"},
        {"#123456", true, 0x563412, "123456"},         // red ends in the low byte
        {"red", true, RgbColor(255, 0, 0), "red"},
        {"Red", true, RgbColor(255, 0, 0), "Red"},
        {"NAVY", true, RgbColor(0, 0, 128), "NAVY"},
        {"silver", true, RgbColor(0xC0, 0xC0, 0xC0), "silver"},
        {"reddish", false, 0, "reddish"},
        {"", false, 0, ""},
        {"#", false, 0, ""},
        {"#12345g", false, 0, "12345g"},
        {"#1234567890", false, 0, "1234567890"},  // more than 32 bits is no number
        {"12#34", true, 0x341200, "1234"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // A value no row expects, so a failed parse that wrote to the colour would show.
        ColorRef color = 0xDEADBEEF;
        EXPECT_EQ(ParseColor(text, color), c.ok) << c.text;
        EXPECT_EQ(color, c.ok ? c.color : 0xDEADBEEF) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
}

TEST(AttributeListTest, FindGivesTheFirstOfRepeatedAttributes)
{
    AttributeList list;
    list.Emplace(symAlign, 0, "left");
    list.Emplace(symWidth, 50, "50%");
    list.Emplace(symAlign, 0, "right");
    const Attribute* found = nullptr;
    ASSERT_TRUE(list.Find(symAlign, found));
    EXPECT_EQ(found->Text, "left");
    EXPECT_EQ(list.Find(symWidth)->Value, 50);
    // The pointer still holds the align attribute found above, so the null check after this shows
    // that a failed Find resets it.
    EXPECT_FALSE(list.Find(symHref, found));
    EXPECT_EQ(found, nullptr);
}

TEST(UrlTargetTest, AssignLeavesAbsentFieldsAlone)
{
    UrlTarget link;
    EXPECT_TRUE(link.Url.empty() && link.Target.empty());
    link.Assign("a.htm", "main");
    link.Assign(std::nullopt, "side");
    EXPECT_EQ(link.Url, "a.htm");
    EXPECT_EQ(link.Target, "side");
    link.Assign("b.htm", std::nullopt);
    EXPECT_EQ(link.Url, "b.htm");
    EXPECT_EQ(link.Target, "side");
    link.Assign("", std::nullopt);  // present but empty is an assignment
    EXPECT_EQ(link.Url, "");
    // Url is already empty here, but Target is still "side", so it is Target that shows Clear at
    // work.
    link.Clear();
    EXPECT_TRUE(link.Url.empty() && link.Target.empty());
}

}  // namespace
