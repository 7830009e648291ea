// The port's connection to the servers, seen through the recording driver: what is sent,
// and what a failure leaves behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/datastore/kinds/driver_factory.h"
#include "engine/datastore/recording/recording_driver.h"
#include "engine/port.h"
#include "engine/tests/port_access.h"

namespace orvik {
namespace {

using namespace port_access;

// Each test gets a fresh home named with the process id and the test name, so parallel runs never
// share an ini file. TearDown removes it.
class RecordedConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() /
            ("orvik-recorded-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::shared_ptr<Port> MakePort(const std::string& ini) {
    std::ofstream(home_ / "OrvikEngine.ini") << ini;
    PortOptions options;
    options.home = home_.string();
    // Each driver the port asks for is a RecordingDriver of that kind. It takes every answer
    // scripted so far, and the script is then emptied so the next driver starts bare.
    options.drivers = [this](std::string_view kind) -> std::unique_ptr<Driver> {
      auto d = std::make_unique<RecordingDriver>(std::string(kind));
      for (const auto& [answer, match] : script_) d->Queue(answer, match);
      script_.clear();
      // Plain pointers in the order the drivers were made; Last() is the newest.
      drivers_.push_back(d.get());
      return d;
    };
    auto port = Port::Create(std::move(options));
    // The password holds a semicolon and a quote, so any splicing into a connection string would
    // show in the recorded parameters.
    SetLogin(*port, "alice", "pa;ss'word");
    return port;
  }
  // Answers for the next driver made.
  void Script(Answer a, CallMatch m = CallMatch::Next()) { script_.emplace_back(a, m); }
  RecordingDriver& Last() { return *drivers_.back(); }
  // Joins kind and text with a space, so a call without text ends in one, as in "ListTables ".
  std::vector<std::string> Kinds(const RecordingDriver& d) {
    std::vector<std::string> out;
    for (const auto& c : d.Calls()) out.push_back(c.kind + " " + c.text);
    return out;
  }

  std::filesystem::path home_;
  std::vector<std::pair<Answer, CallMatch>> script_;
  std::vector<RecordingDriver*> drivers_;
};

TEST_F(RecordedConnectionTest, SqlServerConnectsOnceThenSwitchesTheDefaultDatabase) {
  // The first account gets a Connect. The second is reached by UseDatabase on the same driver.
  // Each then reads its md catalog and lists tables.
  auto port = MakePort("[Global]\nDataStore=MSSQL\n[MSSQL]\nServer=sqlbox\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm")) << port->ErrorDetail();
  ASSERT_EQ(drivers_.size(), 1u);
  const RecordedCall& connect = Last().Calls().front();
  EXPECT_EQ(connect.kind, "Connect");
  EXPECT_EQ(connect.connect.account, "dm");
  EXPECT_EQ(connect.connect.server, "sqlbox");
  EXPECT_EQ(connect.connect.user, "alice");
  EXPECT_EQ(connect.connect.password, "pa;ss'word");  // handed over as it is, never spliced

  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  EXPECT_EQ(drivers_.size(), 1u);  // no second connection
  EXPECT_EQ(Kinds(Last()), (std::vector<std::string>{"Connect dm", "Query Select * From md",
                                                     "ListTables ", "UseDatabase sales",
                                                     "Query Select * From md", "ListTables "}));
  EXPECT_EQ(Parts(*port).account.Account(), "sales");
  EXPECT_EQ(Parts(*port).account.SystemConnection(), nullptr);  // only the embedded store keeps one
}

