/*
 * Keeps one Qt widget for each entry record in the core's FormControls, plus five function
 * buttons, and brings them up to date from those records in Mirror. Widget signals call into the
 * core's EntryTransmit or menu and then call Mirror, so the widgets show whatever the core
 * changed. Focus moves are taken from the application's focusChanged signal and handed to the core
 * queued. The event filter gives the form the first look at each key press. Each widget carries
 * its entry index as a property, so a focused child can be traced back to its entry.
 */
#include "client/ui/form_entry_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <utility>

#include "client/ui/control_mirror.h"
#include "client/ui/text_box_value.h"
#include "client/ui/widget_look.h"

namespace orvik::client {
namespace {

// Make stores each entry's index under this property name, and EntryOf reads it back.
constexpr const char* kEntryProperty = "entryNumber";
// A text box without a length of its own takes as much as a line edit does.
constexpr int kNoMaxLength = 32767;

// Starts hidden; Mirror later shows it only when its record says it is visible.
QPushButton* FnButton(QWidget* form) {
  auto* button = new QPushButton(form);
  button->hide();
  return button;
}

}  // namespace

FormEntryWidgets::FormEntryWidgets(QWidget* form, ScreenFormCore& core,
                                   std::function<bool(QKeyEvent*)> formKey)
    : QObject(form),
      form_(form),
      core_(core),
      formKey_(std::move(formKey)),
      fnExit_(FnButton(form)),
      fnQuit_(FnButton(form)),
      fnFile_(FnButton(form)),
      fnScreenPrint_(FnButton(form)),
      fnSearch_(FnButton(form)) {
  // Wraps a core call so that Mirror always follows it; clicking fnExit_ runs FnExit and then
  // mirrors whatever records it changed.
  const auto after = [this](auto call) {
    return [this, call] {
      call();
      Mirror();
    };
  };
  connect(fnExit_, &QPushButton::clicked, this, after([this] { core_.Menu().FnExit(); }));
  connect(fnQuit_, &QPushButton::clicked, this, after([this] { core_.Menu().FnQuit(); }));
  connect(fnFile_, &QPushButton::clicked, this, after([this] { core_.Entries().FnFile(); }));
  connect(fnScreenPrint_, &QPushButton::clicked, this,
          after([this] { core_.Entries().FnScreenPrint(); }));
  connect(fnSearch_, &QPushButton::clicked, this, after([this] { core_.FnSearchClick(); }));
  // The signal is application-wide, so FocusChanged has to ignore widgets outside this form.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

// Walks up toward the form, so a combo's inner line edit still maps to its entry; gives -1 when
// nothing on the way carries the property.
std::int32_t FormEntryWidgets::EntryOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w != nullptr && w != form_; w = w->parentWidget()) {
    const QVariant entry = w->property(kEntryProperty);
    if (entry.isValid()) return entry.toInt();
  }
  return -1;
}

// Qt moves the focus at once; the original's handlers ran from its message pump, the old
// control's validation before the new one's got-focus. So the move reaches the core queued.
void FormEntryWidgets::FocusChanged(QWidget* now) {
  if (now == nullptr || !form_->isAncestorOf(now)) return;  // another window: no validation
  const std::int32_t entry = EntryOf(now);
  // A move the program made stays the program's when it reaches the core: it neither sends
  // the entry left nor takes the one reached for the user's (after a refused write the engine
  // puts the cursor back, and the untouched entry the user had tabbed to went out).
  const bool byProgram = core_.Focus().focusByProgram;
  QMetaObject::invokeMethod(
      this,
      [this, entry, byProgram] {
        FormFocus& focus = core_.Focus();
        // The flag is set if either the move or the core set it, and it is restored after
        // FocusMoved: was false and byProgram true gives true during the call, then false again.
        const bool was = std::exchange(focus.focusByProgram, focus.focusByProgram || byProgram);
        core_.Entries().FocusMoved(entry);
        focus.focusByProgram = was;
        Mirror();
      },
      Qt::QueuedConnection);
}

