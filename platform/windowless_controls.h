#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"

namespace vqx::platform {

class WindowlessControlFactory;

// Controls that keep their state and size without a window: for documents that are only laid out
// and drawn as pictures (a page rendered or printed by the command-line tool), and for tests, which
// act on them as a reader would. Focus moves among the controls of one factory.
template <typename Interface>
class WindowlessControl : public ControlBase<Interface> {
public:
    WindowlessControl(WindowlessControlFactory& factory, int frame) : factory_(factory), frame_(frame) {}
    ~WindowlessControl() override;

    void SetVisible(bool visible) override { visible_ = visible; }
    bool Visible() const override { return visible_; }
    void SetFocus() override;
    bool Focused() const override;
    void Refresh() override { ++refreshes_; }
    int Refreshes() const { return refreshes_; }

protected:
    Size FrameSize() const override { return Size{2 * frame_, 2 * frame_}; }

private:
    WindowlessControlFactory& factory_;
    int frame_;
    bool visible_ = false;
    int refreshes_ = 0;
};

// The items and the current one of a list box or a drop-down list.
template <typename Interface>
class WindowlessChoice : public WindowlessControl<Interface> {
public:
    using WindowlessControl<Interface>::WindowlessControl;
    void SetItems(const std::vector<std::string>& items) override
    {
        items_ = items;
        current_ = -1;
    }
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Item(int index) const override
    {
        return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : std::string();
    }
    void SetCurrentIndex(int index) override { current_ = index >= 0 && index < Count() ? index : -1; }
    int CurrentIndex() const override { return current_; }

private:
    std::vector<std::string> items_;
    int current_ = -1;
};

class WindowlessEdit : public WindowlessControl<EditBox> {
public:
    using WindowlessControl::WindowlessControl;
    void SetText(const std::string& text) override;
    std::string Text() const override { return text_; }
    void SetMaxLength(int characters) override { maxLength_ = characters; }
    void SetPassword(bool password) override { password_ = password; }
    bool Password() const { return password_; }
    int MaxLength() const { return maxLength_; }
    // The reader types text: each character passes the key handler first; Enter is code 13.
    void Type(const std::string& keys);

private:
    std::string text_;
    int maxLength_ = 0;
    bool password_ = false;
};

class WindowlessMemo : public WindowlessControl<MemoBox> {
public:
    using WindowlessControl::WindowlessControl;
    void SetText(const std::string& text) override { text_ = text; }
    std::string Text() const override { return text_; }
    void SetWordWrap(bool wrap) override { wordWrap_ = wrap; }
    bool WordWrap() const { return wordWrap_; }

private:
    std::string text_;
    bool wordWrap_ = false;
};

class WindowlessButton : public WindowlessControl<PushButton> {
public:
    using WindowlessControl::WindowlessControl;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void Click();

private:
    std::string caption_;
};

class WindowlessCheckBox : public WindowlessControl<CheckBox> {
public:
    using WindowlessControl::WindowlessControl;
    void SetChecked(bool checked) override { checked_ = checked; }
    bool Checked() const override { return checked_; }
    // A click toggles the box, then tells the page.
    void Click();

private:
    bool checked_ = false;
};

class WindowlessRadioButton : public WindowlessControl<RadioButton> {
public:
    using WindowlessControl::WindowlessControl;
    void SetChecked(bool checked) override { checked_ = checked; }
    bool Checked() const override { return checked_; }
    void SetPanelColor(Color color) override { panelColor_ = color; }
    Color PanelColor() const { return panelColor_; }
    // A click checks the button, then tells the page.
    void Click();

private:
    bool checked_ = false;
    Color panelColor_;
};

class WindowlessListBox : public WindowlessChoice<ListBox> {
public:
    using WindowlessChoice::WindowlessChoice;
    void SetItems(const std::vector<std::string>& items) override;
    void SetMultiSelect(bool multi) override { multi_ = multi; }
    bool MultiSelect() const override { return multi_; }
    void SetSelected(int index, bool selected) override;
    bool Selected(int index) const override;
    void SetTopIndex(int index) override { top_ = index; }
    int TopIndex() const override { return top_; }

private:
    std::vector<bool> selected_;
    bool multi_ = false;
    int top_ = 0;
};

using WindowlessDropDownList = WindowlessChoice<DropDownList>;

// Sizes follow the classic desktop controls that pages are laid out for: a 2-pixel sunken frame round
// edits, memos and list boxes, and a drop-down list as tall as its 10-point text.
class WindowlessControlFactory : public ControlFactory {
public:
    static constexpr int kFrame = 2;
    static constexpr int kDropDownHeight = 25;

    std::unique_ptr<EditBox> CreateEdit() override;
    std::unique_ptr<MemoBox> CreateMemo() override;
    std::unique_ptr<PushButton> CreateButton() override;
    std::unique_ptr<CheckBox> CreateCheckBox() override;
    std::unique_ptr<RadioButton> CreateRadioButton() override;
    std::unique_ptr<ListBox> CreateListBox() override;
    std::unique_ptr<DropDownList> CreateDropDownList() override;

    // The control that has the focus, or none.
    Control* FocusedControl() const { return focused_; }
    // Moves the focus as the desktop does: OnExit of the control that loses it, then OnEnter of the new one.
    void MoveFocus(Control* control);
    // A control going away loses the focus without events.
    void Forget(const Control* control)
    {
        if (focused_ == control)
            focused_ = nullptr;
    }

private:
    Control* focused_ = nullptr;
};

template <typename Interface>
WindowlessControl<Interface>::~WindowlessControl()
{
    factory_.Forget(this);
}

template <typename Interface>
void WindowlessControl<Interface>::SetFocus()
{
    factory_.MoveFocus(this);
}

template <typename Interface>
bool WindowlessControl<Interface>::Focused() const
{
    return factory_.FocusedControl() == this;
}

}  // namespace vqx::platform
