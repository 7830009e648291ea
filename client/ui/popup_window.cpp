/*
 * Builds and runs one popup of a screen form. The constructor paints the whole picture once into
 * an image sized from the picture's twips, fits the window into the screen area, then fits the OK
 * button into the window; paintEvent only copies that image. OK clicks, key codes and the close
 * box go to the form's core with the popup's id, and Enter is turned into an OK click. CloseByCode
 * sets a flag before closing, so closeEvent does not report a close that code asked for as the
 * close box.
 */
#include "client/ui/popup_window.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "client/core/base/twips.h"
#include "client/core/form/screen_form_core.h"
#include "client/ui/screen_fit.h"
#include "client/ui/widget_look.h"

namespace orvik::client {
namespace {

constexpr int kDotsPerMetre = 3780;  // 96 dots per inch: the fonts are drawn at that
// A popup's size in pixels is kept within this: a block may name any number, and the
// window's image is allocated at its size.
constexpr double kMostPixels = 4096;

// Rounds a twips value to the nearest whole pixel; used for positions and for the OK button's
// size.
int Whole(double twips) { return static_cast<int>(std::lround(ClampedPixels(twips))); }
// Image sizes are capped at kMostPixels and never fall below 1, so a zero or negative width still
// gives a valid one-pixel image.
int Size(double twips) {
  return std::max(static_cast<int>(std::lround(ClampedPixels(twips, kMostPixels))), 1);
}

}  // namespace

PopupWindow::PopupWindow(QWidget* form, ScreenFormCore& core, std::int32_t id,
                         const PopupPicture& picture)
    : QWidget(form, Qt::Tool | Qt::WindowStaysOnTopHint),
      core_(core),
      id_(id),
      image_(Size(picture.width), Size(picture.height), QImage::Format_RGB32),
      ok_(new QPushButton("OK", this)) {
  // The window deletes itself once closed; the form keeps only QPointers to it, and they become
  // null then.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromLatin1(picture.title));
  image_.setDotsPerMeterX(kDotsPerMetre);
  image_.setDotsPerMeterY(kDotsPerMetre);
  // Painted before the geometry is set. The image keeps the picture's size even when the window is
  // shrunk to fit the screen, so paintEvent may clip it.
  Paint(picture);
  // On the screen, whatever the block names, with its OK inside what shows; the window's
  // frame is allowed for.
  const QRect area = InsideArea(this);
  // The picture's left and top are measured from the form's top left corner, so they are turned
  // into global coordinates here.
  const QPoint origin = form->mapToGlobal(QPoint(0, 0));
  const QRect place = FitOnScreen(
      QRect(origin + QPoint(Whole(picture.left), Whole(picture.top)), image_.size()), area);
  // The fixed size is the fitted rectangle's size, which may be smaller than the image.
  setFixedSize(place.size());
  setGeometry(place);  // the inside: the frame goes round it
  const QSize ok(Whole(picture.okWidth), Whole(picture.okHeight));
  // The button is fitted inside the window's own rectangle. A button placed beyond the window is
  // pulled back in, and one larger than the window is shrunk to fit it.
  const QRect okPlace = FitOnScreen(
      QRect(QPoint(Whole(picture.okLeft), Whole(picture.okTop)), ok), QRect(QPoint(0, 0), size()));
  ok_->setGeometry(okPlace);
  ok_->setDefault(true);
  // The button itself closes nothing; the core decides which popups close.
  connect(ok_, &QPushButton::clicked, this, [this] { core_.PopupOk(id_); });
}

void PopupWindow::Paint(const PopupPicture& picture) {
  // The background covers the whole image first. Strokes are then drawn in list order, so later
  // ones lie over earlier ones.
  image_.fill(QtColour(picture.backColour));
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QFont font = QtFont(picture.font);
  painter.setFont(font);
  // Metrics are taken against the image, so they follow its 96 dots per inch rather than the
  // screen's.
  const QFontMetricsF metrics(font, &image_);
  for (const PopupStroke& stroke : picture.strokes) {
    const QColor colour = QtColour(stroke.colour);
    switch (stroke.kind) {
      case PopupStroke::Kind::kFill:
        painter.fillRect(QRectF(QPointF(ClampedPixels(stroke.x1), ClampedPixels(stroke.y1)),
                                QPointF(ClampedPixels(stroke.x2), ClampedPixels(stroke.y2))),
                         colour);
        break;
      case PopupStroke::Kind::kLine:
        painter.setPen(QPen(colour, stroke.penWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(ClampedPixels(stroke.x1), ClampedPixels(stroke.y1)),
                         QPointF(ClampedPixels(stroke.x2), ClampedPixels(stroke.y2)));
        break;
      case PopupStroke::Kind::kText: {
        painter.setPen(colour);
        // The stroke's y is the top of the text cell; adding the ascent turns it into the baseline
        // that drawText expects.
        QPointF at(ClampedPixels(stroke.x1), ClampedPixels(stroke.y1) + metrics.ascent());
        // Each character gets its own cell of stroke.advance twips, so the third character starts
        // two advances right of x1. Spaces are not drawn but still move the pen.
        for (const char c : stroke.text) {
          if (c != ' ') painter.drawText(at, QString(QChar::fromLatin1(c)));
          at.rx() += ClampedPixels(stroke.advance);
        }
        break;
      }
    }
  }
}

void PopupWindow::CloseByCode() {
  // Set before close(), because closeEvent runs inside close() and reads it.
  closingByCode_ = true;
  close();
}

void PopupWindow::Present() {
  show();
  raise();
  activateWindow();
  // The popup is raised and activated so it has the keyboard rather than the form. With the focus
  // on OK, Space presses it too.
  ok_->setFocus(Qt::ActiveWindowFocusReason);
}

void PopupWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

void PopupWindow::keyPressEvent(QKeyEvent* event) {
  // Enter and Return press OK directly and never reach the core's key handling.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    ok_->click();
    return;
  }
  const std::int32_t code = KeyCodeOf(*event);
  // Other keys go to the core as a key code with the Shift state; keys for which KeyCodeOf gives 0
  // are not sent.
  if (code != 0) core_.PopupKeyDown(code, ShiftOf(*event));
  QWidget::keyPressEvent(event);
}

void PopupWindow::closeEvent(QCloseEvent* event) {
  // Only a close not started by CloseByCode is reported to the core, as the close box. The close
  // itself is always accepted here.
  if (!closingByCode_) core_.PopupCloseBox(id_);
  event->accept();
}

}  // namespace orvik::client
