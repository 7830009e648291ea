/*
 * Hosts a screen form. The core draws into a 96-dpi raster image through the TerminalSurface
 * calls, and the raster is shown on a fixed-size page inside a scroll area, with real Qt controls
 * laid over it. The core holds the form's state; the Mirror calls copy its FormControls records
 * onto the widgets, and ControlsChanged runs after input that may change them. Keys from the form,
 * the selection box's filter and the entry widgets all meet in FormKey. They go to the core first
 * as key codes, then as characters. Popups are tracked by id through QPointers and are closed by
 * code along with the form.
 */
#include "client/ui/screen_form_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "client/core/base/twips.h"
#include "client/core/screen/typed_text.h"
#include "client/ui/control_mirror.h"
#include "client/ui/screen_fit.h"
#include "client/ui/screen_print.h"
#include "client/ui/text_box_value.h"
#include "client/ui/widget_look.h"

namespace orvik::client {
namespace {

// Dots per metre of 96 dots per inch: the canvas's fonts are drawn at that resolution.
constexpr int kDotsPerMetre = 3780;

// The window's view of its page: keys are the screen's, never a scroll of the view, so they
// go on to the form; the wheel and the scroll bars move it.
class PageView final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // The key is ignored so it passes to the parent form; arrow and page keys never scroll the view.
  void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

}  // namespace

ScreenFormWidget::ScreenFormWidget(ShellServices& shell, double rasterWidth, double rasterHeight)
    : rasterWidth_(rasterWidth),
      rasterHeight_(rasterHeight),
      canvas_(static_cast<int>(std::lround(Pixels(rasterWidth))),
              static_cast<int>(std::lround(Pixels(rasterHeight))), QImage::Format_RGB32),
      view_(new PageView(this)),
      page_(new QWidget),
      core_(*this, *this, shell) {
  // Measurements taken against the canvas use this resolution, so they match what is drawn on it.
  canvas_.setDotsPerMeterX(kDotsPerMetre);
  canvas_.setDotsPerMeterY(kDotsPerMetre);
  canvas_.fill(Qt::white);
  setFocusPolicy(Qt::StrongFocus);
  // The raster is the page; a window smaller than it shows a part, with scroll bars to reach
  // the rest (the menu's selection box and LogOff, a form's buttons), and the control that
  // takes the keyboard is brought into view.
  page_->setFixedSize(canvas_.size());
  // PaintPage covers the page with the canvas, so Qt need not paint a background first.
  page_->setAttribute(Qt::WA_OpaquePaintEvent);
  // Mouse tracking delivers moves with no button held, for the core's MouseMove and item hovering.
  page_->setMouseTracking(true);
  // The page's paint and mouse events come to eventFilter, which draws the page there.
  page_->installEventFilter(this);
  view_->setFrameShape(QFrame::NoFrame);
  // The scroll area never takes the focus, so keys stay with the form or its controls.
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setWidget(page_);
  // Whenever the focus moves to a control on the page, the view scrolls to show it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && page_->isAncestorOf(now)) view_->ensureWidgetVisible(now);
  });
  // The headers start hidden; ControlsChanged shows and places them from the core's records.
  for (QLabel*& label : headers_) {
    label = new QLabel(page_);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->hide();
  }
  BuildMenuControls();
  // A change in the grid calls ControlsChanged, so the whole form is mirrored again.
  gridWidget_ = new GridWidget(page_, core_, [this] { ControlsChanged(); });
  // Keys of the entry widgets go through FormKey first, and its result tells them whether the form
  // took the key.
  entryWidgets_ =
      new FormEntryWidgets(page_, core_, [this](QKeyEvent* key) { return FormKey(key); });
}

// Popups are closed before the form goes. Each is closed by code, so none reports its close box to
// the core.
ScreenFormWidget::~ScreenFormWidget() { ClosePopups(); }

