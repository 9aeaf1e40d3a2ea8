/*
 * Builds the input controls of a document's forms, keeps them sized and placed, paints pictures of
 * them and gathers their values for a submission. CreateFormControl picks the class from the tag
 * and its attributes; the base constructor joins the control to the open form and to
 * Document.AllControls, and the form then owns it. Options and initial text arrive after
 * construction and reach the platform control only through ResetToInitial, while FitToCanvas sizes
 * it from a canvas's font measures. Submit polls SubmissionPair of each control with a rising
 * index until it returns false, then hands the pairs to Document.OnFormSubmit.
 */
#include "html/layout/form_control.h"

#include <algorithm>

#include "base/short_text.h"
#include "base/utf8.h"
#include "html/layout/cell.h"
#include "html/layout/document.h"
#include "html/resources/image_loading.h"

namespace vqx::html {

namespace {

// Controls start above the drawing surface, out of sight until the first draw places them.
constexpr int kUnplacedTop = -400;
// Far left of the surface: visible to Tab, never to the eye.
constexpr int kOutOfSightX = -4000;
constexpr int kEnterKey = 13;

// Captions of buttons and the measure of drop-down lists: the desktop's own dialog font, which the
// page cannot change.
const platform::FontDescription kDialogFont{"Arial", 9, {}, platform::kBlack};

// Null means the attribute is absent, which differs from present but empty. The pointer leads into
// the attribute list, so it must not outlive that list.
const std::string* TextOf(const AttributeList& attributes, Symbol symbol)
{
    const Attribute* a = attributes.Find(symbol);
    return a ? &a->Text : nullptr;
}

// Absent, zero and negative values all take the fallback: SIZE=0 on a text input gives 20 columns,
// like no SIZE at all.
int32_t PositiveValue(const AttributeList& attributes, Symbol symbol, int32_t fallback)
{
    const Attribute* a = attributes.Find(symbol);
    return a && a->Value > 0 ? a->Value : fallback;
}

// The upper bound keeps the cast within int16_t, whose maximum is 32767; the FitToCanvas methods
// cap their pixel sizes at the same 32000.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 0, 32000)); }

bool Monochrome(platform::Canvas& canvas) { return canvas.Device().ColorCount() <= 2; }

// Restores the canvas's pen, brush, font, alignment, background mode and clip after a control has
// painted its picture, so that the text drawing around it goes on as before.
class CanvasState {
public:
    explicit CanvasState(platform::Canvas& canvas)
        : canvas_(canvas),
          pen_(canvas.GetPen()),
          brush_(canvas.GetBrush()),
          font_(canvas.Font()),
          align_(canvas.GetTextAlign()),
          mode_(canvas.GetBackgroundMode()),
          clip_(canvas.ClipRect())
    {
    }
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;
    ~CanvasState()
    {
        canvas_.SetPen(pen_);
        canvas_.SetBrush(brush_);
        canvas_.SetFont(font_);
        canvas_.SetTextAlign(align_);
        canvas_.SetBackgroundMode(mode_);
        // An empty clip_ stands for a canvas that had no clip rectangle and is handed back as
        // such.
        canvas_.SetClipRect(clip_);
    }

private:
    platform::Canvas& canvas_;
    platform::Pen pen_;
    platform::Brush brush_;
    platform::FontDescription font_;
    platform::TextAlign align_;
    platform::BackgroundMode mode_;
    std::optional<platform::Rect> clip_;
};

// Text of a control's picture: transparent, top-aligned, in font, clipped to clip.
void DrawControlText(platform::Canvas& canvas, const platform::FontDescription& font, const platform::Rect& clip,
                     platform::Point at, const std::string& text)
{
    canvas.SetFont(font);
    canvas.SetTextAlign(platform::TextAlign::Top);
    canvas.SetBackgroundMode(platform::BackgroundMode::Transparent);
    canvas.TextOutClipped(clip, at, text);
}

// The lines of a multi-line text: breaks are CR LF (or a lone LF); a break at the very end starts
// no further line.
base::StringList<> SplitLines(const std::string& text)
{
    // "a", CR LF, CR LF, "b" gives "a", "" and "b"; "a" with one break after it gives just "a";
    // empty text gives no lines.
    base::StringList<> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The test end > start keeps an empty line from looking at the character before it, which
        // belongs to the previous line or lies before the text.
        size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.Add(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// ---------------------------------------------------------------- Form

Form::Form(html::Document& document, const AttributeList* attributes) : Document(document)
{
    // A form made for controls outside any FORM tag has no attributes, so its fields keep their
    // initial values.
    if (!attributes)
        return;
    // At most four characters are kept, enough for "get" or "post"; their case stays as written.
    if (const std::string* method = TextOf(*attributes, symMethod))
        Method = method->substr(0, 4);
    if (const std::string* action = TextOf(*attributes, symAction))
        Action = *action;
    if (const std::string* target = TextOf(*attributes, symTarget))
        Target = *target;
    if (const std::string* encType = TextOf(*attributes, symEnctype))
        EncType = *encType;
}

Form::~Form() = default;

// VisibleControlCount leaves out hidden inputs only, for EditKeyPress to tell whether a text field
// stands alone. The type is tested first, because the next step gives the pointer away.
void Form::AddControl(std::unique_ptr<FormControl> control)
{
    if (!dynamic_cast<HiddenControl*>(control.get()))
        ++VisibleControlCount;
    FormControls.Add(std::move(control));
}

void Form::ResetAll()
{
    for (size_t i = 0; i < FormControls.Count(); ++i)
        FormControls[i].ResetToInitial();
}

// Results come in the order in which the controls were added, with the clicked button's pair last.
// Without a handler nothing is polled.
void Form::Submit(const std::string& buttonSubmission)
{
    if (!Document.OnFormSubmit)
        return;
    auto results = std::make_unique<base::StringList<>>();
    for (size_t i = 0; i < FormControls.Count(); ++i) {
        std::string s;
        // True with an empty s means that this index exists but adds nothing, so polling must go
        // on. A multiple list with rows 0 and 2 of three chosen answers true for 0, 1 and 2,
        // leaves s empty for 1, and answers false for 3: two results.
        for (int index = 0; FormControls[i].SubmissionPair(index, s); ++index) {
            if (!s.empty())
                results->Add(s);
            s.clear();
        }
    }
    // Empty for a submission by the Enter key, by an image input or by a button without a name.
    if (!buttonSubmission.empty())
        results->Add(buttonSubmission);
    Document.OnFormSubmit(Action, Target, EncType, Method, std::move(results));
}

// Radio buttons form a group by having the same name within one form, ASCII case ignored, so
// "Size" and "size" exclude each other. A radio button without a name clears no others.
void Form::UncheckOthers(const FormControl& radio)
{
    if (radio.Name.empty())
        return;
    for (size_t i = 0; i < FormControls.Count(); ++i) {
        auto* other = dynamic_cast<RadioControl*>(&FormControls[i]);
        if (other && other != &radio && base::SameTextAscii(other->Name, radio.Name))
            other->RadioButton->SetChecked(false);
    }
}

void Form::FitControls(platform::Canvas& canvas)
{
    for (size_t i = 0; i < FormControls.Count(); ++i)
        FormControls[i].FitToCanvas(canvas);
}

// Hidden inputs are not counted, so a lone text field with hidden ones beside it submits on Enter,
// while a text field with a button beside it makes the count 2 and does not. The key itself is
// left unchanged.
void Form::EditKeyPress(const FormControl& sender, char& key)
{
    if (dynamic_cast<const EditControl*>(&sender) && key == kEnterKey && VisibleControlCount == 1)
        Submit("");
}

// ---------------------------------------------------------------- FormControl

FormControl::FormControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : Document(document)
{
    // openForm is the caller's variable: a form made here for a control outside any form stays
    // open, and the controls that follow join it instead of making one each.
    if (!openForm)
        openForm = &Document.FormList.Add(std::make_unique<html::Form>(document, nullptr));
    // A plain pointer that owns nothing; the destructor takes it out again, even when a derived
    // constructor throws after this point.
    Document.AllControls.push_back(this);
    Form = openForm;
    if (const std::string* value = TextOf(attributes, symValue))
        Value = *value;
    if (const std::string* name = TextOf(attributes, symName))
        Name = *name;
}

// AllControls must still exist when the controls are destroyed, so the document's forms have to go
// before that list does.
FormControl::~FormControl()
{
    std::erase(Document.AllControls, this);
}

// Takes ownership of a new platform control and returns a typed pointer to it, which the derived
// class keeps for as long as WinControl holds the object. The focus handlers capture this, so the
// FormControl must stay at its address.
template <typename T>
T* FormControl::Install(std::unique_ptr<T> control)
{
    T* typed = control.get();
    const platform::Rect b = typed->Bounds();
    // Only the position changes; the control keeps its own width and height until the derived
    // constructor or FitToCanvas sets others.
    typed->SetBounds(platform::Rect{0, kUnplacedTop, b.Width(), kUnplacedTop + b.Height()});
    typed->OnEnter = [this](platform::Control&) { ControlFocused(); };
    typed->OnExit = [this](platform::Control&) { Document.HideControls(); };
    WinControl = std::move(control);
    return typed;
}

// PreFontName is read at the moment of the call, which the constructors make, so the document must
// have its face before its controls are built.
platform::FontDescription FormControl::ControlFont() const
{
    return platform::FontDescription{Document.PreFontName, 10, {}, platform::kBlack};
}

// Leaves the canvas in the measured font; painting code therefore calls it only under a
// CanvasState. In a fixed-pitch face the width of "A" is that of one column, in a proportional
// face it is an estimate.
platform::Size FormControl::MeasureA(platform::Canvas& canvas, const platform::FontDescription& font)
{
    canvas.SetFont(font);
    return canvas.TextExtent("A");
}

void FormControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    (void)canvas;
    (void)x;
    (void)y;
}

// A control with nothing to report ends the polling at index 0.
bool FormControl::SubmissionPair(int index, std::string& s)
{
    (void)index;
    (void)s;
    return false;
}

// A control without a platform control takes up no space.
int16_t FormControl::Width() const { return WinControl ? Clamp16(WinControl->Bounds().Width()) : int16_t{0}; }
int16_t FormControl::Height() const { return WinControl ? Clamp16(WinControl->Bounds().Height()) : int16_t{0}; }

void FormControl::ShowAt(int x, int32_t y)
{
    if (!WinControl)
        return;
    const platform::Rect b = WinControl->Bounds();
    // On a long page y can exceed what a window coordinate may hold, so y = 1000000 gives a top of
    // 30000. The height is added after the clamp, which keeps the control's size.
    const int top = static_cast<int>(std::clamp<int32_t>(y, -30000, 30000));
    WinControl->SetBounds(platform::Rect{x, top, x + b.Width(), top + b.Height()});
    // Shown only after the move, so that a hidden control does not first appear at its old place.
    WinControl->SetVisible(true);
}

void FormControl::Hide()
{
    if (WinControl)
        WinControl->SetVisible(false);
}

// The control is made visible because a hidden one cannot take the focus. Its top and size are
// kept, and Placed is not touched, so it still counts as unplaced.
void FormControl::MoveOutOfSight()
{
    if (!WinControl)
        return;
    const platform::Rect b = WinControl->Bounds();
    WinControl->SetBounds(platform::Rect{kOutOfSightX, b.top, kOutOfSightX + b.Width(), b.bottom});
    WinControl->SetVisible(true);
}

// FocusControl is not const, hence the cast; nothing is changed through it. No focus control
// counts as not focused.
bool FormControl::Focused() const
{
    platform::Control* focus = const_cast<FormControl*>(this)->FocusControl();
    return focus && focus->Focused();
}

void FormControl::ControlFocused()
{
    if (Document.Printing)
        return;
    // Called before the loop below, which therefore sees each Placed flag as the handler left it.
    if (Document.ControlEnterEvent)
        Document.ControlEnterEvent(this);
    // Unplaced controls join the tab order, out of sight, so that Tab can walk to them.
    for (FormControl* control : Document.AllControls)
        if (!control->Placed && control->HasPlatformControl())
            control->MoveOutOfSight();
}

// ---------------------------------------------------------------- edit

EditControl::EditControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : FormControl(document, openForm, attributes)
{
    // The cap of 1000 comes before the cast, so that a huge SIZE cannot overflow int16_t.
    Columns = static_cast<int16_t>(std::min<int32_t>(PositiveValue(attributes, symSize, 20), 1000));
    edit_ = Install(Document.Controls().CreateEdit());
    // The height of 20 stays; the width of 120 is provisional, until FitToCanvas knows how wide a
    // column is.
    edit_->SetBounds(platform::Rect{0, kUnplacedTop, 120, kUnplacedTop + 20});
    edit_->SetFont(ControlFont());
    edit_->SetText(Value);
    // An absent, zero or negative MAXLENGTH leaves the edit box with its own limit.
    if (const Attribute* maxLength = attributes.Find(symMaxlength); maxLength && maxLength->Value > 0)
        edit_->SetMaxLength(maxLength->Value);
    const std::string* type = TextOf(attributes, symType);
    Password = type && base::SameTextAscii(*type, "password");
    edit_->SetPassword(Password);
    edit_->OnKeyPress = [this](platform::EditBox&, char& key) { Form->EditKeyPress(*this, key); };
}

void EditControl::FitToCanvas(platform::Canvas& canvas)
{
    // With "A" 7 pixels wide and 20 columns the box becomes 7 * 20 + 5 = 145 wide. Columns may be
    // 1000, so a large font could pass 32000, where the width is cut off.
    const int width = MeasureA(canvas, edit_->GetFont()).width * Columns + 5;
    const platform::Rect b = edit_->Bounds();
    edit_->SetBounds(platform::Rect{b.left, b.top, b.left + std::min(width, 32000), b.bottom});
}

void EditControl::ResetToInitial() { edit_->SetText(Value); }

// Reads the text as it stands now, not the initial Value, which serves ResetToInitial.
bool EditControl::SubmissionPair(int index, std::string& s)
{
    if (index != 0)
        return false;
    s = Pair(edit_->Text());
    return true;
}

void EditControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, false);
    canvas.SetFont(edit_->GetFont());
    const int fontHeight = std::abs(canvas.Metrics().height);
    // The line is centred by the font height: 14 in a box 20 high starts 3 below y. The stars
    // count characters, not bytes, so a letter stored as two UTF-8 bytes gives one star.
    DrawControlText(canvas, edit_->GetFont(), platform::Rect{x + 4, y, x + w - 8, y + h},
                    platform::Point{x + 4, y + (h - fontHeight) / 2},
                    // A password stays hidden on paper as on the screen.
                    Password ? std::string(base::CountChars(edit_->Text()), '*') : edit_->Text());
}

// ---------------------------------------------------------------- button

ButtonControl::ButtonControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : FormControl(document, openForm, attributes)
{
    const std::string* type = TextOf(attributes, symType);
    const std::string kind = type ? base::AsciiLower(*type) : std::string();
    const char* caption = "Button";
    if (kind == "submit") {
        ButtonKind = kSubmit;
        caption = "Submit";
    } else if (kind == "reset") {
        ButtonKind = kReset;
        caption = "Reset";
    } else {
        ButtonKind = kButton;
    }
    // The default caption becomes the value too, so a named submit button without a VALUE submits
    // "Submit" under its name.
    if (Value.empty())
        Value = caption;
    if (const std::string* onClick = TextOf(attributes, symOnclick))
        ClickMessage = *onClick;
    button_ = Install(Document.Controls().CreateButton());
    button_->SetFont(kDialogFont);
    button_->SetCaption(Value);
    button_->OnClick = [this](platform::PushButton&) { Click(); };
}

// The click handler runs first, so fields that it changes are submitted with their new contents.
// The button's own pair travels as Submit's argument, and a button without a name passes none.
void ButtonControl::Click()
{
    if (Document.OnObjectClick)
        Document.OnObjectClick(this, ClickMessage);
    if (ButtonKind == kReset)
        Form->ResetAll();
    else if (ButtonKind == kSubmit)
        Form->Submit(Name.empty() ? std::string() : Pair(Value));
}

void ButtonControl::FitToCanvas(platform::Canvas& canvas)
{
    canvas.SetFont(button_->GetFont());
    // Room around the text: an "A" 15 high and a caption 60 wide give a button of 80 by 23. The
    // caption must be set by then, since it decides the width.
    const int height = canvas.TextExtent("A").height + 8;
    const int width = canvas.TextExtent(button_->Caption()).width + 20;
    const platform::Rect b = button_->Bounds();
    button_->SetBounds(platform::Rect{b.left, b.top, b.left + std::min(width, 32000), b.top + height});
}

void ButtonControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, true);
    canvas.SetFont(button_->GetFont());
    const platform::Size caption = canvas.TextExtent(button_->Caption());
    const int heightA = canvas.TextExtent("A").height;
    // The height of "A" rather than the caption's sets the line, and a caption wider than the
    // button is clipped equally at both ends: 80 in a width of 60 starts 10 left of x.
    DrawControlText(canvas, button_->GetFont(), platform::Rect{x, y, x + w, y + h},
                    platform::Point{x + w / 2 - caption.width / 2, y + (h - heightA) / 2}, button_->Caption());
}

