// Real sessions over TCP, as users and careless or hostile clients meet them: pasted input,
// the keys of plain clients, telnet, lines without end, silent connections, guessed
// passwords, programs that never end and clients that read slowly. On the embedded store
// and on the private MariaDB server.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "engine/console/relay_server.h"
#include "engine/console/tests/console_test_support.h"
#include "engine/datastore/tests/datastore_home.h"
#include "engine/settings/ini_file.h"
#include "engine/tests/port_access.h"

namespace orvik::console {
namespace {

using namespace orvik::port_access;

using test::Client;
using test::SecondsSince;
using test::WaitUntil;
using namespace std::chrono_literals;

const std::string kWelcome = "*                  Welcome to OrvikEngine";

// A query that would run for hours. (MariaDB stops a recursive one after 1,000 rounds.)
#ifdef ORVIK_TEST_MARIADB
const std::string kEndlessQuery = "SELECT MAX(MD5(seq)) FROM seq_1_to_100000000000";
#else
const std::string kEndlessQuery =
    "SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
    "SELECT x FROM c) AS t";
#endif

// A typed statement whose rows never end, and rows larger than the bounds of the tests below
// (AnswerRowMB=1): one value too long, and a row of two values each within it.
#ifdef ORVIK_TEST_MARIADB
const std::string kEndlessInsert =
    "INSERT INTO junk (A0, A1) SELECT seq, MD5(seq) FROM seq_1_to_100000000000";
const std::string kLongValue = "SELECT REPEAT('x', 1200000) AS A0";
const std::string kWideRow = "SELECT REPEAT('x', 700000) AS A0, REPEAT('y', 700000) AS A1";
#else
const std::string kEndlessInsert =
    "INSERT INTO junk (A0, A1) SELECT x, hex(randomblob(300)) FROM (WITH RECURSIVE c(x) AS "
    "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)";
const std::string kLongValue = "SELECT hex(zeroblob(600000)) AS A0";
const std::string kWideRow = "SELECT hex(zeroblob(350000)) AS A0, hex(zeroblob(350000)) AS A1";
#endif

class RelaySessionTest : public ::testing::Test {
 protected:
  RelaySessionTest() : home_(ORVIK_TEST_DATASTORE) {
    relay_.SetListenAddress(QHostAddress::LocalHost);
    // One user on many connections at once, most of them logging in: the tests of the shares
    // set their own.
    relay_.SetSlotShares({.loggingIn = 100, .perUser = 100});
    relay_.SetLogHandler([this](const std::string& line) { log_.push_back(line); });
  }
  ~RelaySessionTest() override { relay_.EngineStop(); }

