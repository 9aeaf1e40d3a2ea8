/*
 * Wraps Qt widgets as the form controls the engine drives, and turns their clicks, typed keys and
 * focus changes back into the engine's callbacks. A Create call makes a widget on the surface and
 * hands it to a QtControl, which registers with the factory, hides the widget and hangs an event
 * filter on it. Placement runs from the engine's units through the factory's origin and scale to a
 * widget geometry, and the factory's PlaceAgain repeats it for the controls on its list. A control
 * keeps a reference to its factory, so the factory must outlive its controls.
 */
#include "platform/qt/qt_controls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <cmath>

#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_font_faces.h"

namespace vqx::platform::qt {

namespace {

// The size counts by its magnitude, and scale enlarges the pixels after the conversion from
// points. The result is at least one pixel, since Qt refuses a pixel size of zero or less.
// RowHeight leaves scale at 1 to measure as the engine does; SetFont and PlaceAgain pass the
// factory's scale for what the reader sees.
QFont ToWidgetFont(const FontDescription& wanted, double scale = 1.0)
{
    QFont font(InstalledFace(wanted.face));
    // Points at the engine's 96 pixels per inch, as the page measures them.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround((std::abs(wanted.size) * 96 + 36) / 72 * scale))));
    font.setBold(wanted.style.Has(FontStyle::Bold));
    font.setItalic(wanted.style.Has(FontStyle::Italic));
    font.setUnderline(wanted.style.Has(FontStyle::Underline));
    font.setStrikeOut(wanted.style.Has(FontStyle::StrikeOut));
    return font;
}

// Asks the style rather than a scroll bar, so the answer does not depend on a bar being shown or
// laid out. The factory's scale plays no part in it.
int ScrollBarExtent(const QWidget& widget)
{
    return widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &widget);
}

// Tells the engine about focus changes of a widget; for an edit, also its typed keys.
class ControlEvents : public QObject {
public:
    // The parent owns the filter, so it goes when that widget does. The control is only referred
    // to and must live as long as events can arrive.
    ControlEvents(QObject* parent, Control& control) : QObject(parent), control_(control) {}
    // Returning true keeps the key from the widget. While this is empty, keys pass straight
    // through; QtEdit fills it in.
    std::function<bool(QKeyEvent&)> onKey;

protected:
    // Focus events are reported and then still go on to the widget, which needs them for its own
    // caret and focus frame. Only a key that onKey claims stops here.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (control_.OnEnter)
                control_.OnEnter(control_);
            break;
        case QEvent::FocusOut:
            if (control_.OnExit)
                control_.OnExit(control_);
            break;
        case QEvent::KeyPress:
            if (onKey && onKey(static_cast<QKeyEvent&>(*event)))
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Control& control_;
};

// Lets WidgetOf find the widget a reader acts on, whatever the kind of control.
class WidgetOwner {
public:
    virtual ~WidgetOwner() = default;
    virtual QWidget* Target() const = 0;
};

// One widget on the surface. Bounds are kept as the engine set them, so that they read back exactly,
// whatever the toolkit does with a geometry it is given while the surface paints.
template <typename Interface, typename Widget>
class QtControl : public ControlBase<Interface>, public WidgetOwner, public ScaledControl {
public:
    QtControl(QtControlFactory& factory, Widget* widget) : factory_(factory), widget_(widget)
    {
        factory_.Add(this);
        widget_->hide();
        // Makes Qt paint the palette's Window colour behind the widget; the radio button's
        // SetPanelColor relies on this to show its colour.
        widget_->setAutoFillBackground(true);
        // Below the surface's own children (its scroll bars), which a control half scrolled out of the
        // panel must not cover.
        widget_->lower();
        // Only the reference is stored here: the derived part of the control is not built yet, so
        // nothing may be called on it from this constructor.
        events_ = new ControlEvents(widget_, *this);
        watched_ = widget_;
        widget_->installEventFilter(events_);
        // Until the first SetBounds the bounds are the widget's size hint. They are only recorded;
        // the widget itself is not moved.
        const QSize hint = widget_->sizeHint();
        this->bounds_ = Rect{0, 0, hint.width(), hint.height()};
    }
    ~QtControl() override
    {
        // Off the list before anything else goes, or a later PlaceAgain of the factory would call
        // a control that no longer exists.
        factory_.Remove(this);
        // The surface is the widget's parent and may have deleted it already; the QPointer is null
        // then and the delete does nothing. The event filter, a child of the widget, goes with it.
        delete widget_.data();
    }

