/*
 * Tests the relay server, which gives each TCP client on the loopback address a slot and a session
 * port and relays text both ways. The fixture builds one relay per test over a private home. Its
 * port factory forwards to the replaceable factory_, so a test can choose each slot's session
 * before Start. A status handler records what the relay announces, and the slot shares are set
 * large enough that logins never limit slots. Clients are Qt sockets, or plain descriptors when a
 * test needs a small receive window or a half-close. Sessions are echo ports or programs run on a
 * port's thread, and the journal records, in order, what those programs did on their own threads.
 */
#include "engine/console/relay_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "engine/console/tests/console_test_support.h"

namespace orvik::console {
namespace {

using test::Client;
using test::EchoPort;
using test::Journal;
using test::PortRunning;
using test::ReadLine;
using test::SecondsSince;
using test::WaitUntil;

using namespace std::chrono_literals;

// A session that writes this text makes the relay close its connection. When a client hangs up, a
// running program receives it as its input line instead.
const std::string kMarker(protocol::kPortDisconnect);

class RelayServerTest : public test::TempHome {
 protected:
  // The lambda reads factory_ each time a port is made, so a test that assigns factory_ before
  // Start, or after a stop, changes which sessions the slots get.
  void SetUp() override {
    TempHome::SetUp();
    relay_ = std::make_unique<RelayServer>(Home());
    relay_->SetListenAddress(QHostAddress::LocalHost);
    relay_->SetPortFactory([this](std::int32_t slot) { return factory_(slot); });
    relay_->SetStatusHandler([this](const std::string& text) { statusTexts_.push_back(text); });
    // These ports never log in: every slot is theirs to hold.
    relay_->SetSlotShares({.loggingIn = 100, .perUser = 100});
  }
  // stopPrograms_ is raised first, so that programs looping on it end before the relay is
  // destroyed.
  void TearDown() override {
    stopPrograms_ = true;
    relay_.reset();
    TempHome::TearDown();
  }