void ScreenFormWidget::BuildMenuControls() {
  // The lambdas below hold this reference, so they rely on the core's menu outliving these
  // widgets.
  MenuInput& menu = core_.Menu();
  menuHeader_ = new QFrame(page_);
  navigateLabel_ = new QLabel(menuHeader_);
  navigate_ = new QComboBox(menuHeader_);
  back_ = new QPushButton(menuHeader_);
  forward_ = new QPushButton(menuHeader_);
  showCodes_ = new QCheckBox(menuHeader_);
  altPanel_ = new QFrame(page_);
  altLabel_ = new QLabel(altPanel_);
  altSelect_ = new QLineEdit(altPanel_);
  altOk_ = new QPushButton(altPanel_);
  altStart_ = new QPushButton(altPanel_);
  altScreenPrint_ = new QPushButton(altPanel_);
  altCancel_ = new QPushButton(altPanel_);
  menuHeader_->hide();
  altPanel_->hide();
  // The selection box's keys and focus changes go through eventFilter.
  altSelect_->installEventFilter(this);
  for (QWidget* control : std::initializer_list<QWidget*>{navigate_, showCodes_, altCancel_, altOk_,
                                                          altStart_, back_, forward_})
    control->installEventFilter(this);
  // activated fires only on a user's choice, and MirrorMenu also blocks signals, so mirroring
  // never calls back here.
  connect(navigate_, &QComboBox::activated, this, [this, &menu](int index) {
    menu.NavigateChosen(ToLatin1(navigate_->itemText(index)));
    ControlsChanged();
  });
  connect(back_, &QPushButton::clicked, this, [&menu] { menu.Back(); });
  connect(forward_, &QPushButton::clicked, this, [&menu] { menu.Forward(); });
  connect(showCodes_, &QCheckBox::clicked, this,
          [&menu](bool checked) { menu.ShowCodesClicked(checked ? 1 : 0); });
  // textEdited fires only for the user's typing, unlike textChanged, so MirrorMenu's setText does
  // not feed back into the core.
  connect(altSelect_, &QLineEdit::textEdited, this, [this, &menu](const QString& text) {
    menu.AltSelectEdited(TextBoxValue(altSelect_, text, core_));
  });
  connect(altOk_, &QPushButton::clicked, this, [&menu] { menu.AltOk(); });
  connect(altStart_, &QPushButton::clicked, this, [&menu] { menu.AltStart(); });
  connect(altCancel_, &QPushButton::clicked, this, [&menu] { menu.AltCancel(); });
  connect(altScreenPrint_, &QPushButton::clicked, this, [this] { core_.FnScreenPrintClick(); });
}

// Items are numbered from 1. An index of 0, or one beyond the labels made so far, gives null.
QLabel* ScreenFormWidget::ItemLabel(std::int32_t index) const {
  return index >= 1 && index <= static_cast<std::int32_t>(items_.size())
             ? items_[static_cast<std::size_t>(index - 1)]
             : nullptr;
}

QLabel* ScreenFormWidget::NarrativeLabel(std::int32_t index) const {
  return index >= 1 && index <= static_cast<std::int32_t>(narratives_.size())
             ? narratives_[static_cast<std::size_t>(index - 1)]
             : nullptr;
}

PopupWindow* ScreenFormWidget::Popup(std::int32_t id) const {
  const auto it = popups_.find(id);
  // A popup the user closed has deleted itself, so the QPointer may be null even when the id is
  // found.
  return it == popups_.end() ? nullptr : it->second.data();
}

void ScreenFormWidget::CloseByCode() {
  // Set before close() so that closeEvent accepts without asking the core.
  closingByCode_ = true;
  ClosePopups();
  close();
}

// --- ScreenWindow -----------------------------------------------------------------------------

void ScreenFormWidget::SetCaption(const std::string& caption) {
  setWindowTitle(FromLatin1(caption));
}

void ScreenFormWidget::SetMaximized() {
  // The size the window comes back to when the user takes it out of the maximised state: a
  // window of its own on the screen, not the few pixels a window starts with.
  if (!isMaximized()) {
    // A normal geometry is set before maximising: three quarters of the inside area, centred in
    // it. For example, an inside area of 1600 by 900 gives a 1200 by 675 window.
    const QRect area = InsideArea(this);
    const QSize size = area.size() * 3 / 4;
    setGeometry(
        FitOnScreen(QRect(area.center() - QPoint(size.width(), size.height()) / 2, size), area));
  }
  setWindowState(windowState() | Qt::WindowMaximized);
}

