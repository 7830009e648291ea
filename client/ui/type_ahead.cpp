#include "client/ui/type_ahead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace orvik::client {
namespace {

// Long enough for a window manager to give a new window the keyboard.
constexpr int kLateMs = 1000;
constexpr int kRetryMs = 50;

bool IsKey(const QEvent* event) {
  return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::ShortcutOverride;
}

// A box the user answers, or an open list of a combo box: its keys are meant for it.
bool SomethingModalUp() {
  return QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr;
}

}  // namespace

TypeAhead::TypeAhead(std::function<bool()> waiting, std::function<QWidget*(bool)> window,
                     QObject* parent)
    : QObject(parent), waiting_(std::move(waiting)), window_(std::move(window)) {
  retry_.setSingleShot(true);
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &TypeAhead::Deliver);
  qApp->installEventFilter(this);
}

TypeAhead::~TypeAhead() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

void TypeAhead::Clear() {
  queue_.clear();
  held_.clear();
  since_.invalidate();
  retry_.stop();
}

bool TypeAhead::Kept(QObject* watched) const {
  // A key reaches a window first, then its focused widget: it is taken at the widget.
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || SomethingModalUp()) return false;
  return !widget->window()->property(kNoTypeAhead).toBool();
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
  if (!IsKey(event) || event == sending_ || !Kept(watched)) return false;
  if (queue_.empty() && !waiting_()) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();  // no shortcut acts on a key that waits
    return true;
  }
  // A release follows its press: one whose press went on before the wait goes on too.
  const int code = static_cast<QKeyEvent*>(event)->key();
  if (event->type() == QEvent::KeyRelease) {
    const auto held = held_.find(code);
    if (held == held_.end()) return false;
    held_.erase(held);
  } else {
    held_.insert(code);
  }
  queue_.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())));
  if (!retry_.isActive()) retry_.start();
  return true;
}

void TypeAhead::Deliver() {
  if (sending_ != nullptr || queue_.empty()) return;  // a key being delivered runs the loop
  if (waiting_() || SomethingModalUp()) {
    retry_.start();
    return;
  }
  QWidget* window = window_(false);
  if (window == nullptr) {
    if (!since_.isValid()) since_.start();
    if (since_.elapsed() >= kLateMs) window = window_(true);
    if (window == nullptr) {
      retry_.start();
      return;
    }
  }
  since_.invalidate();
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  const std::unique_ptr<QKeyEvent> key = std::move(queue_.front());
  queue_.pop_front();
  sending_ = key.get();
  QCoreApplication::sendEvent(target, key.get());
  sending_ = nullptr;
  // One key a turn of the event loop, as typing comes: what the key set going (a focus move
  // that reaches the form queued, a send that waits for its answer) happens before the next.
  if (!queue_.empty()) QTimer::singleShot(0, this, &TypeAhead::Deliver);
}

}  // namespace orvik::client