  // Port 0 lets the system pick a free port, and ListeningPort reports which one Connect should
  // use.
  void Start(int count) {
    ASSERT_TRUE(relay_->EngineStart(count, 0)) << relay_->LastError();
    port_ = relay_->ListeningPort();
  }
  // Waits only for the TCP connection, which the relay accepts even when every slot is busy.
  // Callers that need the slot taken wait with WaitBusy as well.
  std::unique_ptr<Client> Connect() {
    auto c = std::make_unique<Client>(port_);
    EXPECT_TRUE(c->WaitConnected());
    return c;
  }
  // A connection through the system's own calls, for what Qt's socket would not do; with a
  // receive window of `window` bytes when that is not 0. -1 when it cannot connect.
  int PlainSocket(int window = 0) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The receive buffer is set before connect so that the small window applies from the handshake
    // on.
    if (window > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // Slots are numbered from 1.
  bool WaitBusy(int slot, bool busy, int ms = 3000) {
    return WaitUntil([&] { return relay_->SlotBusy(slot) == busy; }, ms);
  }

  // A program that runs until told to stop and takes no notice of its input.
  void IgnoreInput(Port& p) {
    p.SetMsState("VERB");
    p.CRT("RUNNING");
    while (!stopPrograms_) PumpEventsUntil(SteadyClock::now() + 20ms);
    p.SetMsState("TCL");
  }

  std::unique_ptr<RelayServer> relay_;
  std::uint16_t port_ = 0;
  // Each slot gets its own echo port unless a test assigns another factory.
  PortFactory factory_ = [this](std::int32_t) { return EchoPort(Home()); };
  std::atomic<bool> stopPrograms_{false};
  std::vector<std::string> statusTexts_;
  Journal journal_;
};

// --- Relaying -------------------------------------------------------------------------------

TEST_F(RelayServerTest, TextIsRelayedBothWaysForEachClient) {
  Start(3);
  auto a = Connect();
  auto b = Connect();
  auto c = Connect();
  ASSERT_TRUE(WaitBusy(3, true));
  a->Send("from a");
  b->Send("from b\r\nsecond line");
  c->Send("from c");
  EXPECT_TRUE(a->WaitFor("from a"));
  EXPECT_TRUE(b->WaitFor("second line"));
  EXPECT_TRUE(c->WaitFor("from c"));
  // The 150 ms pump shows that nothing further arrives: each client gets back only its own text,
  // once.
  WaitUntil([] { return false; }, 150);
  EXPECT_EQ(a->Received(), "from a");
  EXPECT_EQ(b->Received(), "from b\r\nsecond line");
  EXPECT_EQ(c->Received(), "from c");
  // A slot's text pairs its socket's state name with its session's state, here kEchoState.
  EXPECT_EQ(relay_->SlotText(1), "CONNECTED, ECHOING");
}

// What a terminal sends reaches the session as typed text: every byte of data (Latin-1 and the
// marks), Enter as CR, Backspace as BS; never an escape sequence or a control key.
TEST_F(RelayServerTest, TypedTextReachesTheSessionButNotEscapeSequencesOrControlKeys) {
  Start(1);
  auto a = Connect();
  // Every byte value from 0 to 255 is sent at once. The echo port returns exactly what its session
  // was given, so Received shows the relay's filtering.
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  a->Send(all);
  std::string expected = "\b\t\r\n\r\n";  // BS, Tab, LF, CR; LF and CR each end a line
  for (int c = 32; c < 127; ++c) expected.push_back(static_cast<char>(c));
  expected += '\b';  // DEL
  for (int c = 128; c < 256; ++c) expected.push_back(static_cast<char>(c));
  ASSERT_TRUE(a->WaitFor(expected)) << a->Received();
  // Take empties the buffer so that the check below sees only what the second batch produces.
  a->Take();
  // Cursor and function keys with and without parameters, Alt with a key, bracketed paste, a
  // terminal's answer; one of them split across reads.
  a->Send(
      "line \x1b[A\x1b[1;5Dtwo\x1bOP\x1b[15~\x1b[200~pasted\x1b[201~\x1b"
      "b\x1b]0;title\x07\xfe\xfd\xfc\x1b");
  // The 50 ms pauses make the trailing escape and the two later pieces arrive in separate reads,
  // so the relay has to hold an unfinished sequence across reads.
  WaitUntil([] { return false; }, 50);
  a->Send("[3");
  WaitUntil([] { return false; }, 50);
  a->Send("~end\r");
  ASSERT_TRUE(a->WaitFor("end\r\n")) << a->Received();
  // Each sequence, including the one split over three sends, is dropped whole. The text between
  // sequences and the three high bytes survive, and the final CR becomes CR LF.
  EXPECT_EQ(a->Received(),
            "line twopasted\xfe\xfd\xfc"
            "end\r\n");
}

TEST_F(RelayServerTest, ALineEndSplitAcrossReadsIsOneLineEnd) {
  Start(1);
  auto a = Connect();
  // The CR ends one send and the LF begins the next. Together they make one line end, not two,
  // while the two LFs that follow "two" make two.
  a->Send("one\r");
  ASSERT_TRUE(a->WaitFor("one\r\n"));
  a->Send("\ntwo\n\n");
  EXPECT_TRUE(a->WaitFor("two\r\n\r\n"));
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(a->Received(), "one\r\ntwo\r\n\r\n");
}

TEST_F(RelayServerTest, NewConnectionsTakeTheLowestFreeSlot) {
  // Each Enter makes the program print the slot it runs in, until the hang-up marker arrives as
  // its line.
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [](Port& p) {
      while (ReadLine(p) != kMarker) p.CRT("SLOT " + std::to_string(p.Slot()));
    });
  };
  Start(4);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 1; i <= 3; ++i) {
    clients.push_back(Connect());
    clients.back()->Send("\r");
    EXPECT_TRUE(clients.back()->WaitFor("SLOT " + std::to_string(i) + "\r\n"))
        << clients.back()->Received();
  }
  // Slot 2 frees while slot 3 is still held, so the next client takes 2 rather than 4.
  clients[1]->Close();
  ASSERT_TRUE(WaitBusy(2, false));
  auto d = Connect();
  d->Send("\r");
  EXPECT_TRUE(d->WaitFor("SLOT 2\r\n"));
  EXPECT_FALSE(relay_->SlotBusy(4));
}

TEST_F(RelayServerTest, AFullServerKeepsTheNextClientWaitingUntilASlotFrees) {
  Start(2);
  auto a = Connect();
  auto b = Connect();
  ASSERT_TRUE(WaitBusy(2, true));
  Client c(port_);
  ASSERT_TRUE(c.WaitConnected());
  // Texts of slot count 2: the waiting client gets this note once, and nothing it types is echoed
  // while it waits.
  const std::string note = "All 2 sessions are busy: you will be connected when one is free.\r\n";
  ASSERT_TRUE(c.WaitFor(note)) << "told once that it waits";
  c.Send("typed while waiting");
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(c.Take(), note);

  a->Send(kMarker);  // the echo carries the marker: slot 1's session hangs up
  EXPECT_TRUE(a->WaitClosed());
  // Once slot 1 frees, the waiting client takes it, and the input held back while it waited
  // reaches the new session first.
  EXPECT_TRUE(c.WaitFor("typed while waiting"));
  EXPECT_TRUE(relay_->SlotBusy(1));
  c.Send(" and after");
  EXPECT_TRUE(c.WaitFor("and after"));
  b->Send("b still served");
  EXPECT_TRUE(b->WaitFor("b still served"));
}

