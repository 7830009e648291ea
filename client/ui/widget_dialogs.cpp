/*
 * Shows the core's message boxes and notices with Qt widgets. MessageBox decodes the Latin-1 text
 * and title, then measures the wrapped text against the area WindowArea gives for the parent. It
 * then runs either a plain-text QMessageBox or a QDialog whose text scrolls. Both block in exec
 * until the user answers. Notice shows a timed tooltip instead and does not block.
 */
#include "client/ui/widget_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "client/ui/screen_fit.h"

namespace orvik::client {
namespace {

// A box is at most this share of the screen's width and height; a text that would make it
// larger scrolls inside it.
constexpr double kMostOfScreen = 0.6;

// Maps the core's icon onto Qt's. kNone, like any value not listed, falls through to NoIcon.
QMessageBox::Icon QtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kExclamation:
      return QMessageBox::Warning;
    case BoxIcon::kInformation:
      return QMessageBox::Information;
    case BoxIcon::kQuestion:
      return QMessageBox::Question;
    case BoxIcon::kCritical:
      return QMessageBox::Critical;
    case BoxIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// Called only for an icon other than NoIcon. Any icon not listed gets the critical pixmap.
QStyle::StandardPixmap IconPixmap(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Warning:
      return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Information:
      return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Question:
      return QStyle::SP_MessageBoxQuestion;
    default:
      return QStyle::SP_MessageBoxCritical;
  }
}

// Whether `text` would make a message box larger than `area` allows.
bool TooBigForABox(const QString& text, const QRect& area) {
  // Uses the font Qt gives QMessageBox, wrapped at 60% of the area's width. The 1 << 20 height
  // lets boundingRect report the full wrapped height. For an area of 1000x800, text wraps at 600
  // px and is too big above 480 px.
  const QFontMetrics metrics(QApplication::font("QMessageBox"));
  const int width = static_cast<int>(area.width() * kMostOfScreen);
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                            Qt::TextWordWrap | Qt::TextExpandTabs, text);
  return needed.height() > area.height() * kMostOfScreen;
}

// The box for a text too long for a message box: the same icon, title and buttons, the text
// in a pane that scrolls, the whole box within the screen. Enter presses OK, or Yes.
BoxAnswer ScrollingBox(const QString& text, BoxButtons buttons, QMessageBox::Icon icon,
                       const QString& title, QWidget* parent, const QRect& area) {
  // The layouts and widgets below are parented to this stack dialog, so they go with it when the
  // function returns.
  QDialog box(parent);
  box.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&box);
  auto* row = new QHBoxLayout;
  if (icon != QMessageBox::NoIcon) {
    auto* picture = new QLabel(&box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    picture->setPixmap(box.style()->standardIcon(IconPixmap(icon)).pixmap(size, size));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
  }
  auto* pane = new QPlainTextEdit(&box);
  pane->setReadOnly(true);
  pane->setPlainText(text);
  pane->setFocusPolicy(Qt::ClickFocus);  // the keys go to the buttons
  row->addWidget(pane, 1);
  layout->addLayout(row, 1);
  auto* choices = new QDialogButtonBox(buttons == BoxButtons::kYesNo
                                           ? QDialogButtonBox::Yes | QDialogButtonBox::No
                                           : QDialogButtonBox::Ok,
                                       &box);
  layout->addWidget(choices);
  // Kept if the box closes without a button press, as by Escape: No for Yes/No, OK otherwise.
  BoxAnswer answer = buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
  // Captures answer and box by reference; both outlive the connection's use, since exec returns
  // only once the box closes.
  QObject::connect(choices, &QDialogButtonBox::clicked, &box, [&](QAbstractButton* button) {
    if (choices->standardButton(button) == QDialogButtonBox::Yes) answer = BoxAnswer::kYes;
    box.accept();
  });
  QPushButton* main =
      choices->button(buttons == BoxButtons::kYesNo ? QDialogButtonBox::Yes : QDialogButtonBox::Ok);
  // With the pane taking focus only on a click, this makes Enter press Yes or OK.
  main->setDefault(true);
  main->setFocus();
  const QSize size(static_cast<int>(area.width() * kMostOfScreen),
                   static_cast<int>(area.height() * kMostOfScreen));
  // Centred at 60% of each side, then kept within the area by FitOnScreen. For area
  // QRect(0,0,1000,800), the size is 600x480 and the top-left is (499,399) minus (300,240), giving
  // (199,159).
  box.setGeometry(
      FitOnScreen(QRect(area.center() - QPoint(size.width(), size.height()) / 2, size), area));
  box.exec();
  return answer;
}

}  // namespace

BoxAnswer WidgetDialogs::MessageBox(const std::string& text, BoxButtons buttons, BoxIcon icon,
                                    const std::string& title) {
  // fromLatin1 maps each byte to the code point of the same value.
  const QString qtText = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  const QString qtTitle = QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
  const QRect area = WindowArea(parent_);
  if (TooBigForABox(qtText, area))
    return ScrollingBox(qtText, buttons, QtIcon(icon), qtTitle, parent_, area);
  const QMessageBox::StandardButtons qtButtons =
      buttons == BoxButtons::kYesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
  QMessageBox box(QtIcon(icon), qtTitle, qtText, qtButtons, parent_);
  box.setTextFormat(Qt::PlainText);  // texts from the engine are shown, never rendered
  const int answer = box.exec();
  // An OK box has one answer whatever exec returns. A Yes/No box reads No for anything but Yes.
  if (buttons == BoxButtons::kOk) return BoxAnswer::kOk;
  return answer == QMessageBox::Yes ? BoxAnswer::kYes : BoxAnswer::kNo;
}

void WidgetDialogs::Notice(const std::string& text) {
  // The tip goes under the focused widget, else the parent. With neither, there is nowhere to show
  // it.
  QWidget* at = QApplication::focusWidget();
  if (at == nullptr) at = parent_;
  if (at == nullptr) return;
  constexpr int kShownMs = 8000;
  // Placed at the widget's bottom-left corner in global coordinates for kShownMs, eight seconds.
  QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())),
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), at,
                     QRect(), kShownMs);
}

}  // namespace orvik::client