  void Start(int count = 3) { ASSERT_TRUE(relay_.EngineStart(count, 0)) << relay_.LastError(); }
  std::unique_ptr<Client> Connect(const QHostAddress& from = {}) {
    auto c = std::make_unique<Client>(relay_.ListeningPort(), from);
    EXPECT_TRUE(c->WaitConnected());
    return c;
  }
  // A client at the TCL prompt.
  std::unique_ptr<Client> LoggedIn(const QHostAddress& from = {}) {
    auto c = Connect(from);
    c->Send("\r");
    EXPECT_TRUE(c->WaitFor("username: "));
    c->Send(home_.user() + "\r" + test_support::kTestPassword + "\r");
    EXPECT_TRUE(c->WaitFor(kWelcome)) << c->Received();
    EXPECT_TRUE(c->WaitFor("\r\n:"));
    c->Take();
    return c;
  }
  // A client at the TCL prompt of the test's own account (on a server the system account
  // is shared by every test).
  std::unique_ptr<Client> InAccount() {
    auto c = LoggedIn();
    c->Send("LOGTO " + home_.account() + "\r");
    EXPECT_TRUE(c->WaitFor("OK - you are now working in account")) << c->Received();
    EXPECT_TRUE(c->WaitFor("\r\n:"));
    c->Take();
    return c;
  }
  // A port of the test's own in the test's account, by way of the system account as a
  // session goes (the locks live there).
  std::shared_ptr<Port> AccountPort() {
    auto port = Port::Create(home_.home());
    SetLogin(*port, home_.user(), test_support::kTestPassword);
    EXPECT_TRUE(ConnectAccount(*port, "dm")) << port->ErrorDetail();
    EXPECT_TRUE(ConnectAccount(*port, home_.account())) << port->ErrorDetail();
    return port;
  }
  void Sql(const std::string& statement) {
    Parts(*AccountPort()).account.Connection()->Execute(statement);
  }
  void Catalog(const std::string& verb, const std::string& kind, const std::string& program) {
    std::string columns = "A0, A1, A4";
    std::string values = "'" + verb + "', '" + kind + "', '" + program + "'";
    for (int i : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) {
      columns += ", A" + std::to_string(i);
      values += ", ''";
    }
    Sql("INSERT INTO md (" + columns + ") VALUES (" + values + ")");
  }
  void WriteProgram(const std::string& name, const std::string& text) {
    std::ofstream(home_.home() + "/" + name) << text;
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : log_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  bool Embedded() const { return home_.dataStore() == "JET"; }
  // The size of the log file of the test's account on the embedded store.
  std::uintmax_t LogSize() const {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(
        std::filesystem::path(home_.home()) / "JetMDB" / (home_.account() + ".db-wal"), ec);
    return ec ? 0 : size;
  }
  // A bound of what one session may hold or do, for the sessions made from now on.
  void Limit(const std::string& key, const std::string& value) {
    ASSERT_TRUE(IniFile(home_.home() + "/OrvikEngine.ini").Write("Limits", key, value));
  }
  // What `c` answers to `line`, up to its prompt and that of a WHO after it: whatever a verb
  // writes after its answer is in it too.
  std::string Answer(Client& c, const std::string& line, int ms = 10000) {
    c.Take();
    c.Send(line + "\rWHO\r");
    EXPECT_TRUE(c.WaitFor(" " + home_.account() + "\r\n:", ms))
        << line.substr(0, 60) << ": " << c.Received().substr(0, 300);
    return c.Take();
  }
  // Another user's session in the test's account, with a file of its own, "notes".
  std::unique_ptr<Client> OtherUser() {
    auto c = InAccount();
    EXPECT_NE(Answer(*c, "CREATE-FILE notes 1").find("OK"), std::string::npos);
    return c;
  }
  // Another user's session at work: it writes an item of its own file and reads it back.
  void OtherUserWritesAndReads(Client& c, const std::string& id, int ms = 10000) {
    const std::string wrote =
        Answer(c, "INSERT INTO notes (A0, A1) VALUES ('" + id + "', 'kept " + id + "')", ms);
    EXPECT_NE(wrote.find("OK: 1 records affected"), std::string::npos) << wrote;
    const std::string read = Answer(c, "SELECT A1 FROM notes WHERE A0 = '" + id + "'", ms);
    EXPECT_NE(read.find("kept " + id), std::string::npos) << read;
  }

  test_support::DatastoreHome home_;
  RelayServer relay_{home_.home()};
  std::vector<std::string> log_;
};

TEST_F(RelaySessionTest, LinesPastedTogetherAreEachAnsweredAtOnceAndInOrder) {
  Start();
  auto c = Connect();
  c->Send("\r");
  ASSERT_TRUE(c->WaitFor("username: "));
  // Name and password in one write: the login happens now, not at the next key.
  c->Send(home_.user() + "\r" + test_support::kTestPassword + "\r");
  ASSERT_TRUE(c->WaitFor(kWelcome)) << c->Received();
  ASSERT_TRUE(c->WaitFor("\r\n:"));
  c->Take();
  c->Send("WHO\rLISTF\r");
  ASSERT_TRUE(c->WaitFor("LISTF = List of Files/Tables")) << c->Received();
  ASSERT_TRUE(c->WaitFor("md\r\n"));
  const std::string both = c->Take();
  EXPECT_LT(both.find(" dm\r\n:"), both.find("LISTF = List")) << both;
  // Nothing is left over to answer the next line in its place.
  c->Send("WHO\r");
  ASSERT_TRUE(c->WaitFor(" dm\r\n:"));
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(c->Received().find("LISTF"), std::string::npos) << c->Received();
  EXPECT_TRUE(Logged("login by " + home_.user()));
}

TEST_F(RelaySessionTest, APlainClientsLineFeedsAndDeleteKeysWork) {
  Start();
  auto c = Connect();
  c->Send("\n");
  ASSERT_TRUE(c->WaitFor("username: "));
  c->Send(home_.user() + "\n");
  ASSERT_TRUE(c->WaitFor("password: "));
  // A typing mistake, corrected with the key most terminals send for Backspace.
  const std::string password = test_support::kTestPassword;
  c->Send(password.substr(0, 2) + "xy\x7f\x7f" + password.substr(2) + "\n");
  EXPECT_TRUE(c->WaitFor(kWelcome)) << c->Received();
}

TEST_F(RelaySessionTest, ATelnetClientIsGreetedAtOnceAndSeesStarsForThePassword) {
  Start();
  auto c = Connect();
  // What a telnet client opens with; no key pressed yet.
  c->Send(std::string("\xff\xfd\x03\xff\xfb\x18", 6));
  ASSERT_TRUE(c->WaitFor("username: ")) << "greeted without pressing Enter";
  EXPECT_EQ(c->Received().rfind(std::string("\xff\xfb\x01\xff\xfb\x03", 6), 0), 0u)
      << "the server offers to echo and to take each key as typed";
  c->Send(std::string("\xff\xfd\x01", 3));  // the client lets the server echo
  c->Take();
  for (const char key : home_.user()) c->Send(std::string(1, key));
  ASSERT_TRUE(c->WaitFor(home_.user())) << "the name is echoed as typed";
  c->Send(std::string("\r\0", 2));
  ASSERT_TRUE(c->WaitFor("password: "));
  c->Take();
  for (const char key : std::string(test_support::kTestPassword)) c->Send(std::string(1, key));
  const std::string stars(std::string(test_support::kTestPassword).size(), '*');
  ASSERT_TRUE(c->WaitFor(stars)) << c->Received();
  EXPECT_EQ(c->Received().find(test_support::kTestPassword), std::string::npos);
  c->Send(std::string("\r\0", 2));
  EXPECT_TRUE(c->WaitFor(kWelcome)) << c->Received();
}

TEST_F(RelaySessionTest, ALineWithoutEndIsRefusedAndTheSessionGoesOn) {
  Start(1);
  auto c = LoggedIn();
  c->Send(std::string(Port::kMaxInputLine + 10, 'A'));
  ASSERT_TRUE(c->WaitFor("[982] Input line longer than 65536 characters; it was discarded"))
      << c->Received().substr(0, 200);
  c->Send(std::string(100000, 'B'));  // still the same line: thrown away
  c->Send("\rWHO\r");
  EXPECT_TRUE(c->WaitFor(" dm\r\n:"));
  EXPECT_EQ(c->Received().find("BBB"), std::string::npos) << "no part of it ran as a verb";

  // A client that sends a line without end and hangs up frees its slot.
  c->Send(std::string(3 * 1024 * 1024, 'C'));
  c->Close();
  EXPECT_TRUE(WaitUntil([&] { return !relay_.SlotBusy(1); }, 5000));
  auto next = Connect();
  next->Send("\r");
  EXPECT_TRUE(next->WaitFor("username: "));
}

TEST_F(RelaySessionTest, AConnectionThatDoesNotLogInInTimeIsClosed) {
  relay_.SetLoginTimeout(600ms);
  Start(2);
  auto silent = Connect();
  auto user = LoggedIn();
  EXPECT_TRUE(silent->WaitClosed(3000));
  EXPECT_NE(silent->Received().find("No login within 0 seconds: the connection is closed."),
            std::string::npos)
      << silent->Received();
  EXPECT_TRUE(Logged("no login in time"));
  // A session that logged in stays.
  WaitUntil([] { return false; }, 700);
  user->Send("WHO\r");
  EXPECT_TRUE(user->WaitFor(" dm\r\n:"));
  EXPECT_FALSE(user->Closed());
}

#ifndef ORVIK_TEST_MARIADB
// On a server a wrong password already fails the connection: the session cannot start.
TEST_F(RelaySessionTest, GuessedPasswordsAreSlowedDownLoggedAndEndTheSession) {
  Start(1);
  auto c = Connect();
  c->Send("\r");
  ASSERT_TRUE(c->WaitFor("username: "));
  const auto t0 = SteadyClock::now();
  // Five guesses in one paste: each is answered, more slowly each time.
  std::string guesses;
  for (int i = 0; i < 5; ++i) guesses += "intruder\rguess" + std::to_string(i) + "\r";
  c->Send(guesses);
  EXPECT_TRUE(c->WaitClosed(12000));
  EXPECT_GE(SecondsSince(t0), 1 + 2 + 4 - 0.5);
  EXPECT_NE(c->Received().find("[983] Too many failed logins; the session ends"),
            std::string::npos);
  int refusals = 0;
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find("guess"), std::string::npos) << "no password in the log: " << line;
    if (line.find("login refused for intruder") != std::string::npos) ++refusals;
  }
  EXPECT_EQ(refusals, 5);
  EXPECT_TRUE(WaitUntil([&] { return !relay_.SlotBusy(1); }));
}

// A name typed at the login prompt reaches the console's record as text only.
TEST_F(RelaySessionTest, ControlCharactersInATypedNameNeverReachTheLog) {
  Start(1);
  auto c = Connect();
  c->Send("\r");
  ASSERT_TRUE(c->WaitFor("username: "));
  c->Send(
      "ev\x1b[2J\x9b"
      "2Jil\rguess\r");
  ASSERT_TRUE(c->WaitFor("Please try again")) << c->Received();
  ASSERT_TRUE(Logged("login refused for ev?2jil")) << (log_.empty() ? "" : log_.back());
  for (const std::string& line : log_) {
    for (const char ch : line) {
      const auto u = static_cast<unsigned char>(ch);
      EXPECT_FALSE(u < 32 || (u >= 127 && u < 160)) << line;
    }
  }
}

#endif

// --- Logins from one address take turns ----------------------------------------------------

// The answer to a login, right or wrong, on either store (a server refuses the connection).
bool Answered(const Client& c) {
  for (const char* answer : {"ERROR: Login not valid", "ERROR: Can not connect", kWelcome.c_str()})
    if (c.Received().find(answer) != std::string::npos) return true;
  return false;
}

// How long a client was told its login waits, in seconds; -1 when it was told nothing.
int ToldWait(const Client& c) {
  const std::string told = "Too many failed logins: please wait ";
  const std::size_t at = c.Received().find(told);
  return at == std::string::npos ? -1 : std::atoi(c.Received().c_str() + at + told.size());
}

// Twenty users behind one address (an office's gateway) log in at the same moment with right
// passwords: none is held, none told to wait.
TEST_F(RelaySessionTest, RightLoginsFromOneAddressAtOnceAreNotHeld) {
  Start(20);
  std::vector<std::unique_ptr<Client>> users;
  for (int i = 0; i < 20; ++i) {
    users.push_back(Connect());
    users.back()->Send("\r");
  }
  for (auto& u : users) ASSERT_TRUE(u->WaitFor("username: "));
  for (auto& u : users) u->Send(home_.user() + "\r" + test_support::kTestPassword + "\r");
  for (auto& u : users) {
    EXPECT_TRUE(u->WaitFor(kWelcome)) << u->Received();
    EXPECT_EQ(ToldWait(*u), -1) << u->Received();
  }
  EXPECT_FALSE(Logged(" waits "));
}

// Forty connections from one address send a wrong password at the same moment: no more than
// are checked side by side go at once; from the first refusal on the others are answered one
// after the other, ever more slowly, each told how long it waits at most; a session of that
// address that has logged in goes on.
TEST_F(RelaySessionTest, ParallelGuessesFromOneAddressTakeTurnsEachToldHowLong) {
  constexpr auto kFirst = 250ms;
  relay_.SetLoginHolds({.first = kFirst, .most = 10 * kFirst});
  Start(41);
  auto user = LoggedIn();
  std::vector<std::unique_ptr<Client>> guessers;
  for (int i = 0; i < 40; ++i) {
    guessers.push_back(Connect());
    guessers.back()->Send("\r");
  }
  for (auto& g : guessers) {
    ASSERT_TRUE(g->WaitFor("username: "));
    g->Send("intruder\r");
  }
  for (auto& g : guessers) ASSERT_TRUE(g->WaitFor("password: "));
  const auto t0 = SteadyClock::now();
  for (auto& g : guessers) g->Send("guess\r");

  // From the first refusal on, the n-th in line waits at least the holds of n refusals before
  // it: 0, 1, 3, 7, 15, 25 holds and so on. Each told wait is taken from when it was seen.
  const auto answered = [&] {
    return std::count_if(guessers.begin(), guessers.end(), [](auto& g) { return Answered(*g); });
  };
  std::map<const Client*, SteadyClock::time_point> toldUntil;
  const auto look = [&] {
    for (auto& g : guessers)
      if (ToldWait(*g) > 0 && !toldUntil.contains(g.get()))
        toldUntil.emplace(g.get(), SteadyClock::now() + std::chrono::seconds(ToldWait(*g)));
    return std::ranges::all_of(
        guessers, [&](auto& g) { return toldUntil.contains(g.get()) || Answered(*g); });
  };
  WaitUntil(
      [&] {
        look();
        return SteadyClock::now() > t0 + 10 * kFirst;
      },
      10000);
  EXPECT_LE(answered(), LoginSchedule::kSideBySide + 4) << "of 40 guesses, within ten holds";

  // Each not answered at once is told how long it waits, by the refusals before it.
  ASSERT_TRUE(WaitUntil(look)) << toldUntil.size();
  EXPECT_GE(std::ssize(toldUntil), 40 - LoginSchedule::kSideBySide - 1);
  std::vector<double> told;
  for (const auto& [client, until] : toldUntil)
    told.push_back(std::chrono::duration<double>(until - t0).count());
  std::ranges::sort(told);
  std::vector<double> atLeast{0};
  for (int n = 2; atLeast.size() < told.size(); ++n)
    atLeast.push_back(atLeast.back() + std::min(1 << (n - 2), 10));
  const double hold = std::chrono::duration<double>(kFirst).count();
  for (std::size_t i = 0; i < told.size(); ++i)
    EXPECT_GE(told[i], atLeast[i] * hold - 1) << "guess " << i << " told to wait";
  // The console's log has each refusal and each wait, with the address.
  const auto logged = [&](const std::string& what) {
    return std::ranges::count_if(log_, [&](const std::string& line) {
      return line.find(what) != std::string::npos &&
             line.find(" waiting from this machine)") != std::string::npos;
    });
  };
  EXPECT_TRUE(
      WaitUntil([&] { return logged("login for intruder waits ") == std::ssize(toldUntil); }));
  // Counted as one answer follows another: the two agree between answers.
  EXPECT_TRUE(WaitUntil([&] { return logged("login refused for intruder (") == answered(); }));

  user->Send("WHO\r");
  EXPECT_TRUE(user->WaitFor(" dm\r\n:")) << user->Received();
}

// A user who mistypes his password once logs in at once. Once more logins from his address
// have been refused, he is told how long his next one waits; the wait counts against his time
// to log in, so that a login kept waiting by the guessers before it does not hold its slot
// beyond that time.
TEST_F(RelaySessionTest, AWaitingLoginIsToldHowLongAndItsWaitCountsAgainstItsTimeToLogIn) {
  relay_.SetLoginHolds({.first = 1s, .most = 30s});
  relay_.SetLoginTimeout(2500ms);
  Start(3);
  const auto login = [&](const std::string& user, const std::string& password) {
    auto c = Connect();
    c->Send("\r");
    EXPECT_TRUE(c->WaitFor("username: "));
    c->Send(user + "\r" + password + "\r");
    EXPECT_TRUE(WaitUntil([&] { return Answered(*c) || c->Closed(); }, 6000)) << c->Received();
    return c;
  };
  EXPECT_EQ(login(home_.user(), "secert")->Received().find(kWelcome), std::string::npos);
  auto mended = login(home_.user(), test_support::kTestPassword);
  EXPECT_NE(mended->Received().find(kWelcome), std::string::npos) << mended->Received();
  EXPECT_EQ(ToldWait(*mended), -1) << mended->Received();

  login("intruder", "guess");
  auto waiting = login(home_.user(), test_support::kTestPassword);
  EXPECT_EQ(ToldWait(*waiting), 1) << waiting->Received();
  EXPECT_NE(waiting->Received().find(kWelcome), std::string::npos) << waiting->Received();
  EXPECT_TRUE(Logged("login for " + home_.user() +
                     " waits 1 s (2 refused and 1 waiting from this machine)"));

  // Two more refused: the next waits 4 seconds, longer than its time to log in.
  login("intruder", "guess");
  login("intruder", "guess");
  const auto t0 = SteadyClock::now();
  auto late = login(home_.user(), test_support::kTestPassword);
  EXPECT_EQ(ToldWait(*late), 4) << late->Received();
  EXPECT_TRUE(late->Closed());
  EXPECT_LT(SecondsSince(t0), 3.5) << "closed in its time, not after the wait";
  EXPECT_NE(late->Received().find("No login within 2 seconds"), std::string::npos)
      << late->Received();
  EXPECT_EQ(late->Received().find(kWelcome), std::string::npos);
}

// --- Shares of the slots ------------------------------------------------------------------

// Sixty connections from one address that never log in, each sending an empty line now and
// then: they hold no more than the share of the slots for logging in, those beyond are told
// and turned away, and a user from another address logs in at once, in the place of one of
// them.
TEST_F(RelaySessionTest, IdleConnectionsHoldOnlyTheirShareAndAUserFromElsewhereGetsIn) {
  relay_.SetSlotShares({.loggingIn = 50, .perUser = 50});
  Start(10);
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 60; ++i) {
    idle.push_back(Connect());
    idle.back()->Send("\r\n");
  }
  const auto greeted = [&] {
    return std::ranges::count_if(idle, [](auto& c) {
      return !c->Closed() && c->Received().find("username: ") != std::string::npos;
    });
  };
  const auto turnedAway = [&] {
    return std::ranges::count_if(idle, [](auto& c) {
      return c->Closed() && c->Received().find("Too many ") != std::string::npos;
    });
  };
  ASSERT_TRUE(WaitUntil([&] { return greeted() == 5 && turnedAway() == 5; }))
      << greeted() << " greeted, " << turnedAway() << " turned away";
  for (int round = 0; round < 3; ++round) {
    for (auto& c : idle) c->Send("\r\n");
    WaitUntil([] { return false; }, 100);
  }
  EXPECT_EQ(greeted(), 5);
  EXPECT_FALSE(relay_.SlotBusy(6)) << "the other slots are kept for those who log in";

