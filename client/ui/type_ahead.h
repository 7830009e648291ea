// Keys typed while the client waits for the engine, kept in order and delivered once the
// screen that answers is up, to where they would have gone had the user waited: the window
// that has the keyboard then, its focused control. A terminal keeps what is typed ahead the
// same way; a burst (a barcode scanner, a remote desktop catching up) gives what slow
// typing gives.
//
// Installed on the application, it sees every key event first. While the client awaits an
// answer, and while keys are still waiting, each key pressed for one of the client's windows
// is taken and kept, and its release after it; keys for a modal box the user is answering,
// and for windows marked with kNoTypeAhead (the traffic monitor), go on as they are. The
// waiting keys go out one a turn of the event loop, while nothing is awaited and no box is
// up, each through the usual path of the window it reaches; one that sends something and
// waits again holds the rest back.
//
// GUI thread only.

#ifndef ORVIK_CLIENT_UI_TYPE_AHEAD_H_
#define ORVIK_CLIENT_UI_TYPE_AHEAD_H_

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <set>

class QEvent;
class QKeyEvent;
class QWidget;

namespace orvik::client {

// The property that keeps a window's keys out of the queue.
inline constexpr const char* kNoTypeAhead = "orvikNoTypeAhead";

class TypeAhead : public QObject {
 public:
  // `waiting`: whether the client awaits the engine's answer now. `window`: the window the
  // waiting keys go to now, or nullptr while none may have them (the answering screen is not
  // up, or has not been given the keyboard yet); asked with `late` once keys have waited a
  // second with nowhere to go, when it names the window that should have them anyway.
  TypeAhead(std::function<bool()> waiting, std::function<QWidget*(bool late)> window,
            QObject* parent = nullptr);
  ~TypeAhead() override;

  // Whether keys are waiting.
  bool Holding() const { return !queue_.empty(); }
  // Whether the key being handled now is one that waited.
  bool Delivering() const { return sending_ != nullptr; }
  // Drops the waiting keys: the wait they were typed into was cancelled.
  void Clear();
  // Delivers what can go now; called when the answer has been handled, and on a short timer
  // while keys wait.
  void Deliver();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Kept(QObject* watched) const;

  std::function<bool()> waiting_;
  std::function<QWidget*(bool)> window_;
  std::deque<std::unique_ptr<QKeyEvent>> queue_;
  std::multiset<int> held_;  // keys whose press waits and whose release has not come
  QTimer retry_;
  QElapsedTimer since_;              // since the first waiting key found nowhere to go
  const QEvent* sending_ = nullptr;  // the key being delivered, which passes
};

}  // namespace orvik::client

#endif  // ORVIK_CLIENT_UI_TYPE_AHEAD_H_
