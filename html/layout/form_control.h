#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/owning_list.h"
#include "base/string_list.h"
#include "html/resources/attribute.h"
#include "platform/canvas.h"
#include "platform/controls.h"

namespace vqx::html {

class Cell;
class Document;
class FormControl;

// One FORM of a page: where its submission goes and the controls it gathers. Controls that stand
// outside any FORM belong to a form without attributes that the first of them makes.
class Form {
public:
    Form(html::Document& document, const AttributeList* attributes);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    ~Form();

    html::Document& Document;
    std::string Method = "Get";
    std::string Action;
    std::string Target;
    std::string EncType;
    base::OwningList<FormControl> FormControls;
    int16_t VisibleControlCount = 0;

    void AddControl(std::unique_ptr<FormControl> control);
    void ResetAll();
    // Gathers every control's pairs in document order, buttonSubmission last, and raises the
    // document's OnFormSubmit.
    void Submit(const std::string& buttonSubmission);
    // Radio buttons of one name exclude each other; names are compared without regard to case.
    void UncheckOthers(const FormControl& radio);
    void FitControls(platform::Canvas& canvas);
    // Enter in the only visible field of a form submits it.
    void EditKeyPress(const FormControl& sender, char& key);
};

// A form control: an object of the page that stands as one character in its section's text, with
// the window control that shows it on the viewer's drawing surface. A printed copy of the document
// shares the control objects and paints them with Draw.
class FormControl {
public:
    FormControl(const FormControl&) = delete;
    FormControl& operator=(const FormControl&) = delete;
    virtual ~FormControl();

    int32_t LineTop = 0;  // document Y of the top of its line, set by line layout
    int32_t Pos = 0;      // character index in its section's text
    html::Document& Document;
    html::Form* Form = nullptr;
    std::string Value;
    std::string Name;
    bool OnBaseline = false;  // check boxes and radio buttons stand on the baseline, others on the line bottom
    std::unique_ptr<platform::Control> WinControl;
    bool Placed = false;  // placed by the last draw

    // The platform control that takes the focus.
    virtual platform::Control* FocusControl() { return WinControl.get(); }
    // Paints a picture of the control at (x, y); used when printing.
    virtual void Draw(platform::Canvas& canvas, int x, int32_t y);
    virtual void ResetToInitial() {}
    // The index-th name=value pair of a submission: false when there is none; s may be empty for a
    // true answer, when this index contributes nothing.
    [[nodiscard]] virtual bool SubmissionPair(int index, std::string& s);
    // Sizes the platform control for the canvas's font.
    virtual void FitToCanvas(platform::Canvas& canvas) { (void)canvas; }

    // What line layout and drawing ask of it.
    bool HasPlatformControl() const { return WinControl != nullptr; }
    int16_t Width() const;
    int16_t Height() const;
    // On the screen: shows the platform control at (x, y) in the drawing surface's coordinates.
    virtual void ShowAt(int x, int32_t y);
    void Hide();
    // Visible but far left of the window, so that Tab reaches controls scrolled out of view.
    void MoveOutOfSight();
    bool Focused() const;
    // Focus entered one of the document's controls.
    void ControlFocused();

protected:
    FormControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    // Puts a new platform control on the drawing surface, out of sight until the first draw places
    // it, with the focus handlers. Returns it typed; WinControl owns it.
    template <typename T>
    T* Install(std::unique_ptr<T> control);
    // The font form controls show their text in: the document's fixed-pitch face at 10 points.
    platform::FontDescription ControlFont() const;
    // "name=value"
    std::string Pair(const std::string& value) const { return Name + "=" + value; }
    // The canvas with the platform control's font selected, for measuring.
    static platform::Size MeasureA(platform::Canvas& canvas, const platform::FontDescription& font);
};

class EditControl : public FormControl {
public:
    EditControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    int16_t Columns = 20;
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    void FitToCanvas(platform::Canvas& canvas) override;
    platform::EditBox* Edit() const { return edit_; }
    bool Password = false;

private:
    platform::EditBox* edit_ = nullptr;
};

class ButtonControl : public FormControl {
public:
    enum Kind : uint8_t { kSubmit = 0, kReset = 1, kButton = 2 };
    ButtonControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    uint8_t ButtonKind = kSubmit;
    std::string ClickMessage;
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void FitToCanvas(platform::Canvas& canvas) override;
    void Click();

private:
    platform::PushButton* button_ = nullptr;
};

class CheckBoxControl : public FormControl {
public:
    CheckBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    bool InitiallyChecked = false;
    std::string ClickMessage;
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    bool Checked() const { return box_->Checked(); }

private:
    platform::CheckBox* box_ = nullptr;
};

class RadioControl : public FormControl {
public:
    RadioControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes, Cell* cell);
    bool InitiallyChecked = false;
    platform::RadioButton* RadioButton = nullptr;
    Cell* OwnerCell = nullptr;
    std::string ClickMessage;
    platform::Control* FocusControl() override { return RadioButton; }
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    // The panel takes the background of the cell it stands in, or the document's.
    void ShowAt(int x, int32_t y) override;
    bool Checked() const { return RadioButton->Checked(); }
};

