/*
 * Lays out a small window of fixed size with computed coordinates and slides a logo into it. The
 * constructor builds the labels and the OK button, puts the logo at its starting point for the
 * chosen direction and only then starts a timer. Each timeout runs SlideStep, which moves the logo
 * by step_ and starts the timer again until the logo has arrived. Both work on bmplogo, step_ and
 * timer_, so all three must be set before the event loop delivers the first timeout.
 */
#include "app/about_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pictures.h"

namespace vqx::app {

namespace {

constexpr int kClientWidth = 342;
constexpr int kClientHeight = 190;
constexpr int kLogoSize = 80;
constexpr int kLogoHome = 8;
constexpr int kSlideMilliseconds = 40;

QLabel* RightAligned(const QString& text, QWidget* parent, int y, int height)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(8, y, kClientWidth - 16 - 8, height);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, int startChoice)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("frmAbout");
    setWindowTitle("About");
    QFont arial("Arial");
    arial.setPointSize(9);
    setFont(arial);
    setFixedSize(kClientWidth, kClientHeight);

    auto* Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight - 41 - 4);

    bmplogo = new QLabel(Panel1);
    bmplogo->setObjectName("bmplogo");
    bmplogo->setPixmap(ProgramLogo(kLogoSize));
    bmplogo->setScaledContents(true);
    bmplogo->setGeometry(kLogoHome, kLogoHome, kLogoSize, kLogoSize);

    RightAligned("Produced with", Panel1, 8, 15);
    ProductName = RightAligned("QEL folionex", Panel1, 23, 24);
    ProductName->setObjectName("ProductName");
    QFont productFont = arial;
    productFont.setPixelSize(21);
    productFont.setBold(true);
    productFont.setUnderline(true);
    ProductName->setFont(productFont);
    ProductName->setStyleSheet("color: navy");
    QLabel* Version = RightAligned("Version 2.1", Panel1, 47, 18);
    QFont versionFont = arial;
    versionFont.setBold(true);
    versionFont.setItalic(true);
    Version->setFont(versionFont);

    // The panel is 190 - 41 - 4 = 145 high, so this label starts at 145 - 8 - 11 - 16 = 110 and
    // the next one at 94, directly above it without a gap.
    lblWebPage = RightAligned(kMakerAddress, Panel1, Panel1->height() - 8 - 11 - 16, 16);
    lblEmail = RightAligned(kMakerEmail, Panel1, Panel1->height() - 8 - 11 - 32, 16);
    // Siblings created later are stacked on top, and the labels begin at the same left edge, so
    // the logo has to be lifted over them.
    bmplogo->raise();

    auto* Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, kClientHeight - 41 - 4, kClientWidth, 4);

    auto* btnok = new QPushButton("OK", this);
    btnok->setObjectName("btnok");
    btnok->setDefault(true);
    btnok->setGeometry(kClientWidth - 8 - 75, kClientHeight - 41 + 9, 75, 25);
    connect(btnok, &QPushButton::clicked, this, &QDialog::accept);

    // Where the logo comes from: above, from the left, or from the top left corner.
    const int choice = startChoice >= 0 && startChoice <= 2 ? startChoice
                                                             : static_cast<int>(QRandomGenerator::global()->bounded(3));
    static constexpr QPoint kSteps[3] = {QPoint(0, 4), QPoint(4, 0), QPoint(4, 4)};
    step_ = kSteps[choice];
    // Only an axis that has a step starts at -80; the other is already at 8. With choice 0 the
    // logo starts at (8, -80) and moves straight down.
    bmplogo->move(step_.x() ? -kLogoSize : kLogoHome, step_.y() ? -kLogoSize : kLogoHome);

    timer_ = new QTimer(this);
    timer_->setInterval(kSlideMilliseconds);
    connect(timer_, &QTimer::timeout, this, &AboutDialog::SlideStep);
    timer_->start();
}

void AboutDialog::SlideStep()
{
    // Because the timer is stopped first, it stays off once the logo is home, and that is what
    // turns Sliding false.
    timer_->stop();
    const QPoint at = bmplogo->pos();
    // A moving coordinate climbs by 4 from -80 and reaches 8 after 22 ticks; the sum first exceeds 15
    // when the logo is home at (8, 8).
    if (at.x() + at.y() > 15)
        return;
    bmplogo->move(at + step_);
    timer_->start();
}

bool AboutDialog::Sliding() const { return timer_->isActive(); }

}  // namespace vqx::app
