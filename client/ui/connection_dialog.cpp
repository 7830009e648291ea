/*
 * Builds the modal connection dialog from stored server, port and time-out values, and ShowModal
 * answers with the chosen button's result and the fields' current text. Any edit sets changed_,
 * which OK uses to decide whether to save; Cancel and the close box leave the store as it was.
 */
#include "client/ui/connection_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/ui/widget_look.h"

namespace orvik::client {

ConnectionWidget::ConnectionWidget(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setWindowTitle("Make Connection");
  setModal(true);
  const ConnectionValues stored = LoadConnectionValues();
  server_ = new QLineEdit(FromLatin1(stored.server), this);
  port_ = new QLineEdit(FromLatin1(stored.port), this);
  timeOut_ = new QLineEdit(FromLatin1(stored.timeOut), this);
  ok_ = new QPushButton("OK", this);
  cancel_ = new QPushButton("Cancel", this);
  ok_->setDefault(true);

  auto* address = new QHBoxLayout;
  address->addWidget(server_, 3);
  address->addWidget(new QLabel(":", this));  // lblColon
  address->addWidget(port_, 1);
  auto* form = new QFormLayout;
  form->addRow("Server:", address);
  form->addRow("TimeOut:", timeOut_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  // The flag is raised for edits in any of the three fields, so OK saves all three together.
  for (QLineEdit* edit : {server_, port_, timeOut_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { changed_ = true; });
  }
  connect(ok_, &QPushButton::clicked, this, &ConnectionWidget::Ok);
  // Cancel also ends exec() through accept(), so the answer is told apart only by result_; the
  // close box sets nothing, and result_ stays empty.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    result_ = kConnectionCancel;
    accept();
  });
}

ConnectionValues ConnectionWidget::Values() const {
  return {ToLatin1(server_->text()), ToLatin1(port_->text()), ToLatin1(timeOut_->text())};
}

ConnectionAnswer ConnectionWidget::ShowModal() {
  // Cleared before each run so that a previous answer cannot come back when the close box ends the
  // dialog.
  result_.clear();
  exec();
  return {result_, Values()};
}

void ConnectionWidget::Ok() {
  // Only edited values are saved. A failed save leaves changed_ set, so the next OK tries again,
  // and OK still answers kConnectionOk.
  if (changed_) {
    if (SaveConnectionValues(Values())) {
      changed_ = false;
    } else {
      dialogs_.MessageBox("The connection values could not be saved in your settings.",
                          BoxButtons::kOk, BoxIcon::kExclamation);
    }
  }
  result_ = kConnectionOk;
  accept();
}

}  // namespace orvik::client
