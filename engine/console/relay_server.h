// The TCP relay: one engine port per accepted connection, text relayed both ways.
//
// The relay listens on one TCP port and serves slots 1..N. A new connection takes the lowest
// free slot and gets a new port on a thread of its own (PortHost); when every slot is busy it
// waits, is told so once, and gets the next slot that frees. What the client sends goes to
// the port as typed input; what the port writes is sent as soon as it is written. When the
// session hangs up (PortHost::hungUp: it wrote the disconnect marker, which the relay never
// sees) the connection ends after the text written before; a stop ends every connection
// with kStopLine.
//
// A slot is in one state (SlotState) and has its deadlines in one ordered place
// (SlotDeadlines); the relay sleeps until the earliest, and does nothing on a clock
// otherwise: everything else is an event of a socket or a session.
//
// Nobody can hold what is not theirs. A client that stops reading holds back its own
// program, not the relay's memory, and is dropped when it has taken nothing for the stall
// time; a port that is not reading its input holds back its client; a line without end is
// refused by the session; a connection that has not logged in within the login time of
// being given its slot is closed, whatever it waited for meanwhile; one whose peer vanished
// without a word (its machine or network gone) is found by probes after a minute of silence
// and counted as gone two minutes later. Connections that have not logged in hold no more
// than their share of the slots (SlotShares), and one address holds those only while no
// other wants one: a newcomer from an address that holds at least two fewer takes the place
// of the longest there of the address that holds the most; the same goes for the clients
// waiting for a slot. One user's sessions hold no more than his share either.
// Whoever is turned away for these is told so in a line first. Logins from one source are
// paced together across all its connections, and logins for one name across all sources,
// one after the other and ever more slowly once some are refused (login_throttle.h). When a
// client goes away while its port runs a program (PortHost::ProgramRuns), the program is asked
// to stop, interrupted if it has not after 1.5 seconds, and the port released when it has stopped,
// or after 2 seconds whatever it does.
//
// Everything here runs on the thread that made the relay (the console's main thread); it
// never waits for a port, not even for one to be made: what a client types before its port
// is ready waits in its connection until it is.

#ifndef ORVIK_ENGINE_CONSOLE_RELAY_SERVER_H_
#define ORVIK_ENGINE_CONSOLE_RELAY_SERVER_H_

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/console/login_throttle.h"
#include "engine/console/slot_deadlines.h"
#include "engine/console/telnet_filter.h"
#include "engine/console/terminal_keys.h"
#include "engine/functions/event_wait.h"
#include "engine/home/home.h"
#include "engine/host/port_host.h"

class QTcpSocket;

namespace orvik::console {

// Makes the port for a connection slot; runs on the port's thread.
using PortFactory = std::function<std::shared_ptr<Port>(std::int32_t slot)>;

// Where a slot stands. kFree: no session. kConnected: a client and its session, not yet
// logged in (the login time runs). kLoggedIn: a user's session. kGone: its client went while a
// program ran, which is given time to stop. kStopping: the server's stop is ending it.
enum class SlotState { kFree, kConnected, kLoggedIn, kGone, kStopping };

// What part of the slots, in per cent (1 to 100, rounded up to a whole slot), connections
// that have not logged in may hold, and one user's sessions.
struct SlotShares {
  int loggingIn = 50;
  int perUser = 50;
};

class RelayServer : public QObject {
 public:
  // How often input held back from a session that is not reading is looked at again.
  static constexpr std::chrono::milliseconds kInputRetryInterval{55};
  static constexpr std::chrono::seconds kTeardownTimeout{2};
  // When a program whose client went has not stopped by itself, it is interrupted.
  static constexpr std::chrono::milliseconds kInterruptAfter{1500};
  static constexpr int kMaxSlots = 50;
  // Clients kept waiting for a slot; a further one is turned away, unless an address with at
  // least two more waiting gives one up for it.
  static constexpr int kMaxWaiting = 50;
  // What a stop tells each connected terminal before it closes the connection: the words
  // with which the screen client sees a session end.
  static constexpr std::string_view kStopLine = "OrvikEngine disconnecting";

  // Ports are made by the engine home `home` unless a factory says otherwise.
  explicit RelayServer(std::shared_ptr<const Home> home, QObject* parent = nullptr);
  // The same, on a home of its own opened at `home`.
  explicit RelayServer(const std::string& home, QObject* parent = nullptr);
  // Stops the server, and waits a little for the ports' threads.
  ~RelayServer() override;