  const auto t0 = SteadyClock::now();
  auto user = LoggedIn(QHostAddress("127.0.0.2"));
  EXPECT_LT(SecondsSince(t0), 5.0);
  user->Send("WHO\r");
  EXPECT_TRUE(user->WaitFor(" dm\r\n:")) << user->Received();
  EXPECT_TRUE(WaitUntil([&] { return greeted() == 5; })) << "its place went to the next waiting";
  EXPECT_TRUE(Logged("its address had the most logging in"));
  int busy = 0;
  for (int slot = 1; slot <= 10; ++slot) busy += relay_.SlotBusy(slot);
  EXPECT_EQ(busy, 6);
}

// One user logged in on as many connections as his share allows gets no more: the next login
// is told why and closed, and his sessions go on; one ended makes room again.
TEST_F(RelaySessionTest, OneUsersSessionsHoldOnlyHisShareOfTheSlots) {
  relay_.SetSlotShares({.loggingIn = 100, .perUser = 40});
  Start(5);
  auto first = LoggedIn();
  auto second = LoggedIn();
  auto third = Connect();
  third->Send("\r");
  ASSERT_TRUE(third->WaitFor("username: "));
  third->Send(home_.user() + "\r" + test_support::kTestPassword + "\r");
  EXPECT_TRUE(third->WaitClosed(5000));
  EXPECT_NE(third->Received().find(home_.user() + " has 2 sessions already, as many as one user "
                                                  "may have: this one is closed."),
            std::string::npos)
      << third->Received();
  EXPECT_TRUE(Logged("the user's sessions are at their bound"));
  for (auto* c : {first.get(), second.get()}) {
    c->Send("WHO\r");
    EXPECT_TRUE(c->WaitFor(" dm\r\n:")) << c->Received();
  }
  first->Send("OFF\r");
  ASSERT_TRUE(first->WaitClosed());
  auto again = LoggedIn();
  EXPECT_FALSE(again->Closed());
}

