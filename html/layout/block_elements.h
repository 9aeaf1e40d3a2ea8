#pragma once

#include <cstdint>
#include <memory>

#include "html/layout/section.h"
#include "html/layout/text_section.h"
#include "html/resources/attribute.h"
#include "platform/color.h"

namespace vqx::html {

// Ends the printed page where it stands; draws nothing on the screen.
class PageBreak : public Section {
public:
    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents, int16_t x,
                 int32_t y) override;
};

// The space between paragraphs, 14 pixels at the base size of 12 and scaled with it.
class ParagraphSpace : public Section {
public:
    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    void CopySelection() override;
    SectionRole Role() const override { return SectionRole::BlockEnd; }
    void ScaleHeight() override;
};

// The space above and below a heading, by its level.
class HeadingSpace : public Section {
public:
    explicit HeadingSpace(int16_t headLevel) : HeadLevel(headLevel) {}

    int16_t HeadLevel;

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    void CopySelection() override;
    SectionRole Role() const override { return SectionRole::BlockEnd; }
    void ScaleHeight() override;
};

// HR: an etched or coloured bar across the text area.
class HorizontalRule : public Section {
public:
    explicit HorizontalRule(const AttributeList& attributes);

    int16_t RuleHeight = 2;
    int16_t RuleWidth = -1;  // pixels or percent; -1 when not given
    bool WidthIsPercent = false;
    platform::Color RuleColor;
    uint8_t RuleAlign = kJustifyCenter;
    bool NoShade = false;
    bool HasColor = false;

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    void CopySelection() override;
    SectionRole Role() const override { return SectionRole::BlockEnd; }
    int32_t Draw(platform::Canvas& canvas, const platform::Rect& clipRect, IndentMap& indents, int16_t x,
                 int32_t y) override;
    void ScaleHeight() override;

    // The bar's horizontal extent between the text boundaries left and right.
    void Extent(int left, int right, int& x1, int& x2) const;

private:
    HorizontalRule() = default;
};

// One line of PRE text: every space kept, never wrapped, clipped to the cell when drawn.
class PreformattedLine : public TextSection {
public:
    using TextSection::TextSection;

    int32_t AddText(std::string_view s) override;
    int32_t Layout(platform::Canvas& canvas, int32_t y, IndentMap& indents, int16_t& maxWidth,
                   int32_t& curs) override;
    void MeasureWidths(platform::Canvas& canvas, int16_t& minWidth, int16_t& maxWidth) override;
    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    bool IsPreformatted() const override { return true; }

    // The narrowest a preformatted line claims to be, so that a table holding one can still be narrower.
    static constexpr int16_t kMaxMinWidth = 500;

protected:
    PreformattedLine(const PreformattedLine& source, html::Document& newDocument)
        : TextSection(source, newDocument)
    {
    }
};

// An item of a bulleted list (UL, DIR, MENU); Plain items draw no bullet.
class BulletItem : public TextSection {
public:
    BulletItem(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link);

    bool Plain = false;

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    bool IsPlain() const override { return Plain; }

protected:
    BulletItem(const BulletItem& source, html::Document& newDocument)
        : TextSection(source, newDocument), Plain(source.Plain)
    {
    }
};

// A DT or DD of a definition list: indented, without a marker.
class DefinitionItem : public BulletItem {
public:
    DefinitionItem(BuilderState& builder, int16_t level, const DocFont& font, const UrlTarget* link);

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;

protected:
    DefinitionItem(const DefinitionItem& source, html::Document& newDocument) : BulletItem(source, newDocument) {}
};

// An item of an ordered list, numbered in the style "a", "A", "i", "I" or decimal.
class NumberedItem : public BulletItem {
public:
    NumberedItem(BuilderState& builder, int16_t level, int32_t itemNumber, char numberStyle, const DocFont& font,
                 const UrlTarget* link);

    int32_t ItemNumber = 0;  // an OL's START may take it anywhere in 32 bits
    char NumberStyle;

    std::unique_ptr<Section> Clone(html::Document& newDocument) const override;
    std::string NumberText() const override;
    const DocFont* MarkerFont() const override { return marker_.get(); }
    void ApplyDefaultFonts() override;

protected:
    NumberedItem(const NumberedItem& source, html::Document& newDocument)
        : BulletItem(source, newDocument), ItemNumber(source.ItemNumber), NumberStyle(source.NumberStyle),
          marker_(source.marker_ ? std::make_shared<const DocFont>(*source.marker_) : nullptr)
    {
    }

private:
    // The first run's font as it was made, shared as that font is: later font changes in the item do
    // not change its number.
    std::shared_ptr<const DocFont> marker_;
};

}  // namespace vqx::html