TEST_F(RelayServerTest, TheDisconnectMarkerClosesTheConnectionAfterTheTextBeforeIt) {
  Start(2);
  auto a = Connect();
  // Text before the marker reaches the client. The marker and everything after it do not, and the
  // slot returns to standby.
  a->Send("Goodbye\r\n" + kMarker + "not for the client");
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_EQ(a->Received(), "Goodbye\r\n");
  EXPECT_TRUE(WaitBusy(1, false));
  EXPECT_EQ(relay_->SlotText(1), "STANDBY");
}

TEST_F(RelayServerTest, AMarkerWrittenInTwoPiecesIsStillFound) {
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [](Port& p) {
      // The first piece ends with the start of the marker. The relay has to keep that start back
      // until the second piece completes the marker, or the client would read part of it.
      p.CRT("Bye\r\n<&PORT_", false);
      PumpEventsUntil(SteadyClock::now() + 30ms);  // the first piece has been sent on
      p.CRT("DISCONNECT>", false);
    });
  };
  Start(1);
  auto a = Connect();
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_EQ(a->Received(), "Bye\r\n");
}

TEST_F(RelayServerTest, TextThatOnlyLooksLikeTheStartOfAMarkerIsSentAfterAll) {
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [this](Port& p) {
      // The trailing < could begin a marker, but nothing follows it. The relay still sends it on,
      // and the connection stays open.
      p.CRT("a <", false);
      while (!stopPrograms_) PumpEventsUntil(SteadyClock::now() + 20ms);
    });
  };
  Start(1);
  auto a = Connect();
  EXPECT_TRUE(a->WaitFor("a <"));
  EXPECT_FALSE(a->Closed());
}

TEST_F(RelayServerTest, TelnetNegotiationNeverReachesTheSession) {
  Start(1);
  auto a = Connect();
  a->Send(std::string("\xff\xfb\x18\xff\xfd\x01", 6) + "abc");
  EXPECT_TRUE(a->WaitFor("abc"));
  // The server offers to echo and to take each key as typed; the client's WILL 24 is
  // refused, its DO ECHO agreed.
  EXPECT_EQ(a->Take(), std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfe\x18", 9) + "abc");
  a->Send(std::string("\xfe\xff\xff", 3));  // a mark, and the data byte 255
  ASSERT_TRUE(a->WaitBytes(3));
  EXPECT_EQ(a->Received(), std::string("\xfe\xff\xff", 3));
}

// --- Clients that go ------------------------------------------------------------------------

TEST_F(RelayServerTest, AClientLeavingWithoutAProgramFreesItsSlotAtOnce) {
  Start(1);
  auto a = Connect();
  ASSERT_TRUE(WaitBusy(1, true));
  const auto t0 = SteadyClock::now();
  a->Close();
  ASSERT_TRUE(WaitBusy(1, false));
  // With no program running, the slot is freed within half a second of the hang-up.
  EXPECT_LT(SecondsSince(t0), 0.5);
}

// Memory that runs short where Qt reads a connection, below any code of the relay, ends that
// connection's session and no other.
TEST_F(RelayServerTest, MemoryThatRunsShortWhileAConnectionIsReadEndsItsSessionAlone) {
  Start(2);
  auto a = Connect();
  ASSERT_TRUE(WaitBusy(1, true));
  auto b = Connect();
  ASSERT_TRUE(WaitBusy(2, true));
  QTcpSocket* served = nullptr;
  // The relay's socket for client a is the one whose peer port is a's local port.
  for (QTcpSocket* s : relay_->findChildren<QTcpSocket*>()) {
    if (s->peerPort() == a->Socket().localPort()) served = s;
  }
  ASSERT_NE(served, nullptr);
  // As a socket's read notifier is: an object of an object of the socket.
  struct Reader : QObject {
    using QObject::QObject;
    bool event(QEvent*) override { throw std::bad_alloc(); }
  };
  // The throwing object is a grandchild of the served socket, which lets the relay tie the
  // shortage to that one connection. DeliverShortOfMemory returns false for an event that could
  // not be handled.
  auto* reader = new Reader(new QObject(served));
  QEvent read(QEvent::SockAct);
  EXPECT_FALSE(
      DeliverShortOfMemory(reader, [&] { return QCoreApplication::sendEvent(reader, &read); }));
  EXPECT_TRUE(a->WaitClosed());
  EXPECT_TRUE(WaitBusy(1, false));
  b->Send("still here");
  EXPECT_TRUE(b->WaitFor("still here"));
  EXPECT_TRUE(relay_->SlotBusy(2));
}

TEST_F(RelayServerTest, AProgramIsAskedToStopAndItsSlotFreedWhenItEnds) {
  factory_ = [this](std::int32_t) {
    // The program reads one line and then takes 300 ms to finish. The relay hands it the marker as
    // that line when the client goes.
    return PortRunning(Home(), [this](Port& p) {
      p.SetMsState("VERB");
      p.CRT("RUNNING");
      journal_.Add("got " + ReadLine(p));
      PumpEventsUntil(SteadyClock::now() + 300ms);  // tidying up
      p.SetMsState("TCL");
    });
  };
  Start(1);
  auto a = Connect();
  ASSERT_TRUE(a->WaitFor("RUNNING"));
  const auto t0 = SteadyClock::now();
  a->Close();
  // While the program tidies up, the slot shows the closed socket and the running program. It is
  // freed only once the program ends, hence the 0.25 s lower bound.
  EXPECT_TRUE(WaitUntil([&] { return relay_->SlotText(1) == "Closed, VERB"; }, 250));
  ASSERT_TRUE(WaitBusy(1, false));
  EXPECT_GE(SecondsSince(t0), 0.25);
  EXPECT_LT(SecondsSince(t0), 1.5);
  EXPECT_EQ(journal_.Lines(), std::vector<std::string>{"got " + kMarker});
  EXPECT_TRUE(relay_->WaitForPortThreads(2000));
}

TEST_F(RelayServerTest, AProgramThatIgnoresTheStopIsCutOffAfterTwoSeconds) {
  factory_ = [this](std::int32_t) {
    // This program never reads, so only the relay's two-second cut-off frees its slot.
    return PortRunning(Home(), [this](Port& p) { IgnoreInput(p); });
  };
  Start(2);
  auto a = Connect();
  ASSERT_TRUE(a->WaitFor("RUNNING"));
  const auto t0 = SteadyClock::now();
  a->Close();
  ASSERT_TRUE(WaitBusy(1, false, 4000));
  EXPECT_GE(SecondsSince(t0), 1.95);
  EXPECT_LT(SecondsSince(t0), 2.7);
  // The released session's thread ends when its program finally does.
  EXPECT_FALSE(relay_->WaitForPortThreads(100));
  stopPrograms_ = true;
  EXPECT_TRUE(relay_->WaitForPortThreads(2000));
}

TEST_F(RelayServerTest, ASessionThatCannotStartClosesItsConnectionAndFreesTheSlot) {
  std::atomic<int> made{0};
  // The first port to be made throws. Its client is disconnected with a log line that carries the
  // exception's text, and the next client gets slot 1 with a working echo port.
  factory_ = [&](std::int32_t) -> std::shared_ptr<Port> {
    if (made++ == 0) throw std::runtime_error("no datastore");
    return EchoPort(Home());
  };
  std::vector<std::string> log;
  relay_->SetLogHandler([&](const std::string& text) { log.push_back(text); });
  Start(1);
  Client a(port_);
  EXPECT_TRUE(a.WaitClosed());
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("no session could be started"), std::string::npos) << log.back();
  EXPECT_NE(log.back().find("no datastore"), std::string::npos) << log.back();
  auto b = Connect();
  b->Send("second try");
  EXPECT_TRUE(b->WaitFor("second try"));
  EXPECT_TRUE(relay_->SlotBusy(1));
}

