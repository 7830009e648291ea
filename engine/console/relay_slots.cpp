// Admission to the slots: who gets a free slot and who waits for one, the shares of the slots
// that connections not yet logged in and one user's sessions may hold, which address gives a
// place up for a newcomer, and the time a connection has to log in.

#include <QTcpSocket>
#include <algorithm>
#include <map>
#include <optional>

#include "engine/console/login_throttle.h"
#include "engine/console/relay_server.h"
#include "engine/console/relay_socket.h"

namespace orvik::console {
namespace {

// Of the places `holders` hold (their addresses, the longest there first), the one that goes to
// a newcomer from `address`: the longest there of the address that holds the most, when that
// is at least two more than `address` holds, so that the move evens them out and is never
// undone by the next newcomer; none otherwise.
std::optional<std::size_t> Yielding(const std::vector<std::string>& holders,
                                    const std::string& address) {
  std::map<std::string_view, int> held;
  for (const std::string& holder : holders) ++held[holder];
  int most = 0;
  for (const auto& [holder, n] : held) most = std::max(most, n);
  const auto mine = held.find(address);
  if (most < (mine == held.end() ? 0 : mine->second) + 2) return std::nullopt;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (held[holders[i]] == most) return i;
  }
  return std::nullopt;
}

}  // namespace

void RelayServer::SetSlotShares(SlotShares shares) {
  shares_ = {.loggingIn = std::clamp(shares.loggingIn, 1, 100),
             .perUser = std::clamp(shares.perUser, 1, 100)};
}

int RelayServer::FirstFreeSlot() const {
  for (int i = 1; i <= SlotCount(); ++i) {
    if (StateOf(i) == SlotState::kFree) return i;
  }
  return 0;
}

int RelayServer::LoggingIn(std::string_view address) const {
  return static_cast<int>(std::ranges::count_if(slots_, [address](const Slot& s) {
    return s.state == SlotState::kConnected && (address.empty() || s.address == address);
  }));
}

int RelayServer::YieldingSlot(const std::string& address) const {
  std::vector<int> loggingIn;
  for (int i = 1; i <= SlotCount(); ++i) {
    if (StateOf(i) == SlotState::kConnected) loggingIn.push_back(i);
  }
  std::ranges::stable_sort(loggingIn, {}, [this](int i) { return slots_[i - 1].opened; });
  std::vector<std::string> holders;
  for (const int i : loggingIn) holders.push_back(slots_[i - 1].address);
  const std::optional<std::size_t> yielding = Yielding(holders, address);
  return yielding ? loggingIn[*yielding] : 0;
}

void RelayServer::AcceptPending() {
  if (!running_ || stopping_) return;
  while (QTcpSocket* socket = listener_.nextPendingConnection()) Wait(socket);
  ServeWaiting();
  const bool slotFree = FirstFreeSlot() != 0;
  for (Waiting& waiting : waiting_) {
    if (waiting.told) continue;
    waiting.told = true;
    const std::string note =
        slotFree ? "All " + std::to_string(loggingInSlots_) +
                       " places for logging in are taken: you will be connected when one is "
                       "free.\r\n"
                 : "All " + std::to_string(SlotCount()) +
                       " sessions are busy: you will be connected when one is free.\r\n";
    waiting.socket->write(note.data(), static_cast<qint64>(note.size()));
    Log("a client from " + PeerOf(waiting.socket) + " waits for a free slot");
  }
}

void RelayServer::Wait(QTcpSocket* socket) {
  socket->setParent(this);
  // What it types meanwhile stays in the socket, for its session; only so much of it.
  socket->setReadBufferSize(kSocketReadBuffer);
  WatchForDeadPeer(socket);
  std::string address = LoginThrottle::AddressOf(socket->peerAddress());
  if (static_cast<int>(waiting_.size()) >= kMaxWaiting) {
    std::vector<std::string> holders;
    for (const Waiting& waiting : waiting_) holders.push_back(waiting.address);
    const std::optional<std::size_t> yielding = Yielding(holders, address);
    if (!yielding) {
      TurnAway(socket, "Too many clients are waiting for a session: try again later.",
               "too many clients wait");
      return;
    }
    const auto it = waiting_.begin() + static_cast<std::ptrdiff_t>(*yielding);
    QTcpSocket* yielded = it->socket;
    waiting_.erase(it);
    TurnAway(yielded,
             "Too many clients from your address are waiting: this one makes room for another.",
             "its address had the most waiting");
  }
  waiting_.push_back({.socket = socket, .address = std::move(address)});
  const auto gone = [this, socket] {
    const auto it = std::ranges::find(waiting_, socket, &Waiting::socket);
    if (it == waiting_.end()) return;
    waiting_.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
  };
  connect(socket, &QAbstractSocket::disconnected, this, gone);
  connect(socket, &QAbstractSocket::errorOccurred, this, gone);
}

void RelayServer::TurnAway(QTcpSocket* socket, std::string_view line, const std::string& why) {
  Log("a client from " + PeerOf(socket) + " is turned away: " + why);
  socket->disconnect(this);
  const std::string text = "\r\n" + std::string(line) + "\r\n";
  socket->write(text.data(), static_cast<qint64>(text.size()));
  CloseGracefully(socket);
}

void RelayServer::ServeWaiting() {
  // Freeing a slot on the way here serves nobody twice.
  if (!running_ || stopping_ || serving_) return;
  serving_ = true;
  for (;;) {
    std::erase_if(waiting_, [](const Waiting& waiting) {
      if (waiting.socket->state() == QAbstractSocket::ConnectedState) return false;
      waiting.socket->deleteLater();
      return true;
    });
    if (waiting_.empty()) break;
    // Of the address with the fewest logging in, the first to come.
    const auto next = std::ranges::min_element(
        waiting_, {}, [this](const Waiting& waiting) { return LoggingIn(waiting.address); });
    int slot = LoggingIn() < loggingInSlots_ ? FirstFreeSlot() : 0;
    if (slot == 0) {
      const int yielding = YieldingSlot(next->address);
      if (yielding == 0) break;
      Dismiss(yielding,
              "Too many connections from your address are logging in: this one makes room for "
              "another.",
              "its address had the most logging in");
      continue;
    }
    QTcpSocket* socket = next->socket;
    waiting_.erase(next);
    socket->disconnect(this);
    Open(slot, socket);
  }
  serving_ = false;
}

void RelayServer::OnLogin(int slot, const std::string& user, const std::string& userKey) {
  Slot& s = At(slot);
  s.user = user;
  s.userKey = userKey;
  if (s.state != SlotState::kConnected) return;
  const auto sessions = std::ranges::count_if(slots_, [&userKey](const Slot& other) {
    return other.state == SlotState::kLoggedIn && other.userKey == userKey;
  });
  if (sessions >= perUserSlots_) {
    Dismiss(slot,
            user + " has " + std::to_string(sessions) +
                " sessions already, as many as one user may have: this one is closed.",
            "the user's sessions are at their bound");
    return;
  }
  s.state = SlotState::kLoggedIn;
  ClearDeadline(slot, Deadline::kLogin);
  ServeWaiting();  // its place for logging in is free
}

void RelayServer::LoginTimedOut(int slot) {
  if (StateOf(slot) != SlotState::kConnected) return;
  Dismiss(
      slot,
      "No login within " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(loginTimeout_).count()) +
          " seconds: the connection is closed.",
      "no login in time");
}

}  // namespace orvik::console