void ScreenFormWidget::SetBoxGeometry(double left, double top, double width, double height) {
  // The window is taken out of the maximised state first, so the box's geometry below becomes its
  // size.
  setWindowState(windowState() & ~Qt::WindowMaximized);
  // The window's image is allocated at its size, and a box shows no more than the raster: a
  // box the engine names larger (any number may come) is cut to the raster, not made gigabytes.
  const auto extent = [](double twips, int most) {
    // abs makes a negative width or height count by its size, while the min below puts the origin
    // at the lesser edge. Example: left 3000 with width -1500 gives a box starting at 1500 twips
    // and 1500 twips wide, cut to the canvas's width.
    return std::min(static_cast<int>(std::lround(ClampedPixels(std::abs(twips)))), most);
  };
  // On the screen, wherever the engine puts it.
  setGeometry(
      FitOnScreen(QRect(static_cast<int>(std::lround(ClampedPixels(std::min(left, left + width)))),
                        static_cast<int>(std::lround(ClampedPixels(std::min(top, top + height)))),
                        extent(width, canvas_.width()), extent(height, canvas_.height())),
                  InsideArea(this)));
}

void ScreenFormWidget::Show() {
  show();
  raise();
  activateWindow();
  setFocus();  // the form takes the keys before its controls do
}

void ScreenFormWidget::SetEnabled(bool enabled) { setEnabled(enabled); }

void ScreenFormWidget::LoadFunctionBackground(const std::string& path) {
  QPixmap picture;
  // A picture that fails to load leaves any earlier background in place.
  if (picture.load(FromLatin1(path))) functionBackground_ = picture;
}

// The form has no background picture of its own under the terminal's image: the data-entry
// screens give it one.
void ScreenFormWidget::ClearBackgroundPicture() {}

void ScreenFormWidget::PaintBackgroundTile(double x, double y, double width, double height) {
  // With no background loaded, a tile draws nothing and the canvas stays as it is.
  if (functionBackground_.isNull()) return;
  QPainter painter(&canvas_);
  // The whole picture is stretched into each tile's rectangle.
  painter.drawPixmap(PixelRect(x, y, x + width, y + height), functionBackground_,
                     functionBackground_.rect());
  page_->update();
}

bool ScreenFormWidget::LoadFormPicture(const std::string& path) {
  QPixmap picture;
  // On failure the canvas is untouched, and false tells the caller.
  if (!picture.load(FromLatin1(path))) return false;
  QPainter painter(&canvas_);
  // Drawn at the top left at its own size, over whatever the canvas already holds.
  painter.drawPixmap(0, 0, picture);
  page_->update();
  return true;
}

void ScreenFormWidget::OpenPopup(std::int32_t id, const PopupPicture& picture) {
  // The popup is a child of the form but deletes itself on close; popups_ keeps only a QPointer to
  // it.
  auto* window = new PopupWindow(this, core_, id, picture);
  popups_[id] = window;
  window->Present();
}

void ScreenFormWidget::ClosePopup(std::int32_t id) {
  const auto it = popups_.find(id);
  if (it == popups_.end()) return;
  // The entry is removed before the window closes, and the QPointer copy still guards against a
  // window the user has already closed.
  const QPointer<PopupWindow> window = it->second;
  popups_.erase(it);
  if (window) window->CloseByCode();
}

void ScreenFormWidget::ClosePopups() {
  std::map<std::int32_t, QPointer<PopupWindow>> open;
  // Swapped out first, so the map is already empty while the windows close.
  open.swap(popups_);
  for (const auto& [id, window] : open) {
    if (window) window->CloseByCode();
  }
}

bool ScreenFormWidget::FocusEntryControl(std::int32_t entry) { return entryWidgets_->Focus(entry); }

