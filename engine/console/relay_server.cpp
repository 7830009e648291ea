#include "engine/console/relay_server.h"

#include <QTcpSocket>
#include <algorithm>
#include <new>
#include <utility>

#include "engine/console/relay_socket.h"
#include "engine/console/status_text.h"
#include "engine/functions/vb_error.h"

namespace orvik::console {

RelayServer::RelayServer(std::shared_ptr<const Home> home, QObject* parent)
    : QObject(parent), home_(std::move(home)) {
  factory_ = [home = home_](std::int32_t) { return home->MakePort(); };
  wake_.setSingleShot(true);
  // Deadlines of seconds are met to the millisecond, not to a coarse timer's 5 per cent.
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, [this] { OnWake(); });
  connect(&listener_, &QTcpServer::newConnection, this, [this] {
    try {
      AcceptPending();
    } catch (const std::bad_alloc&) {
      // Those not yet taken wait in the system's queue for the next connection's signal.
    }
  });
}

RelayServer::RelayServer(const std::string& home, QObject* parent)
    : RelayServer(Home::Open(home), parent) {}

RelayServer::~RelayServer() {
  // Whoever listened may be going away too: a stop at this point tells nobody.
  statusHandler_ = nullptr;
  slotHandler_ = nullptr;
  logHandler_ = nullptr;
  if (running_) EngineStop();
  listener_.close();
  WaitForPortThreads(3000);
  // A thread whose code ignores every request to stop cannot be joined; it is left to the
  // end of the process rather than destroyed while it runs.
  for (auto& h : retired_) {
    if (!h->IsFinished()) (void)h.release();
  }
}

std::uint16_t RelayServer::ListeningPort() const { return listener_.serverPort(); }

bool RelayServer::EngineStart(int tcpPorts, int tcpPortStart) {
  lastError_.clear();
  if (running_ || stopping_) {
    lastError_ = "the server is already running";
    return false;
  }
  if (tcpPorts < 1 || tcpPorts > kMaxSlots) {
    lastError_ = "the number of ports must be between 1 and " + std::to_string(kMaxSlots);
    return false;
  }
  if (tcpPortStart < 0 || tcpPortStart > 65535) {
    lastError_ = "the TCP port must be between 1 and 65535";
    return false;
  }
  slots_.clear();
  slots_.resize(static_cast<std::size_t>(tcpPorts));
  const auto share = [tcpPorts](int percent) { return (tcpPorts * percent + 99) / 100; };
  loggingInSlots_ = share(shares_.loggingIn);
  perUserSlots_ = share(shares_.perUser);
  listener_.close();
  if (!listener_.listen(address_, static_cast<quint16>(tcpPortStart))) {
    lastError_ = "cannot listen on TCP port " + std::to_string(tcpPortStart) + ": " +
                 listener_.errorString().toStdString();
    return false;
  }
  running_ = true;
  deadlines_.ClearAll();
  RemoveLocksOfSessionsGone();
  return true;
}

void RelayServer::RemoveLocksOfSessionsGone() {
  // Locks left by the sessions of a console that was killed would otherwise wait for the next
  // user who asks for those items.
  try {
    const std::int64_t removed = home_->RemoveStaleLocks();
    if (removed > 0)
      Log("removed " + std::to_string(removed) + " item lock(s) of sessions that are gone");
  } catch (...) {
    Log("item locks of sessions that are gone could not be looked for: " +
        CurrentExceptionMessage());
  }
}

bool RelayServer::EngineStop() {
  if (stopping_) return false;  // a stop is already under way
  stopping_ = true;
  Status(GeneralDateTime() + "\r\nStatus: Now issuing TCP/IP UserPort shutdown signal.\r\n" +
         "PLEASE WAIT: This is an up-to-5-second process.");
  // The stop decides every slot's end from here: no deadline of before meets it.
  wake_.stop();
  deadlines_.ClearAll();
  // Connections that arrive while stopped would otherwise wait for ever.
  listener_.close();
  for (const Waiting& waiting : std::exchange(waiting_, {})) {
    waiting.socket->disconnect(this);
    CloseGracefully(waiting.socket);
  }
  for (int i = SlotCount(); i >= 1; --i) {
    Slot& s = At(i);
    if (s.state == SlotState::kFree) continue;
    const bool clientThere = s.state != SlotState::kGone;
    s.state = SlotState::kStopping;
    if (s.socket) {
      s.socket->disconnect(this);
      // The user is told the session ends, as his own client tells him when it does, rather
      // than left to find the connection gone.
      if (clientThere) Write(i, "\r\n" + std::string(kStopLine) + "\r\n");
      CloseGracefully(s.socket);
      s.socket = nullptr;
    }
    if (s.host->ProgramRuns()) {
      s.host->AskToStop();
      const auto start = SteadyClock::now();
      bool interrupted = false;
      PumpEventsUntil(start + kTeardownTimeout, [&s, &interrupted, start] {
        if (!s.host || !s.host->ProgramRuns()) return true;
        if (!interrupted && SteadyClock::now() >= start + kInterruptAfter) {
          s.host->Interrupt();
          interrupted = true;
        }
        return false;
      });
    }
    Release(i, "the server stopped");
  }
  slots_.clear();
  running_ = false;
  stopping_ = false;
  return true;
}

bool RelayServer::WaitForPortThreads(int ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
  for (auto it = retired_.begin(); it != retired_.end();) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - SteadyClock::now(), SteadyClock::duration::zero()));
    if ((*it)->Wait(static_cast<unsigned long>(left.count()))) {
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
  return retired_.empty();
}

}  // namespace orvik::console