QWidget* FormEntryWidgets::Make(ControlKind kind, std::int32_t entry) {
  QWidget* widget = nullptr;
  EntryTransmit& entries = core_.Entries();
  const auto edited = [this, &entries, entry](const std::string& text) {
    entries.EntryEdited(entry, text);
    Mirror();
  };
  // Runs the box's new text through TextBoxValue, passing core_ and a Mirror callback, and sends
  // the result as the entry's edit.
  const auto typed = [this, edited](QLineEdit* box, const QString& text) {
    edited(TextBoxValue(box, text, core_, [this] { Mirror(); }));
  };
  switch (kind) {
    case ControlKind::kComboBox: {
      auto* combo = new QComboBox(form_);
      combo->setEditable(true);
      // Typed text never becomes a list item; the items come only from the record, in Mirror.
      combo->setInsertPolicy(QComboBox::NoInsert);
      connect(combo, &QComboBox::editTextChanged, this,
              [typed, combo](const QString& text) { typed(combo->lineEdit(), text); });
      widget = combo;
      break;
    }
    case ControlKind::kCheckBox: {
      auto* check = new QCheckBox(form_);
      connect(check, &QCheckBox::clicked, this,
              [edited](bool checked) { edited(checked ? "1" : "0"); });
      widget = check;
      break;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(form_);
      connect(button, &QPushButton::clicked, this, [this, entry] {
        core_.Entries().CommandClick(entry);
        Mirror();
      });
      widget = button;
      break;
    }
    // Every other kind becomes a line edit. textEdited, unlike textChanged, is not emitted by
    // setText, so Mirror's own updates are not sent back to the core.
    default: {
      auto* edit = new QLineEdit(form_);
      connect(edit, &QLineEdit::textEdited, this,
              [typed, edit](const QString& text) { typed(edit, text); });
      widget = edit;
      break;
    }
  }
  widget->setProperty(kEntryProperty, entry);
  widget->installEventFilter(this);
  widget->hide();
  return widget;
}

QWidget* FormEntryWidgets::Entry(std::int32_t entry) const {
  return entry >= 0 && entry < static_cast<std::int32_t>(entries_.size())
             ? entries_[static_cast<std::size_t>(entry)].data()
             : nullptr;
}

