// The few widget kinds the windows need beyond Qt's own: a push button whose
// caption wraps onto several lines, a 3-D panel with a caption and a fill
// bar, and a label that reports mouse releases and double clicks. Geometry
// helpers convert the window's twips (15 to a pixel) into pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace glf::gui {

inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel.
constexpr int Px(int twips) {
  return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}
// A rectangle given in twips (left, top, width, height), in pixels.
inline QRect TwipRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// The windows' design font ("MS Sans Serif", or the nearest face this
// machine has) at `points`.
QFont WindowFont(double points, bool bold);
// The face colours of the windows' era.
inline const QColor kFaceGrey(192, 192, 192);
inline const QColor kDarkGrey(128, 128, 128);
// Gives a top-level window that look: grey face, black text (dark grey when
// disabled), the design font in bold 8.25 point.
void ApplyWindowLook(QWidget* window);

// A caption written with access-key ampersands ("&Close", "tasks && more")
// as a label shows it: "&&" becomes one "&", a single "&" disappears.
QString PlainCaption(const QString& caption);

// A push button that draws its caption word-wrapped and centred, so long
// captions fit narrow buttons. The access key of "&x" still works.
class WrapButton : public QPushButton {
  Q_OBJECT
 public:
  explicit WrapButton(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A 3-D panel: a raised bevel, a centred word-wrapped caption, and (when
// SetFlood is given a percentage above 0) a fill bar from the left, on which
// the caption is drawn in white. Reports double clicks.
class Panel3D : public QFrame {
  Q_OBJECT
 public:
  explicit Panel3D(QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  // 0 to 100; 0 draws no bar.
  void SetFlood(int percent);
  int Flood() const { return flood_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  int flood_ = 0;
};

// A label that reports which mouse button was released over it, and double
// clicks.
class MouseLabel : public QLabel {
  Q_OBJECT
 public:
  explicit MouseLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void released(Qt::MouseButton button);
  void doubleClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace glf::gui