TEST_F(RecordedConnectionTest, MySqlConnectionSettings) {
  // DataStore is written in lower case yet still picks the MYSQL driver. Server, Port and Pipes
  // reach the connect parameters.
  auto port = MakePort("[Global]\nDataStore=mysql\n[MySQL]\nServer=db1\nPort=3307\nPipes=1\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  const ConnectParams& p = Last().Calls().front().connect;
  EXPECT_EQ(p.server, "db1");
  EXPECT_EQ(p.port, "3307");
  EXPECT_TRUE(p.pipes);
  EXPECT_EQ(Last().Kind(), "MYSQL");
}

TEST_F(RecordedConnectionTest, AFailedFirstConnectionLeavesNoDeadConnection) {
  // Scripted for the first driver only, so the retry below gets a driver with nothing queued.
  Script(Answer::Error(-2147467259, "Login failed for user 'alice'.", "Connect"));
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  EXPECT_FALSE(ConnectAccount(*port, "dm"));
  // The detail is the driver's code in brackets, then its message.
  EXPECT_EQ(port->ErrorDetail(), "[-2147467259] Login failed for user 'alice'.");
  EXPECT_EQ(Parts(*port).account.Connection(), nullptr);
  // After the failure no connection is held and the account reads DM, in upper case.
  EXPECT_EQ(Parts(*port).account.Account(), "DM");
  // The next attempt connects afresh.
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  EXPECT_EQ(drivers_.size(), 2u);
}

TEST_F(RecordedConnectionTest, AFailedSwitchKeepsTheAccountCatalogAndTables) {
  // Both answers go to one driver: the table list for sales, then a refusal of the next
  // UseDatabase.
  Script(Answer::Tables({{"orders", "TABLE"}, {"md", "TABLE"}}));
  Script(Answer::Error(-2147217843, "Cannot open database \"nope\".", "UseDatabase"));
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  const auto catalog = Parts(*port).account.Catalog();
  EXPECT_FALSE(ConnectAccount(*port, "nope"));
  // The refused switch leaves account, table list and catalog as they were for sales.
  EXPECT_EQ(Parts(*port).account.Account(), "sales");
  EXPECT_EQ(Parts(*port).account.TableList(), "\xFEorders\xFEmd\xFE");
  EXPECT_EQ(Parts(*port).account.Catalog(), catalog);
}

TEST_F(RecordedConnectionTest, TableListKeepsTablesAndLinksInTheirOrder) {
  // Only TABLE and LINK entries are kept, in the driver's order; the view and the system table are
  // dropped.
  Script(Answer::Tables({{"zeta", "TABLE"},
                         {"v_orders", "VIEW"},
                         {"remote", "LINK"},
                         {"sysobjects", "SYSTEM TABLE"},
                         {"alpha", "TABLE"}}));
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  EXPECT_EQ(Parts(*port).account.TableList(),
            "\xFEzeta\xFEremote\xFE"
            "alpha\xFE");
}

TEST_F(RecordedConnectionTest, AFailedTableListIsEmptyNotAnEmptyList) {
  Script(Answer::Error(-2147467259, "schema unavailable", "ListTables"));
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  // A failed listing leaves the empty string, with no separators at all.
  EXPECT_EQ(Parts(*port).account.TableList(), "");
  // LISTF says why, not "[910] no files found in this account": a wrong answer.
  Last().Queue(Answer::Error(-2147467259, "server gone away", "ListTables"));
  std::string sentence = "LISTF";
  // ExecutePS answers ERROR; the detail carries the driver's own code and message.
  EXPECT_EQ(port->ExecutePS(sentence), "ERROR");
  EXPECT_EQ(port->ErrorDetail(), "[-2147467259] server gone away");
}

TEST_F(RecordedConnectionTest, CatalogMissingIsNotAFailure) {
  // The catalog query fails, but the connection stands and only CatalogOpen turns false.
  Script(Answer::Error(-2147217865, "Invalid object name 'md'.", "Query"));
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  EXPECT_FALSE(Parts(*port).account.CatalogOpen());
}

TEST_F(RecordedConnectionTest, RsOOpenRemovesOnlyTheLastSemicolon) {
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "dm"));
  std::shared_ptr<Recordset> rs;
  // Of the two trailing semicolons one is removed, in the text sent and in Source alike.
  ASSERT_TRUE(port->RsOOpen("select * from users where A0 = 'x';;", rs));
  EXPECT_EQ(Last().Calls().back().text, "select * from users where A0 = 'x';");
  EXPECT_EQ(rs->Source(), "select * from users where A0 = 'x';");
}