// ---------------------------------------------------------------- check box

CheckBoxControl::CheckBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : FormControl(document, openForm, attributes)
{
    OnBaseline = true;
    if (const std::string* onClick = TextOf(attributes, symOnclick))
        ClickMessage = *onClick;
    // A checked box with no VALUE has to submit something, so it sends "On".
    if (Value.empty())
        Value = "On";
    // Only the presence of the attribute counts: CHECKED="false" checks the box as well.
    InitiallyChecked = attributes.Find(symChecked) != nullptr;
    box_ = Install(Document.Controls().CreateCheckBox());
    box_->SetBounds(platform::Rect{0, kUnplacedTop, 13, kUnplacedTop + 13});
    box_->SetChecked(InitiallyChecked);
    box_->OnClick = [this](platform::CheckBox&) {
        if (Document.OnObjectClick)
            Document.OnObjectClick(this, ClickMessage);
    };
}

void CheckBoxControl::ResetToInitial() { box_->SetChecked(InitiallyChecked); }

bool CheckBoxControl::SubmissionPair(int index, std::string& s)
{
    if (index != 0)
        return false;
    // An unchecked box still answers true, with an empty s that Submit passes over.
    s = box_->Checked() ? Pair(Value) : std::string();
    return true;
}

void CheckBoxControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, false);
    if (!box_->Checked())
        return;
    const int32_t m = y + h / 2;
    canvas.SetPen(platform::Pen{platform::kBlack, 1});
    // In a box 13 high at y = 0, m is 6 and the tick runs from (3, 6) down to (5, 8) and up to (9,
    // 4).
    const platform::Point tick[] = {{x + 3, m}, {x + 5, m + 2}, {x + 9, m - 2}};
    canvas.Polyline(tick);
}

