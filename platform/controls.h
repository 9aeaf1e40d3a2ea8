#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/font.h"
#include "platform/geometry.h"

namespace vqx::platform {

// A window control on the viewer's drawing surface, which a page's form shows where its text puts it.
// Texts are UTF-8. Events run on the program's thread; an unassigned event is skipped.
class Control {
public:
    virtual ~Control() = default;

    virtual void SetBounds(const Rect& bounds) = 0;
    virtual Rect Bounds() const = 0;
    // The size inside the control's frame; the frame's thickness is the toolkit's.
    virtual void SetClientSize(Size size) = 0;
    virtual Size ClientSize() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    virtual void SetFont(const FontDescription& font) = 0;
    virtual FontDescription GetFont() const = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    virtual void Refresh() = 0;

    std::function<void(Control&)> OnEnter;  // took the focus
    std::function<void(Control&)> OnExit;   // lost the focus
};

// What every control keeps as the engine set it, whatever draws it: its bounds, which read back exactly
// as they were given, and its font. The client area is the bounds less the frame round it.
template <typename Interface>
class ControlBase : public Interface {
public:
    void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
    Rect Bounds() const override { return bounds_; }
    void SetClientSize(Size size) override
    {
        const Size frame = FrameSize();
        this->SetBounds(Rect{bounds_.left, bounds_.top, bounds_.left + size.width + frame.width,
                             bounds_.top + size.height + frame.height});
    }
    Size ClientSize() const override
    {
        const Size frame = FrameSize();
        return Size{bounds_.Width() - frame.width, bounds_.Height() - frame.height};
    }
    void SetFont(const FontDescription& font) override { font_ = font; }
    FontDescription GetFont() const override { return font_; }

protected:
    // The frame's width and height together (both sides).
    virtual Size FrameSize() const = 0;

    Rect bounds_;
    FontDescription font_{"Arial", 9, {}, kBlack};
};

class EditBox : public Control {
public:
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetMaxLength(int characters) = 0;  // 0 = no limit
    // Shows every character as '*'.
    virtual void SetPassword(bool password) = 0;
    // A key typed into the edit, as its character code; setting it to 0 swallows the key.
    std::function<void(EditBox&, char& key)> OnKeyPress;
};

// A multi-line edit; its text has lines separated by carriage return and line feed.
class MemoBox : public Control {
public:
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetWordWrap(bool wrap) = 0;
};

class PushButton : public Control {
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;
    std::function<void(PushButton&)> OnClick;
};

class CheckBox : public Control {
public:
    virtual void SetChecked(bool checked) = 0;
    virtual bool Checked() const = 0;
    std::function<void(CheckBox&)> OnClick;
};

// A radio button on a small panel of its own, whose colour the page chooses; buttons of one page
// exclude each other only through the form, never through the toolkit's grouping.
class RadioButton : public Control {
public:
    virtual void SetChecked(bool checked) = 0;
    virtual bool Checked() const = 0;
    virtual void SetPanelColor(Color color) = 0;
    std::function<void(RadioButton&)> OnClick;
};

class ListBox : public Control {
public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual int Count() const = 0;
    virtual std::string Item(int index) const = 0;
    // Multiple, extended selection instead of one current item.
    virtual void SetMultiSelect(bool multi) = 0;
    virtual bool MultiSelect() const = 0;
    virtual void SetSelected(int index, bool selected) = 0;
    virtual bool Selected(int index) const = 0;
    virtual void SetCurrentIndex(int index) = 0;  // -1 = none
    virtual int CurrentIndex() const = 0;
    virtual void SetTopIndex(int index) = 0;
    virtual int TopIndex() const = 0;
};

// A drop-down list that only lets the reader choose; no typing.
class DropDownList : public Control {
public:
    virtual void SetItems(const std::vector<std::string>& items) = 0;
    virtual int Count() const = 0;
    virtual std::string Item(int index) const = 0;
    virtual void SetCurrentIndex(int index) = 0;  // -1 = none
    virtual int CurrentIndex() const = 0;
};

// Makes controls on one drawing surface; each is created hidden and belongs to its caller.
class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    virtual std::unique_ptr<EditBox> CreateEdit() = 0;
    virtual std::unique_ptr<MemoBox> CreateMemo() = 0;
    virtual std::unique_ptr<PushButton> CreateButton() = 0;
    virtual std::unique_ptr<CheckBox> CreateCheckBox() = 0;
    virtual std::unique_ptr<RadioButton> CreateRadioButton() = 0;
    virtual std::unique_ptr<ListBox> CreateListBox() = 0;
    virtual std::unique_ptr<DropDownList> CreateDropDownList() = 0;
};

}  // namespace vqx::platform