// Twenty guesses from twenty loopback addresses at once, each at a name of its own: one
// source, this machine, so that no more than are checked side by side are answered at once,
// and the others one by one.
TEST_F(RelaySessionTest, GuessesFromManyLoopbackAddressesArePacedAsOneSource) {
  constexpr auto kFirst = 250ms;
  relay_.SetLoginHolds({.first = kFirst, .most = 2 * kFirst});
  Start(20);
  std::vector<std::unique_ptr<Client>> guessers;
  for (int i = 0; i < 20; ++i) {
    guessers.push_back(Connect(QHostAddress(QString("127.0.0.%1").arg(i + 2))));
    guessers.back()->Send("\r");
  }
  for (std::size_t i = 0; i < guessers.size(); ++i) {
    ASSERT_TRUE(guessers[i]->WaitFor("username: "));
    guessers[i]->Send("intruder" + std::to_string(i) + "\r");
  }
  for (auto& g : guessers) ASSERT_TRUE(g->WaitFor("password: "));
  const auto t0 = SteadyClock::now();
  for (auto& g : guessers) g->Send("guess\r");
  const auto answered = [&] {
    return std::ranges::count_if(guessers, [](auto& g) { return Answered(*g); });
  };
  WaitUntil([&] { return SteadyClock::now() > t0 + 6 * kFirst; }, 10000);
  EXPECT_LE(answered(), LoginSchedule::kSideBySide + 4) << "of 20 guesses, within six holds";
  EXPECT_TRUE(WaitUntil([&] { return answered() == 20; }, 20000)) << "all answered in the end";
  EXPECT_TRUE(Logged("waiting from this machine)"));
}