// ---------------------------------------------------------------- radio button

RadioControl::RadioControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes,
                           Cell* cell)
    : FormControl(document, openForm, attributes), OwnerCell(cell)
{
    OnBaseline = true;
    InitiallyChecked = attributes.Find(symChecked) != nullptr;
    if (const std::string* onClick = TextOf(attributes, symOnclick))
        ClickMessage = *onClick;
    RadioButton = Install(Document.Controls().CreateRadioButton());
    RadioButton->SetBounds(platform::Rect{0, kUnplacedTop, 13, kUnplacedTop + 14});
    RadioButton->SetChecked(InitiallyChecked);
    // The rest of the group is cleared before the click event goes out, so the handler finds the
    // other buttons of that name unchecked.
    RadioButton->OnClick = [this](platform::RadioButton&) {
        Form->UncheckOthers(*this);
        if (Document.OnObjectClick)
            Document.OnObjectClick(this, ClickMessage);
    };
}

void RadioControl::ShowAt(int x, int32_t y)
{
    // The button paints its own square behind the circle, so it needs the colour it stands on: the
    // cell's when that has a background, else the page's. It is looked up at each showing, and
    // Refresh repaints the button with it.
    RadioButton->SetPanelColor(Document.ToRgb(OwnerCell && OwnerCell->HasBackground ? OwnerCell->BackgroundColor
                                                                                       : Document.Background));
    FormControl::ShowAt(x, y);
    RadioButton->Refresh();
}

