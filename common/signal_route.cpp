/*
 * Turns POSIX signals into calls on the Qt event loop through a self-pipe. The handler writes the
 * signal number as one byte into a non-blocking pipe, and a QSocketNotifier on the read end passes
 * each byte to the function given to Deliver. The pipe is a file-scope pair of descriptors,
 * reachable by the handler without any object.
 */
#include "common/signal_route.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace orvik::program {
namespace {

int gSignalPipe[2] = {-1, -1};

extern "C" void OnSignal(int number) {
  const char c = static_cast<char>(number);
  // Nothing can be done about a full pipe inside a handler; the signal is then dropped.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

}  // namespace

SignalRoute::SignalRoute(std::vector<int> caught)
    : signals_(std::move(caught)), previous_(signals_.size()) {
  // If the pipe cannot be made, no handler is installed and Watching reports false.
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls that these signals interrupt instead of failing them with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < signals_.size(); ++i)
    ::sigaction(signals_[i], &action, &previous_[i]);
}

bool SignalRoute::Watching() const { return gSignalPipe[0] >= 0; }

void SignalRoute::Deliver(std::function<void(int)> handler) {
  handler_ = std::move(handler);
  // A later call only replaces the handler; the notifier is created once.
  if (!Watching() || notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char caught[64];
    const ssize_t n = ::read(gSignalPipe[0], caught, sizeof caught);
    for (ssize_t i = 0; i < n; ++i) handler_(caught[i]);
  });
}

SignalRoute::~SignalRoute() {
  // The notifier goes first, so no read lands on a closed descriptor.
  notifier_.reset();
  if (gSignalPipe[0] < 0) return;
  for (std::size_t i = 0; i < signals_.size(); ++i)
    ::sigaction(signals_[i], &previous_[i], nullptr);
  for (int& fd : gSignalPipe) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace orvik::program