void FormEntryWidgets::Mirror() {
  FormControls& controls = core_.Controls();
  MirrorButton(fnExit_, controls.fnExit);
  MirrorButton(fnQuit_, controls.fnQuit);
  MirrorButton(fnFile_, controls.fnFile);
  MirrorButton(fnScreenPrint_, controls.fnScreenPrint);
  MirrorButton(fnSearch_, controls.fnSearch);
  std::vector<ControlRecord>& records = controls.entries;
  // Widgets beyond the current record count are hidden rather than deleted, so they are reused if
  // the list grows again.
  for (std::size_t e = records.size(); e < entries_.size(); ++e) {
    if (entries_[e]) entries_[e]->hide();
  }
  // Only grows. New slots start null, which makes the loop below create their widgets.
  if (entries_.size() < records.size()) {
    entries_.resize(records.size());
    kinds_.resize(records.size(), ControlKind::kLabel);
  }
  for (std::size_t e = 0; e < records.size(); ++e) {
    ControlRecord& record = records[e];
    QPointer<QWidget>& widget = entries_[e];
    // A missing or deleted widget, or a record whose kind has changed, gets a new widget of the
    // record's kind.
    if (!widget || kinds_[e] != record.kind) {
      delete widget.data();
      widget = Make(record.kind, static_cast<std::int32_t>(e));
      kinds_[e] = record.kind;
    }
    // Signals are blocked while mirroring, so programmatic changes do not reach the core as user
    // edits.
    const QSignalBlocker blocker(widget.data());
    const QString text = FromLatin1(record.caption);
    if (auto* edit = qobject_cast<QLineEdit*>(widget.data())) {
      if (edit->text() != text) edit->setText(text);
      // Setting the length sets the text again, losing the selection: only when it changed.
      const int maxLength = record.maxLength > 0 ? record.maxLength : kNoMaxLength;
      if (edit->maxLength() != maxLength) edit->setMaxLength(maxLength);
      edit->setReadOnly(record.locked);
      // Only the horizontal part is kept: kLeft's AlignLeft|AlignTop becomes AlignLeft.
      edit->setAlignment(QtAlignment(record.alignment) & Qt::AlignHorizontal_Mask);
      MirrorCommon(edit, record);
      // Set after MirrorCommon, because a line edit paints with Base and Text, not with Window and
      // WindowText.
      QPalette palette = edit->palette();
      palette.setColor(QPalette::Base, QtColour(record.backColour));
      palette.setColor(QPalette::Text, QtColour(record.foreColour));
      edit->setPalette(palette);
      if (record.selectAll && edit->hasFocus()) edit->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget.data())) {
      QStringList items;
      for (const std::string& item : record.list) items << FromLatin1(item);
      QStringList shown;
      for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
      if (shown != items) {
        combo->clear();
        combo->addItems(items);
      }
      if (combo->currentText() != text) combo->setEditText(text);
      combo->lineEdit()->setReadOnly(record.locked);
      MirrorCommon(combo, record);
      if (record.selectAll && combo->hasFocus()) combo->lineEdit()->selectAll();
    } else if (auto* check = qobject_cast<QCheckBox*>(widget.data())) {
      // Value 2 makes the box tristate and partly checked, 0 unchecks it, and any other value
      // checks it.
      check->setTristate(record.value == 2);
      check->setCheckState(record.value == 0   ? Qt::Unchecked
                           : record.value == 2 ? Qt::PartiallyChecked
                                               : Qt::Checked);
      MirrorButton(check, record);
    } else if (auto* button = qobject_cast<QPushButton*>(widget.data())) {
      MirrorButton(button, record);
    }
    // selectAll is a one-shot request: it is cleared only once the widget has focus, so an
    // unfocused entry keeps it for a later Mirror.
    if (widget->hasFocus()) record.selectAll = false;
  }
}

// Mirrors first so the widget exists and its visibility and enabled state match the records; a
// missing, hidden or disabled entry is refused.
bool FormEntryWidgets::Focus(std::int32_t entry) {
  Mirror();
  QWidget* widget = Entry(entry);
  if (widget == nullptr || !widget->isVisibleTo(form_) || !widget->isEnabled()) return false;
  widget->setFocus(Qt::OtherFocusReason);
  return true;
}

// Quit goes before Exit. click() emits clicked, so the core call and Mirror run exactly as for a
// user's click.
bool FormEntryWidgets::PressCancel() {
  const FormControls& controls = core_.Controls();
  if (controls.fnQuitIsCancel && fnQuit_->isVisible() && fnQuit_->isEnabled()) {
    fnQuit_->click();
    return true;
  }
  if (controls.fnExit.isCancel && fnExit_->isVisible() && fnExit_->isEnabled()) {
    fnExit_->click();
    return true;
  }
  return false;
}

bool FormEntryWidgets::eventFilter(QObject* watched, QEvent* event) {
  // The form sees an entry's keys first; Tab is a key of the screen, not a focus move.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (formKey_(key)) return true;
    // Swallowed so that Qt's own focus chain never moves focus.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
    // The entry cuts a paste longer than it may hold: what was left out is said.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr && key->matches(QKeySequence::Paste) && edit->maxLength() < kNoMaxLength &&
        !edit->isReadOnly()) {
      // Selected text is replaced by the paste, so it counts as room: with max 10, text 8 and 2
      // selected, room is 4, and a 5-character clipboard reports PasteCut(10). The paste itself
      // still goes through.
      const qsizetype room = edit->maxLength() - edit->text().size() + edit->selectedText().size();
      if (QApplication::clipboard()->text().size() > room) core_.PasteCut(edit->maxLength());
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvik::client