    void SetBounds(const Rect& bounds) override
    {
        // The engine's own numbers are stored before any scaling, so PlaceAgain can start from
        // them each time and rounding does not pile up over several scale changes.
        ControlBase<Interface>::SetBounds(bounds);
        const QPoint origin = factory_.Origin();
        const double scale = factory_.Scale();
        // Edges are rounded, not widths, so that neighbours still meet after scaling. At scale 1.5
        // with no offset, a control at 3 with width 5 runs from 5 to 12, and one that starts at 8
        // begins at 12. Rounding the width by itself would give 8 and an overlap of one pixel.
        auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
        const int left = at(bounds.left + origin.x()), top = at(bounds.top + origin.y());
        widget_->setGeometry(left, top, std::max(0, at(bounds.left + origin.x() + bounds.Width()) - left),
                             std::max(0, at(bounds.top + origin.y() + bounds.Height()) - top));
    }
    void PlaceAgain() override
    {
        // Without this test a control that was never given a font would lose the toolkit's default
        // type at the first change of scale.
        if (fontSet_)
            widget_->setFont(ToWidgetFont(this->font_, factory_.Scale()));
        // A virtual call, so that a radio button also resizes the button inside its panel.
        this->SetBounds(this->bounds_);
    }
    void SetVisible(bool visible) override { widget_->setVisible(visible); }
    // Qt counts a widget as visible only while its ancestors are shown too, so this is false on a
    // hidden surface even after SetVisible(true).
    bool Visible() const override { return widget_->isVisible(); }
    void SetFont(const FontDescription& font) override
    {
        ControlBase<Interface>::SetFont(font);
        fontSet_ = true;
        widget_->setFont(ToWidgetFont(font, factory_.Scale()));
    }
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
    bool Focused() const override { return widget_->hasFocus(); }
    void Refresh() override { widget_->update(); }

    QWidget* Target() const override { return widget_; }

protected:
    // A scroll area's viewport is its client; other widgets have no frame of their own.
    Size FrameSize() const override { return Size{}; }
    // Key and focus events of another widget (a child that takes the focus) reach the engine too.
    void Watch(QWidget* other)
    {
        // The filter moves rather than being added a second time: the widget watched before stops
        // reporting, and one focus change calls OnEnter or OnExit once.
        watched_->removeEventFilter(events_);
        watched_ = other;
        other->installEventFilter(events_);
    }

    // The engine's measure of a row: the type at the engine's size, whatever the widget shows.
    int RowHeight() const { return std::max(1, QFontMetrics(ToWidgetFont(this->font_)).height()); }