bool ScreenFormWidget::PrintForm(std::string* error) {
  // Prints the page as grabbed, so the controls are printed over the canvas.
  return PrintImageOnDefaultPrinter(page_->grab().toImage(), error);
}

void ScreenFormWidget::FocusForm() {
  ControlsChanged();  // a control that is to go loses the focus with it
  setFocus(Qt::OtherFocusReason);
}

void ScreenFormWidget::FocusAltSelect(bool selectAll) {
  // Mirrored first, so the box's text and state are current before it takes the focus.
  MirrorMenu();
  altSelect_->setFocus();
  if (selectAll) {
    altSelect_->selectAll();
  } else {
    // Without selectAll, the cursor goes to the end and nothing is selected.
    altSelect_->end(false);
  }
}

std::string ScreenFormWidget::AskText(const std::string& prompt) {
  // Cancel and an empty answer both come back from the dialog as an empty QString.
  return ToLatin1(QInputDialog::getText(this, kProgramTitle, FromLatin1(prompt)));
}

CharMetrics ScreenFormWidget::MeasureText(const FormFont& font, std::string_view text) const {
  const QFontMetricsF metrics(QtFont(font), &canvas_);
  // The width of the whole text and the line height, turned back into twips at the drawing
  // resolution.
  return {TwipsFromPixels(metrics.horizontalAdvance(FromLatin1(text)), kDrawingDpi),
          TwipsFromPixels(metrics.height(), kDrawingDpi)};
}

void ScreenFormWidget::ControlsChanged() {
  const FormControls& controls = core_.Controls();
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    // A copy, so the font change below does not touch the core's record.
    ControlRecord record = controls.formHeader[i];
    // The terminal's header follows the size of the terminal's font.
    if (record.opaque) record.font.size = core_.Model().layout.font.size;
    MirrorLabel(headers_[i], record);
  }
  // Every part reads the same FormControls: the headers above, then the menu, the grid and the
  // entry widgets.
  MirrorMenu();
  gridWidget_->Mirror();
  entryWidgets_->Mirror();
}

void ScreenFormWidget::MirrorMenu() {
  const MenuControls& menu = core_.Controls().menu;
  MirrorCommon(menuHeader_, menu.header);
  MirrorLabel(navigateLabel_, menu.navigateLabel);
  {
    // Signals are blocked so that refilling and selecting never reach the core as a user's choice.
    const QSignalBlocker blocker(navigate_);
    QStringList entries;
    for (const std::string& entry : menu.navigate.list) entries << FromLatin1(entry);
    QStringList shown;
    for (int i = 0; i < navigate_->count(); ++i) shown << navigate_->itemText(i);
    // The list is replaced only when its entries differ. Mouse moves mirror the menu each time, so
    // an unchanged list is not cleared and refilled on every move.
    if (shown != entries) {
      navigate_->clear();
      navigate_->addItems(entries);
    }
    // findText gives -1 when the caption is not in the list, which leaves no entry selected.
    navigate_->setCurrentIndex(navigate_->findText(FromLatin1(menu.navigate.caption)));
    MirrorCommon(navigate_, menu.navigate);
  }
  MirrorButton(back_, menu.back);
  MirrorButton(forward_, menu.forward);
  {
    const QSignalBlocker blocker(showCodes_);
    // A value of 0 leaves the box unchecked; any other value checks it.
    showCodes_->setChecked(menu.showCodes.value != 0);
    MirrorButton(showCodes_, menu.showCodes);
  }
  MirrorCommon(altPanel_, menu.altPanel);
  MirrorLabel(altLabel_, menu.altLabel);
  const QString text = FromLatin1(menu.altSelect.caption);
  // The text is set only when it differs, because setText would move the cursor and drop the
  // selection while the user types.
  if (altSelect_->text() != text) altSelect_->setText(text);
  MirrorCommon(altSelect_, menu.altSelect);
  MirrorButton(altOk_, menu.altOk);
  MirrorButton(altStart_, menu.altStart);
  MirrorButton(altScreenPrint_, menu.altScreenPrint);
  MirrorButton(altCancel_, menu.altCancel);

  const auto mirrorLabels = [this](std::vector<QLabel*>& labels,
                                   const std::vector<ControlRecord>& records, const char* kind) {
    // Labels are created as the records need them and then reused, each numbered from 1 in the
    // given property; they are not removed when the records shrink.
    while (labels.size() < records.size()) {
      auto* label = new QLabel(page_);
      label->setProperty(kind, static_cast<int>(labels.size()) + 1);
      label->setMouseTracking(true);
      label->installEventFilter(this);
      labels.push_back(label);
    }
    for (std::size_t i = 0; i < records.size(); ++i) MirrorLabel(labels[i], records[i]);
  };
  mirrorLabels(items_, menu.items, "itemIndex");
  mirrorLabels(narratives_, menu.narratives, "narrativeIndex");
  // The panels lie over the labels' column area only at its edges; they stay on top.
  menuHeader_->raise();
  altPanel_->raise();
  for (QLabel* header : headers_) header->raise();
}