class HiddenControl : public FormControl {
public:
    HiddenControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
        : FormControl(document, openForm, attributes)
    {
    }
    bool SubmissionPair(int index, std::string& s) override;
};

// An image that submits its form with the point clicked in it; the image object shows it.
class ImageInputControl : public FormControl {
public:
    ImageInputControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
        : FormControl(document, openForm, attributes)
    {
    }
    int16_t ClickX = -1;
    int16_t ClickY = 0;
    int16_t HoverX = 0;  // the last point under the mouse, recorded by the hit test
    int16_t HoverY = 0;
    // The reader clicked the image at the point last hovered.
    void ClickSubmit();
    bool SubmissionPair(int index, std::string& s) override;
};

// An OPTION of a SELECT: its VALUE (empty when none) and whether it is SELECTED.
struct SelectOption {
    std::string Value;
    bool Selected = false;
};

class ListBoxControl : public FormControl {
public:
    ListBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    int16_t VisibleRows = -1;
    int16_t LongestText = 3;
    base::StringList<SelectOption> Options;
    void AddOption(const std::string& text, const std::string& value, bool selected);
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    void FitToCanvas(platform::Canvas& canvas) override;
    platform::ListBox* List() const { return list_; }

protected:
    struct DropDownTag {};
    ListBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes, DropDownTag);
    // The submission text of option i: its VALUE, else its text.
    std::string OptionValue(int i) const;
    // The last selected option, else the first.
    int InitialIndex() const;

private:
    platform::ListBox* list_ = nullptr;
};

// A SELECT that shows one row: a drop-down list the reader can only choose from.
class ComboControl : public ListBoxControl {
public:
    ComboControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    void FitToCanvas(platform::Canvas& canvas) override;
    platform::DropDownList* DropDown() const { return combo_; }

private:
    platform::DropDownList* combo_ = nullptr;
};

class TextAreaControl : public FormControl {
public:
    TextAreaControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes);
    int16_t Rows = 5;
    int16_t Cols = 30;
    base::StringList<> InitialText;
    void AddInitialLine(const std::string& text) { InitialText.Add(text); }
    void Draw(platform::Canvas& canvas, int x, int32_t y) override;
    void ResetToInitial() override;
    bool SubmissionPair(int index, std::string& s) override;
    void FitToCanvas(platform::Canvas& canvas) override;
    platform::MemoBox* Memo() const { return memo_; }

private:
    // The current lines of the memo.
    base::StringList<> Lines() const;
    platform::MemoBox* memo_ = nullptr;
};

// Makes the control object for an INPUT, SELECT or TEXTAREA tag (tag is symInput, symSelect or
// symTextarea); openForm is the builder's open form, which a control outside any FORM creates.
// The control belongs to its form.
FormControl& CreateFormControl(Symbol tag, html::Document& document, html::Form*& openForm,
                               const AttributeList& attributes, Cell* cell);

}  // namespace vqx::html