TEST_F(RecordedConnectionTest, SqlServerWritesToAnotherAccountInItsDatabase) {
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  Last().ClearCalls();
  // The probe returns no rows but names the columns A0 to A2, and the UPDATE and INSERT are built
  // from them.
  Last().Queue(Answer::Result({"A0", "A1", "A2"}, {}),
               CallMatch::Prefix("SELECT * FROM cust WHERE 1"));
  ASSERT_TRUE(WriteItemRaw(*port,
                           "a\xFE"
                           "b",
                           "other.cust", "C1"))
      << port->ErrorDetail();
  // The table name stays bare because the connection sits in other's database until the final
  // switch back.
  EXPECT_EQ(Kinds(Last()),
            (std::vector<std::string>{"UseDatabase other", "Query SELECT * FROM cust WHERE 1 = 0",
                                      "Execute UPDATE cust SET A1 = ?, A2 = ? WHERE A0 = ?",
                                      "Execute INSERT INTO cust (A0, A1, A2) VALUES (?, ?, ?)",
                                      "UseDatabase sales"}));
  // The INSERT takes the key first, then the item split on \xFE into a and b.
  EXPECT_EQ(Last().Calls()[3].params,
            (std::vector<DbValue>{std::string("C1"), std::string("a"), std::string("b")}));
}

TEST_F(RecordedConnectionTest, AFailedSqlServerWriteStillGoesBackToItsAccount) {
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  Last().ClearCalls();
  // The UPDATE fails; even so, the last call is the switch back to sales.
  Last().Queue(Answer::Error(-2147217900, "Invalid column name 'A3'.", "Execute"),
               CallMatch::Prefix("UPDATE"));
  EXPECT_FALSE(WriteAttributeRaw(*port, "x", "other.cust", "C1", 3));
  EXPECT_EQ(port->ErrorDetail(), "[-2147217900] Invalid column name 'A3'.");
  EXPECT_EQ(Last().Calls().back().kind + " " + Last().Calls().back().text, "UseDatabase sales");
}

TEST_F(RecordedConnectionTest, SqlServerReadsAnotherAccountThroughItsName) {
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  std::string item;
  EXPECT_FALSE(ReadItemRaw(*port, item, "other.cust", "O'X"));
  // Reads do not switch: the table is named other..cust and the key goes as a parameter.
  EXPECT_EQ(Last().Calls().back().text, "SELECT * FROM other..cust WHERE A0 = ?");
  // The message splices the key with its quote doubled, though the statement sent used a
  // parameter.
  EXPECT_EQ(port->ErrorDetail(),
            "[912] ItemID \"O'X\" does not exist in recordset \"SELECT * FROM other..cust WHERE "
            "A0 = 'O''X'\"");
  Last().Queue(
      Answer::Result({"A0", "A1", "A2"}, {{std::string("K"), std::string("x"), DbValue()}}));
  ASSERT_TRUE(ReadItemRaw(*port, item, "sales.cust", "K"));
  EXPECT_EQ(item, "x\xFE");  // a Null column reads as empty text
}