// --- Programs that never end ----------------------------------------------------------------

class RunawayTest : public RelaySessionTest {
 protected:
  // Starts `verb` on a logged-in client and hangs up; true when its slot, its thread and
  // its lock on ORDERS O1 are all free again within 2 seconds and a little.
  void ExpectStoppedWhenTheClientLeaves(const std::string& verb, const std::string& running) {
    Start(2);
    auto c = InAccount();
    c->Send(verb + "\r");
    ASSERT_TRUE(c->WaitFor(running)) << c->Received();
    ASSERT_EQ(relay_.SlotText(1), "CONNECTED, VERB") << c->Received();
    const auto t0 = SteadyClock::now();
    c->Close();
    ASSERT_TRUE(WaitUntil([&] { return !relay_.SlotBusy(1); }, 4000));
    EXPECT_TRUE(relay_.WaitForPortThreads(3000)) << "the session's thread has ended";
    EXPECT_LT(SecondsSince(t0), 2.5);
    // The item it held is free for the next user.
    auto other = AccountPort();
    Variant fv, item;
    ASSERT_TRUE(other->OOpen(Variant("ORDERS"), fv)) << other->ErrorDetail();
    EXPECT_TRUE(other->RReadU(item, fv, Variant("O1"))) << other->ErrorDetail();
  }
  void SetUp() override {
    auto port = AccountPort();
    std::string create = "CREATE FILE ORDERS 2";
    ASSERT_EQ(port->ExecutePS(create), "OK") << port->ErrorDetail();
    Variant fv;
    ASSERT_TRUE(port->OOpen(Variant("ORDERS"), fv)) << port->ErrorDetail();
    ASSERT_TRUE(port->WWrite(std::string("first"), fv.ToString(), "O1")) << port->ErrorDetail();
  }
};

