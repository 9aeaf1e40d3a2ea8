#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace vqx::app {

// A flat toolbar button in the manner of a web browser's: flat until the mouse is over it, then raised
// with its second, coloured glyph; sunken with its content one pixel down and right while pressed; its
// glyph and caption embossed in grey while disabled.
class WebButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit WebButton(QWidget* parent = nullptr);

    // Glyph holds NumGlyphs images of equal width side by side: image 1 normally, image 2 under the
    // mouse.
    void SetGlyph(const QPixmap& glyph);
    const QPixmap& Glyph() const { return glyph_; }
    void SetNumGlyphs(int count);
    int NumGlyphs() const { return numGlyphs_; }
    int Spacing = 0;   // pixels between glyph and caption
    int Margin = -1;   // pixels above the glyph; negative centres glyph and caption together

    // The glyph image drawn now, as BuildFace cut it (embossed when disabled).
    const QPixmap& FaceGlyph() const { return faceGlyph_; }
    bool MouseInside() const { return mouseInside_; }
    // Which image of Glyph the face shows, counted from 1.
    int FaceImage() const { return faceImage_; }

    QSize sizeHint() const override { return QSize(47, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildFace();
    void SetMouseInside(bool inside);

    QPixmap glyph_;
    int numGlyphs_ = 1;
    QPixmap faceGlyph_;
    int faceImage_ = 1;
    bool mouseInside_ = false;
};

}  // namespace vqx::app