// A connection whose way back to the port's account fails is made afresh on that account,
// so the next statement never runs in the other one.
TEST_F(RecordedConnectionTest, AFailedWayBackReconnectsToThePortsOwnAccount) {
  auto port = MakePort("[Global]\nDataStore=MSSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  Last().ClearCalls();
  Last().Queue(Answer::Result({"A0", "A1"}, {}), CallMatch::Prefix("SELECT * FROM cust WHERE 1"));
  // Prefix("sales") matches the text of the switch back, so only that UseDatabase fails.
  Last().Queue(Answer::Error(-2147467259, "Communication link failure", "UseDatabase"),
               CallMatch::Prefix("sales"));
  ASSERT_TRUE(WriteItemRaw(*port, "a", "other.cust", "C1")) << port->ErrorDetail();
  std::string item;
  EXPECT_FALSE(ReadItemRaw(*port, item, "sales.cust", "C1"));
  // The driver is closed and connected again on sales, so the later read runs there and finds no
  // row.
  EXPECT_EQ(Kinds(Last()),
            (std::vector<std::string>{"UseDatabase other", "Query SELECT * FROM cust WHERE 1 = 0",
                                      "Execute UPDATE cust SET A1 = ? WHERE A0 = ?",
                                      "Execute INSERT INTO cust (A0, A1) VALUES (?, ?)",
                                      "UseDatabase sales", "Close ", "Connect sales",
                                      "Query SELECT * FROM cust WHERE A0 = ?"}));
  EXPECT_EQ(drivers_.size(), 1u);  // in place: record sets on it follow
  EXPECT_EQ(Parts(*port).account.Connection()->CurrentDatabase(), "sales");
}

TEST_F(RecordedConnectionTest, AConnectionThatCannotGoBackIsClosedNotLeftElsewhere) {
  auto port = MakePort("[Global]\nDataStore=MYSQL\n");
  ASSERT_TRUE(ConnectAccount(*port, "sales"));
  Last().ClearCalls();
  // OOpen lists other's tables; then the way back and the reconnect both fail.
  Last().Queue(Answer::Tables({{"cust", "TABLE"}}));
  Last().Queue(Answer::Error(-2147467259, "Lost connection to server", "UseDatabase"),
               CallMatch::Prefix("sales"));
  Last().Queue(Answer::Error(-2147467259, "Can't connect to server", "Connect"));
  Variant fv;
  ASSERT_TRUE(port->OOpen(Variant("other.cust"), fv)) << port->ErrorDetail();
  // Each failure ends in Close, so the connection is left shut rather than in the other database.
  EXPECT_EQ(Kinds(Last()),
            (std::vector<std::string>{"UseDatabase other", "ListTables ", "UseDatabase sales",
                                      "Close ", "Connect sales", "Close "}));
  EXPECT_FALSE(Parts(*port).account.Connection()->IsOpen());
  // The next read fails rather than reading the other account's table.
  Last().ClearCalls();
  std::string item;
  EXPECT_FALSE(ReadItemRaw(*port, item, "sales.cust", "C1"));
  // Nothing reaches the driver: the read fails before sending.
  EXPECT_TRUE(Last().Statements().empty());
  Variant read;
  EXPECT_FALSE(port->RRead(read, Variant("sales.cust"), Variant("C1")));
}

// On SQL Server a session marks itself alive with an application lock in the system account;
// a lock row whose holder's mark is free belongs to a session that is gone and is removed,
// while a held mark keeps the lock where it is.
class RecordedSqlServerLocksTest : public RecordedConnectionTest {
 protected:
  std::shared_ptr<Port> LoggedIn() {
    // Answers for the login's driver: the user row, session number 53, and 0 from sp_getapplock.
    Script(Answer::Result({"A0"}, {{std::string("alice")}}), CallMatch::Prefix("select * from"));
    Script(Answer::Result({"spid"}, {{std::string("53")}}), CallMatch::Prefix("SELECT @@SPID"));
    Script(Answer::Result({"r"}, {{std::string("0")}}), CallMatch::Contains("sp_getapplock"));
    auto port = MakePort("[Global]\nDataStore=MSSQL\n");
    EXPECT_TRUE(ConnectAccount(*port, "dm"));
    // ValidateLogin runs while the port sits on dm; then the port moves to sales.
    EXPECT_TRUE(ValidateLogin(*port)) << port->ErrorDetail();
    EXPECT_TRUE(ConnectAccount(*port, "sales"));
    return port;
  }
  // The item's lock row is `holder`'s, a live session's when `testAnswer` is "0": the
  // server refuses this port's insert of it.
  void HeldBy(const std::string& holder, const std::string& testAnswer) {
    // The insert of the lock row is refused as a duplicate, so the port reads the holder and tests
    // that holder's mark.
    Last().Queue(Answer::Error(dberr::kIntegrity, "Violation of PRIMARY KEY constraint"),
                 CallMatch::Prefix("INSERT INTO locks"));
    // The key joins two literals so that C1 is not swallowed by the \xFF hex escape.
    Last().Queue(
        Answer::Result({"A0", "UserInst"}, {{std::string("sales.cust\xFF") + "C1", holder}}),
        CallMatch::Prefix("SELECT A0, UserInst FROM locks"));
    Last().Queue(Answer::Result({"t"}, {{testAnswer}}), CallMatch::Contains("APPLOCK_TEST"));
  }
};

TEST_F(RecordedSqlServerLocksTest, LoginMarksTheSessionAliveInTheSystemAccount) {
  auto port = LoggedIn();
  // UserInst joins the login and the session number with an asterisk.
  EXPECT_EQ(port->UserInst(), "alice*53");
  const std::vector<RecordedCall>& calls = Last().Calls();
  std::size_t mark = 0;
  while (mark < calls.size() && calls[mark].text.find("sp_getapplock") == std::string::npos) ++mark;
  ASSERT_LT(mark, calls.size());
  // The mark's name is orvik, a space, then UserInst; the call before switched to dm.
  EXPECT_EQ(calls[mark].params, (std::vector<DbValue>{std::string("orvik alice*53")}));
  EXPECT_EQ(calls[mark - 1].kind + " " + calls[mark - 1].text, "UseDatabase dm");
}

TEST_F(RecordedSqlServerLocksTest, AGoneHoldersLockIsRemovedALiveOnesKept) {
  auto port = LoggedIn();
  Last().ClearCalls();
  HeldBy("bob*60", "1");
  Variant item;
  // [912]: the lock is taken but cust holds no row C1.
  EXPECT_FALSE(port->RReadU(item, Variant("sales.cust"), Variant("C1")));  // taken; no item
  EXPECT_EQ(port->ErrorDetail().substr(0, 6), "[912] ");
  const std::vector<RecordedCall>& calls = Last().Calls();
  std::vector<std::string> statements;
  for (const RecordedCall& c : calls) statements.push_back(c.kind + " " + c.text);
  ASSERT_GE(statements.size(), 8u);
  // The mark tests free (1), so bob's row is deleted and read again, alice's row is inserted, and
  // the port goes back to sales.
  EXPECT_EQ(std::vector<std::string>(statements.begin(), statements.begin() + 8),
            (std::vector<std::string>{
                "UseDatabase dm", "Execute INSERT INTO locks (A0, UserInst) VALUES (?, ?)",
                "Query SELECT A0, UserInst FROM locks WHERE A0 = ?",
                "Query SELECT APPLOCK_TEST('public', ?, 'Exclusive', 'Session')",
                "Execute DELETE FROM locks WHERE A0 = ? AND UserInst = ?",
                "Query SELECT A0, UserInst FROM locks WHERE A0 = ?",
                "Execute INSERT INTO locks (A0, UserInst) VALUES (?, ?)", "UseDatabase sales"}));
  EXPECT_EQ(calls[3].params, (std::vector<DbValue>{std::string("orvik bob*60")}));
  // The DELETE matches holder as well as key, so a row taken meanwhile by another session would
  // stay.
  EXPECT_EQ(calls[4].params,
            (std::vector<DbValue>{std::string("sales.cust\xFF") + "C1", std::string("bob*60")}));
  EXPECT_EQ(calls[6].params,
            (std::vector<DbValue>{std::string("sales.cust\xFF") + "C1", std::string("alice*53")}));

  Last().ClearCalls();
  // Now the mark is held (0): RReadU reports the lock and sends no DELETE.
  HeldBy("carol*61", "0");
  EXPECT_FALSE(port->RReadU(item, Variant("sales.cust"), Variant("C1")));
  EXPECT_EQ(port->ErrorDetail(), "[920] Another user has this item locked");
  for (const std::string& s : Last().Statements()) EXPECT_EQ(s.find("DELETE"), std::string::npos);
}

}  // namespace
}  // namespace orvik