void RadioControl::ResetToInitial() { RadioButton->SetChecked(InitiallyChecked); }

bool RadioControl::SubmissionPair(int index, std::string& s)
{
    if (index != 0)
        return false;
    s = RadioButton->Checked() ? Pair(Value) : std::string();
    return true;
}

void RadioControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const bool mono = Monochrome(canvas);
    // The ring has a fixed size of 14 by 14, whatever the bounds of the platform control.
    const platform::Rect circle{x, y, x + 14, y + 14};
    // The white pen gives the disc no outline of its own; the two arcs drawn over its edge make
    // the ring. With two colours or fewer both arcs are black and one pixel wide.
    canvas.SetPen(platform::Pen{platform::kWhite, 1});
    canvas.SetBrush(platform::Brush{platform::kWhite});
    canvas.Ellipse(circle);
    const int penWidth = mono ? 1 : 2;
    const platform::Color shadow =
        mono ? platform::kBlack : Document.ToRgb(platform::Color::System(platform::SystemColor::ButtonShadow));
    const platform::Color light = mono ? platform::kBlack : platform::kSilver;
    canvas.SetBrush(platform::Brush{platform::kWhite, platform::BrushStyle::Clear});
    // Counter-clockwise from the upper right round the upper left to the lower left, then back round
    // the lower right: the shadowed and the lit half of a sunken ring.
    canvas.SetPen(platform::Pen{shadow, penWidth});
    canvas.Arc(circle, platform::Point{x + 14, y}, platform::Point{x, y + 14});
    canvas.SetPen(platform::Pen{light, penWidth});
    canvas.Arc(circle, platform::Point{x, y + 14}, platform::Point{x + 14, y});
    if (RadioButton->Checked()) {
        canvas.SetPen(platform::Pen{platform::kBlack, 1});
        canvas.SetBrush(platform::Brush{platform::kBlack});
        // A dot of 4 by 4 with 5 pixels left free on each side of the 14.
        canvas.Ellipse(platform::Rect{x + 5, y + 5, x + 9, y + 9});
    }
}

