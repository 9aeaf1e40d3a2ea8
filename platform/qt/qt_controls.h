#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/controls.h"

namespace vqx::platform::qt {

// Form controls as Qt widgets, children of the viewer's drawing surface. The engine places them in the
// coordinates of the page's panel; origin gives where that panel lies in the surface.
class QtControlFactory : public ControlFactory {
public:
    QtControlFactory(QWidget* surface, std::function<QPoint()> origin);

    std::unique_ptr<EditBox> CreateEdit() override;
    std::unique_ptr<MemoBox> CreateMemo() override;
    std::unique_ptr<PushButton> CreateButton() override;
    std::unique_ptr<CheckBox> CreateCheckBox() override;
    std::unique_ptr<RadioButton> CreateRadioButton() override;
    std::unique_ptr<ListBox> CreateListBox() override;
    std::unique_ptr<DropDownList> CreateDropDownList() override;

    QWidget* Surface() const { return surface_; }
    QPoint Origin() const { return origin_ ? origin_() : QPoint(); }

private:
    QPointer<QWidget> surface_;
    std::function<QPoint()> origin_;
};

// The widget behind a control made by the factory, for tests that act on it as a reader would.
QWidget* WidgetOf(Control& control);

}  // namespace vqx::platform::qt