TEST_F(RunawayTest, AJavaScriptLoopIsInterrupted) {
  WriteProgram("spin.js",
               "function SPIN() {\n"
               "  var fv = Ref(''), item = Ref('');\n"
               "  OOpen('ORDERS', fv);\n"
               "  RReadU(item, fv.value, 'O1');\n"
               "  CRT('spinning');\n"
               "  for (;;) { try { for (;;) {} } catch (e) {} }\n"
               "}\n");
  Catalog("SPIN", "JScript", "spin.js");
  ExpectStoppedWhenTheClientLeaves("SPIN", "spinning");
}

TEST_F(RunawayTest, APerlLoopIsInterrupted) {
  WriteProgram("spin.pl",
               "sub SPIN {\n"
               "  my ($fv, $item) = ('', '');\n"
               "  OOpen('ORDERS', $fv);\n"
               "  RReadU($item, $fv, 'O1');\n"
               "  CRT('spinning');\n"
               "  while (1) { eval { 1 while 1; }; }\n"
               "}\n");
  Catalog("SPIN", "Perl", "spin.pl");
  ExpectStoppedWhenTheClientLeaves("SPIN", "spinning");
}

TEST_F(RunawayTest, APhpLoopIsInterrupted) {
  WriteProgram("spin.php",
               "<?php\n"
               "function SPIN() {\n"
               "  $fv = Ref(''); $item = Ref('');\n"
               "  OOpen('ORDERS', $fv);\n"
               "  RReadU($item, $fv->value, 'O1');\n"
               "  CRT('spinning');\n"
               "  while (true) { try { while (true) {} } catch (Throwable $e) {} }\n"
               "}\n");
  Catalog("SPIN", "PHP", "spin.php");
  ExpectStoppedWhenTheClientLeaves("SPIN", "spinning");
}

TEST_F(RunawayTest, AQueryWithoutEndIsCancelled) {
  // The lock is taken by a program that then runs the query.
  WriteProgram("count.js",
               "function COUNT() {\n"
               "  var fv = Ref(''), item = Ref(''), rs = Ref(null);\n"
               "  OOpen('ORDERS', fv);\n"
               "  RReadU(item, fv.value, 'O1');\n"
               "  CRT('counting');\n"
               "  RsOOpen(\"" +
                   kEndlessQuery +
                   "\", rs);\n"
                   "  CRT('the query ended: ' + ErrorDetail);\n"
                   "}\n");
  Catalog("COUNT", "JScript", "count.js");
  ExpectStoppedWhenTheClientLeaves("COUNT", "counting");
}

TEST_F(RunawayTest, AQueryTypedAtThePromptIsCancelled) {
  Start(1);
  auto c = InAccount();
  c->Send(kEndlessQuery + "\r");
  ASSERT_TRUE(WaitUntil([&] { return relay_.SlotText(1) == "CONNECTED, VERB"; }));
  WaitUntil([] { return false; }, 200);
  const auto t0 = SteadyClock::now();
  c->Close();
  ASSERT_TRUE(WaitUntil([&] { return !relay_.SlotBusy(1); }, 4000));
  EXPECT_TRUE(relay_.WaitForPortThreads(3000));
  EXPECT_LT(SecondsSince(t0), 2.5);
}

// --- Output ---------------------------------------------------------------------------------

TEST_F(RelaySessionTest, ASlowReaderGetsALongListingWhole) {
  // 20 MB in numbered lines: the client reads far more slowly than the program writes.
  WriteProgram("listing.js",
               "function LISTING() {\n"
               "  var pad = new Array(1001).join('x');\n"
               "  for (var i = 0; i < 20000; ++i) CRT(('00000' + i).slice(-5) + pad);\n"
               "  CRT('END OF LISTING');\n"
               "}\n");
  Catalog("LISTING", "JScript", "listing.js");
  Start(1);
  auto c = InAccount();
  c->Socket().setReadBufferSize(64 * 1024);
  QObject::disconnect(&c->Socket(), &QTcpSocket::readyRead, nullptr, nullptr);
  c->Send("LISTING\r");
  std::string got;
  const auto deadline = SteadyClock::now() + 60s;
  while (got.find("END OF LISTING") == std::string::npos && SteadyClock::now() < deadline) {
    WaitUntil([] { return false; }, 5);  // about 10 MB/s at most
    const QByteArray b = c->Socket().read(48 * 1024);
    got.append(b.constData(), static_cast<std::size_t>(b.size()));
  }
  ASSERT_NE(got.find("END OF LISTING"), std::string::npos) << got.size() << " bytes arrived";
  std::size_t at = got.find("00000x");
  ASSERT_NE(at, std::string::npos);
  for (int i = 0; i < 20000; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", i);
    ASSERT_EQ(got.compare(at, 5, number), 0) << "line " << i;
    at += 5 + 1000 + 2;
  }
  EXPECT_EQ(got.compare(at, 14, "END OF LISTING"), 0);
  EXPECT_TRUE(relay_.SlotBusy(1));
}