// ---------------------------------------------------------------- hidden and image input

bool HiddenControl::SubmissionPair(int index, std::string& s)
{
    if (index != 0)
        return false;
    s = Pair(Value);
    return true;
}

// The point is copied before Submit, because Submit comes back to this control through
// SubmissionPair to fetch it. The argument is empty since the point is reported there and not as a
// button's pair.
void ImageInputControl::ClickSubmit()
{
    ClickX = HoverX;
    ClickY = HoverY;
    Form->Submit("");
}

bool ImageInputControl::SubmissionPair(int index, std::string& s)
{
    // A negative ClickX means that this image was not clicked, so of several image inputs in a
    // form only the clicked one reports a point.
    if (index >= 2 || ClickX < 0)
        return false;
    // The pairs are written out here without Pair: name "map" clicked at 12, 7 gives "map.x=12"
    // and "map.y=7", and without a name "x=12" and "y=7". They must be asked for in order, since
    // index 1 clears the click.
    s = Name.empty() ? std::string() : Name + ".";
    if (index == 0) {
        s += "x=" + std::to_string(ClickX);
    } else {
        s += "y=" + std::to_string(ClickY);
        // One click gives one submission its point.
        ClickX = -1;
    }
    return true;
}

// ---------------------------------------------------------------- list box and drop-down list