// --- Threads --------------------------------------------------------------------------------

// Ports are made on their own threads: one slow to make holds up neither the other clients nor
// what its own client types meanwhile, and a client that goes before it is made leaves
// nothing behind.
class PortMadeSlowly : public RelayServerTest {
 protected:
  void SetUp() override {
    RelayServerTest::SetUp();
    // The factory runs on the port's own thread. Slot 1 waits there for letGo_, for up to five
    // seconds, which is why made_ is guarded by a mutex and letGo_ is atomic.
    factory_ = [this](std::int32_t slot) {
      if (slot == 1) {
        const auto until = SteadyClock::now() + 5s;
        while (!letGo_ && SteadyClock::now() < until) std::this_thread::sleep_for(5ms);
        journal_.Add(letGo_ ? "made" : "gave up");
      }
      auto port = EchoPort(Home());
      std::lock_guard lock(mutex_);
      made_.push_back(port);
      return port;
    };
  }
  // True once no port the factory made is still owned by anyone.
  bool AllMadeGone() {
    std::lock_guard lock(mutex_);
    return std::all_of(made_.begin(), made_.end(), [](const auto& p) { return p.expired(); });
  }

  std::atomic<bool> letGo_{false};
  std::mutex mutex_;
  // Weak pointers, so that keeping a record of a port does not keep the port alive.
  std::vector<std::weak_ptr<Port>> made_;
};