// --- Raw terminal input ---------------------------------------------------------------------

// A line that arrives whole, however the client ends it, is echoed with its line end as a key
// typed by itself is: the answer starts on a line of its own.
TEST_F(RelaySessionTest, APastedLineIsEchoedOnALineOfItsOwn) {
  Start(1);
  auto c = Connect();
  c->Send(std::string("\xff\xfd\x03\xff\xfb\x18", 6));
  ASSERT_TRUE(c->WaitFor("username: "));
  c->Send(std::string("\xff\xfd\x01", 3));  // the server echoes
  c->Send(home_.user() + std::string("\r\0", 2) + test_support::kTestPassword +
          std::string("\r\0", 2));
  ASSERT_TRUE(c->WaitFor(kWelcome)) << c->Received();
  ASSERT_TRUE(c->WaitFor("\r\n:"));
  for (const std::string& end : {std::string("\r\0", 2), std::string("\r\n"), std::string("\r")}) {
    c->Take();
    c->Send("WHO" + end);
    ASSERT_TRUE(c->WaitFor(" dm\r\n:")) << c->Received();
    EXPECT_EQ(c->Received().rfind("WHO\r\n\r\n", 0), 0u) << c->Received();
  }
}

// Cursor keys, Ctrl-U, Ctrl-L and Ctrl-X: the command typed around them runs as typed.
TEST_F(RelaySessionTest, CursorAndControlKeysNeverReachACommand) {
  Start(1);
  auto c = LoggedIn();
  c->Send("W\x1b[D\x1b[1;5CH\x15\x0cO\x18\r");
  ASSERT_TRUE(c->WaitFor(" dm\r\n:")) << c->Received();
  EXPECT_EQ(c->Received().find("[908]"), std::string::npos) << c->Received();
}

// Ctrl-C while a program waits for input asks it to end, as a client that goes does: nothing
// typed becomes an item id, and nothing of the statements behind a read reaches the user.
TEST_F(RelaySessionTest, CtrlCEndsAProgramsInputAndShowsNoStatement) {
  WriteProgram("ask.js",
               "function ASK() {\n"
               "  var md = Ref(''), v = Ref(''), item = Ref('');\n"
               "  OOpen('md', md);\n"
               "  for (;;) {\n"
               "    CRT('Which entry? ', false);\n"
               "    IInput(v);\n"
               "    if (v.value === '<&PORT_DISCONNECT>') { CRT('Stopped.'); return; }\n"
               "    if (!RRead(item, md.value, v.value)) CRT(ErrorDetail);\n"
               "  }\n"
               "}\n");
  Catalog("ASK", "JScript", "ask.js");
  Start(1);
  auto c = InAccount();
  c->Send("ASK\r");
  ASSERT_TRUE(c->WaitFor("Which entry? ")) << c->Received();
  c->Send("\x03\r");
  ASSERT_TRUE(c->WaitFor("Stopped.")) << c->Received();
  EXPECT_TRUE(c->WaitFor("\r\n:"));
  EXPECT_EQ(c->Received().find("SELECT"), std::string::npos) << c->Received();
  EXPECT_EQ(c->Received().find("[912]"), std::string::npos) << c->Received();
}

// A line past 65,536 characters sent in one burst is refused at the prompt and in a
// program's input alike, and never comes back in an answer; one of 65,536 is a line.
TEST_F(RelaySessionTest, ALongLineInOneBurstIsRefusedOnEveryPath) {
  WriteProgram("len.js",
               "function LEN() {\n"
               "  var v = Ref('');\n"
               "  CRT('Line? ', false);\n"
               "  IInput(v);\n"
               "  CRT('length ' + v.value.length);\n"
               "}\n");
  Catalog("LEN", "JScript", "len.js");
  Start(1);
  auto c = InAccount();
  const std::string refused = "[982] Input line longer than 65536 characters; it was discarded";
  c->Send(std::string(Port::kMaxInputLine + 1, 'A') + "\r");
  ASSERT_TRUE(c->WaitFor(refused)) << c->Received().substr(0, 300);
  c->Send("WHO\r");
  ASSERT_TRUE(c->WaitFor(" " + home_.account() + "\r\n:"));
  EXPECT_EQ(c->Received().find("AAAA"), std::string::npos) << c->Received().substr(0, 300);
  c->Take();

  c->Send("LEN\r");
  ASSERT_TRUE(c->WaitFor("Line? ")) << c->Received();
  c->Send(std::string(Port::kMaxInputLine + 5000, 'B') + "\r");
  ASSERT_TRUE(c->WaitFor("length 0")) << c->Received().substr(0, 300);
  EXPECT_NE(c->Received().find(refused), std::string::npos);
  c->Take();

  c->Send(std::string(Port::kMaxInputLine, 'C') + "\r");
  EXPECT_TRUE(c->WaitFor("[908]")) << c->Received().substr(0, 300);
  EXPECT_EQ(c->Received().find("[982]"), std::string::npos);
}

