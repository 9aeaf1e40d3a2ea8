#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/controls.h"

namespace vqx::platform::qt {

// A control of the factory's, placed again when the surface's scale changes.
class ScaledControl {
public:
    virtual ~ScaledControl() = default;
    virtual void PlaceAgain() = 0;
};

// Form controls as Qt widgets, children of the viewer's drawing surface. The engine places them in the
// coordinates of the page's panel; origin gives where that panel lies in the surface, and scale how much
// larger the surface shows the page than the engine measures it (the engine always measures a control
// at its own size).
class QtControlFactory : public ControlFactory {
public:
    QtControlFactory(QWidget* surface, std::function<QPoint()> origin, std::function<double()> scale = {});

    std::unique_ptr<EditBox> CreateEdit() override;
    std::unique_ptr<MemoBox> CreateMemo() override;
    std::unique_ptr<PushButton> CreateButton() override;
    std::unique_ptr<CheckBox> CreateCheckBox() override;
    std::unique_ptr<RadioButton> CreateRadioButton() override;
    std::unique_ptr<ListBox> CreateListBox() override;
    std::unique_ptr<DropDownList> CreateDropDownList() override;

    QWidget* Surface() const { return surface_; }
    QPoint Origin() const { return origin_ ? origin_() : QPoint(); }
    double Scale() const { return scale_ ? scale_() : 1.0; }
    // Puts every control in its place and type again, after the scale has changed.
    void PlaceAgain();
    void Add(ScaledControl* control) { controls_.push_back(control); }
    void Remove(ScaledControl* control) { std::erase(controls_, control); }

private:
    QPointer<QWidget> surface_;
    std::function<QPoint()> origin_;
    std::function<double()> scale_;
    std::vector<ScaledControl*> controls_;
};

// The widget behind a control made by the factory, for tests that act on it as a reader would.
QWidget* WidgetOf(Control& control);

}  // namespace vqx::platform::qt