TEST_F(PortMadeSlowly, OthersAreServedMeanwhileAndWhatItsClientTypedAtOnceArrivesWhole) {
  Start(2);
  auto a = Connect();
  // Text sent before slot 1's port exists, and more sent after the slot is taken, arrive together
  // and in order once the port is made.
  a->Send("typed at once\r\nand");
  ASSERT_TRUE(WaitBusy(1, true));
  a->Send(" more");
  auto b = Connect();
  b->Send("b is served");
  EXPECT_TRUE(b->WaitFor("b is served")) << "while slot 1's port is still being made";
  // Nothing is echoed to a while its port is still being made.
  EXPECT_EQ(a->Received(), "");
  letGo_ = true;
  EXPECT_TRUE(a->WaitFor("typed at once\r\nand more")) << a->Received();
  a->Send(", then later");
  EXPECT_TRUE(a->WaitFor("and more, then later")) << a->Received();
  EXPECT_EQ(journal_.Lines(), std::vector<std::string>{"made"});
}

TEST_F(PortMadeSlowly, AClientGoneBeforeItsPortIsMadeLeavesNoSlotOrPortBehind) {
  Start(1);
  auto a = Connect();
  ASSERT_TRUE(WaitBusy(1, true));
  a->Send("typed and gone");
  a->Close();
  ASSERT_TRUE(WaitBusy(1, false));
  // The slot is freed while the factory is still blocked, so at this point the factory has not yet
  // written to the journal.
  EXPECT_TRUE(journal_.Lines().empty()) << "the slot was freed while its port was being made";
  letGo_ = true;
  EXPECT_TRUE(relay_->WaitForPortThreads(3000));
  // The factory does finish making the port, but the relay drops it because no client is left for
  // it.
  EXPECT_TRUE(AllMadeGone()) << "the port made for nobody was dropped";
  EXPECT_EQ(journal_.Lines(), std::vector<std::string>{"made"});
  auto b = Connect();
  b->Send("next");
  EXPECT_TRUE(b->WaitFor("next"));
}

TEST_F(RelayServerTest, ASlowSessionNeverHoldsUpAnother) {
  factory_ = [this](std::int32_t slot) -> std::shared_ptr<Port> {
    if (slot != 1) return EchoPort(Home());
    return PortRunning(Home(), [this](Port& p) {
      p.CRT("READY");
      ReadLine(p);
      journal_.Add("busy");
      // Sleeping blocks slot 1's thread entirely, so anything still served during this time is
      // served from other threads.
      std::this_thread::sleep_for(1500ms);  // a long query: the thread does nothing else
      p.CRT("DONE");
    });
  };
  Start(2);
  auto slow = Connect();
  ASSERT_TRUE(slow->WaitFor("READY"));
  auto quick = Connect();
  ASSERT_TRUE(WaitBusy(2, true));
  slow->Send("go\r");
  ASSERT_TRUE(WaitUntil([&] { return !journal_.Lines().empty(); }));
  const auto blocked = SteadyClock::now();
  for (int i = 0; i < 5; ++i) {
    const auto t0 = SteadyClock::now();
    const std::string text = "key" + std::to_string(i);
    quick->Send(text);
    ASSERT_TRUE(quick->WaitFor(text, 1000));
    EXPECT_LT(SecondsSince(t0), 0.3) << "round trip " << i;
  }
  // All five round trips fit within the 1.5 s sleep, so they ran while slot 1 was blocked.
  EXPECT_LT(SecondsSince(blocked), 1.5) << "the round trips ran while the other port was busy";
  slow->Send("typed meanwhile");
  EXPECT_TRUE(slow->WaitFor("DONE", 3000));
}

TEST_F(RelayServerTest, FiftySessionsRunAtOnceAndAWaitingOneDelaysNoOther) {
  // Fifty is the most slots a start accepts.
  constexpr int kClients = 50;
  constexpr int kRounds = 5;
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [](Port& p) {
      p.SetMsState("VERB");
      p.CRT("READY");
      for (;;) {
        const std::string line = ReadLine(p);
        if (line == kMarker) break;
        if (line == "BYE") {
          p.CRT("Goodbye");
          // The marker written after the goodbye makes the relay close the connection once the
          // goodbye has been sent.
          p.CRT(kMarker);
          break;
        }
        p.CRT("GOT " + line);
      }
      p.SetMsState("TCL");
    });
  };
  Start(kClients);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(Connect());
  for (auto& c : clients) ASSERT_TRUE(c->WaitFor("READY\r\n"));

  // The last client leaves its program waiting for input; the others work and leave.
  const auto t0 = SteadyClock::now();
  for (int round = 0; round < kRounds; ++round) {
    const std::string line = "line " + std::to_string(round);
    for (int i = 0; i + 1 < kClients; ++i) clients[i]->Send(line + "\r");
    for (int i = 0; i + 1 < kClients; ++i) {
      ASSERT_TRUE(clients[i]->WaitFor("GOT " + line + "\r\n")) << "client " << i;
    }
  }
  for (int i = 0; i + 1 < kClients; ++i) clients[i]->Send("BYE\r");
  for (int i = 0; i + 1 < kClients; ++i) {
    ASSERT_TRUE(clients[i]->WaitClosed()) << "client " << i;
    std::string expected = "READY\r\n";
    for (int round = 0; round < kRounds; ++round)
      expected += "GOT line " + std::to_string(round) + "\r\n";
    // Each leaving client reads exactly its own lines: READY, one GOT per round, and the goodbye,
    // with nothing from another slot.
    EXPECT_EQ(clients[i]->Received(), expected + "Goodbye\r\n");
  }
  EXPECT_LT(SecondsSince(t0), 5.0);
  EXPECT_TRUE(WaitUntil([&] {
    for (int s = 1; s < kClients; ++s)
      if (relay_->SlotBusy(s)) return false;
    return true;
  }));
  // The last client never sent anything, so its program is still waiting for input and its slot
  // still holds.
  EXPECT_EQ(relay_->SlotText(kClients), "CONNECTED, VERB");
  EXPECT_FALSE(clients.back()->Closed());
}