// A new menu is built on each call from the core's current option state, and the caller owns it
// through the unique_ptr.
std::unique_ptr<QMenu> ScreenFormWidget::OptionMenu() {
  auto menu = std::make_unique<QMenu>(this);
  const OptionMenuState state = core_.OptionMenu();
  connect(menu->addAction("About OrvikLink"), &QAction::triggered, this,
          [this] { core_.OptionAbout(); });
  QAction* devMsg = menu->addAction("Developer messages");
  devMsg->setCheckable(true);
  devMsg->setChecked(state.devMsgChecked);
  connect(devMsg, &QAction::triggered, this, [this] { core_.OptionDevMsg(); });
  connect(menu->addAction("Copy grid to clipboard"), &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(FromLatin1(core_.OptionGridText())); });
  QAction* monitor = menu->addAction("Monitor the traffic");
  monitor->setCheckable(true);
  monitor->setChecked(state.monitorChecked);
  connect(monitor, &QAction::triggered, this, [this] { core_.OptionMonitorActivate(); });
  QAction* view = menu->addAction("Show the monitor");
  view->setEnabled(state.monitorViewEnabled);
  connect(view, &QAction::triggered, this, [this] { core_.OptionMonitorView(); });
  return menu;
}

// --- TerminalSurface ----------------------------------------------------------------------------

CharMetrics ScreenFormWidget::Measure(const FormFont& font) const {
  const QFontMetricsF metrics(QtFont(font), &canvas_);
  // The width of X is the cell width used by DrawText's one character a cell.
  return {TwipsFromPixels(metrics.horizontalAdvance(QChar('X')), kDrawingDpi),
          TwipsFromPixels(metrics.height(), kDrawingDpi)};
}

void ScreenFormWidget::Clear(std::int32_t background) {
  canvas_.fill(QtColour(background));
  page_->update();
}

void ScreenFormWidget::FillRect(double x1, double y1, double x2, double y2, std::int32_t colour) {
  QPainter painter(&canvas_);
  painter.fillRect(PixelRect(x1, y1, x2, y2), QtColour(colour));
  page_->update();
}

void ScreenFormWidget::HorizontalLine(double x1, double x2, double y, std::int32_t colour) {
  QPainter painter(&canvas_);
  painter.setPen(QPen(QtColour(colour), 1));
  // Positions are clamped to pixels, and the line is one pixel wide.
  painter.drawLine(QPointF(ClampedPixels(x1), ClampedPixels(y)),
                   QPointF(ClampedPixels(x2), ClampedPixels(y)));
  page_->update();
}

