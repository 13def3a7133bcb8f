/*
 * Gives the windows a fixed look and defines the custom widgets. WindowFont registers the font
 * substitutions once, and ApplyWindowLook puts the font and palette on a top-level window.
 * WrapButton lets the style paint the button frame without text, then draws the caption wrapped,
 * shrinking it until it fits. Panel3D repaints only when its caption or percentage changes, and
 * draws its caption in two colours across a fill bar. Panel3D and MouseLabel let the base handler
 * run before emitting their signals.
 */
#include "gui/widgets.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionButton>
#include <algorithm>

namespace glf::gui {

// Examples: "&Close" gives "Close" and "a && b" gives "a & b"; a lone trailing "&" is dropped.
QString PlainCaption(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

WrapButton::WrapButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void WrapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  // The text is cleared so drawControl paints only the bevel and face; the caption is drawn
  // separately below.
  option.text.clear();
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

  // The inset is half the style's button margin plus one pixel; for example, a margin of 6 gives 4
  // pixels on each side.
  const int margin =
      style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2 + 1;
  QRect textRect = rect().adjusted(margin, margin, -margin, -margin);
  // While the button is pressed, the text moves by the style's shift, as a stock button's text
  // does.
  if (isDown()) {
    textRect.translate(
        style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  }
  // A caption too long for the button (the machine's font is wider than the
  // design font) is drawn smaller until it fits.
  const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  QFont font = this->font();
  // The size steps down 0.25 point from the button's size until the wrapped caption fits; below 6
  // points the loop stops and the last size tried is used. A font sized in pixels reports -1
  // points, so the loop does not run and the font is left as it is.
  for (double points = font.pointSizeF(); points > 6.0; points -= 0.25) {
    font.setPointSizeF(points);
    const QRect needed =
        QFontMetrics(font).boundingRect(textRect, flags, caption);
    if (needed.height() <= textRect.height() &&
        needed.width() <= textRect.width()) {
      break;
    }
  }
  painter.setFont(font);
  style()->drawItemText(&painter, textRect, flags, palette(), isEnabled(),
                        caption, QPalette::ButtonText);
  // The focus frame is inset 4 pixels inside the button.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

QFont WindowFont(double points, bool bold) {
  // The static initializer runs once per process, so the substitutions are inserted only on the
  // first call.
  static const bool substituted = [] {
    // The window's design font, with the nearest faces this machine has.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"),
         QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
         QStringLiteral("DejaVu Sans Condensed"),
         QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)substituted;
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void ApplyWindowLook(QWidget* window) {
  window->setFont(WindowFont(8.25, true));
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kFaceGrey);
  palette.setColor(QPalette::Button, kFaceGrey);
  // Text is set black for the Active and Inactive groups, and the two calls after the loop make it
  // dark grey when Disabled; the face colours above apply to all groups.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, Qt::black);
    palette.setColor(group, QPalette::ButtonText, Qt::black);
  }
  palette.setColor(QPalette::Disabled, QPalette::WindowText, kDarkGrey);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, kDarkGrey);
  window->setPalette(palette);
  // Without auto-fill, the grey window colour would not be painted behind the children.
  window->setAutoFillBackground(true);
}

Panel3D::Panel3D(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
}

void Panel3D::SetCaption(const QString& caption) {
  // An unchanged caption causes no repaint.
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void Panel3D::SetFlood(int percent) {
  // Out-of-range values are clamped, so 150 becomes 100 and -5 becomes 0; an unchanged value then
  // causes no repaint.
  percent = std::clamp(percent, 0, 100);
  if (percent == flood_) return;
  flood_ = percent;
  update();
}

void Panel3D::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect inner = contentsRect().adjusted(2, 1, -2, -1);
  QRect bar = inner;
  // The bar width is found by integer division; for example, an inner width of 200 at 33 percent
  // gives 66 pixels.
  bar.setWidth(inner.width() * flood_ / 100);
  if (flood_ > 0) painter.fillRect(bar, QColor(0, 0, 192));
  if (!caption_.isEmpty()) {
    // The caption reads across the bar's edge: white on the bar, the text
    // colour beside it.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // Two passes use the same rectangle and flags so the glyphs line up. The first pass is clipped
    // to the area right of the bar, and the second, in white, to the bar.
    painter.setClipRect(inner.adjusted(bar.width(), 0, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inner, flags, caption_);
    if (flood_ > 0) {
      painter.setClipRect(bar);
      painter.setPen(Qt::white);
      painter.drawText(inner, flags, caption_);
    }
  }
}

void Panel3D::mouseDoubleClickEvent(QMouseEvent* event) {
  QFrame::mouseDoubleClickEvent(event);
  // The base handler runs first, then the signal is emitted.
  emit doubleClicked();
}

MouseLabel::MouseLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {}

void MouseLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Reports which button was released, after the label's own handling.
  emit released(event->button());
}

void MouseLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

}  // namespace glf::gui
