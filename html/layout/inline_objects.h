#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/owning_list.h"
#include "html/layout/fonts.h"
#include "html/resources/indent_map.h"
#include "platform/canvas.h"

namespace vqx::html {

class Cell;
class Document;

// An image input control: an image that submits its form with the point clicked in it.
class ImageInputControl {
public:
    virtual ~ImageInputControl() = default;
    // Where the mouse is over the image, recorded by the hit test.
    int16_t HoverX = 0;
    int16_t HoverY = 0;
};

// What a text section asks of the objects that stand in its text as one character each: images
// (character 4) and form controls (character 2). The images and controls themselves are built on
// these interfaces; line layout, drawing and hit testing of text rely on nothing else.

enum class ImageAlign : uint8_t { Top, Middle, Bottom, Left, Right };

class InlineImage {
public:
    virtual ~InlineImage() = default;

    int32_t Pos = 0;  // character index in the section's text

    virtual std::unique_ptr<InlineImage> Clone(Document& newDocument) const = 0;

    virtual ImageAlign Align() const = 0;
    bool Floats() const { return Align() == ImageAlign::Left || Align() == ImageAlign::Right; }
    // 1 left, 3 right: the side a floating image goes to in the indent map.
    int FloatSide() const { return Align() == ImageAlign::Left ? 1 : Align() == ImageAlign::Right ? 3 : 0; }

    // Works out the display size for an available width; 0 when the layout has no width to offer.
    // run is the font run in effect at the image, for the text of a placeholder.
    virtual void ComputeDisplaySize(platform::Canvas& canvas, int availableWidth, const FontRun& run) = 0;
    virtual int16_t DisplayWidth() const = 0;
    virtual int16_t DisplayHeight() const = 0;
    virtual bool WidthIsPercent() const = 0;
    // Horizontal space beside a floating image.
    virtual int16_t HSpace() const = 0;

    // A floating image takes its place at y: an indent record goes into indents and FloatX is fixed.
    virtual void PlaceFloat(IndentMap& indents, int32_t y) = 0;
    // The left edge of a placed float, relative to the cell.
    virtual int16_t FloatX() const = 0;
    // Whether the float was placed at the start of its line (drawn at the line top) or below it.
    virtual bool PlacedAtLineStart() const = 0;

    // Paints the image at x with its top at y (document coordinates already shifted by the scroll
    // offset); baseline is where text of the line sits.
    virtual void Draw(platform::Canvas& canvas, int16_t x, int32_t y, int32_t baseline, const FontRun& run) = 0;
    // Where the image was last drawn, in document pixels.
    virtual int16_t DrawX() const = 0;
    virtual int32_t DrawY() const = 0;
    virtual bool HasLinkBorder() const = 0;

    virtual bool IsMap() const = 0;                        // ISMAP: clicks pass the point in the URL
    virtual const std::string& UseMap() const = 0;          // USEMAP name, without "#"; empty for none
    virtual ImageInputControl* InputControl() const = 0;   // the image input it shows, if any
};

// The images of one text section, in text order.
class InlineImageList : public base::OwningList<InlineImage> {
public:
    // The image at character index pos, or none.
    InlineImage* FindImage(int32_t pos) const;
    // Characters from pos to the first image at or after it; 9999 when there is none.
    int32_t CharsToNextImage(int32_t pos) const;
};

// A form control as text layout sees it.
class FormControl {
public:
    virtual ~FormControl() = default;

    int32_t Pos = 0;         // character index in its section's text
    bool Shown = false;      // placed by the last draw

    virtual int16_t Width() const = 0;
    virtual int16_t Height() const = 0;
    // Check boxes and radio buttons stand on the baseline; others on the line bottom.
    virtual bool SitsOnBaseline() const = 0;
    // Whether a platform control exists for it (hidden fields have none).
    virtual bool HasPlatformControl() const = 0;
    // The document Y of the top of the line that holds it.
    virtual void SetYValue(int32_t y) = 0;
    // On the screen: shows the platform control at (x, y) in window coordinates (a radio button takes
    // the background of the cell it was made in).
    virtual void ShowAt(int16_t x, int32_t y) = 0;
    // While printing: the control paints its own picture at (x, y).
    virtual void Draw(platform::Canvas& canvas, int16_t x, int32_t y) = 0;
    virtual void Hide() = 0;
    // Visible but far left of the window, so that a focused control keeps the focus.
    virtual void MoveOutOfSight() = 0;
    virtual bool Focused() const = 0;
};

// The visible form controls of one text section in text order; they belong to their forms.
class FormControlList {
public:
    void Add(FormControl* control) { controls_.push_back(control); }
    size_t Count() const { return controls_.size(); }
    bool Empty() const { return controls_.empty(); }
    FormControl* operator[](size_t i) const { return controls_[i]; }
    auto begin() const { return controls_.begin(); }
    auto end() const { return controls_.end(); }

    FormControl* FindControl(int32_t pos) const;
    // The height of the control at pos and whether it sits on the baseline; -1 when there is none.
    int16_t ControlHeightAt(int32_t pos, bool& onBaseline) const;
    int16_t ControlWidthAt(int32_t pos) const;
    // Characters from pos to the first control at or after it; 9999 when there is none.
    int32_t CharsToNextControl(int32_t pos) const;

private:
    std::vector<FormControl*> controls_;
};

}  // namespace vqx::html
