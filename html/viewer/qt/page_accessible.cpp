/*
 * Presents a page to assistive technology through Qt's accessibility interfaces. PageFactory makes
 * a PageAccessible for a page widget; on first demand that reads the page's text and outline and
 * registers an ElementAccessible with Qt for each outline item that is no form control. The
 * Announce functions pass changes of the page, its focus stop or its caret on as Qt events. A page
 * change also drops the registered elements, so the next question reads everything anew. Elements
 * point back to their page and are detached before they are deleted.
 */
#include "html/viewer/qt/page_accessible.h"

#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>
#include <vector>

#include "html/layout/form_control.h"
#include "html/layout/inline_objects.h"
#include "html/viewer/page_outline.h"
#include "html/viewer/qt/page_view_widget.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_conversions.h"

namespace vqx::html::qt {

namespace {

using platform::qt::ToQString;

// Named ahead because an element points to its page; the element methods that use the page are
// defined after it.
class PageAccessible;

// A heading, link or picture of the page: no widget of its own, so the page's interface makes one for
// each and Qt keeps it by the id it was registered with until the page is read again.
class ElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementAccessible(PageAccessible& page, OutlineItem item) : page_(&page), item_(std::move(item)) {}

    const OutlineItem& Item() const { return item_; }

    // False once Detach has run; rect() and state() then give empty answers and doAction() does
    // nothing.
    bool isValid() const override { return page_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return ToQString(item_.Name);
        if (t == QAccessible::Description && item_.Type == OutlineItem::Kind::Link)
            return ToQString(item_.Link.Url);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override
    {
        switch (item_.Type) {
        case OutlineItem::Kind::Heading: return QAccessible::Heading;
        case OutlineItem::Kind::Link: return QAccessible::Link;
        default: return QAccessible::Graphic;
        }
    }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only a link can be pressed, so headings and pictures do not offer the action interface.
        if (type == QAccessible::ActionInterface && item_.Type == OutlineItem::Kind::Link)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The page is read again: this element is gone.
    void Detach() { page_ = nullptr; }

private:
    PageAccessible* page_;
    OutlineItem item_;
};

// The page: a document with a text, and the elements of its outline as children, form controls being
// the toolkit's own interfaces of their widgets.
class PageAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PageAccessible(PageViewWidget* widget) : QAccessibleWidget(widget, QAccessible::Document) {}
    // Qt owns the elements and they point here, so they must go before the page's interface does.
    ~PageAccessible() override { Forget(); }

    PageViewWidget& Widget() const { return *static_cast<PageViewWidget*>(widget()); }
    PageView& View() const { return Widget().View(); }

    // The outline and the text are read again when next asked for.
    void PageChanged()
    {
        Forget();
        stale_ = true;
    }
    // The element of the stop the keyboard's focus is on; none when it is on no link.
    QAccessibleInterface* FocusedElement() const
    {
        const std::optional<FocusStop> stop = View().FocusedStop();
        if (!stop || !stop->Link.IsLink())
            return nullptr;
        // Fills elements_ after a page change; without it the search would run over an empty list.
        // The id 0 of a form control finds no interface and is passed over.
        Read();
        for (QAccessible::Id id : elements_)
            if (auto* element = static_cast<ElementAccessible*>(QAccessible::accessibleInterface(id));
                element && element->Item().Type == OutlineItem::Kind::Link && element->Item().From == stop->From &&
                element->Item().To == stop->To && element->Item().Link.Url == stop->Link.Url)
                return element;
        return nullptr;
    }
    // Characters of the text before document position pos.
    int OffsetOf(int32_t pos) const { return static_cast<int>(ToQString(View().TextBetween(0, pos)).size()); }