  // The address to listen on (every interface unless set). Takes effect at the next start.
  void SetListenAddress(const QHostAddress& address) { address_ = address; }
  // How a slot's port is made, on the port's own thread.
  void SetPortFactory(PortFactory factory) { factory_ = std::move(factory); }
  // How long a connection may take to log in from being given its slot (60 seconds unless
  // set), waits for its login's turn included.
  void SetLoginTimeout(std::chrono::milliseconds t) { loginTimeout_ = t; }
  // How long logins from one source, or for one name, wait behind each other.
  void SetLoginHolds(LoginHolds holds) { throttle_->SetHolds(holds); }
  // The shares of the slots; taken at the next start.
  void SetSlotShares(SlotShares shares);
  // How long a client may leave output untaken before it counts as gone (60 seconds).
  void SetStallTimeout(std::chrono::milliseconds t) { stallTimeout_ = t; }
  // Receives the texts the relay puts into the console's status box.
  void SetStatusHandler(std::function<void(const std::string&)> handler) {
    statusHandler_ = std::move(handler);
  }
  // Told the slot number whenever a slot is taken or freed.
  void SetSlotHandler(std::function<void(int slot)> handler) { slotHandler_ = std::move(handler); }
  // Receives the record of who came and went: connections, logins tried (the name, never
  // the password), sessions ended, connections that could not be served.
  void SetLogHandler(std::function<void(const std::string&)> handler) {
    logHandler_ = std::move(handler);
  }

  // Listens on `tcpPortStart` (0: a port the system picks) with `tcpPorts` slots and
  // starts serving. False, with the reason in LastError, when it could not.
  bool EngineStart(int tcpPorts, int tcpPortStart);
  // Closes the listener and tears every slot down, the last slot first; a slot whose
  // program runs is given up to 2 seconds to end. Events keep being handled meanwhile.
  bool EngineStop();
  // The client of `slot` has gone: its port is released now, or its program is asked to
  // stop and the port released when it has, or at the latest 2 seconds later.
  void PortCClose(int slot);

  // Display text of a socket state number (0 closed ... 9 error).
  static std::string SocketStateName(int state);

  bool IsRunning() const { return running_; }
  bool IsStopping() const { return stopping_; }
  int SlotCount() const { return static_cast<int>(slots_.size()); }
  // The port actually listened on.
  std::uint16_t ListeningPort() const;
  const std::string& LastError() const { return lastError_; }
  bool SlotBusy(int slot) const;
  SlotState StateOf(int slot) const;
  // A slot's text in the status report: socket state and session state, "STANDBY" for a
  // free slot, "TCP Socket Server not running" while stopped.
  std::string SlotText(int slot) const;
  // Waits up to `ms` for the threads of released ports to end; false while some still run
  // (code that ignored every request to stop).
  bool WaitForPortThreads(int ms);

 private:
  using Deadline = SlotDeadlines::Kind;

  struct Slot {
    SlotState state = SlotState::kFree;
    std::unique_ptr<PortHost> host;  // the session; empty while the slot is free
    QTcpSocket* socket = nullptr;    // the client; none once it has gone
    TelnetFilter telnet;
    TerminalKeys keys;
    bool serverEchoes = false;
    std::string peer;
    std::string address;                // LoginThrottle::AddressOf the peer
    std::string user;                   // once logged in, for the log
    std::string userKey;                // and as the users table matches it
    SteadyClock::time_point opened;     // given the slot
    SteadyClock::time_point lastDrain;  // the socket last had nothing unsent, or sent some
    SteadyClock::time_point lastTake;   // output was last taken from the port
  };

  Slot& At(int slot) { return slots_[static_cast<std::size_t>(slot - 1)]; }

  // Admission (relay_slots.cpp).
  int FirstFreeSlot() const;
  // Slots not yet logged in: all, or those of `address`.
  int LoggingIn(std::string_view address = {}) const;
  // The slot not yet logged in that gives its place up for a newcomer from `address`; 0 when
  // none does.
  int YieldingSlot(const std::string& address) const;
  void AcceptPending();
  void ServeWaiting();
  void Wait(QTcpSocket* socket);
  // Turns a client without a slot away, telling it `line`.
  void TurnAway(QTcpSocket* socket, std::string_view line, const std::string& why);
  void OnLogin(int slot, const std::string& user, const std::string& userKey);
  void LoginTimedOut(int slot);

  // A slot's session, from its port's start to its end (relay_session.cpp).
  // Whether `slot` is still served by `host`: news of a session that has gone, or that
  // arrives after a stop has removed every slot, is for nobody.
  bool Serves(int slot, const PortHost* host) const;
  void Open(int slot, QTcpSocket* socket);
  void OnPortReady(int slot);
  void OnPortFailed(int slot, const std::string& why);
  void OnOutputReady(int slot);
  void OnOutput(int slot);
  void OnHungUp(int slot);
  void OnState(int slot, bool programRuns);
  // Ends the slot's session and frees the slot.
  void Release(int slot, const std::string& why);
  // The same, telling the client `line` first.
  void Dismiss(int slot, std::string_view line, const std::string& why);
  // Frees the slot of a session whose client has been dealt with.
  void Free(int slot);

