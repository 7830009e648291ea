// The OvEngConsole program itself, headless, as `make run` and a service manager start it.

#include <signal.h>
#include <sys/resource.h>

#include <QProcess>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/account/user_registry.h"
#include "engine/console/tests/console_test_support.h"
#include "engine/datastore/driver.h"
#include "engine/port.h"
#include "engine/setup/setup.h"
#include "engine/tests/port_access.h"
#include "engine/tests/process_probe.h"

namespace orvik::console {
namespace {

using namespace std::chrono_literals;
using test::Client;
using test::WaitUntil;

class ConsoleProgramTest : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    listenPort_ = test::FreeTcpPort();
    // TCPPorts=2 gives the console two slots starting at listenPort_, which is why the status
    // report lists 001 and 002 and nothing past them.
    std::ofstream(IniPath()) << "[Global]\nTCPPorts=2\nTCPPortStart=" << listenPort_ << "\n";
    // The console serves only a home with a system account.
    SetupOptions setup;
    setup.home = Home();
    std::string error;
    // With no user set, setup only prepares the home and its system account. Progress lines are
    // ignored, and on failure the error text is printed with the assertion.
    ASSERT_TRUE(RunSetup(
        setup, [](const std::string&) {}, &error))
        << error;
  }
  void TearDown() override {
    // A test that fails midway can leave a console running. kill and a wait of up to 3 s end it
    // before TempHome removes the home it holds files in.
    for (auto& p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
    TempHome::TearDown();
  }

  // Reruns setup on the same home with a name and password, so the tests can type that login at
  // the console's prompt.
  void AddUser(const std::string& name, const std::string& password) {
    SetupOptions user;
    user.home = Home();
    user.user = name;
    user.password = password;
    std::string error;
    ASSERT_TRUE(RunSetup(
        user, [](const std::string&) {}, &error))
        << error;
  }
  // `memory` caps the console's address space (0: no cap).
  QProcess& Run(const QStringList& args, rlim_t memory = 0) {
    // The processes are held by unique_ptr, so the reference returned stays valid while later Run
    // calls grow the vector.
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes_.back();
    if (memory > 0) {
      // The modifier runs in the child between fork and exec, so only the console is capped.
      // Because the soft and hard limits are equal, the console cannot raise its own bound.
      p.setChildProcessModifier([memory] {
        const rlimit cap{memory, memory};
        ::setrlimit(RLIMIT_AS, &cap);
      });
    }
    p.start(ORVIK_CONSOLE_PROGRAM,
            QStringList{"--home", QString::fromStdString(Home()), "--listen", "127.0.0.1"} + args);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(p.waitForStarted(5000));
    return p;
  }
  // Waits until the program's standard output holds `text`; everything read is kept.
  bool WaitOutput(QProcess& p, const QString& text, int ms = 5000) {
    return WaitUntil(
        [&] {
          // output_ only grows here, so text printed before the call still matches. Tests that
          // need a second console's own output clear output_ first.
          output_ += QString::fromLatin1(p.readAllStandardOutput());
          return output_.contains(text);
        },
        ms);
  }
  bool WaitEnd(QProcess& p, int ms = 5000) {
    const bool ended = WaitUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
    // Reading once more after the end picks up the last lines written before exit, such as the
    // stopped status.
    output_ += QString::fromLatin1(p.readAllStandardOutput());
    return ended;
  }

  std::uint16_t listenPort_ = 0;
  QString output_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ConsoleProgramTest, HeadlessStartServesUntilSigterm) {
  QProcess& p = Run({"START", "--headless"});
  ASSERT_TRUE(WaitOutput(p, "Status: Successful start of OrvikEngine")) << output_.toStdString();
  Client client(listenPort_);
  ASSERT_TRUE(client.WaitConnected());
  EXPECT_TRUE(WaitOutput(p, "001: CONNECTED, STARTUP")) << output_.toStdString();

  ::kill(static_cast<pid_t>(p.processId()), SIGUSR1);
  EXPECT_TRUE(WaitOutput(p, "002: STANDBY")) << output_.toStdString();
  EXPECT_TRUE(output_.contains("Status as at "));

  // The console must exit normally with code 0, close the client's connection and delete
  // OvEngConsole.lock.
  p.terminate();  // SIGTERM
  ASSERT_TRUE(WaitEnd(p));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(output_.contains("Status: OrvikEngine is stopped.")) << output_.toStdString();
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_FALSE(std::filesystem::exists(home_ / "OvEngConsole.lock"));
}

// A session that holds an item lock, in a program that takes no notice of being asked to
// stop, ends as an OFF would before the program exits on SIGTERM: its lock and its registry
// line go. Headless and with a window (drawn offscreen) alike.
TEST_F(ConsoleProgramTest, SigtermEndsEverySessionAsAnOffWould) {
  SetupOptions setup;
  setup.home = Home();
  setup.user = "mary";
  setup.password = "secret";
  // Adds user mary and a catalog entry for a JScript HOLD in account dm, taken from hold.js, which
  // is written next.
  setup.catalog = {{"dm", "HOLD", "JScript", "hold.js"}};
  std::string error;
  ASSERT_TRUE(RunSetup(
      setup, [](const std::string&) {}, &error))
      << error;
  // The script reads an item with RReadU, prints HELD, then waits for input forever. Its lock
  // therefore stays held until the console ends the session.
  std::ofstream(home_ / "hold.js") << "function HOLD() {\n"
                                      "  var md = Ref(''), item = Ref(''), v = Ref('');\n"
                                      "  OOpen('md', md);\n"
                                      "  RReadU(item, md.value, 'HOLD');\n"
                                      "  CRT('HELD');\n"
                                      "  for (;;) IInput(v);\n"
                                      "}\n";
  // Opens a separate port as mary into dm and joins the UserInst of every locks row with ";". An
  // empty result means no locks. "no connection" keeps a failed connect from passing as empty.
  const auto locks = [this] {
    auto port = Port::Create(Home());
    port_access::SetLogin(*port, "mary", "secret");
    if (!port_access::ConnectAccount(*port, "dm")) return std::string("no connection");
    auto rows = PartsOf(*port).account.Connection()->Query("SELECT UserInst FROM locks");
    std::string holders;
    while (rows->Next()) holders += rows->Row()[0].value_or("") + ";";
    return holders;
  };

  // The same check runs once headless and once with the window.
  for (const QStringList& args : {QStringList{"START", "--headless"}, QStringList{"START"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess& p = Run(args);
    Client client(listenPort_);
    // The client may try before the console listens. After each failed 200 ms wait it connects
    // again.
    ASSERT_TRUE(WaitUntil([&] {
      if (client.WaitConnected(200)) return true;
      client.Socket().connectToHost(QHostAddress::LocalHost, listenPort_);
      return false;
    }));
    // A bare return brings up the login prompt.
    client.Send("\r");
    ASSERT_TRUE(client.WaitFor("username: "));
    client.Send("mary\rsecret\r");
    ASSERT_TRUE(client.WaitFor("Welcome to OrvikEngine")) << client.Received();
    client.Send("HOLD\r");
    ASSERT_TRUE(client.WaitFor("HELD")) << client.Received();
    // A lock and a registry line must exist before the stop, so the empty results afterwards show
    // that the stop removed them.
    ASSERT_NE(locks(), "");
    ASSERT_NE(UserRegistry(Home()).ListLines(), "");

    p.terminate();  // SIGTERM
    // Up to 10 s is allowed, since the held session has to be ended before the program exits.
    ASSERT_TRUE(WaitEnd(p, 10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_EQ(locks(), "");
    EXPECT_EQ(UserRegistry(Home()).ListLines(), "");
  }
}

// A user at the prompt is told the session ends, though the console's loop ends right after
// the stop, with nothing left to wait for.
TEST_F(ConsoleProgramTest, AStopTellsTheUsersAtThePrompt) {
  AddUser("mary", "secret");
  QProcess& p = Run({"START", "--headless"});
  ASSERT_TRUE(WaitOutput(p, "Successful start")) << output_.toStdString();
  Client client(listenPort_);
  ASSERT_TRUE(client.WaitConnected());
  client.Send("\r");
  ASSERT_TRUE(client.WaitFor("username: "));
  client.Send("mary\rsecret\r");
  ASSERT_TRUE(client.WaitFor("Welcome to OrvikEngine")) << client.Received();
  p.terminate();
  ASSERT_TRUE(WaitEnd(p));
  EXPECT_TRUE(client.WaitClosed());
  // The received text must end with the prompt's colon followed by the disconnect line, with
  // nothing after it.
  EXPECT_TRUE(client.Received().ends_with(":\r\nOrvikEngine disconnecting\r\n"))
      << client.Received();
}

TEST_F(ConsoleProgramTest, CtrlCStopsCleanly) {
  // Lowercase "start" starts the server as well.
  QProcess& p = Run({"start", "--headless"});
  ASSERT_TRUE(WaitOutput(p, "Successful start")) << output_.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(WaitEnd(p));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  // SIGINT takes the same stop path, whose shutdown line must appear.
  EXPECT_TRUE(output_.contains("Now issuing TCP/IP UserPort shutdown signal."));
  // Said once: the stop's box is what its status line has just said.
  EXPECT_EQ(output_.count("You can now change settings."), 1) << output_.toStdString();
}

TEST_F(ConsoleProgramTest, ASecondInstanceEndsWithoutTouchingAnything) {
  QProcess& first = Run({"START", "--headless"});
  ASSERT_TRUE(WaitOutput(first, "Successful start"));
  // Records the ini's write time, so the second instance can be shown to leave the file unchanged.
  const auto written = std::filesystem::last_write_time(IniPath());
  // However long the first has been running.
  const auto lockFile = home_ / "OvEngConsole.lock";
  // The lock file is backdated a day, so the second instance has to refuse because the first is
  // still alive, not because of the file's age.
  std::filesystem::last_write_time(lockFile, std::filesystem::file_time_type::clock::now() - 24h);

  QProcess& second = Run({"START", "--headless"});
  ASSERT_TRUE(WaitEnd(second));
  // The refused instance exits with 1 and gives its reason on standard error.
  EXPECT_EQ(second.exitCode(), 1);
  const QString error = QString::fromLatin1(second.readAllStandardError());
  EXPECT_TRUE(error.contains(QString::fromStdString(
      "You already have OvEngConsole running on this machine for the engine home " + Home() + ".")))
      << error.toStdString();
  EXPECT_EQ(std::filesystem::last_write_time(IniPath()), written);

  Client client(listenPort_);
  EXPECT_TRUE(client.WaitConnected()) << "the first instance still serves";
  first.terminate();
  EXPECT_TRUE(WaitEnd(first));
}

TEST_F(ConsoleProgramTest, TheLockOfAConsoleThatWasKilledDoesNotStopTheNext) {
  QProcess& first = Run({"START", "--headless"});
  ASSERT_TRUE(WaitOutput(first, "Successful start"));
  // kill leaves no chance to clean up, so the lock file stays behind, as the next assertion
  // checks.
  first.kill();
  ASSERT_TRUE(WaitEnd(first));
  ASSERT_TRUE(std::filesystem::exists(home_ / "OvEngConsole.lock"));
  // Cleared so the wait below matches the second console's output only.
  output_.clear();
  QProcess& second = Run({"START", "--headless"});
  EXPECT_TRUE(WaitOutput(second, "Successful start")) << output_.toStdString();
  second.terminate();
  EXPECT_TRUE(WaitEnd(second));
}

TEST_F(ConsoleProgramTest, HeadlessWithoutStartReportsAndEnds) {
  // Without START, the headless program prints the status of both slots and exits 0. No "003:"
  // appears, because only two slots are set.
  QProcess& p = Run({"--headless"});
  ASSERT_TRUE(WaitEnd(p));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(output_.contains("001: TCP Socket Server not running")) << output_.toStdString();
  EXPECT_TRUE(output_.contains("002: TCP Socket Server not running"));
  EXPECT_FALSE(output_.contains("003:"));
}

TEST_F(ConsoleProgramTest, AStartThatFailsEndsWithAnError) {
  QTcpServer blocker;
  // Holding the first slot's port makes the start fail, and the program exits with 1.
  ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, listenPort_));
  QProcess& p = Run({"START", "--headless"});
  ASSERT_TRUE(WaitEnd(p));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(output_.contains("ERROR: OrvikEngine failed to start, please try again!"));
}

TEST_F(ConsoleProgramTest, UnknownOptionsAreRefused) {
  QProcess& p = Run({"--frobnicate", "--headless"});
  ASSERT_TRUE(WaitEnd(p));
  // Unknown options end the program with exit code 2.
  EXPECT_EQ(p.exitCode(), 2);
}

TEST_F(ConsoleProgramTest, AProgramsProcessesHoldNothingOfTheConsoleAndEndWithItsSession) {
  AddUser("boss", "boss-pw");
  // A command left running in the background, and a fork that would keep the program going
  // in a copy of the console.
  std::ofstream(home_ / "KIDS.PL")
      << "sub MAIN {\n"
         "  my $pid = `sh -c 'sleep 30 >/dev/null 2>&1 & echo \\$!'`; chomp $pid;\n"
         "  my $kid = eval { fork() }; my $refused = \"$@\";\n"
         "  if (defined $kid && $kid == 0) { select(undef, undef, undef, 30); }\n"
         "  CRT(\"child $pid; fork: $refused;\"); my $line = ''; IInput($line); }\n";
  QProcess& console = Run({"START", "--headless"});
  ASSERT_TRUE(WaitOutput(console, "Successful start")) << output_.toStdString();
  auto client = std::make_unique<Client>(listenPort_);
  ASSERT_TRUE(client->WaitConnected());
  client->Send("\r");
  ASSERT_TRUE(client->WaitFor("username: "));
  client->Send("boss\r");
  ASSERT_TRUE(client->WaitFor("password: "));
  client->Send("boss-pw\r");
  ASSERT_TRUE(client->WaitFor("\r\n:")) << client->Received();
  client->Send("PERL KIDS.PL MAIN\r");
  ASSERT_TRUE(client->WaitFor("fork: ")) << client->Received();
  // Waiting for the ";\r\n" that closes the line makes sure the whole line has been received
  // before it is parsed.
  ASSERT_TRUE(client->WaitFor(";\r\n")) << client->Received();
  const std::string& said = client->Received();
  EXPECT_NE(said.find("fork: [987] 'fork' is not available to programs"), std::string::npos)
      << said;
  const std::size_t at = said.find("child ");
  ASSERT_NE(at, std::string::npos);
  // at + 6 skips "child ", and stol reads the digits up to the ";".
  const auto child = static_cast<pid_t>(std::stol(said.substr(at + 6)));

  // Nothing the console holds (its listening socket, its lock, the datastore's files).
  std::set<std::string> consoles;
  for (const auto& [fd, target] :
       test_support::DescriptorsOf(static_cast<pid_t>(console.processId()))) {
    // Standard streams and /dev/null are left out, because the child may share those. Anything
    // else the console has open must not also be open in the child.
    if (fd > 2 && target != "/dev/null") consoles.insert(target);
  }
  for (const auto& [fd, target] : test_support::DescriptorsOf(child))
    EXPECT_EQ(consoles.count(target), 0u) << fd << " -> " << target;

  client->Close();
  // Closing the session must end the background command within 5 s, rather than leaving it to
  // sleep out its 30 s.
  EXPECT_TRUE(WaitUntil([&] { return test_support::ProcessEnded(child); }, 5000))
      << "the program's command outlived its session";
  console.terminate();
  ASSERT_TRUE(WaitEnd(console));
  output_.clear();
  // A fresh console must start and greet a client, so nothing left from the last session holds its
  // port or lock.
  QProcess& next = Run({"START", "--headless"});
  EXPECT_TRUE(WaitOutput(next, "Successful start")) << output_.toStdString();
  Client greeted(listenPort_);
  ASSERT_TRUE(greeted.WaitConnected());
  greeted.Send("\r");
  EXPECT_TRUE(greeted.WaitFor("username: "));
  next.terminate();
  EXPECT_TRUE(WaitEnd(next));
}

// A session that takes what memory the console has left (its own bound lifted, the console's
// capped) ends alone, or is told "[7] Out of memory": the console and another user's session
// go on.
TEST_F(ConsoleProgramTest, MemoryThatRunsOutInOneSessionEndsNoOtherSession) {
  // The [Limits] section is appended after the [Global] one that SetUp wrote.
  std::ofstream(IniPath(), std::ios::app) << "[Limits]\nSharedDictionaryMB=0\n";
  AddUser("boss", "boss-pw");
  AddUser("mallory", "mallory-pw");
  // 640 << 20 caps the console's address space at 640 MiB.
  QProcess& console = Run({"START", "--headless"}, rlim_t{640} << 20);
  ASSERT_TRUE(WaitOutput(console, "Successful start")) << output_.toStdString();
  const auto logIn = [&](const std::string& user) {
    auto c = std::make_unique<Client>(listenPort_);
    EXPECT_TRUE(c->WaitConnected());
    c->Send("\r");
    EXPECT_TRUE(c->WaitFor("username: "));
    c->Send(user + "\r" + user + "-pw\r");
    EXPECT_TRUE(c->WaitFor("\r\n:")) << c->Received();
    c->Take();
    return c;
  };
  auto other = logIn("boss");
  auto attacker = logIn("mallory");
  // Each SWRITE stores 60000 bytes under a new key, K0, K1 and so on. At most 20000 writes is
  // about 1.2 GB, well above the 640 MiB cap.
  const std::string value(60000, 'v');
  std::string last;
  for (int i = 0; i < 20000 && last.find("[7] Out of memory") == std::string::npos; ++i) {
    attacker->Send("SWRITE K" + std::to_string(i) + " " + value + "\r");
    // No prompt within 10 s is taken as the session having ended, and the loop stops.
    if (!attacker->WaitFor("\r\n:", 10000)) break;  // its session ended
    last = attacker->Take();
  }
  // The second user's session either was closed or reported the out-of-memory error.
  EXPECT_TRUE(attacker->Closed() || last.find("[7] Out of memory") != std::string::npos)
      << "the cap was never reached: " << last.substr(0, 200);
  // The first session must still answer WHO with its own line, and the console must still be
  // running.
  other->Send("WHO\r");
  EXPECT_TRUE(other->WaitFor("boss*", 10000)) << other->Received();
  EXPECT_EQ(console.state(), QProcess::Running) << output_.toStdString();
}

}  // namespace
}  // namespace orvik::console
