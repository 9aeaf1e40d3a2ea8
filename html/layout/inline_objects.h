#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/owning_list.h"
#include "html/layout/form_control.h"
#include "html/layout/fonts.h"
#include "html/resources/image_cache.h"
#include "html/resources/indent_map.h"
#include "html/resources/attribute.h"
#include "html/resources/gif_image.h"
#include "platform/canvas.h"

namespace vqx::html {

class Cell;
class Document;

// The objects that stand in a section's text as one character each: images (character 4) and
// form controls (character 2).

enum class ImageAlign : uint8_t { Top, Middle, Bottom, Left, Right };

// One IMG of a page (or the picture of an image input): its attributes, its display size, the
// picture it shows and where it was drawn.
class InlineImage {
public:
    static constexpr int16_t kDefaultHSpace = 5;
    static constexpr int16_t kMaxHSpace = 20;

    explicit InlineImage(const AttributeList& attributes);
    InlineImage(const InlineImage&) = delete;
    InlineImage& operator=(const InlineImage&) = delete;
    ~InlineImage();

    // A copy for newDocument that shares the picture (an animation gets its own copy).
    std::unique_ptr<InlineImage> Clone(html::Document& newDocument) const;

    bool Floats() const { return Align == ImageAlign::Left || Align == ImageAlign::Right; }
    // 1 left, 3 right: the side a floating image goes to in the indent map.
    int FloatSide() const { return Align == ImageAlign::Left ? 1 : Align == ImageAlign::Right ? 3 : 0; }

    // Obtains the picture when needed and settles the display size; availableWidth is the width
    // percentages refer to (0 while widths are measured), run the font run at the image's character.
    void ComputeSize(html::Document& document, platform::Canvas& canvas, const FontRun& run, int availableWidth);
    // A floating image takes its place at y: an indent record goes into indents and FloatX is fixed.
    // atLineStart tells whether it stands at the top of its line or below the line it was met in.
    int16_t PlaceFloat(int32_t y, IndentMap& indents, bool atLineStart = true);
    // Paints the image at x; topY is the document Y of the line top (of the box, for a float), baseY
    // that of the baseline.
    void Draw(platform::Canvas& canvas, int16_t x, int32_t topY, int32_t baseY, const FontRun& run);
    // Whether the picture shown is one of the engine's placeholders.
    bool ShowsPlaceholder() const;

    int32_t Pos = 0;  // character index in the section's text
    int16_t BoxHeight = 0, BoxWidth = 0;  // display size, link border included
    int16_t AttrHeight = 0;                // HEIGHT, 0 when absent
    int16_t AttrWidth = 0;                 // WIDTH in pixels, or percent when WidthIsPercent
    bool WidthIsPercent = false;
    int16_t PictureHeight = 0, PictureWidth = 0;
    bool SizeFixed = false;
    std::string Source;
    std::string Alt;
    ImageAlign Align = ImageAlign::Bottom;
    bool Borderless = false;
    Picture Image;
    SharedMask Mask;
    html::Document* Document = nullptr;
    Transparency Transparent = Transparency::trNone;
    bool IsMap = false;
    bool UseMap = false;
    bool LinkBorder = false;
    int16_t DrawX = 0;
    int16_t FloatX = 0;
    int32_t DrawY = 0;
    std::string MapName;  // USEMAP in capitals, without "#"
    int16_t HSpace = kDefaultHSpace;
    ImageInputControl* InputControl = nullptr;  // the image input it shows, if any
    Cell* OwnerCell = nullptr;
    bool PlacedAtLineStart = true;

private:
    InlineImage() = default;
    // The animation this image shows, if any.
    GifImage* Animation() const { return GifOf(Image); }
    void ObtainPicture(html::Document& document);
    // The canvas font for placeholder texts.
    static platform::FontDescription PlaceholderFont(platform::Color colour);
    // Natural size of what is shown.
    platform::Size NaturalSize(const html::Document& document) const;
    // The copy of an animation that this image made and must not share.
    std::shared_ptr<GifImage> ownAnimation_;
    // Whether this image counts as a user of its source's cache entry, which it gives back when it goes.
    bool holdsUse_ = false;
};

// The images of one text section, in text order. Most sections have none, so the list takes its
// room only once it holds an image.
class InlineImageList {
public:
    size_t Count() const { return items_ ? items_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    InlineImage& operator[](size_t index) const { return *(*items_)[index]; }
    InlineImage* At(size_t index) const { return index < Count() ? (*items_)[index].get() : nullptr; }
    InlineImage& Add(std::unique_ptr<InlineImage> image)
    {
        if (!items_)
            items_ = std::make_unique<std::vector<std::unique_ptr<InlineImage>>>();
        items_->push_back(std::move(image));
        return *items_->back();
    }
    void Clear() { items_.reset(); }
    const std::unique_ptr<InlineImage>* begin() const { return items_ ? items_->data() : nullptr; }
    const std::unique_ptr<InlineImage>* end() const { return begin() + Count(); }

    // The image at character index pos, or none.
    InlineImage* ImageAt(int32_t pos) const;
    // That image's BoxHeight or BoxWidth and its alignment; -1 when there is none.
    int16_t HeightAt(int32_t pos, ImageAlign& align) const;
    int16_t WidthAt(int32_t pos, ImageAlign& align) const;
    // Characters from pos to the first image at or after it; 9999 when there is none.
    int32_t DistanceToNext(int32_t pos) const;

private:
    std::unique_ptr<std::vector<std::unique_ptr<InlineImage>>> items_;
};

// The visible form controls of one text section in text order; they belong to their forms. Most
// sections have none, so the list takes its room only once it holds a control.
class FormControlList {
public:
    void Add(FormControl* control)
    {
        if (!controls_)
            controls_ = std::make_unique<std::vector<FormControl*>>();
        controls_->push_back(control);
    }
    size_t Count() const { return controls_ ? controls_->size() : 0; }
    bool Empty() const { return Count() == 0; }
    FormControl* operator[](size_t i) const { return (*controls_)[i]; }
    FormControl* const* begin() const { return controls_ ? controls_->data() : nullptr; }
    FormControl* const* end() const { return begin() + Count(); }

    FormControl* FindControl(int32_t pos) const;
    // The height of the control at pos and whether it sits on the baseline; -1 when there is none.
    int16_t ControlHeightAt(int32_t pos, bool& onBaseline) const;
    int16_t ControlWidthAt(int32_t pos) const;
    // Characters from pos to the first control at or after it; 9999 when there is none.
    int32_t CharsToNextControl(int32_t pos) const;

private:
    std::unique_ptr<std::vector<FormControl*>> controls_;
};

}  // namespace vqx::html
