#pragma once

#include <QDialog>
#include <QPoint>

class QLabel;
class QTimer;

namespace vqx::app {

// The maker's addresses, shown in the About box and opened by Help > Folionex Home Page.
inline constexpr const char* kMakerAddress = "https://vqxview.example.org/";
inline constexpr const char* kMakerEmail = "vqxview@example.org";

// Names the product the document was made with; its logo slides into place when it opens.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // startChoice picks where the logo comes from (0 above, 1 the left, 2 the top left corner); a
    // negative value picks one at random.
    explicit AboutDialog(QWidget* parent = nullptr, int startChoice = -1);

    // One tick of the slide: moves the logo by its step, or stops once it has arrived.
    void SlideStep();
    bool Sliding() const;

    QLabel* bmplogo;
    QLabel* ProductName;
    QLabel* lblEmail;
    QLabel* lblWebPage;

private:
    QTimer* timer_;
    QPoint step_;
};

}  // namespace vqx::app
