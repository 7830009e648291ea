/*
 * Runs the traffic monitor window: a read-only log kept in step with the MonitorLog text, an
 * editable command box holding the sent history, and six buttons in one row above the log. Each
 * activation picks a mode by whether the shell's main state starts with "FORMS". Before forms, the
 * log shows the help text and Connect is the button Enter presses. Once forms exist, Send is that
 * button. Copy and Print both take their text from SelectedOrAll. The connection dialog is built
 * once and kept.
 */
#include "client/ui/monitor_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/core/base/string_works.h"
#include "client/core/monitor/log_print.h"
#include "client/ui/widget_look.h"

namespace orvik::client {

const char* const kMonitorHelpText =
    "Start by clicking the \"Connect\" button or pressing \"Enter\".\r\n"
    "\r\n"
    "After entering or confirming your Server details you can\r\n"
    "enter commands and requests into the field above.\r\n"
    "The \"Enter\" key then acts as the shortcut alternative\r\n"
    "to clicking on \"Send\".\r\n"
    "\r\n"
    "The entry field above also has a \"drop down\" arrow which reveals\r\n"
    "a list of your previous commands for reference or re-use.";

MonitorWindow::MonitorWindow(ClientShell& shell, EventPump& pump, PrintBackend& printer,
                             QWidget* parent)
    : QWidget(parent, Qt::Window),
      shell_(shell),
      monitor_(shell.Monitor()),
      pump_(pump),
      printer_(printer) {
  setWindowTitle("OrvikLink Monitor");
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  // The log is in a fixed-pitch font, so columns in the traffic line up.
  log_->setFont(QtFont(FormFont{"Courier New", 9.75, false}));
  entry_ = new QComboBox(this);
  entry_->setEditable(true);
  entry_->setInsertPolicy(QComboBox::NoInsert);
  entry_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  send_ = new QPushButton("Send", this);
  connect_ = new QPushButton("Connect", this);
  chr24_ = new QPushButton("Chr 24", this);
  copy_ = new QPushButton("Copy", this);
  print_ = new QPushButton("Print", this);
  exit_ = new QPushButton("Exit", this);

  auto* top = new QHBoxLayout;
  top->addWidget(entry_);
  for (QPushButton* b : {send_, connect_, chr24_, copy_, print_, exit_}) top->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(log_);

  connect(send_, &QPushButton::clicked, this, &MonitorWindow::Send);
  connect(connect_, &QPushButton::clicked, this, &MonitorWindow::Connect);
  // The byte of value 24 goes straight to the shell, outside CommandToSend and the history.
  connect(chr24_, &QPushButton::clicked, this, [this] { shell_.Send(std::string(1, '\x18')); });
  connect(copy_, &QPushButton::clicked, this, &MonitorWindow::Copy);
  connect(print_, &QPushButton::clicked, this, &MonitorWindow::Print);
  connect(exit_, &QPushButton::clicked, this, &MonitorWindow::Exit);
  // Enter in the command line presses the default button once: the line edit passes the key
  // on to the window (keyPressEvent), so a handler of its own would send a second, empty line.
  monitor_.SetChangeListener([this] {
    // A hidden window skips the redraw. Activated refreshes it when it shows again, so no change
    // is lost.
    if (isVisible()) Refresh();
  });
}

// Dropping the listener keeps the log from calling Refresh on a destroyed window.
MonitorWindow::~MonitorWindow() { monitor_.SetChangeListener(nullptr); }

bool MonitorWindow::Forms() const { return shell_.StateMain().starts_with("FORMS"); }

void MonitorWindow::ShowWindow() {
  showMaximized();
  raise();
  activateWindow();
  // Called here as well as from changeEvent, so the mode and log are set even if no activation
  // change arrives.
  Activated();
}

void MonitorWindow::Refresh() {
  QString text = FromLatin1(monitor_.Text());
  // The log keeps CR LF line ends, and the plain text edit would show the CR.
  text.replace("\r\n", "\n");
  log_->setPlainText(text);
  // Keeps the newest traffic in view.
  log_->moveCursor(QTextCursor::End);
}

void MonitorWindow::Activated() {
  if (!Forms()) {
    // Before forms, every activation overwrites the log with the help text. Send stays disabled
    // until a Connect is confirmed with OK.
    monitor_.Replace(kMonitorHelpText);
    default_ = connect_;
    send_->setEnabled(false);
    connect_->setEnabled(true);
    entry_->setEnabled(true);
  } else {
    connect_->setEnabled(false);
    send_->setEnabled(true);
    default_ = send_;
    entry_->setEnabled(true);
    entry_->setFocus();
  }
  Refresh();
}

void MonitorWindow::changeEvent(QEvent* event) {
  // Each activation re-runs the mode choice. The base call still follows, so Qt's own handling is
  // kept.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Activated();
  QWidget::changeEvent(event);
}

void MonitorWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the close keeps the window and its log alive; ShowWindow brings it back.
  event->ignore();
  hide();
}

