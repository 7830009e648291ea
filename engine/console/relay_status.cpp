// What the relay tells the console: the texts of its slots for the window's report, and the
// status, slot changes and log lines it hands to the console's handlers.

#include <QTcpSocket>

#include "engine/console/relay_server.h"

namespace orvik::console {
namespace {

// Every slot reports this while the relay is stopped, and so does a slot number out of range.
constexpr std::string_view kNotRunning = "TCP Socket Server not running";
constexpr std::string_view kStandby = "STANDBY";

// The socket states as the console reports them.
int StateNumber(QAbstractSocket::SocketState state) {
  // No state here gives 3 or 5, though SocketStateName reads both as Connecting.
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return 0;
    case QAbstractSocket::BoundState:
      return 1;
    case QAbstractSocket::ListeningState:
      return 2;
    case QAbstractSocket::HostLookupState:
      return 4;
    case QAbstractSocket::ConnectingState:
      return 6;
    case QAbstractSocket::ConnectedState:
      return 7;
    case QAbstractSocket::ClosingState:
      return 8;
  }
  // Only a state outside the listed ones gets here, and it shows as ERROR.
  return 9;
}

}  // namespace

// A number outside 0 to 9 gives an empty name.
std::string RelayServer::SocketStateName(int state) {
  switch (state) {
    case 0:
      return "Closed";
    case 1:
      return "Standby";
    case 2:
      return "LISTEN";
    case 3:
    case 4:
    case 5:
    case 6:
      return "Connecting";
    case 7:
      return "CONNECTED";
    case 8:
      return "Closing";
    case 9:
      return "ERROR";
    default:
      return "";
  }
}

// A slot number out of range counts as free, so it is never busy.
bool RelayServer::SlotBusy(int slot) const { return StateOf(slot) != SlotState::kFree; }

SlotState RelayServer::StateOf(int slot) const {
  if (slot < 1 || slot > SlotCount()) return SlotState::kFree;
  // Slots are numbered from 1, so slot 1 is at index 0.
  return slots_[static_cast<std::size_t>(slot - 1)].state;
}

std::string RelayServer::SlotText(int slot) const {
  if (!running_ || slot < 1 || slot > SlotCount()) return std::string(kNotRunning);
  const Slot& s = slots_[static_cast<std::size_t>(slot - 1)];
  if (s.state == SlotState::kFree) return std::string(kStandby);
  // A slot without a socket shows as 0, "Closed". A connected one reads "CONNECTED, " and then the
  // host's own state.
  const int state = s.socket ? StateNumber(s.socket->state()) : 0;
  return SocketStateName(state) + ", " + s.host->State();
}

void RelayServer::Status(const std::string& text) {
  // With no handler set, the text is dropped.
  if (statusHandler_) statusHandler_(text);
}

void RelayServer::Log(const std::string& text) {
  // With no handler set, the line is dropped.
  if (logHandler_) logHandler_(text);
}

void RelayServer::LogSlot(int slot, const std::string& text) {
  const Slot& s = At(slot);
  // Slot 2 gives "slot 2 (peer, user): text". Without a user name, the part in brackets is just
  // the peer.
  std::string line = "slot " + std::to_string(slot) + " (" + s.peer;
  if (!s.user.empty()) line += ", " + s.user;
  Log(line + "): " + text);
}

void RelayServer::SlotChanged(int slot) {
  // Leaves the handler to read the slot's new state, for example through SlotText.
  if (slotHandler_) slotHandler_(slot);
}

}  // namespace orvik::console