    // --- the interface
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return ToQString(View().PageTitle());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override
    {
        Read();
        return static_cast<int>(items_.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        Read();
        if (index < 0 || index >= static_cast<int>(items_.size()))
            return nullptr;
        // A form control is answered by its widget's own interface; one without a widget still
        // counts as a child but gives no interface.
        if (const FormControl* control = items_[static_cast<size_t>(index)].Control) {
            if (!control->WinControl)
                return nullptr;
            return QAccessible::queryAccessibleInterface(platform::qt::WidgetOf(*control->WinControl));
        }
        return QAccessible::accessibleInterface(elements_[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Goes by child() rather than elements_, which holds only 0 for form controls and so could
        // not find them.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        // A link can remain the focus stop while a form control of the page has the keyboard, so
        // it counts only if the page widget itself has the focus. Otherwise the base class looks
        // for the focused widget.
        if (QAccessibleInterface* element = Widget().hasFocus() ? FocusedElement() : nullptr)
            return element;
        return QAccessibleWidget::focusChild();
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // --- the text: what Copy gives of the whole page, without a selection of its own
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return OffsetOf(View().CaretIndex()); }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        Read();
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override
    {
        Read();
        return static_cast<int>(text_.size());
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    void Read() const
    {
        if (!stale_)
            return;
        // Cleared before the work, so that a call coming back in meanwhile would return instead of
        // registering everything twice.
        stale_ = false;
        auto* self = const_cast<PageAccessible*>(this);
        text_ = ToQString(View().TextBetween(0, View().CharacterCount()));
        items_ = PageOutline(View().Doc());
        // Each item adds one entry, so an index means the same in both lists: a heading, a text
        // field and a link give an id, 0 and an id, and child(1) then goes to the field's widget.
        for (const OutlineItem& item : items_)
            elements_.push_back(item.Control ? QAccessible::Id{}
                                             : QAccessible::registerAccessibleInterface(new ElementAccessible(*self, item)));
    }
    // Does not set stale_: PageChanged does that, while the destructor wants no further reading.
    void Forget()
    {
        for (QAccessible::Id id : elements_)
            if (auto* element = static_cast<ElementAccessible*>(QAccessible::accessibleInterface(id))) {
                // Detached first, so that a question asked during the deletion meets an invalid
                // element and does not reach the page.
                element->Detach();
                QAccessible::deleteAccessibleInterface(id);
            }
        elements_.clear();
        items_.clear();
    }

    mutable bool stale_ = true;
    mutable QString text_;
    mutable std::vector<OutlineItem> items_;
    mutable std::vector<QAccessible::Id> elements_;  // parallel to items_; 0 for a form control
};

QWindow* ElementAccessible::window() const { return page_ ? page_->window() : nullptr; }

QAccessibleInterface* ElementAccessible::parent() const { return page_; }

QRect ElementAccessible::rect() const
{
    if (!page_)
        return {};
    PageView& view = page_->View();
    const platform::Rect panel = view.PanelRect();
    // Where the document's top left corner falls on the screen, which may be out of sight: with
    // the panel's top at 0 and ScrollY 500, text at y 620 comes out 120 pixels below the widget's
    // top.
    const QPoint origin = page_->Widget().mapToGlobal(QPoint(panel.left + view.MarginWidth() - view.HorizontalPosition(),
                                                             panel.top - static_cast<int>(view.Doc().ScrollY)));
    if (item_.Picture)
        return QRect(page_->Widget().mapToGlobal(QPoint(item_.Picture->DrawX + panel.left,
                                                        static_cast<int>(item_.Picture->DrawY - view.Doc().ScrollY) + panel.top)),
                     QSize(item_.Picture->BoxWidth, item_.Picture->BoxHeight));
    int16_t x = 0, endX = 0;
    int32_t y = 0, endY = 0;
    platform::Canvas& screen = *view.Doc().Services().Screen;
    if (!view.Doc().PointOfPosition(screen, item_.From, x, y))
        return {};
    // The item's last position is To - 1. If that lies on another line, the rectangle covers only
    // the first line, up to the panel's width: a link starting at x 700 in a panel 800 wide gets
    // 100 pixels.
    if (!view.Doc().PointOfPosition(screen, item_.To - 1, endX, endY) || endY != y)
        endX = static_cast<int16_t>(view.PanelRect().Width());
    // The least width of 8 keeps a very short item from getting an empty rectangle; the height is
    // a fixed 16, not the line's own.
    return QRect(origin + QPoint(x, static_cast<int>(y)), QSize(std::max(endX - x, 8), 16));
}

QAccessible::State ElementAccessible::state() const
{
    QAccessible::State state;
    if (!page_)
        return state;
    if (item_.Type == OutlineItem::Kind::Link) {
        state.focusable = true;
        state.linked = true;
        state.focused = page_->Widget().hasFocus() && page_->FocusedElement() == this;
    }
    return state;
}

void ElementAccessible::doAction(const QString& name)
{
    if (!page_ || name != pressAction())
        return;
    // Following the link reads a new page, which drops this element: it is followed once the
    // request that asked for it has been answered.
    QPointer<PageViewWidget> widget = &page_->Widget();
    // Copied by value, because this element may be gone when the queued call runs; the guarded
    // pointer covers a widget destroyed before then.
    const UrlTarget link = item_.Link;
    QMetaObject::invokeMethod(
        widget.data(),
        [widget, link] {
            if (widget)
                widget->View().FollowUrl(link.Url, link.Target);
        },
        Qt::QueuedConnection);
}

// Set on a page whose interface someone asked for: it is told what changes, whether or not a screen
// reader is known to listen.
constexpr char kAsked[] = "vqxAccessibleAsked";

QAccessibleInterface* PageFactory(const QString&, QObject* object)
{
    // Qt asks the factory about objects of other classes too; null leaves those to the other
    // factories.
    auto* widget = dynamic_cast<PageViewWidget*>(object);
    if (!widget)
        return nullptr;
    widget->setProperty(kAsked, true);
    return new PageAccessible(widget);
}

PageAccessible* AccessibleOf(PageViewWidget& page)
{
    // Reading the page's text for every caret move costs time that only a listener is worth.
    if (!QAccessible::isActive() && !page.property(kAsked).toBool())
        return nullptr;
    // Makes the interface through PageFactory if the page has none yet, so the first announcement
    // may be what creates it.
    return dynamic_cast<PageAccessible*>(QAccessible::queryAccessibleInterface(&page));
}

}  // namespace

void InstallPageAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(PageFactory);
        return true;
    }();
    (void)installed;
}

void AnnouncePage(PageViewWidget& page)
{
    PageAccessible* accessible = AccessibleOf(page);
    if (!accessible)
        return;
    // Comes before the events, since a listener may ask for the children while handling them and
    // must find the new page's.
    accessible->PageChanged();
    QAccessibleEvent reorder(&page, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    QAccessibleEvent name(&page, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

void AnnounceFocusStop(PageViewWidget& page)
{
    PageAccessible* accessible = AccessibleOf(page);
    if (!accessible)
        return;
    // The event names the element, not the widget, so that the listener is led to the link itself.
    // A stop that is no link sends nothing.
    if (QAccessibleInterface* element = accessible->FocusedElement()) {
        QAccessibleEvent focus(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void AnnounceCaret(PageViewWidget& page)
{
    PageAccessible* accessible = AccessibleOf(page);
    if (!accessible)
        return;
    // Converts the whole text up to the caret on each call, and gives the same offset as
    // cursorPosition().
    QAccessibleTextCursorEvent caret(&page, accessible->OffsetOf(page.View().CaretIndex()));
    QAccessible::updateAccessibility(&caret);
}

}  // namespace vqx::html::qt