// --- Bounds ---------------------------------------------------------------------------------

TEST_F(RelayServerTest, InputWaitsForABusySessionWithoutLoss) {
  constexpr std::size_t kChunk = 64 * 1024;
  // Sixty-four reads of at most one 64 KiB chunk each cover the 4 MiB exactly.
  constexpr std::size_t kTotal = 64 * kChunk;  // 4 MiB, well past what the relay holds back
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [](Port& p) {
      std::this_thread::sleep_for(800ms);  // busy: the input piles up
      for (std::size_t got = 0; got < kTotal;) {
        Variant s;
        p.IInput(s, static_cast<std::int32_t>(kChunk));
        if (s.ToString() == kMarker) return;
        got += s.ToString().size();
        p.CRT(s.ToString(), false);
      }
    });
  };
  Start(1);
  auto a = Connect();
  std::string payload(kTotal, '\0');
  // A fixed seed makes every run send the same payload.
  std::mt19937 random(7);
  for (char& c : payload) {
    do c = static_cast<char>(random() & 0xff);
    while (static_cast<unsigned char>(c) < 32 || c == '\x7f');  // text only
  }
  a->Send(payload);
  ASSERT_TRUE(a->WaitBytes(kTotal, 20000));
  // Compared as a bool, so a failure does not print 4 MiB of text.
  EXPECT_TRUE(a->Received() == payload);
}

TEST_F(RelayServerTest, AClientThatHangsUpWhileItsInputIsHeldBackIsSeenToGo) {
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [this](Port&) {
      while (!stopPrograms_) std::this_thread::sleep_for(10ms);  // reads nothing
    });
  };
  Start(1);
  const int fd = PlainSocket();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitBusy(1, true));
  // More than the relay takes from a client whose session reads nothing (1 MiB for the
  // session and 64 KiB in the socket's buffer), by so little that the rest fits in the
  // smallest window the connection may have: the client's end of sending travels behind its
  // last bytes, and behind a full window it would never arrive.
  const std::string data(1024 * 1024 + 64 * 1024 + 32 * 1024, 'x');
  ASSERT_EQ(::send(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
  // The pause lets the relay read up to its limit before the write side is shut.
  WaitUntil([] { return false; }, 300);
  ::shutdown(fd, SHUT_WR);
  EXPECT_TRUE(WaitBusy(1, false, 4000));
  ::close(fd);
}

// A client closed with input the relay never read is not reset, which would lose what was
// written last: it reads the line that says why, then the end.
TEST_F(RelayServerTest, AClientClosedWithItsInputUnreadStillReadsWhy) {
  factory_ = [this](std::int32_t) {
    return PortRunning(Home(), [this](Port&) {
      while (!stopPrograms_) std::this_thread::sleep_for(10ms);  // reads nothing
    });
  };
  // The one-second timeout closes the connection while the client still has unread input queued at
  // the relay.
  relay_->SetLoginTimeout(1s);
  Start(1);
  const int fd = PlainSocket();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitBusy(1, true));
  // More than the relay takes from a session that reads nothing.
  const std::string data(4 * 1024 * 1024, 'x');
  for (std::size_t sent = 0; sent < data.size();) {
    const ssize_t n =
        ::send(fd, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    // With MSG_DONTWAIT, a full path makes send fail instead of blocking.
    if (n <= 0) break;  // every buffer on the way is full
    sent += static_cast<std::size_t>(n);
  }
  std::string received;
  int error = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN) error = errno;
        // A read of zero is the orderly end the test waits for, while any error other than EAGAIN
        // is recorded and fails the check below.
        return n == 0 || error != 0;
      },
      6000));
  EXPECT_EQ(error, 0) << "the connection was reset";
  EXPECT_NE(received.find("No login within 1 seconds: the connection is closed."),
            std::string::npos)
      << received;
  ::close(fd);
}