ListBoxControl::ListBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes,
                               DropDownTag)
    : FormControl(document, openForm, attributes)
{
    // This constructor makes no platform list, so that ComboControl can install its drop-down list
    // instead. Such an object has no list_ to use, which is why ComboControl overrides each method
    // here that touches it: ResetToInitial, FitToCanvas, SubmissionPair and Draw.
    if (const Attribute* size = attributes.Find(symSize); size && size->Value > 0)
        VisibleRows = static_cast<int16_t>(std::min<int32_t>(size->Value, 1000));
}

ListBoxControl::ListBoxControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : ListBoxControl(document, openForm, attributes, DropDownTag{})
{
    list_ = Install(Document.Controls().CreateListBox());
    list_->SetFont(ControlFont());
    list_->SetMultiSelect(attributes.Find(symMultiple) != nullptr);
}

// The option is only recorded; the platform control shows it after the next ResetToInitial.
// LongestText counts characters, at most 255, and later sets the width of the control.
void ListBoxControl::AddOption(const std::string& text, const std::string& value, bool selected)
{
    Options.Add(text, SelectOption{value, selected});
    LongestText = static_cast<int16_t>(
        std::max<size_t>(static_cast<size_t>(LongestText), std::min<size_t>(base::CountChars(text), 255)));
}

// An option with no value, or an empty one, submits its visible text. The index must lie within
// Options; the callers test that.
std::string ListBoxControl::OptionValue(int i) const
{
    const auto at = static_cast<size_t>(i);
    const std::string& value = Options.ObjectAt(at).Value;
    return value.empty() ? Options[at] : value;
}

// The last option marked as selected wins: with the second and third of three marked, the result
// is 2. With none marked it is the first option, and -1 when there are no options.
int ListBoxControl::InitialIndex() const
{
    int current = -1;
    for (size_t i = 0; i < Options.Count(); ++i)
        if (Options.ObjectAt(i).Selected)
            current = static_cast<int>(i);
    return current < 0 && !Options.Empty() ? 0 : current;
}

namespace {

std::vector<std::string> TextsOf(const base::StringList<SelectOption>& options)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < options.Count(); ++i)
        texts.push_back(options[i]);
    return texts;
}

}  // namespace

void ListBoxControl::ResetToInitial()
{
    // The rows are replaced first, since selections refer to rows that must already be there.
    list_->SetItems(TextsOf(Options));
    if (list_->MultiSelect()) {
        for (size_t i = 0; i < Options.Count(); ++i)
            list_->SetSelected(static_cast<int>(i), Options.ObjectAt(i).Selected);
    } else {
        list_->SetCurrentIndex(InitialIndex());
    }
    // Selecting a row may scroll the list, so the top is set last; a selected row far down can
    // thus start out of view.
    list_->SetTopIndex(0);
}

