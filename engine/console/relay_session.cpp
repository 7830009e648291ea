// A slot's session: its port made on a thread of its own for the client given the slot, what
// the port tells (ready, output, hung up, its program's state), and the session's end, which
// frees the slot and lets the port's thread go.

#include <QNetworkInterface>
#include <QTcpSocket>
#include <algorithm>

#include "engine/console/login_throttle.h"
#include "engine/console/relay_memory.h"
#include "engine/console/relay_server.h"
#include "engine/console/relay_socket.h"

namespace orvik::console {
namespace {

// The shortest time between two takes of a slot's output while it keeps coming.
constexpr auto kTakeInterval = std::chrono::milliseconds(1);

}  // namespace

bool RelayServer::Serves(int slot, const PortHost* host) const {
  return slot >= 1 && slot <= SlotCount() &&
         slots_[static_cast<std::size_t>(slot - 1)].host.get() == host;
}

void RelayServer::Open(int slot, QTcpSocket* socket) {
  socket->setParent(this);
  const std::string peer = PeerOf(socket);
  const std::string source =
      LoginThrottle::SourceOf(socket->peerAddress(), QNetworkInterface::allAddresses());
  // The port is made on its own thread while the relay goes on serving the others: fifty
  // clients arriving together do not wait for each other's ports.
  std::unique_ptr<PortHost> host =
      PortHost::Begin([factory = factory_, slot, pace = throttle_->PaceOf(source)]() {
        std::shared_ptr<Port> port = factory(slot);
        if (port) {
          port->PortCOpen(slot);
          port->SetLoginPace(pace);
        }
        return port;
      });
  PortHost* h = host.get();
  connect(h, &PortHost::ready, this, [this, slot, h] {
    if (Serves(slot, h)) ForSlot(slot, [&] { OnPortReady(slot); });
  });
  connect(h, &PortHost::failed, this, [this, slot, h](const QByteArray& why) {
    if (Serves(slot, h)) OnPortFailed(slot, why.toStdString());
  });
  connect(h, &PortHost::outputReady, this, [this, slot, h] {
    if (Serves(slot, h)) ForSlot(slot, [&] { OnOutputReady(slot); });
  });
  connect(h, &PortHost::hungUp, this, [this, slot, h] {
    if (Serves(slot, h)) ForSlot(slot, [&] { OnHungUp(slot); });
  });
  connect(h, &PortHost::stateChanged, this, [this, slot, h](const QByteArray&, bool programRuns) {
    if (Serves(slot, h)) OnState(slot, programRuns);
  });
  HearLogins(slot, h, peer, source);

  Slot& s = At(slot);
  s = Slot();
  s.state = SlotState::kConnected;
  s.host = std::move(host);
  s.socket = socket;
  s.peer = peer;
  s.address = LoginThrottle::AddressOf(socket->peerAddress());
  s.opened = s.lastDrain = SteadyClock::now();
  SetDeadline(slot, Deadline::kLogin, s.opened + loginTimeout_);

  Attach(slot, socket);
  LogSlot(slot, "connection");
  // The slot is shown once its port is made (OnPortReady): before, it has no state to show.
  // A client that gave up while it waited for a slot.
  if (socket->state() != QAbstractSocket::ConnectedState) OnClientGone(slot, socket);
}

void RelayServer::OnPortReady(int slot) {
  Slot& s = At(slot);
  if (s.state == SlotState::kStopping) return;
  SlotChanged(slot);
  // What the session wrote before anyone listened (a program its factory started), and
  // what the client typed while its port was made or it waited for a slot.
  if (s.host->HungUp()) {
    OnHungUp(slot);
    return;
  }
  OnOutput(slot);
  if (s.socket && s.socket->bytesAvailable() > 0) OnReadyRead(slot, s.socket);
}

void RelayServer::OnPortFailed(int slot, const std::string& why) {
  Slot& s = At(slot);
  Log("slot " + std::to_string(slot) + ": no session could be started for " + s.peer + ": " + why);
  if (s.socket) {
    s.socket->disconnect(this);
    s.socket->abort();
    s.socket->deleteLater();
    s.socket = nullptr;
  }
  Free(slot);
}

void RelayServer::OnOutputReady(int slot) {
  const Slot& s = At(slot);
  if (deadlines_.At(slot, Deadline::kTakeOutput)) return;  // a take is on its way
  const auto next = s.lastTake + kTakeInterval;
  if (SteadyClock::now() >= next) {
    OnOutput(slot);
    return;
  }
  // Output that keeps coming is taken in pieces of at least a millisecond's worth, so that
  // a long listing goes out in large writes; the first piece after a pause goes at once.
  SetDeadline(slot, Deadline::kTakeOutput, next);
}

void RelayServer::OnOutput(int slot) {
  Slot& s = At(slot);
  if (s.state == SlotState::kFree) return;
  s.lastTake = SteadyClock::now();
  const std::string out = s.host->TakeOutput();
  // Output for a client that has gone is dropped.
  if (!out.empty() && s.socket && s.state != SlotState::kGone) Write(slot, out);
}

void RelayServer::OnHungUp(int slot) {
  // What the session wrote before it hung up still goes out; and what it told before (a
  // refused login, its last state) has come already, ahead of this.
  ClearDeadline(slot, Deadline::kTakeOutput);
  OnOutput(slot);
  // A program whose client went ends by hanging up as often as not.
  Release(slot, StateOf(slot) == SlotState::kGone ? "its program ended" : "the session hung up");
}

void RelayServer::OnState(int slot, bool programRuns) {
  // A program given time to stop after its client went has stopped.
  if (StateOf(slot) == SlotState::kGone && !programRuns) Release(slot, "its program ended");
}

void RelayServer::PortCClose(int slot) {
  if (slot < 1 || slot > SlotCount()) return;
  Slot& s = At(slot);
  // Free, given time to stop already, or ended by the stop.
  if (s.state == SlotState::kFree || s.state == SlotState::kGone || s.state == SlotState::kStopping)
    return;
  if (!s.host->ProgramRuns()) {
    Release(slot, "the client went away");
    return;
  }
  s.host->AskToStop();
  s.state = SlotState::kGone;
  // What was for a client that is there no longer.
  for (Deadline kind : {Deadline::kInputRetry, Deadline::kStall, Deadline::kLogin})
    ClearDeadline(slot, kind);
  const auto now = SteadyClock::now();
  SetDeadline(slot, Deadline::kInterrupt, now + kInterruptAfter);
  SetDeadline(slot, Deadline::kCutOff, now + kTeardownTimeout);
}

void RelayServer::Release(int slot, const std::string& why) {
  Slot& s = At(slot);
  if (s.state == SlotState::kFree) return;
  LogSlot(slot, "session ended: " + why);
  if (s.socket) {
    s.socket->disconnect(this);
    CloseGracefully(s.socket);
    s.socket = nullptr;
  }
  Free(slot);
}

void RelayServer::Dismiss(int slot, std::string_view line, const std::string& why) {
  if (At(slot).socket) Write(slot, "\r\n" + std::string(line) + "\r\n");
  Release(slot, why);
}

void RelayServer::Free(int slot) {
  Slot& s = At(slot);
  deadlines_.ClearSlot(slot);
  if (s.host) {
    PortHost* h = s.host.get();
    disconnect(h, &PortHost::ready, this, nullptr);
    disconnect(h, &PortHost::failed, this, nullptr);
    disconnect(h, &PortHost::outputReady, this, nullptr);
    disconnect(h, &PortHost::hungUp, this, nullptr);
    disconnect(h, &PortHost::stateChanged, this, nullptr);
    h->Release();  // the session ends on its own thread
    const auto forget = [this, h] {
      // Not from inside the host's own signal.
      QMetaObject::invokeMethod(
          this,
          [this, h] {
            const auto it = std::find_if(retired_.begin(), retired_.end(),
                                         [h](const auto& r) { return r.get() == h; });
            if (it != retired_.end()) retired_.erase(it);
          },
          Qt::QueuedConnection);
    };
    connect(h, &PortHost::finished, this, forget);
    retired_.push_back(std::move(s.host));
    // A thread that ended before its port was made (or could be) has told so already.
    if (h->IsFinished()) forget();
  }
  s = Slot();
  SlotChanged(slot);
  ServeWaiting();
}

}  // namespace orvik::console