TEST_F(RelayServerTest, AClientThatReadsNothingHoldsItsProgramBackAndIsDroppedInTheEnd) {
  std::atomic<int> written{0};
  factory_ = [this, &written](std::int32_t) {
    return PortRunning(Home(), [this, &written](Port& p) {
      // Each block is 1 MiB and the program writes at most 64. Fewer than 8 after one second means
      // its writes are blocked on the client that reads nothing.
      const std::string block(1024 * 1024, 'x');
      for (int i = 0; i < 64 && !stopPrograms_; ++i) {
        p.CRT(block, false);
        ++written;
      }
    });
  };
  // A client that takes nothing for 1.5 s is dropped, and the program's pending write is then let
  // go, so its thread ends.
  relay_->SetStallTimeout(1500ms);
  Start(1);
  // A plain socket that never reads, with a small receive window.
  const int fd = PlainSocket(16 * 1024);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitBusy(1, true));
  WaitUntil([] { return false; }, 1000);
  EXPECT_LT(written.load(), 8) << "the program waits for its client instead of filling memory";
  EXPECT_TRUE(WaitBusy(1, false, 6000)) << "and a client that takes nothing is dropped";
  EXPECT_TRUE(relay_->WaitForPortThreads(3000));
  ::close(fd);
}

TEST_F(RelayServerTest, ANegotiationFloodFromAClientThatReadsNothingIsHeldBack) {
  relay_->SetStallTimeout(1500ms);
  Start(1);
  // Every offer is answered with a refusal; a client that reads none of them must not make
  // the relay keep them all.
  const int fd = PlainSocket(16 * 1024);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitBusy(1, true));
  std::string offers;
  // 20000 three-byte offers make 60000 bytes per send.
  for (int i = 0; i < 20000; ++i) offers += "\xff\xfb\x18";
  constexpr std::size_t kEnough = 256u * 1024 * 1024;
  std::size_t sent = 0;
  // Sending stops after 25 failed sends in a row, about half a second of a full path with the 20
  // ms pumps, or at 256 MiB.
  for (int idle = 0; idle < 25 && sent < kEnough;) {
    const ssize_t n = ::send(fd, offers.data(), offers.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      idle = 0;
    } else {
      ++idle;
    }
    WaitUntil([] { return false; }, n > 0 ? 0 : 20);
  }
  // The relay must stop reading well before 64 MiB, so that the refusals it owes pile up no
  // further.
  EXPECT_LT(sent, 64u * 1024 * 1024) << "the relay stops reading from a client that takes nothing";
  EXPECT_TRUE(WaitBusy(1, false, 6000)) << "and drops it in the end";
  ::close(fd);
}

TEST_F(RelayServerTest, ConnectionsAreProbedSoThatAPeerThatVanishedIsFound) {
  Start(1);
  const int served = PlainSocket();
  // With one slot, this second connection is left waiting, so both a served connection and a
  // waiting one are checked.
  const int waiting = PlainSocket();
  ASSERT_GE(served, 0);
  ASSERT_GE(waiting, 0);
  ASSERT_TRUE(WaitBusy(1, true));
  WaitUntil([] { return false; }, 200);
  // The relay's end of each connection is a descriptor of this process: the one whose peer
  // is the client's end.
  const auto relayEnd = [](int client) {
    sockaddr_storage mine{};
    socklen_t length = sizeof mine;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length);
    // The relay runs in this process, so its end of a connection is the descriptor whose peer
    // address equals the client's own address.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int fd = std::stoi(entry.path().filename().string());
      sockaddr_storage peer{};
      socklen_t peerLength = sizeof peer;
      if (fd != client && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
          peerLength == length && std::memcmp(&peer, &mine, length) == 0)
        return fd;
    }
    return -1;
  };
  for (const int client : {served, waiting}) {
    const int fd = relayEnd(client);
    ASSERT_GE(fd, 0);
    int on = 0, idle = 0, interval = 0, probes = 0;
    socklen_t size = sizeof on;
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &size);
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, &size);
    EXPECT_EQ(on, 1) << "a silent peer is probed";
    // Idle time plus every probe interval is the longest a vanished peer goes unnoticed, in
    // seconds: at most five minutes.
    EXPECT_LE(idle + interval * probes, 300) << "and found gone within minutes, not hours";
  }
  ::close(served);
  ::close(waiting);
}

// --- Start and stop -------------------------------------------------------------------------