void MonitorWindow::keyPressEvent(QKeyEvent* event) {
  // Enter acts only through an enabled default button. Before forms, for example, Enter opens the
  // connection dialog. Otherwise the key goes to the base handler.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && default_ != nullptr &&
      default_->isEnabled()) {
    default_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MonitorWindow::Send() {
  const std::string entry = ToLatin1(entry_->currentText());
  shell_.Send(monitor_.CommandToSend(entry));
  // The list shows every command sent, repeats and empty ones included.
  entry_->clear();
  // The list is rebuilt in full from History after each send, not appended to.
  for (const std::string& sent : monitor_.History()) entry_->addItem(FromLatin1(sent));
  // Clearing the index and then the edit text leaves an empty line with no history item chosen.
  entry_->setCurrentIndex(-1);
  entry_->clearEditText();
}

// Only OK takes the dialog's values: a cancelled or closed dialog changes nothing.
void MonitorWindow::Connect() {
  // Built on first use and kept, so later Connects reuse the same dialog.
  if (!connection_)
    connection_ = std::make_unique<ConnectionWidget>(shell_.Context().dialogs, this);
  const ConnectionAnswer answer = connection_->ShowModal();
  if (answer.result != kConnectionOk) return;
  // The log is cleared before the new host, port and timeout take effect.
  monitor_.Clear();
  const ConnectionTarget target = ConnectionTargetOf(answer.values);
  shell_.remoteHost = target.host;
  shell_.remotePort = target.port;
  shell_.Context().settings.timeout = target.timeOut;
  send_->setEnabled(true);
  // From now on Enter sends the command line.
  default_ = send_;
  entry_->clearEditText();
  entry_->setFocus();
}

QString MonitorWindow::SelectedOrAll() {
  const QTextCursor cursor = log_->textCursor();
  if (cursor.hasSelection()) {
    // selectedText separates lines with U+2029; they are turned back into newlines.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
  }
  // The focus goes to the log so that the whole-log selection is visible.
  log_->setFocus();
  log_->selectAll();
  return log_->toPlainText();
}

void MonitorWindow::Copy() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  // Read before SelectedOrAll, which creates a selection when there is none.
  const bool whole = !log_->textCursor().hasSelection();
  clipboard->setText(SelectedOrAll());
  // Pumps events for a second so the highlighted whole log shows before moving the cursor to the
  // end clears it.
  if (whole) DelaySeconds(1, pump_);  // with the selection showing
  log_->moveCursor(QTextCursor::End);
}

void MonitorWindow::Print() {
  // The wait cursor is restored before either message box appears.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool whole = !log_->textCursor().hasSelection();
  const std::string text = ToLatin1(SelectedOrAll());
  if (whole) DelaySeconds(1, pump_);
  log_->moveCursor(QTextCursor::End);
  std::string error;
  const int job = PrintLogText(printer_, text, &error);
  QApplication::restoreOverrideCursor();
  Dialogs& dialogs = shell_.Context().dialogs;
  // A nonzero job number means the backend took the job. Zero comes with its error text, which is
  // shown as given.
  if (job != 0) {
    dialogs.MessageBox("Printing", BoxButtons::kOk, BoxIcon::kNone);
  } else {
    dialogs.MessageBox("The log could not be printed: " + error, BoxButtons::kOk,
                       BoxIcon::kExclamation);
  }
}

void MonitorWindow::Exit() {
  if (!Forms()) {
    // Before forms, Exit ends through the shell; afterwards it only hides the monitor.
    shell_.ExitBeforeForms();
  } else {
    hide();
  }
}

}  // namespace orvik::client