void ListBoxControl::FitToCanvas(platform::Canvas& canvas)
{
    // -1 means that the tag gave no usable SIZE: the list then shows as many rows as it has
    // options, from 1 to 8, so 0 options give 1 row and 20 give 8. The result is stored, so
    // options must be added before the first fitting to count.
    if (VisibleRows == -1)
        VisibleRows = static_cast<int16_t>(std::clamp<size_t>(Options.Count(), 1, 8));
    const platform::Size a = MeasureA(canvas, list_->GetFont());
    // With "A" 7 by 14, a longest text of 10 characters and 4 rows, the inside of the list is 85
    // by 56.
    list_->SetClientSize(platform::Size{std::min(a.width * LongestText + 15, 32000),
                                        std::min(a.height * VisibleRows, 32000)});
}

bool ListBoxControl::SubmissionPair(int index, std::string& s)
{
    if (index >= list_->Count())
        return false;
    const bool chosen = list_->MultiSelect() ? list_->Selected(index) : list_->CurrentIndex() == index;
    // Rows and Options run in the same order, so the row index finds the option's value. A row
    // beyond Options has no stored value and submits its text.
    s = chosen ? Pair(index < static_cast<int>(Options.Count()) ? OptionValue(index) : list_->Item(index))
               : std::string();
    return true;
}

void ListBoxControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, false);
    canvas.SetFont(list_->GetFont());
    const int rowHeight = std::abs(canvas.Metrics().height);
    const platform::Rect clip{x + 4, y + 4, x + w - 8, y + h - 8};
    // The picture starts at the row the list is scrolled to, so it shows the same rows as the
    // control. VisibleRows must have been settled by FitToCanvas: at -1 the loop draws nothing.
    const int top = std::max(0, list_->TopIndex());
    for (int row = 0; row < VisibleRows && top + row < list_->Count(); ++row)
        DrawControlText(canvas, list_->GetFont(), clip, platform::Point{x + 4, y + 4 + rowHeight * row},
                        list_->Item(top + row));
}

ComboControl::ComboControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : ListBoxControl(document, openForm, attributes, DropDownTag{})
{
    // The base was built through the DropDownTag constructor, so this is the only platform control
    // installed.
    combo_ = Install(Document.Controls().CreateDropDownList());
    combo_->SetFont(ControlFont());
}

void ComboControl::ResetToInitial()
{
    combo_->SetItems(TextsOf(Options));
    combo_->SetCurrentIndex(InitialIndex());
}

void ComboControl::FitToCanvas(platform::Canvas& canvas)
{
    const platform::Size a = MeasureA(canvas, kDialogFont);
    // The closed list keeps the height the platform gave it; only the width follows the options:
    // "A" 8 wide and 10 characters give 110.
    const platform::Size client = combo_->ClientSize();
    combo_->SetClientSize(platform::Size{std::min(a.width * LongestText + 30, 32000), client.height});
}

bool ComboControl::SubmissionPair(int index, std::string& s)
{
    if (index >= combo_->Count())
        return false;
    // At most one index matches, so a drop-down list adds one pair, or none when nothing is
    // selected.
    s = combo_->CurrentIndex() == index
            ? Pair(index < static_cast<int>(Options.Count()) ? OptionValue(index) : combo_->Item(index))
            : std::string();
    return true;
}

void ComboControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, false);
    const int current = combo_->CurrentIndex();
    // With no current row only the empty frame is painted.
    if (current >= 0 && current < combo_->Count())
        DrawControlText(canvas, combo_->GetFont(), platform::Rect{x + 4, y + 4, x + w - 8, y + h - 8},
                        platform::Point{x + 4, y + 4}, combo_->Item(current));
}

// ---------------------------------------------------------------- text area

TextAreaControl::TextAreaControl(html::Document& document, html::Form*& openForm, const AttributeList& attributes)
    : FormControl(document, openForm, attributes)
{
    Rows = static_cast<int16_t>(std::min<int32_t>(PositiveValue(attributes, symRows, 5), 1000));
    Cols = static_cast<int16_t>(std::min<int32_t>(PositiveValue(attributes, symCols, 30), 1000));
    bool wrap = false;
    if (const std::string* w = TextOf(attributes, symWrap)) {
        const std::string lower = base::AsciiLower(*w);
        // Other values of WRAP, and a missing one, leave long lines unwrapped.
        wrap = lower == "soft" || lower == "hard";
    }
    memo_ = Install(Document.Controls().CreateMemo());
    memo_->SetFont(ControlFont());
    memo_->SetWordWrap(wrap);
}