TEST_F(RelayServerTest, StopTearsDownFromTheLastSlotAndStartServesAgain) {
  factory_ = [this](std::int32_t) {
    // Each program records its slot once it receives a line, which happens when the stop reaches
    // it. The journal therefore shows the order of the teardown.
    return PortRunning(Home(), [this](Port& p) {
      p.SetMsState("VERB");
      p.CRT("RUNNING");
      ReadLine(p);
      journal_.Add(std::to_string(p.Slot()));
      p.SetMsState("TCL");
    });
  };
  Start(3);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(Connect());
    ASSERT_TRUE(clients.back()->WaitFor("RUNNING"));
  }
  const auto t0 = SteadyClock::now();
  EXPECT_TRUE(relay_->EngineStop());
  EXPECT_LT(SecondsSince(t0), 1.5);
  // Slots are stopped from the last one down: 3, then 2, then 1.
  EXPECT_EQ(journal_.Lines(), (std::vector<std::string>{"3", "2", "1"}));
  ASSERT_EQ(statusTexts_.size(), 1u);
  EXPECT_NE(statusTexts_[0].find("\r\nStatus: Now issuing TCP/IP UserPort shutdown signal.\r\n"
                                 "PLEASE WAIT: This is an up-to-5-second process."),
            std::string::npos);
  // Each user is told, as the last thing before the connection goes.
  for (auto& c : clients) {
    EXPECT_TRUE(c->WaitClosed());
    EXPECT_TRUE(c->Received().ends_with("\r\nOrvikEngine disconnecting\r\n")) << c->Received();
  }
  EXPECT_FALSE(relay_->IsRunning());
  EXPECT_EQ(relay_->SlotText(1), "TCP Socket Server not running");

  Client refused(port_);
  // Stop closes the listener as well.
  EXPECT_FALSE(refused.WaitConnected(500)) << "nobody listens while stopped";

  factory_ = [this](std::int32_t) { return EchoPort(Home()); };
  // The restart names the earlier port explicitly rather than 0, so the relay listens on the same
  // port again.
  ASSERT_TRUE(relay_->EngineStart(3, port_)) << relay_->LastError();
  auto again = Connect();
  again->Send("back");
  EXPECT_TRUE(again->WaitFor("back"));
}

TEST_F(RelayServerTest, AStopGivesAProgramThatIgnoresItTwoSeconds) {
  factory_ = [this](std::int32_t slot) -> std::shared_ptr<Port> {
    if (slot == 2) return EchoPort(Home());
    // Slot 1 runs a program that ignores the stop, while slot 2 is a plain echo port.
    return PortRunning(Home(), [this](Port& p) { IgnoreInput(p); });
  };
  Start(2);
  auto a = Connect();
  ASSERT_TRUE(a->WaitFor("RUNNING"));
  auto b = Connect();
  ASSERT_TRUE(WaitBusy(2, true));
  const auto t0 = SteadyClock::now();
  EXPECT_TRUE(relay_->EngineStop());
  // The stop waits its full two seconds for slot 1 before cutting the program off.
  EXPECT_GE(SecondsSince(t0), 1.9);
  EXPECT_LT(SecondsSince(t0), 3.0);
  EXPECT_TRUE(b->WaitClosed());
  EXPECT_TRUE(a->WaitClosed());
}

TEST_F(RelayServerTest, AStartOnABusyPortFailsAndCanBeRepeated) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  const std::uint16_t busy = other.serverPort();
  // The error text names the port that could not be taken.
  EXPECT_FALSE(relay_->EngineStart(2, busy));
  EXPECT_NE(relay_->LastError().find(std::to_string(busy)), std::string::npos);
  EXPECT_FALSE(relay_->IsRunning());
  other.close();
  ASSERT_TRUE(relay_->EngineStart(2, busy)) << relay_->LastError();
  // A second start while the relay runs fails and leaves it running.
  EXPECT_FALSE(relay_->EngineStart(2, busy)) << "already running";
  EXPECT_TRUE(relay_->IsRunning());
  port_ = busy;
  auto a = Connect();
  a->Send("ok");
  EXPECT_TRUE(a->WaitFor("ok"));
}

TEST_F(RelayServerTest, SlotCountsOutsideOneToFiftyAreRefused) {
  EXPECT_FALSE(relay_->EngineStart(0, 0));
  EXPECT_FALSE(relay_->EngineStart(51, 0));
  EXPECT_FALSE(relay_->IsRunning());
}

// --- Names ----------------------------------------------------------------------------------

TEST(RelayNamesTest, SocketStatesHaveTheirDisplayNames) {
  // Several state numbers share the name Connecting.
  const char* names[] = {"Closed",     "Standby",    "LISTEN",    "Connecting", "Connecting",
                         "Connecting", "Connecting", "CONNECTED", "Closing",    "ERROR"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(RelayServer::SocketStateName(i), names[i]) << i;
  // Numbers outside 0 to 9 have no name.
  EXPECT_EQ(RelayServer::SocketStateName(10), "");
  EXPECT_EQ(RelayServer::SocketStateName(-1), "");
}

}  // namespace
}  // namespace orvik::console