void ScreenFormWidget::DrawText(double x, double y, std::string_view bytes, const FormFont& font,
                                std::int32_t colour) {
  // Text whose position lies kFarPixels or further from the origin is not drawn at all.
  if (std::abs(Pixels(x)) >= kFarPixels || std::abs(Pixels(y)) >= kFarPixels) return;
  QPainter painter(&canvas_);
  const QFont qtFont = QtFont(font);
  painter.setFont(qtFont);
  painter.setPen(QtColour(colour));
  const QFontMetricsF metrics(qtFont, &canvas_);
  // One character a cell, so that box characters from any font stay on the raster.
  const double advance = metrics.horizontalAdvance(QChar('X'));
  const QString text = TerminalText(bytes);
  // y is the top of the cell; adding the ascent gives the baseline that drawText needs.
  QPointF at(Pixels(x), Pixels(y) + metrics.ascent());
  // Each character gets the width of X, so n characters span n cells whatever widths the font
  // gives its glyphs; spaces only move on.
  for (const QChar c : text) {
    if (c != ' ') painter.drawText(at, QString(c));
    at.rx() += advance;
  }
  page_->update();
}

void ScreenFormWidget::ScrollUp(double dy, std::int32_t background) {
  // The shift is clamped to 0 through the canvas height. Example: on a canvas 600 pixels high, a
  // shift of 16 draws rows 16 to 599 at the top and leaves the bottom 16 rows in the background
  // colour; a shift of the full height clears the canvas.
  const int shift = static_cast<int>(
      std::clamp(std::round(ClampedPixels(dy)), 0.0, static_cast<double>(canvas_.height())));
  const QImage copy = canvas_.copy(0, shift, canvas_.width(), canvas_.height() - shift);
  canvas_.fill(QtColour(background));
  QPainter painter(&canvas_);
  painter.drawImage(0, 0, copy);
  page_->update();
}

void ScreenFormWidget::SetCursor(double x, double y, double width, double height, bool visible) {
  // Only remembered here. PaintPage draws the cursor over the canvas, so the cursor never marks
  // the raster.
  cursor_ = PixelRect(x, y, x + width, y + height);
  cursorVisible_ = visible;
  page_->update();
}

// --- Window events ----------------------------------------------------------------------------

bool ScreenFormWidget::event(QEvent* event) {
  // Tab is a key of the screen, not a move between widgets.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Backtab are caught in event() because QWidget::event would otherwise use them to
    // move the focus before keyPressEvent runs.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void ScreenFormWidget::PaintPage() {
  QPainter painter(page_);
  painter.drawImage(0, 0, canvas_);
  if (cursorVisible_) {
    // The cursor: a bar at the foot of its character cell.
    const double foot =
        std::min(cursor_.top() + Pixels(core_.Model().layout.mCY), cursor_.bottom());
    painter.fillRect(QRectF(cursor_.left(), foot - 2, cursor_.width(), 2), Qt::black);
  }
}

void ScreenFormWidget::resizeEvent(QResizeEvent* event) {
  // The view fills the window, while the page inside keeps the canvas's size.
  view_->setGeometry(rect());
  // What has the keyboard stays in view, however small the window gets.
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && page_->isAncestorOf(focus)) view_->ensureWidgetVisible(focus);
  QWidget::resizeEvent(event);
}

bool ScreenFormWidget::FormKey(QKeyEvent* event) {
  // The terminal types what is pasted, as if typed: Ctrl+V sent character 22.
  if (event->matches(QKeySequence::Paste) && core_.Model().states.msState == state::kTerminal) {
    PasteAtTheTerminal();
    return true;
  }
  const std::int32_t code = KeyCodeOf(*event);
  // A key the core takes as a key code ends here, before any character is sent.
  if (code != 0 && core_.KeyDown(code, ShiftOf(*event))) return true;
  bool taken = true;
  // One key may give several characters. taken becomes false when the core passes any of them on
  // to a control.
  for (const std::int32_t c : CharactersOf(*event)) {
    // The default and cancel buttons take Enter and Esc before any control sees them.
    const FormControls& controls = core_.Controls();
    const MenuControls& menu = controls.menu;
    const bool menuShown = menu.altPanel.visible;
    // 13 is Enter and 27 is Esc. They go to the select panel's buttons only while the panel shows
    // and the button is default or cancel and enabled.
    if (c == 13 && menuShown && menu.altOk.isDefault && menu.altOk.enabled) {
      core_.Menu().AltOk();
    } else if (c == 27 && menuShown && menu.altCancel.isCancel && menu.altCancel.enabled) {
      core_.Menu().AltCancel();
    } else if (c == 27 && entryWidgets_->PressCancel()) {
      // the data-entry screen's cancel button took it
    } else if (core_.KeyPress(c) != 0) {
      taken = false;  // the focused control types it
    }
  }
  // On a data-entry screen whose keyboard no entry has, what is typed would go nowhere.
  const ScreenStates& st = core_.Model().states;
  const QWidget* focused = window()->focusWidget();
  // This counts only printable typing, on a form screen other than the menu, with the focus on the
  // form, on its page or nowhere.
  if (!taken && !event->text().isEmpty() && event->text()[0].isPrint() && st.msState.IsForm() &&
      st.msFormState != state::kMenu &&
      (focused == nullptr || focused == this || focused == page_)) {
    core_.NoEntryChosen();
  }
  // Mirrored after every key, whichever path it took.
  ControlsChanged();
  return taken;
}