  // The logins the session of `slot` (on `h`) tries, for the log and the per-user share
  // (relay_logins.cpp).
  void HearLogins(int slot, PortHost* h, const std::string& peer, const std::string& source);
  // The logins of `source` refused and waiting, for the log.
  std::string LoginsOf(const std::string& source) const;

  // One client's connection (relay_connection.cpp).
  Slot* Find(int slot, const QTcpSocket* socket);
  // The client of `slot`: its socket's events go to the slot from now on.
  void Attach(int slot, QTcpSocket* socket);
  void OnReadyRead(int slot, QTcpSocket* socket);
  void OnBytesWritten(int slot, QTcpSocket* socket);
  void OnClientGone(int slot, QTcpSocket* socket);
  void Write(int slot, std::string_view text);
  // What was written to the slot's socket has to be taken by its client in time.
  void WatchForStall(int slot);
  void Stalled(int slot);

  // The loop: sleeps until the earliest deadline and meets those due (relay_loop.cpp).
  void SetDeadline(int slot, Deadline kind, SteadyClock::time_point when);
  void ClearDeadline(int slot, Deadline kind);
  void Sleep();
  void OnWake();
  void Meet(const SlotDeadlines::Due& due);

  // Runs `f`, work for `slot`: memory that runs short meanwhile ends that slot's session
  // (OutOfMemory), never the console (relay_memory.h).
  template <typename F>
  void ForSlot(int slot, F&& f);
  void OutOfMemory(int slot);

  // What the console is told (relay_status.cpp).
  void Status(const std::string& text);
  void Log(const std::string& text);
  void LogSlot(int slot, const std::string& text);
  void SlotChanged(int slot);

  // The life cycle (relay_server.cpp).
  void RemoveLocksOfSessionsGone();

  std::shared_ptr<const Home> home_;
  QHostAddress address_ = QHostAddress::Any;
  PortFactory factory_;
  std::chrono::milliseconds loginTimeout_{60000};
  std::chrono::milliseconds stallTimeout_{60000};
  std::function<void(const std::string&)> statusHandler_;
  std::function<void(int)> slotHandler_;
  std::function<void(const std::string&)> logHandler_;

  QTcpServer listener_;
  SlotDeadlines deadlines_;
  QTimer wake_;  // at the earliest deadline
  std::vector<Slot> slots_;
  struct Waiting {
    QTcpSocket* socket = nullptr;
    std::string address;  // LoginThrottle::AddressOf the peer
    bool told = false;    // that it waits
  };
  std::deque<Waiting> waiting_;
  SlotShares shares_;
  int loggingInSlots_ = 1;  // the shares in slots, worked out at the start
  int perUserSlots_ = 1;
  std::shared_ptr<LoginThrottle> throttle_ = LoginThrottle::Make();
  std::vector<std::unique_ptr<PortHost>> retired_;
  bool running_ = false;
  bool stopping_ = false;
  bool serving_ = false;  // ServeWaiting is under way
  std::string lastError_;
};

// Ends the connection `receiver` belongs to (a socket, or an object of a socket's own, as
// its notifiers are), if any: its session then ends as when its client goes.
void AbortConnectionOf(QObject* receiver);

// Delivers an event of the thread that runs the relay. Memory that runs short inside Qt's
// own handling of a connection (its read of what the client sent, before any code of the
// relay runs) cannot be caught by the relay: it ends that connection rather than the
// process. Any other event it cuts short is dropped.
template <typename Deliver>
bool DeliverShortOfMemory(QObject* receiver, Deliver&& deliver) {
  try {
    return deliver();
  } catch (const std::bad_alloc&) {
    AbortConnectionOf(receiver);
    return false;
  }
}

// The application (QCoreApplication or QApplication) of the thread that runs the relay.
template <typename Application>
class RelayApplication : public Application {
 public:
  using Application::Application;
  bool notify(QObject* receiver, QEvent* event) override {
    // A port's thread ends its own session on what escapes its events (PortHost).
    if (QThread::currentThread() != this->thread()) return Application::notify(receiver, event);
    return DeliverShortOfMemory(receiver, [&] { return Application::notify(receiver, event); });
  }
};

}  // namespace orvik::console

#endif  // ORVIK_ENGINE_CONSOLE_RELAY_SERVER_H_
