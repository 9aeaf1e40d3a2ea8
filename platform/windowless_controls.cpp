/*
 * State and events of controls that have no window. Setters change state silently, while Type and
 * the Click methods act as the reader and raise events. Each control holds a reference to the
 * factory that made it and sends focus changes through it, so the factory must outlive its
 * controls.
 */
#include "platform/windowless_controls.h"

namespace vqx::platform {

void WindowlessEdit::SetText(const std::string& text)
{
    // A limit of 0 or less means no limit; with a limit of 4, "abcdef" is kept as "abcd".
    text_ = maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_ ? text.substr(0, static_cast<size_t>(maxLength_))
                                                                           : text;
}

void WindowlessEdit::Type(const std::string& keys)
{
    for (char c : keys) {
        char key = c;
        if (OnKeyPress)
            OnKeyPress(*this, key);
        // Enter and a zero key add no text, though the handler has already been called.
        if (key == 0 || key == 13)
            continue;
        // Backspace is handled ahead of the length test, so it still works in a full box.
        if (key == 8) {
            if (!text_.empty())
                text_.pop_back();
        } else if (maxLength_ <= 0 || static_cast<int>(text_.size()) < maxLength_) {
            text_.push_back(key);
        }
    }
}

void WindowlessButton::Click()
{
    if (OnClick)
        OnClick(*this);
}

void WindowlessCheckBox::Click()
{
    checked_ = !checked_;
    // The new state is in place before the handler runs, so a handler that reads Checked sees it.
    if (OnClick)
        OnClick(*this);
}

void WindowlessRadioButton::Click()
{
    checked_ = true;
    if (OnClick)
        OnClick(*this);
}

void WindowlessListBox::SetItems(const std::vector<std::string>& items)
{
    WindowlessChoice::SetItems(items);
    // One flag per item, so an index checked against Count() is also valid here.
    selected_.assign(items.size(), false);
    top_ = 0;
}

void WindowlessListBox::SetSelected(int index, bool selected)
{
    if (index >= 0 && index < Count())
        selected_[static_cast<size_t>(index)] = selected;
}

bool WindowlessListBox::Selected(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    // With single selection the flags from SetSelected are kept but not consulted.
    return multi_ ? selected_[static_cast<size_t>(index)] : index == CurrentIndex();
}

std::unique_ptr<EditBox> WindowlessControlFactory::CreateEdit() { return std::make_unique<WindowlessEdit>(*this, kFrame); }
std::unique_ptr<MemoBox> WindowlessControlFactory::CreateMemo() { return std::make_unique<WindowlessMemo>(*this, kFrame); }
std::unique_ptr<PushButton> WindowlessControlFactory::CreateButton() { return std::make_unique<WindowlessButton>(*this, 0); }
std::unique_ptr<CheckBox> WindowlessControlFactory::CreateCheckBox()
{
    return std::make_unique<WindowlessCheckBox>(*this, 0);
}
std::unique_ptr<RadioButton> WindowlessControlFactory::CreateRadioButton()
{
    return std::make_unique<WindowlessRadioButton>(*this, 0);
}
std::unique_ptr<ListBox> WindowlessControlFactory::CreateListBox()
{
    return std::make_unique<WindowlessListBox>(*this, kFrame);
}
std::unique_ptr<DropDownList> WindowlessControlFactory::CreateDropDownList()
{
    auto list = std::make_unique<WindowlessDropDownList>(*this, 0);
    list->SetBounds(Rect{0, 0, 0, kDropDownHeight});
    return list;
}

void WindowlessControlFactory::MoveFocus(Control* control)
{
    if (control == focused_)
        return;
    Control* old = focused_;
    // Changed before either event, so handlers already see the new focus. Passing null leaves
    // nothing focused and raises only OnExit.
    focused_ = control;
    if (old && old->OnExit)
        old->OnExit(*old);
    if (control && control->OnEnter)
        control->OnEnter(*control);
}

}  // namespace vqx::platform