void ScreenFormWidget::PasteAtTheTerminal() {
  QString text = QApplication::clipboard()->text();
  // CR LF and lone LF both become a single CR, which the core takes as Enter. Example: a, CR LF,
  // b, LF becomes a, CR, b, CR.
  text.replace("\r\n", "\r").replace('\n', '\r');
  bool refused = false;
  for (const QChar c : text) {
    const std::uint32_t code = c.unicode();
    // A line break ends the line, as Enter does; a character the store cannot hold is left out.
    const TypedCharacter fate = TypedCharacterOf(code);
    // Carriage returns always go through. Other characters go only when TypedCharacterOf keeps
    // them, and any refused one is remembered.
    if (code != '\r' && fate != TypedCharacter::kKept) {
      refused = refused || fate == TypedCharacter::kRefused;
      continue;
    }
    // A kept character with a code above 255 is sent as a question mark.
    core_.KeyPress(code <= 255 ? static_cast<std::int32_t>(code) : '?');
  }
  // The core is told once after the paste, however many characters were refused.
  if (refused) core_.MarksRefused();
  ControlsChanged();
}

void ScreenFormWidget::keyPressEvent(QKeyEvent* event) { FormKey(event); }

bool ScreenFormWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    if (event->type() == QEvent::Paint) {
      // The page is painted only here, from the canvas and the cursor; returning true stops the
      // page's own paint.
      PaintPage();
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      core_.MouseMove();
      MirrorMenu();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      // The returned menu lives until exec returns and is freed at the end of this statement.
      OptionMenu()->exec(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }
    // Page events other than paint still go on to the page.
    return false;
  }
  if (watched == altSelect_) {
    // The form sees the selection box's keys first.
    if (event->type() == QEvent::KeyPress) return FormKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn) core_.Menu().AltSelectFocus(true);
    if (event->type() == QEvent::FocusOut) core_.Menu().AltSelectFocus(false);
    return false;
  }
  if (event->type() == QEvent::FocusIn &&
      (watched == navigate_ || watched == showCodes_ || watched == altCancel_ ||
       watched == altOk_ || watched == altStart_ || watched == back_ || watched == forward_)) {
    core_.Menu().MenuControlFocus();
    return false;
  }
  // Only labels made for menu items carry itemIndex; on other objects the property is invalid.
  const QVariant item = watched->property("itemIndex");
  if (item.isValid()) {
    if (event->type() == QEvent::MouseMove) {
      core_.Menu().ItemHover(item.toInt());
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      core_.Menu().ItemClick(item.toInt());
      // A left click on an item is consumed, while moves still reach the label.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ScreenFormWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    // Each change in the window's activation is passed to the core.
    if (isActiveWindow()) {
      core_.Activate();
    } else {
      core_.Deactivate();
    }
  }
  QWidget::changeEvent(event);
}

void ScreenFormWidget::closeEvent(QCloseEvent* event) {
  // Only the user's close box asks; a close by code passes.
  if (closingByCode_ || !event->spontaneous() || core_.QueryUnload(true)) {
    ClosePopups();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace orvik::client