    QtControlFactory& factory_;
    QPointer<Widget> widget_;
    bool fontSet_ = false;
    ControlEvents* events_ = nullptr;
    QWidget* watched_ = nullptr;
};

// Both kinds of list take their items the same way.
template <typename ItemWidget>
void FillItems(ItemWidget& widget, const std::vector<std::string>& items)
{
    // The selection goes with the old items, so a caller that wants a certain item current sets it
    // after the items, not before.
    widget.clear();
    for (const std::string& item : items)
        widget.addItem(ToQString(item));
}

class QtEdit : public QtControl<EditBox, QLineEdit> {
public:
    QtEdit(QtControlFactory& factory, QLineEdit* edit) : QtControl(factory, edit)
    {
        // Runs from the event filter, before the line edit sees the key. Return and the keypad's
        // Enter both arrive as 13; otherwise the key is the single ASCII character the event
        // carries, control characters included.
        events_->onKey = [this](QKeyEvent& event) {
            if (!OnKeyPress)
                return false;
            char key = 0;
            if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
                key = 13;
            // The engine's key is one byte; a character beyond ASCII goes into the field without it.
            else if (event.text().size() == 1 && event.text()[0].unicode() < 0x80)
                key = static_cast<char>(event.text()[0].unicode());
            // Keys that carry no such character, the arrows for one, go to the field without the
            // handler being asked.
            if (key == 0)
                return false;
            const char typed = key;
            OnKeyPress(*this, key);
            // A handler that took the key away swallows it.
            return key == 0 && typed != 0;
        };
    }
    void SetText(const std::string& text) override
    {
        widget_->setText(ToQString(text));
        // Setting the text leaves the cursor at its end, which would scroll a long text so that
        // its beginning is out of sight.
        widget_->setCursorPosition(0);
    }
    std::string Text() const override { return ToEngineText(widget_->text()); }
    // Zero or less means no limit of the page's own, and the field gets 32767, Qt's default for a
    // line edit. A limit shorter than the present text cuts that text.
    void SetMaxLength(int characters) override { widget_->setMaxLength(characters > 0 ? characters : 32767); }
    void SetPassword(bool password) override
    {
        widget_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        if (password) {
            // Every character shows as "*", as the page's readers know it.
            widget_->setStyleSheet("lineedit-password-character: 42");
        }
    }
};

class QtMemo : public QtControl<MemoBox, QPlainTextEdit> {
public:
    using QtControl::QtControl;
    // The widget holds lines that end in "\n" alone, so every "\r" is dropped on the way in and
    // Text puts one before each "\n" on the way out. "a\r\nb" is held as "a\nb" and reads back as
    // it was; a text set with bare "\n" comes back with "\r\n".
    void SetText(const std::string& text) override
    {
        std::string plain;
        for (char c : text)
            if (c != '\r')
                plain.push_back(c);
        widget_->setPlainText(ToQString(plain));
        QTextCursor cursor = widget_->textCursor();
        cursor.movePosition(QTextCursor::Start);
        widget_->setTextCursor(cursor);
    }
    std::string Text() const override
    {
        std::string text;
        for (char c : ToEngineText(widget_->toPlainText())) {
            if (c == '\n')
                text += "\r\n";
            else
                text.push_back(c);
        }
        return text;
    }
    // The policies set here are also what FrameSize goes by, so a change to the bars changes the
    // client size the engine reckons with.
    void SetWordWrap(bool wrap) override
    {
        widget_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        widget_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }

protected:
    // The widget may not have laid out its viewport yet, so the frame is reckoned from the style.
    Size FrameSize() const override
    {
        // With a frame of 1 and a bar of 16, a memo without wrapping gives up 18 by 18 pixels, and
        // one that wraps 18 by 2, as it has no horizontal bar.
        const int frame = 2 * widget_->frameWidth();
        const int bar = ScrollBarExtent(*widget_);
        return Size{frame + (widget_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? bar : 0),
                    frame + (widget_->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? bar : 0)};
    }
};

class QtButton : public QtControl<PushButton, QPushButton> {
public:
    QtButton(QtControlFactory& factory, QPushButton* button) : QtControl(factory, button)
    {
        // In a dialog, a button with auto default on can be pressed by Enter while the focus is in
        // another field.
        widget_->setAutoDefault(false);
        // The widget is the connection's context, so the connection ends when the widget is
        // deleted and the captured control is not called after that.
        QObject::connect(widget_, &QPushButton::clicked, widget_, [this] {
            if (OnClick)
                OnClick(*this);
        });
    }
    void SetCaption(const std::string& caption) override { widget_->setText(ToQString(caption)); }
    std::string Caption() const override { return ToEngineText(widget_->text()); }
};

class QtCheckBox : public QtControl<CheckBox, QCheckBox> {
public:
    QtCheckBox(QtControlFactory& factory, QCheckBox* box) : QtControl(factory, box)
    {
        // Qt emits clicked for the reader's action but not for setChecked, so SetChecked from the
        // engine does not come back as an OnClick.
        QObject::connect(widget_, &QCheckBox::clicked, widget_, [this] {
            if (OnClick)
                OnClick(*this);
        });
    }
    void SetChecked(bool checked) override { widget_->setChecked(checked); }
    bool Checked() const override { return widget_->isChecked(); }
};

// The radio button sits on a panel of its own, whose colour the page sets; the button never groups
// with the other buttons of the surface.
class QtRadioButton : public QtControl<RadioButton, QWidget> {
public:
    // The panel is the control's widget, the one that gets bounds, font and colour; the button is
    // its child and is deleted with it. Nothing here unchecks other buttons when this one is
    // chosen.
    QtRadioButton(QtControlFactory& factory, QWidget* panel) : QtControl(factory, panel), button_(new QRadioButton(panel))
    {
        button_->setAutoExclusive(false);
        button_->move(0, 0);
        // The focus lands on the button, never on the plain panel, so the events must be watched
        // there.
        Watch(button_);
        QObject::connect(button_, &QRadioButton::clicked, button_, [this] {
            // A click on a checked button leaves it checked, as with exclusive buttons.
            button_->setChecked(true);
            if (OnClick)
                OnClick(*this);
        });
    }
    void SetBounds(const Rect& bounds) override
    {
        // The panel comes first: the button copies the panel's resulting size, which is already
        // scaled and rounded.
        QtControl::SetBounds(bounds);
        button_->resize(widget_->size());
    }
    void SetChecked(bool checked) override { button_->setChecked(checked); }
    bool Checked() const override { return button_->isChecked(); }
    void SetPanelColor(Color color) override
    {
        QPalette palette = widget_->palette();
        // A system colour is resolved against default SystemColors, not against those a canvas was
        // given.
        palette.setColor(QPalette::Window, ToQColor(color, SystemColors{}));
        widget_->setPalette(palette);
    }
    void SetFocus() override { button_->setFocus(Qt::OtherFocusReason); }
    bool Focused() const override { return button_->hasFocus(); }
    void Refresh() override
    {
        widget_->update();
        button_->update();
    }
    QWidget* Target() const override { return button_; }

private:
    QRadioButton* button_;
};

class QtListBox : public QtControl<ListBox, QListWidget> {
public:
    using QtControl::QtControl;
    void SetItems(const std::vector<std::string>& items) override { FillItems(*widget_, items); }
    int Count() const override { return widget_->count(); }
    std::string Item(int index) const override
    {
        // Qt returns null for an index outside the list, which reads here as an empty text;
        // SetSelected, Selected and SetTopIndex pass over such an index the same way.
        const QListWidgetItem* item = widget_->item(index);
        return item ? ToEngineText(item->text()) : std::string();
    }
    void SetMultiSelect(bool multi) override
    {
        widget_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    }
    bool MultiSelect() const override { return widget_->selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetSelected(int index, bool selected) override
    {
        if (QListWidgetItem* item = widget_->item(index))
            item->setSelected(selected);
    }
    bool Selected(int index) const override
    {
        const QListWidgetItem* item = widget_->item(index);
        return item && item->isSelected();
    }
    void SetCurrentIndex(int index) override
    {
        // With multiple selection only the current row moves and what the reader has selected
        // stays. With single selection the current row becomes the selected one.
        widget_->setCurrentRow(index, MultiSelect() ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect);
    }
    int CurrentIndex() const override { return widget_->currentRow(); }
    void SetTopIndex(int index) override
    {
        if (QListWidgetItem* item = widget_->item(index))
            widget_->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
    int TopIndex() const override
    {
        // The item just inside the viewport's top left corner is the first one showing. An empty
        // list has none there and answers 0.
        const QModelIndex top = widget_->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : 0;
    }

protected:
    // A list with more items than rows shows a scroll bar beside its rows, as the desktop does.
    Size FrameSize() const override
    {
        // Reckoned from the item count, not from the widget's state. With a height of 100, a frame
        // of 2 in all and rows of 14, 98 / 14 gives 7 rows, so an eighth item adds the scroll
        // bar's width.
        const int frame = 2 * widget_->frameWidth();
        const int rowHeight = RowHeight();
        const int rows = (bounds_.Height() - frame) / rowHeight;
        return Size{frame + (Count() > rows ? ScrollBarExtent(*widget_) : 0), frame};
    }
    void SetClientSize(Size size) override
    {
        // The inverse of FrameSize: a client height of 98 gives the same 7 rows there and here, so
        // both agree about the bar. The items must be in before this call, because adding more
        // later does not widen the bounds.
        const int frame = 2 * widget_->frameWidth();
        const int rowHeight = RowHeight();
        const int bar = Count() > size.height / rowHeight ? ScrollBarExtent(*widget_) : 0;
        // The top left corner stays; the control grows or shrinks to the right and downward.
        SetBounds(Rect{bounds_.left, bounds_.top, bounds_.left + size.width + frame + bar,
                       bounds_.top + size.height + frame});
    }
};

class QtDropDownList : public QtControl<DropDownList, QComboBox> {
public:
    using QtControl::QtControl;
    void SetItems(const std::vector<std::string>& items) override { FillItems(*widget_, items); }
    int Count() const override { return widget_->count(); }
    std::string Item(int index) const override { return ToEngineText(widget_->itemText(index)); }
    // An index of -1 leaves the box with nothing chosen, and CurrentIndex then returns -1.
    void SetCurrentIndex(int index) override { widget_->setCurrentIndex(index); }
    int CurrentIndex() const override { return widget_->currentIndex(); }
};

}  // namespace

// origin and scale are kept as functions and asked at each placement, so a scrolled panel or a new
// scale takes effect at a control's next SetBounds or PlaceAgain, not by itself.
QtControlFactory::QtControlFactory(QWidget* surface, std::function<QPoint()> origin, std::function<double()> scale)
    : surface_(surface), origin_(std::move(origin)), scale_(std::move(scale))
{
}

void QtControlFactory::PlaceAgain()
{
    // A control must not be created or destroyed from within its PlaceAgain: Add and Remove change
    // the very vector this loop walks.
    for (ScaledControl* control : controls_)
        control->PlaceAgain();
}

std::unique_ptr<EditBox> QtControlFactory::CreateEdit()
{
    return std::make_unique<QtEdit>(*this, new QLineEdit(surface_));
}

std::unique_ptr<MemoBox> QtControlFactory::CreateMemo()
{
    auto memo = std::make_unique<QtMemo>(*this, new QPlainTextEdit(surface_));
    // Gives the scroll bars definite policies from the start. Under Qt's default, bars as needed,
    // FrameSize would count none.
    memo->SetWordWrap(false);
    return memo;
}

std::unique_ptr<PushButton> QtControlFactory::CreateButton()
{
    return std::make_unique<QtButton>(*this, new QPushButton(surface_));
}

std::unique_ptr<CheckBox> QtControlFactory::CreateCheckBox()
{
    return std::make_unique<QtCheckBox>(*this, new QCheckBox(surface_));
}

std::unique_ptr<RadioButton> QtControlFactory::CreateRadioButton()
{
    return std::make_unique<QtRadioButton>(*this, new QWidget(surface_));
}

std::unique_ptr<ListBox> QtControlFactory::CreateListBox()
{
    return std::make_unique<QtListBox>(*this, new QListWidget(surface_));
}

std::unique_ptr<DropDownList> QtControlFactory::CreateDropDownList()
{
    auto* combo = new QComboBox(surface_);
    combo->setEditable(false);
    return std::make_unique<QtDropDownList>(*this, combo);
}

// Control and WidgetOwner are unrelated bases that meet only in QtControl, hence the dynamic cast
// across. Null for a control of another kind, and for one whose widget Qt has already destroyed.
QWidget* WidgetOf(Control& control)
{
    auto* owner = dynamic_cast<WidgetOwner*>(&control);
    return owner ? owner->Target() : nullptr;
}

}  // namespace vqx::platform::qt
