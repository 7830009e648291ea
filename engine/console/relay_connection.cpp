// One client's connection: what it sends, through the telnet filter and the terminal's keys,
// to its session's port; what the port writes, back through telnet to the client; and the
// client that stops taking it or goes.

#include <QTcpSocket>

#include "engine/console/relay_memory.h"
#include "engine/console/relay_server.h"
#include "engine/console/relay_socket.h"
#include "engine/session/session_state.h"

namespace orvik::console {
namespace {

// Input a port has not read yet; beyond it the relay stops reading from the client.
constexpr std::size_t kMaxPendingInput = 1024 * 1024;
// Output not yet taken by the client; beyond it the relay stops reading from the client too.
// A port holds its own output back well below this, but the answers the relay owes to
// telnet negotiation come from no port and would otherwise pile up without end.
constexpr qint64 kMaxUnsentOutput = 4 * 1024 * 1024;

// What quits output that waits for a key.
constexpr char kQuitKey = '\x18';

// The user's stop key (Ctrl-C, Ctrl-X), on the port's thread after what was typed before it:
// output that waits for a key is quit, as the session's own quit key does; a program that waits
// for input is asked to end, as when its client goes; anywhere else it does nothing.
void StopKey(Port& port) {
  if (AwaitsKey(port.StateKind())) {
    port.PortInput(std::string(1, kQuitKey));
  } else {
    port.PortCClose();
  }
}

}  // namespace

RelayServer::Slot* RelayServer::Find(int slot, const QTcpSocket* socket) {
  if (slot < 1 || slot > SlotCount()) return nullptr;
  Slot& s = At(slot);
  return s.state != SlotState::kFree && s.socket == socket ? &s : nullptr;
}

void RelayServer::Attach(int slot, QTcpSocket* socket) {
  socket->setReadBufferSize(kSocketReadBuffer);
  WatchForDeadPeer(socket);
  // A prompt written right after an echo must not wait for the client's acknowledgement.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(socket, &QTcpSocket::readyRead, this,
          [this, slot, socket] { ForSlot(slot, [&] { OnReadyRead(slot, socket); }); });
  connect(socket, &QTcpSocket::bytesWritten, this,
          [this, slot, socket] { ForSlot(slot, [&] { OnBytesWritten(slot, socket); }); });
  connect(socket, &QAbstractSocket::disconnected, this,
          [this, slot, socket] { ForSlot(slot, [&] { OnClientGone(slot, socket); }); });
  connect(socket, &QAbstractSocket::errorOccurred, this,
          [this, slot, socket](QAbstractSocket::SocketError) {
            ForSlot(slot, [&] { OnClientGone(slot, socket); });
          });
}

void RelayServer::OnReadyRead(int slot, QTcpSocket* socket) {
  Slot* s = Find(slot, socket);
  if (!s) {
    socket->readAll();  // nobody to give it to
    return;
  }
  // What comes before the port is made stays in the socket until it is (OnPortReady).
  if (!s->host->Ready()) return;
  // A port that is not reading, or a client that is not taking its output, keeps the client
  // waiting; the relay looks again a little later.
  if (s->host->InputBacklog() >= kMaxPendingInput || socket->bytesToWrite() >= kMaxUnsentOutput) {
    if (!deadlines_.At(slot, Deadline::kInputRetry))
      SetDeadline(slot, Deadline::kInputRetry, SteadyClock::now() + kInputRetryInterval);
    return;
  }
  ClearDeadline(slot, Deadline::kInputRetry);
  const QByteArray bytes = socket->readAll();
  std::string answer;
  const bool wasTelnet = s->telnet.IsTelnet();
  std::string text = s->telnet.Receive(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &answer);
  if (!answer.empty()) {
    socket->write(answer.data(), static_cast<qint64>(answer.size()));
    WatchForStall(slot);
  }
  std::vector<TerminalKeys::Piece> pieces = s->keys.Translate(text);
  if (s->telnet.ServerEchoes() != s->serverEchoes) {
    // The client no longer echoes what its user types: the session does, with stars at
    // the password prompt.
    s->serverEchoes = s->telnet.ServerEchoes();
    s->host->Post([on = s->serverEchoes](Port& port) { port.Echo(Variant(on)); });
  }
  // A telnet client has spoken, if only in commands: its user is greeted at once.
  if (!wasTelnet && s->telnet.IsTelnet() && pieces.empty()) pieces.push_back({"\r"});
  for (TerminalKeys::Piece& piece : pieces) {
    if (!piece.text.empty()) s->host->Input(std::move(piece.text));
    if (piece.stop) s->host->Post(StopKey);
  }
}

void RelayServer::OnBytesWritten(int slot, QTcpSocket* socket) {
  Slot* s = Find(slot, socket);
  if (!s) return;
  s->lastDrain = SteadyClock::now();
  s->host->SetUndelivered(static_cast<std::size_t>(socket->bytesToWrite()));
}

void RelayServer::OnClientGone(int slot, QTcpSocket* socket) {
  Slot* s = Find(slot, socket);
  if (!s) return;
  s->socket = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  LogSlot(slot, "the client went away");
  PortCClose(slot);
  if (StateOf(slot) == SlotState::kGone) SlotChanged(slot);  // a released slot has told already
}

void RelayServer::Write(int slot, std::string_view text) {
  Slot& s = At(slot);
  const std::string wire = s.telnet.Send(text);
  s.socket->write(wire.data(), static_cast<qint64>(wire.size()));
  s.host->SetUndelivered(static_cast<std::size_t>(s.socket->bytesToWrite()));
  WatchForStall(slot);
}

void RelayServer::WatchForStall(int slot) {
  Slot& s = At(slot);
  if (stopping_ || !s.socket || s.socket->bytesToWrite() == 0) return;
  if (deadlines_.At(slot, Deadline::kStall)) return;  // watched already, since it last drained
  s.lastDrain = SteadyClock::now();
  SetDeadline(slot, Deadline::kStall, s.lastDrain + stallTimeout_);
}

void RelayServer::Stalled(int slot) {
  Slot& s = At(slot);
  if (!s.socket || s.socket->bytesToWrite() == 0) return;  // it drained meanwhile
  const auto now = SteadyClock::now();
  if (now - s.lastDrain < stallTimeout_) {
    // It took some since: watched again from then.
    SetDeadline(slot, Deadline::kStall, s.lastDrain + stallTimeout_);
    return;
  }
  LogSlot(slot, "the client stopped reading");
  OnClientGone(slot, s.socket);
}

}  // namespace orvik::console