// One user's SWRITE lines fill his own shared dictionary only: past its bound each is refused
// with a number and nothing of it is kept, what it held stays (a value replaced by a shorter
// one makes room), and another user's session goes on, its items whole.
TEST_F(RelaySessionTest, OneUsersSharedDictionaryHasABoundAndTheOthersGoOn) {
  Limit("SharedDictionaryMB", "1");
  Start(2);
  auto attacker = LoggedIn();
  auto other = OtherUser();
  const std::string value(60000, 'v');
  int kept = 0;
  std::string refused;
  for (; kept < 40 && refused.empty(); ++kept) {
    attacker->Take();
    attacker->Send("SWRITE K" + std::to_string(kept) + " " + value + "\r");
    ASSERT_TRUE(attacker->WaitFor("\r\n:", 5000)) << attacker->Received().substr(0, 200);
    const std::string answer = attacker->Take();
    if (answer.find("[988]") != std::string::npos) {
      refused = answer;
    } else {
      ASSERT_NE(answer.find("\r\nOK\r\n"), std::string::npos) << answer.substr(0, 200);
    }
    if (kept == 5) OtherUserWritesAndReads(*other, "meanwhile");
  }
  EXPECT_NE(refused.find("[988] The session's shared dictionary would hold more than 1 MiB: "
                         "nothing was kept"),
            std::string::npos)
      << refused;
  EXPECT_GE(kept, 10) << "a megabyte holds more than a few lines";
  attacker->Take();
  attacker->Send("SWRITE K0 short\rSWRITE again " + value + "\r");
  EXPECT_TRUE(attacker->WaitFor("\r\nOK\r\n\r\n:\r\nOK\r\n\r\n:"))
      << attacker->Received().substr(0, 300);
  OtherUserWritesAndReads(*other, "after");
  EXPECT_NE(Answer(*other, "SELECT A1 FROM notes WHERE A0 = 'meanwhile'").find("kept meanwhile"),
            std::string::npos);
}

// A query whose row is larger than a session may hold is refused with a number, before the
// session builds it (a value too long) or copies it (a row of values each within the bound);
// the session goes on, and so does another user's.
TEST_F(RelaySessionTest, AnAnswerLargerThanASessionMayHoldIsRefused) {
  Limit("AnswerRowMB", "1");
  Start(2);
  auto attacker = InAccount();
  auto other = OtherUser();
  const std::string refused =
      "[989] A row or value of more than 1 MiB, more than a session may "
      "hold, was refused";
  for (const std::string& query : {kLongValue, kWideRow}) {
    const std::string answer = Answer(*attacker, query);
    EXPECT_NE(answer.find(refused), std::string::npos) << query << ": " << answer.substr(0, 300);
    EXPECT_LT(answer.size(), 1000u) << "nothing of the row came";
    OtherUserWritesAndReads(*other, query == kLongValue ? "long" : "wide");
  }
  EXPECT_NE(Answer(*attacker, "SELECT 'within' AS A0").find("within"), std::string::npos);
}

// A typed statement whose rows never end is stopped after the time one may take, undone, and
// meanwhile another user's writes to the same account go on; on the embedded store the
// account's log gives its room back.
TEST_F(RelaySessionTest, ATypedStatementThatWouldFillTheStoreIsStoppedAndUndone) {
  Limit("TypedSeconds", "2");
  Limit("TypedRows", "0");
  Limit("TypedLogMB", "0");
  Start(2);
  auto attacker = InAccount();
  auto other = OtherUser();
  ASSERT_NE(Answer(*attacker, "CREATE-FILE junk 1").find("OK"), std::string::npos);
  attacker->Take();
  attacker->Send(kEndlessInsert + "\r");
  WaitUntil([] { return false; }, 300);
  // The attacker holds the account's write turn for 2 seconds at most.
  OtherUserWritesAndReads(*other, "during", 20000);
  ASSERT_TRUE(attacker->WaitFor("\r\n:", 60000)) << attacker->Received().substr(0, 300);
  EXPECT_NE(attacker->Received().find("[922] "), std::string::npos)
      << attacker->Received().substr(0, 300);
  const std::string count = Answer(*attacker, "SELECT COUNT(*) AS A0 FROM junk");
  EXPECT_NE(count.find("\r\n    0\r\n"), std::string::npos) << count;
  OtherUserWritesAndReads(*other, "after");
  EXPECT_NE(Answer(*other, "SELECT A1 FROM notes WHERE A0 = 'during'").find("kept during"),
            std::string::npos);
  if (Embedded()) {
    EXPECT_LE(LogSize(), 4u << 20) << "the log kept its room";
  }
}

// On the embedded store the rows a typed statement writes and what it adds to the log are
// bounded too, each refusal numbered, and the statement undone.
TEST_F(RelaySessionTest, ATypedStatementsRowsAndLogAreBoundedOnTheEmbeddedStore) {
  if (!Embedded()) GTEST_SKIP() << "a server keeps no log of the account's own";
  Limit("TypedRows", "1000");
  Limit("TypedLogMB", "32");
  Start(2);
  auto c = InAccount();
  ASSERT_NE(Answer(*c, "CREATE-FILE junk 1").find("OK"), std::string::npos);
  EXPECT_NE(Answer(*c, kEndlessInsert).find("[923] The statement wrote more than the 1000 rows"),
            std::string::npos);
  Limit("TypedRows", "0");
  auto fresh = InAccount();
  const std::string bulky =
      "INSERT INTO junk (A0, A1) SELECT x, hex(randomblob(20000)) FROM (WITH RECURSIVE c(x) AS "
      "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)";
  EXPECT_NE(Answer(*fresh, bulky, 60000)
                .find("[923] The statement grew the account's log by more "
                      "than 32 MiB"),
            std::string::npos);
  EXPECT_NE(Answer(*fresh, "SELECT COUNT(*) AS A0 FROM junk").find("\r\n    0\r\n"),
            std::string::npos);
  EXPECT_LE(LogSize(), 4u << 20) << "the log kept its room";
}

}  // namespace
}  // namespace orvik::console