base::StringList<> TextAreaControl::Lines() const { return SplitLines(memo_->Text()); }

void TextAreaControl::FitToCanvas(platform::Canvas& canvas)
{
    const platform::Size a = MeasureA(canvas, memo_->GetFont());
    // The default 5 rows of 30 columns with "A" 7 by 14 give an inside of 215 by 75.
    memo_->SetClientSize(platform::Size{std::min(a.width * Cols + 5, 32000), std::min(a.height * Rows + 5, 32000)});
}

void TextAreaControl::ResetToInitial()
{
    std::string text;
    for (size_t i = 0; i < InitialText.Count(); ++i) {
        // Breaks go between lines only, so "a" and "b" become "a", CR LF, "b" with no break at the
        // end, the form that SplitLines takes apart again.
        if (i > 0)
            text += "\r\n";
        text += InitialText[i];
    }
    memo_->SetText(text);
}

bool TextAreaControl::SubmissionPair(int index, std::string& s)
{
    // Each line of the text is submitted as a pair of its own under the same name. The text is
    // read and split anew for each index, so it must not change during one polling.
    const base::StringList<> lines = Lines();
    if (index < 0 || static_cast<size_t>(index) >= lines.Count())
        return false;
    s = Pair(lines[static_cast<size_t>(index)]);
    return true;
}

void TextAreaControl::Draw(platform::Canvas& canvas, int x, int32_t y)
{
    CanvasState saved(canvas);
    const int w = Width(), h = Height();
    ControlFrame(canvas, x, y, x + w, y + h, false);
    const int heightA = MeasureA(canvas, memo_->GetFont()).height;
    const platform::Rect clip{x + 4, y + 4, x + w - 8, y + h - 8};
    const base::StringList<> lines = Lines();
    // Painting starts at the first line however far the memo is scrolled, and stops after Rows
    // lines. A line wider than the clip is cut off at the right.
    for (size_t i = 0; i < lines.Count() && i < static_cast<size_t>(Rows); ++i)
        DrawControlText(canvas, memo_->GetFont(), clip,
                        platform::Point{x + 4, y + 4 + static_cast<int>(i) * heightA}, lines[i]);
}

// ---------------------------------------------------------------- the builder's entry

FormControl& CreateFormControl(Symbol tag, html::Document& document, html::Form*& openForm,
                               const AttributeList& attributes, Cell* cell)
{
    std::unique_ptr<FormControl> control;
    if (tag == symSelect) {
        const Attribute* size = attributes.Find(symSize);
        // SIZE=1 or no SIZE gives a drop-down list, unless MULTIPLE asks for several choices,
        // which a drop-down list cannot hold.
        if (attributes.Find(symMultiple) || (size && size->Value > 1))
            control = std::make_unique<ListBoxControl>(document, openForm, attributes);
        else
            control = std::make_unique<ComboControl>(document, openForm, attributes);
    } else if (tag == symTextarea) {
        control = std::make_unique<TextAreaControl>(document, openForm, attributes);
    } else {
        const std::string* typeText = TextOf(attributes, symType);
        // None of the types compared below is longer than 20 characters, so the cut bounds the
        // work on an overlong attribute without changing a match. A missing or unknown type, like
        // "text" and "password", ends up as an EditControl.
        const std::string type = typeText ? base::AsciiLower(typeText->substr(0, 20)) : std::string();
        if (type == "submit" || type == "reset" || type == "button")
            control = std::make_unique<ButtonControl>(document, openForm, attributes);
        else if (type == "radio")
            control = std::make_unique<RadioControl>(document, openForm, attributes, cell);
        else if (type == "checkbox")
            control = std::make_unique<CheckBoxControl>(document, openForm, attributes);
        else if (type == "hidden")
            control = std::make_unique<HiddenControl>(document, openForm, attributes);
        else if (type == "image")
            control = std::make_unique<ImageInputControl>(document, openForm, attributes);
        else
            control = std::make_unique<EditControl>(document, openForm, attributes);
    }
    // The reference is taken before ownership moves to the form; the object itself stays where it
    // is, so the reference holds for as long as the form keeps the control.
    FormControl& result = *control;
    // The form that the constructor found or made takes it.
    result.Form->AddControl(std::move(control));
    return result;
}

}  // namespace vqx::html
