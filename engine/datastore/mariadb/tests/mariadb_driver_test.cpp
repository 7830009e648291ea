/*
 * Tests MariaDbDriver against a live test server, grouped as connecting, values, statements,
 * cursors, catalog, errors, cancelling, connections the server closes, and kept statements with
 * look-ups. Each MariaDbTest case gets a fresh scratch database and a driver already connected to
 * it; some cases build extra drivers, accounts or databases beside it. The helpers turn a thrown
 * VbError into its number and description, and read a cursor into rows of DbValue. Failures are
 * checked through the dberr numbers and through phrases in the description, so those phrases are
 * part of what the driver must keep.
 */
#include "engine/datastore/mariadb/mariadb_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/datastore/mariadb/tests/mariadb_test_server.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

using mariadb_test::ScratchDatabase;
using mariadb_test::UniqueName;
using Rows = std::vector<std::vector<DbValue>>;

// The error number `action` throws, 0 when it throws nothing.
int ErrorOf(const std::function<void()>& action, std::string* description = nullptr) {
  // Only VbError is caught; any other exception escapes and fails the test. The description is
  // written only when something is thrown, so a caller's string keeps its old text after a
  // success.
  try {
    action();
  } catch (const VbError& e) {
    if (description != nullptr) *description = e.description();
    return e.number();
  }
  return 0;
}

Rows ReadAll(Cursor& cursor) {
  Rows rows;
  while (cursor.Next()) rows.push_back(cursor.Row());
  return rows;
}

Rows QueryAll(Driver& driver, std::string_view sql, std::vector<DbValue> params = {}) {
  // The vector converts to the span that Query takes; the cursor is destroyed on return, after
  // every row has been read.
  std::unique_ptr<Cursor> cursor = driver.Query(sql, params);
  return ReadAll(*cursor);
}

DbValue QueryValue(Driver& driver, std::string_view sql, std::vector<DbValue> params = {}) {
  Rows rows = QueryAll(driver, sql, std::move(params));
  // No rows and a SQL NULL in the first column both give nullopt, so a test using this helper
  // cannot tell those two cases apart.
  if (rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}

std::string Hex(std::string_view bytes) {
  // Two upper-case digits per byte, high half first: byte 74 gives 74 >> 4 = 4 and 74 & 15 = 10,
  // so "4A". This is the form the server's HEX() returns, so the two can be compared directly.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// A driver connected to a fresh database of its own.
class MariaDbTest : public ::testing::Test {
 protected:
  // db_ is declared before driver_, so the database is made before the driver connects and is
  // dropped only after the driver is destroyed.
  void SetUp() override { driver_.Connect(db_.Params()); }

  ScratchDatabase db_;
  MariaDbDriver driver_;
};

// An account on the test server, dropped with the test.
class ScratchUser {
 public:
  ScratchUser(ScratchDatabase& db, const std::string& password) : db_(db), name_(UniqueName("u")) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
      std::string account = "'" + name_ + "'@'" + host + "'";
      db_.Admin("CREATE USER " + account + " IDENTIFIED BY " + db_.admin().Quote(password));
      db_.Admin("GRANT ALL PRIVILEGES ON `" + db_.name() + "`.* TO " + account);
    }
  }
  ~ScratchUser() {
    // Failures are swallowed, because a destructor that threw while a failed assertion unwound the
    // test would end the process.
    try {
      db_.Admin("DROP USER IF EXISTS '" + name_ + "'@'localhost', '" + name_ + "'@'127.0.0.1'");
    } catch (...) {
    }
  }
  const std::string& name() const { return name_; }

 private:
  ScratchDatabase& db_;
  std::string name_;
};

// ---- Connecting ----

TEST_F(MariaDbTest, ConnectsOverTcpAndThroughTheSocket) {
  EXPECT_EQ(driver_.Kind(), "MYSQL");
  EXPECT_TRUE(driver_.IsOpen());
  EXPECT_EQ(driver_.CurrentDatabase(), db_.name());
  EXPECT_EQ(QueryValue(driver_, "SELECT DATABASE()"), db_.name());
  EXPECT_GT(driver_.ConnectionId(), 0);
  EXPECT_EQ(QueryValue(driver_, "SELECT CONNECTION_ID()"), std::to_string(driver_.ConnectionId()));
  // Strict mode is off: the session mode holds only NO_ENGINE_SUBSTITUTION.
  EXPECT_EQ(QueryValue(driver_, "SELECT @@SESSION.sql_mode"), "NO_ENGINE_SUBSTITUTION");
  EXPECT_EQ(QueryValue(driver_, "SELECT @@character_set_client"), "latin1");

  MariaDbDriver local;
  local.Connect(db_.SocketParams());
  EXPECT_EQ(QueryValue(local, "SELECT DATABASE()"), db_.name());
  EXPECT_NE(local.ConnectionId(), driver_.ConnectionId());
  // After Close the id reads 0 and work fails with kUnspecified, the same as on a driver that was
  // never connected.
  local.Close();
  EXPECT_FALSE(local.IsOpen());
  EXPECT_EQ(local.ConnectionId(), 0);
  EXPECT_EQ(ErrorOf([&] { local.Execute("SELECT 1"); }), dberr::kUnspecified);
}

std::set<std::string> SocketsOfThisProcess() {
  std::set<std::string> sockets;
  // Linux only: each open descriptor is a symlink, and sockets read as "socket:" followed by an id
  // that is the same in every process sharing the socket. Errors are ignored because a descriptor
  // can vanish while it is listed, such as the one the iterator itself uses.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind("socket:", 0) == 0) sockets.insert(target);
  }
  return sockets;
}

// Descriptors are compared with a snapshot taken before, so sockets that the test process already
// held do not count; exactly two new ones must appear, one per driver.
TEST_F(MariaDbTest, ACommandStartedBesideConnectionsHoldsNoneOfThem) {
  const std::set<std::string> before = SocketsOfThisProcess();
  MariaDbDriver tcp;
  tcp.Connect(db_.Params());
  MariaDbDriver local;
  local.Connect(db_.SocketParams());
  std::set<std::string> connections;
  for (const std::string& s : SocketsOfThisProcess())
    if (before.count(s) == 0) connections.insert(s);
  ASSERT_EQ(connections.size(), 2u);
  // A child started by popen lists its own descriptors. Any connection socket it inherited would
  // show up under the same "socket:" name, so none of the lines may match the two found above.
  FILE* command = popen("for fd in /proc/self/fd/*; do readlink \"$fd\"; done", "r");
  ASSERT_NE(command, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, command) != nullptr) {
    std::string target(line);
    if (!target.empty() && target.back() == '\n') target.pop_back();
    EXPECT_EQ(connections.count(target), 0u) << target;
  }
  pclose(command);
}

TEST_F(MariaDbTest, UnknownDatabaseIsAnErrorAndIsNotCreated) {
  // Connecting to a missing database must fail and must not make one; the admin connection counts
  // it in SCHEMATA to prove the second part.
  std::string absent = UniqueName("absent_");
  MariaDbDriver other;
  std::string description;
  EXPECT_EQ(ErrorOf([&] { other.Connect(db_.server().Params(absent)); }, &description),
            dberr::kNoSuchDatabase);
  EXPECT_NE(description.find("Unknown database"), std::string::npos) << description;
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(db_.admin().Value("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                              "WHERE SCHEMA_NAME = '" +
                              absent + "'"),
            "0");
}

TEST_F(MariaDbTest, BadNamesAreRefusedBeforeReachingTheServer) {
  MariaDbDriver other;
  // The names carry quotes, spaces, statement separators, path steps and dots. Each must fail with
  // kBadName both in Connect and in UseDatabase, and the current database must stay as it was.
  for (std::string bad : {"", "a;DROP DATABASE x", "a b", "a`b", "a'b", "x/../y", "a.b"}) {
    EXPECT_EQ(ErrorOf([&] { other.Connect(db_.server().Params(bad)); }), dberr::kBadName) << bad;
    EXPECT_EQ(ErrorOf([&] { driver_.UseDatabase(bad); }), dberr::kBadName) << bad;
  }
  EXPECT_FALSE(other.IsOpen());
  // Table names are checked too: empty names, leading or doubled dots, spaces and backticks are
  // refused by ListColumns.
  for (std::string bad : {"t`; DROP TABLE x; --", "a..b", "t x", ".t", ""}) {
    EXPECT_EQ(ErrorOf([&] { driver_.ListColumns(bad); }), dberr::kBadName) << bad;
  }
  EXPECT_EQ(driver_.CurrentDatabase(), db_.name());
  EXPECT_EQ(QueryValue(driver_, "SELECT DATABASE()"), db_.name());
}

TEST_F(MariaDbTest, WrongPasswordIsRefused) {
  ScratchUser user(db_, "right");
  // Both transports are tried, since the two host accounts made by ScratchUser are matched
  // separately.
  for (bool socket : {false, true}) {
    ConnectParams params = socket ? db_.SocketParams() : db_.Params();
    params.user = user.name();
    params.password = "wrong";
    MariaDbDriver other;
    std::string description;
    EXPECT_EQ(ErrorOf([&] { other.Connect(params); }, &description), dberr::kUnspecified);
    EXPECT_NE(description.find("Access denied"), std::string::npos) << description;
    // An empty password must be refused as well, not taken as "no password given".
    params.password = "";
    EXPECT_EQ(ErrorOf([&] { other.Connect(params); }), dberr::kUnspecified);
    params.password = "right";
    // The same driver connects after two failed attempts, so a failed Connect leaves nothing
    // behind that blocks the next one.
    EXPECT_EQ(ErrorOf([&] { other.Connect(params); }), 0) << (socket ? "socket" : "tcp");
  }
}

TEST_F(MariaDbTest, PasswordWithQuotesSemicolonsAndBracesWorks) {
  // The password holds single and double quotes, semicolons, braces, a backslash, a backtick, '='
  // and a trailing space, so it passes only if it reaches the server byte for byte.
  const std::string password = "a'b\"c;d{e}f\\g`h=i}j;Pwd={x} ";
  ScratchUser user(db_, password);
  for (bool socket : {false, true}) {
    ConnectParams params = socket ? db_.SocketParams() : db_.Params();
    params.user = user.name();
    params.password = password;
    MariaDbDriver other;
    ASSERT_EQ(ErrorOf([&] { other.Connect(params); }), 0) << (socket ? "socket" : "tcp");
    DbValue current = QueryValue(other, "SELECT CURRENT_USER()");
    ASSERT_TRUE(current);
    // CURRENT_USER() returns user@host; only the user part and the '@' are compared, because the
    // host differs between socket and TCP.
    EXPECT_EQ(current->substr(0, user.name().size() + 1), user.name() + "@");
    // A prefix of the password must not do.
    params.password = password.substr(0, 5);
    EXPECT_EQ(ErrorOf([&] { other.Connect(params); }), dberr::kUnspecified);
  }
  ConnectParams with_nul = db_.Params();
  with_nul.user = user.name();
  // Eight bytes with a NUL at index 3. Whatever the driver makes of that byte, the account's
  // password differs, so Connect must fail with kUnspecified.
  with_nul.password = std::string("a'b\0rest", 8);
  MariaDbDriver other;
  EXPECT_EQ(ErrorOf([&] { other.Connect(with_nul); }), dberr::kUnspecified);
}

TEST_F(MariaDbTest, UnreachableServerAndBadPortAreConnectionErrors) {
  MariaDbDriver other;
  ConnectParams params = db_.Params();
  // Nothing is expected to answer on port 1, and the socket path does not exist. The port strings
  // are not numbers, out of range (70000 is above 65535), zero, or followed by junk, and every one
  // must fail.
  params.port = "1";
  std::string description;
  EXPECT_EQ(ErrorOf([&] { other.Connect(params); }, &description), dberr::kUnspecified);
  EXPECT_FALSE(description.empty());
  params.socket = "/nonexistent/mysqld.sock";
  EXPECT_EQ(ErrorOf([&] { other.Connect(params); }), dberr::kUnspecified);
  for (std::string port : {"abc", "70000", "0", "33x"}) {
    params = db_.Params();
    params.port = port;
    EXPECT_EQ(ErrorOf([&] { other.Connect(params); }), dberr::kUnspecified) << port;
  }
  EXPECT_FALSE(other.IsOpen());
}

// The header promises that an open connection is replaced only once the new one is made. The
// failed Connect must therefore leave the old database current and the connection usable.
TEST_F(MariaDbTest, FailedReconnectKeepsTheOpenConnection) {
  driver_.Execute("CREATE TABLE t (n INT)");
  ConnectParams params = db_.Params();
  params.account = UniqueName("absent_");
  EXPECT_EQ(ErrorOf([&] { driver_.Connect(params); }), dberr::kNoSuchDatabase);
  EXPECT_TRUE(driver_.IsOpen());
  EXPECT_EQ(driver_.CurrentDatabase(), db_.name());
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (1)"), 1);
}

TEST_F(MariaDbTest, CursorOfAClosedConnectionFailsInsteadOfCrashing) {
  // seq_1_to_1000 is a table of MariaDB's Sequence engine. Its 1000 rows are more than one fetch
  // batch, so Next after the first row still needs the server.
  std::unique_ptr<Cursor> cursor = driver_.Query("SELECT seq FROM seq_1_to_1000");
  ASSERT_TRUE(cursor->Next());
  driver_.Close();
  EXPECT_EQ(ErrorOf([&] { cursor->Next(); }), dberr::kUnspecified);

  auto other = std::make_unique<MariaDbDriver>();
  other->Connect(db_.Params());
  cursor = other->Query("SELECT seq FROM seq_1_to_1000");
  ASSERT_TRUE(cursor->Next());
  // The cursor outlives its driver here, and Next must throw instead of using a freed connection;
  // the cursor is then released on its own.
  other.reset();
  EXPECT_EQ(ErrorOf([&] { cursor->Next(); }), dberr::kUnspecified);
  cursor.reset();
}

// ---- Values ----

TEST_F(MariaDbTest, Latin1BytesRoundTripThroughParameters) {
  std::string all;
  // Every byte value except 0 goes through both a latin1 column and a utf8mb4 column, with the
  // statement, the parameters and the result all in the connection's latin1.
  for (int c = 1; c <= 255; ++c) all.push_back(static_cast<char>(c));
  driver_.Execute(
      "CREATE TABLE t (id INT PRIMARY KEY, a TEXT, u TEXT CHARACTER SET utf8mb4) "
      "DEFAULT CHARSET=latin1");
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (?, ?, ?)", {{DbValue("1"), all, all}}), 1);

  Rows rows = QueryAll(driver_, "SELECT a, u, HEX(a) FROM t WHERE id = ?", {DbValue("1")});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], all);
  EXPECT_EQ(rows[0][1], all);
  // Stored as the bytes themselves, not re-encoded on the way in.
  EXPECT_EQ(rows[0][2], Hex(all));
  EXPECT_EQ(QueryValue(driver_, "SELECT id FROM t WHERE a = ? AND u = ?", {all, all}), "1");

  // Marks and accented letters through a plain statement, too.
  std::string marks =
      "caf\xE9\xFE"
      "1\xFD"
      "2\xFC"
      "3";
  driver_.Execute("INSERT INTO t (id, a) VALUES (2, '" + marks + "')");
  EXPECT_EQ(QueryValue(driver_, "SELECT a FROM t WHERE id = 2"), marks);
  EXPECT_EQ(QueryValue(driver_, "SELECT HEX(a) FROM t WHERE id = 2"), Hex(marks));
}

TEST_F(MariaDbTest, NullAndEmptyStayApart) {
  driver_.Execute("CREATE TABLE t (id INT, v TEXT)");
  // Four parameters for two rows in one statement: NULL goes to the first row and the empty string
  // to the second.
  driver_.Execute("INSERT INTO t VALUES (?, ?), (?, ?)",
                  {{DbValue("1"), std::nullopt, DbValue("2"), DbValue("")}});
  Rows rows = QueryAll(driver_, "SELECT id, v FROM t ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], std::nullopt);
  EXPECT_EQ(rows[1][1], DbValue(""));
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t WHERE v IS NULL"), "1");
  EXPECT_EQ(QueryValue(driver_, "SELECT ?", {std::nullopt}), std::nullopt);
  EXPECT_EQ(QueryValue(driver_, "SELECT NULL"), std::nullopt);
}

TEST_F(MariaDbTest, LongValuesAreFetchedWhole) {
  driver_.Execute("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT)");
  std::vector<std::string> values;
  // Lengths sit around 256 and well beyond. Byte i is i * 7 % 256, so byte 0 of each value is NUL
  // and byte 37 is 259 % 256 = 3. Lengths and contents cannot pass if the driver stops at a NUL.
  for (std::size_t size : {255u, 256u, 257u, 4096u, 300000u}) {
    std::string v;
    for (std::size_t i = 0; i < size; ++i) v.push_back(static_cast<char>(i * 7 % 256));
    values.push_back(v);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    driver_.Execute("INSERT INTO t VALUES (?, ?)", {{DbValue(std::to_string(i)), values[i]}});
  }
  // Short columns beside the long one keep their own values.
  Rows rows = QueryAll(driver_, "SELECT id, v, LENGTH(v), 'x' FROM t ORDER BY id");
  ASSERT_EQ(rows.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i));
    ASSERT_TRUE(rows[i][1]);
    EXPECT_EQ(rows[i][1]->size(), values[i].size());
    // Compared with == so that a failure does not print a value of up to 300000 bytes.
    EXPECT_TRUE(*rows[i][1] == values[i]) << "row " << i;
    EXPECT_EQ(rows[i][2], std::to_string(values[i].size()));
    EXPECT_EQ(rows[i][3], "x");
  }
}

TEST_F(MariaDbTest, OtherTypesComeAsTextWithFieldNames) {
  std::unique_ptr<Cursor> cursor = driver_.Query(
      "SELECT 42 AS Whole, 1.50 AS Amount, -7 AS Neg, CAST('2024-01-02' AS DATE) AS Day, "
      "CAST('2024-01-02 03:04:05' AS DATETIME) AS Moment, NULL AS Nothing");
  EXPECT_EQ(cursor->FieldNames(),
            (std::vector<std::string>{"Whole", "Amount", "Neg", "Day", "Moment", "Nothing"}));
  ASSERT_TRUE(cursor->Next());
  EXPECT_EQ(cursor->Row(), (std::vector<DbValue>{"42", "1.50", "-7", "2024-01-02",
                                                 "2024-01-02 03:04:05", std::nullopt}));
  // Next stays false after the end; a second call after the end does not throw.
  EXPECT_FALSE(cursor->Next());
  EXPECT_FALSE(cursor->Next());
}

// ---- Statements ----

TEST_F(MariaDbTest, ExecuteCountsMatchedRowsNotOnlyChangedOnes) {
  driver_.Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (1, 'x'), (2, 'x'), (3, 'y')"), 3);
  // Row 1 already holds 'x', so nothing changes, yet the count is 1: the driver reports matched
  // rows, not changed ones.
  EXPECT_EQ(driver_.Execute("UPDATE t SET v = 'x' WHERE id = 1"), 1);
  EXPECT_EQ(driver_.Execute("UPDATE t SET v = ? WHERE id = ?", {{DbValue("x"), DbValue("2")}}), 1);
  // After the two updates above, rows 1 and 2 hold 'x' and row 3 holds 'y'. Only row 3 changes
  // here, yet all 3 matched rows are counted.
  EXPECT_EQ(driver_.Execute("UPDATE t SET v = 'x'"), 3);
  EXPECT_EQ(driver_.Execute("UPDATE t SET v = 'z' WHERE id = 99"), 0);
  EXPECT_EQ(driver_.Execute("DELETE FROM t WHERE v = ?", {{DbValue("x")}}), 3);
  // Rows returned to Execute are read and counted, and the connection goes on.
  driver_.Execute("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
  // Execute on a SELECT drains the result and returns the number of rows, 2, so the next statement
  // finds the connection free.
  EXPECT_EQ(driver_.Execute("SELECT * FROM t"), 2);
  EXPECT_EQ(driver_.Execute("SELECT * FROM t WHERE id = ?", {{DbValue("2")}}), 1);
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t"), "2");
}

TEST_F(MariaDbTest, NoStrictMode) {
  driver_.Execute("CREATE TABLE t (c CHAR(3), n INT)");
  // Without strict mode the server trims 'abcdef' to the three bytes of CHAR(3) and reads '12x' as
  // 12, with warnings instead of an error.
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (?, ?)", {{DbValue("abcdef"), DbValue("12x")}}),
            1);
  Rows rows = QueryAll(driver_, "SELECT c, n FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<DbValue>{"abc", "12"}));
}

TEST_F(MariaDbTest, ProcedureCallLeavesTheConnectionUsable) {
  driver_.Execute("CREATE TABLE t (n INT)");
  driver_.Execute("CREATE PROCEDURE fill(IN k INT) BEGIN INSERT INTO t VALUES (k); END");
  driver_.Execute("CALL fill(1)");
  driver_.Execute("CALL fill(?)", {{DbValue("2")}});
  EXPECT_EQ(QueryValue(driver_, "SELECT SUM(n) FROM t"), "3");

  driver_.Execute("CREATE PROCEDURE listing() BEGIN SELECT n FROM t ORDER BY n; END");
  // The cursor of a procedure call stays open while another CALL runs. Its rows are still only 1
  // and 2, because the result was made before fill(3) ran.
  std::unique_ptr<Cursor> listed = driver_.Query("CALL listing()");
  EXPECT_EQ(driver_.Execute("CALL fill(3)"), 1);
  EXPECT_EQ(ReadAll(*listed), (Rows{{DbValue("1")}, {DbValue("2")}}));
  // Through Execute a CALL that returns rows counts them, here 3.
  EXPECT_EQ(driver_.Execute("CALL listing()"), 3);
  EXPECT_EQ(QueryValue(driver_, "SELECT SUM(n) FROM t"), "6");
}

TEST_F(MariaDbTest, OnlyOneStatementPerCall) {
  driver_.Execute("CREATE TABLE t (n INT)");
  // Each text is refused whole, with kErrorsInCommand. The count of 0 afterwards shows that the
  // INSERT before the separator did not run either.
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("INSERT INTO t VALUES (1); DROP TABLE t"); }),
            dberr::kErrorsInCommand);
  EXPECT_EQ(ErrorOf([&] { driver_.Query("SELECT 1; DROP TABLE t"); }), dberr::kErrorsInCommand);
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t"), "0");
}

TEST_F(MariaDbTest, ParameterCountMustMatch) {
  driver_.Execute("CREATE TABLE t (a INT, b INT)");
  std::string description;
  // Too few values are refused, and the description names the 2 parameters the statement expects;
  // values given to a text without markers are refused too.
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("INSERT INTO t VALUES (?, ?)", {{DbValue("1")}}); },
                    &description),
            dberr::kErrorsInCommand);
  EXPECT_NE(description.find("2 parameter"), std::string::npos) << description;
  EXPECT_EQ(ErrorOf([&] { driver_.Query("SELECT a FROM t", {{DbValue("1")}}); }),
            dberr::kErrorsInCommand);
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (1, 2)"), 1);
}

// ---- Cursors ----

TEST_F(MariaDbTest, CursorStreamsWhileOtherStatementsRunOnTheSameConnection) {
  // Every 1000 rows the loop writes on the same connection, including to a row the cursor has
  // already passed. The read-only cursor's rows stay in order and unchanged.
  constexpr int kRows = 100000;
  driver_.Execute("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(20))");
  driver_.Execute("CREATE TABLE counter (n INT)");
  driver_.Execute("INSERT INTO counter VALUES (0)");
  EXPECT_EQ(driver_.Execute("INSERT INTO big SELECT seq, CONCAT('row', seq) FROM seq_1_to_" +
                            std::to_string(kRows)),
            kRows);
  // The second column of the status row is the counter; it is read before and after so that
  // earlier statements do not count.
  std::string fetches_before =
      QueryAll(driver_, "SHOW SESSION STATUS LIKE 'Com_stmt_fetch'").at(0).at(1).value_or("");

  std::unique_ptr<Cursor> cursor =
      driver_.Query("SELECT id, v FROM big WHERE id > ? ORDER BY id", {{DbValue("0")}});
  EXPECT_EQ(cursor->FieldNames(), (std::vector<std::string>{"id", "v"}));
  int seen = 0;
  while (cursor->Next()) {
    ++seen;
    const std::vector<DbValue>& row = cursor->Row();
    ASSERT_EQ(row[0], std::to_string(seen));
    ASSERT_EQ(row[1], "row" + std::to_string(seen));
    if (seen % 1000 == 0) {
      ASSERT_EQ(driver_.Execute("UPDATE counter SET n = n + 1"), 1);
      ASSERT_EQ(driver_.Execute("UPDATE big SET v = ? WHERE id = ?",
                                {{DbValue("changed"), DbValue(std::to_string(seen))}}),
                1);
      ASSERT_EQ(QueryValue(driver_, "SELECT n FROM counter"), std::to_string(seen / 1000));
    }
  }
  EXPECT_EQ(seen, kRows);
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM big WHERE v = 'changed'"), "100");

  // The rows came through the server's cursor, a prefetch batch per round trip, not at once.
  std::string fetches_after =
      QueryAll(driver_, "SHOW SESSION STATUS LIKE 'Com_stmt_fetch'").at(0).at(1).value_or("");
  // With 100000 rows and batches of at most 256, there must be at least 100000 / 256 = 390
  // fetches. Fewer would mean the rows came in fewer, larger reads.
  EXPECT_GE(std::stoll(fetches_after) - std::stoll(fetches_before), kRows / 256);
}

TEST_F(MariaDbTest, TwoCursorsInterleave) {
  driver_.Execute("CREATE TABLE t (n INT)");
  driver_.Execute("INSERT INTO t SELECT seq FROM seq_1_to_600");
  // 600 rows each, more than one batch, so each cursor must fetch again while the other is still
  // open on the same connection.
  std::unique_ptr<Cursor> up = driver_.Query("SELECT n FROM t ORDER BY n");
  std::unique_ptr<Cursor> down = driver_.Query("SELECT n FROM t ORDER BY n DESC");
  for (int i = 1; i <= 600; ++i) {
    ASSERT_TRUE(up->Next());
    ASSERT_TRUE(down->Next());
    ASSERT_EQ(up->Row()[0], std::to_string(i));
    ASSERT_EQ(down->Row()[0], std::to_string(601 - i));
  }
  EXPECT_FALSE(up->Next());
  EXPECT_FALSE(down->Next());
}

TEST_F(MariaDbTest, StatementsWithoutCursorsStillLeaveTheConnectionFree) {
  driver_.Execute("CREATE TABLE a_table (n INT)");
  driver_.Execute("CREATE TABLE b_table (n INT)");
  // SHOW is prepared but gets no server cursor; EXECUTE cannot be prepared at all.
  std::unique_ptr<Cursor> shown = driver_.Query("SHOW TABLES");
  // The doubled quotes inside the literal give the value 's' in the server-side prepared text.
  driver_.Execute("PREPARE pick FROM 'SELECT seq, ''s'' FROM seq_1_to_3'");
  std::unique_ptr<Cursor> picked = driver_.Query("EXECUTE pick");
  // This INSERT runs while both results are unread, so those results must already be off the
  // connection.
  EXPECT_EQ(driver_.Execute("INSERT INTO a_table VALUES (1)"), 1);
  EXPECT_EQ(ReadAll(*shown), (Rows{{DbValue("a_table")}, {DbValue("b_table")}}));
  EXPECT_EQ(picked->FieldNames().size(), 2u);
  EXPECT_EQ(ReadAll(*picked), (Rows{{DbValue("1"), DbValue("s")},
                                    {DbValue("2"), DbValue("s")},
                                    {DbValue("3"), DbValue("s")}}));
  // A statement without rows gives an empty cursor, and is carried out.
  std::unique_ptr<Cursor> none = driver_.Query("UPDATE a_table SET n = 5");
  EXPECT_TRUE(none->FieldNames().empty());
  EXPECT_FALSE(none->Next());
  EXPECT_EQ(QueryValue(driver_, "SELECT n FROM a_table"), "5");
}

// ---- Catalog ----

TEST_F(MariaDbTest, ListTablesInServerOrderWithViews) {
  // A new database has no tables. The list comes back sorted by name, not in the order of creation
  // (b_second was made first), and a view is typed VIEW.
  EXPECT_TRUE(driver_.ListTables().empty());
  driver_.Execute("CREATE TABLE b_second (n INT)");
  driver_.Execute("CREATE TABLE a_first (n INT)");
  driver_.Execute("CREATE VIEW c_view AS SELECT n FROM a_first");
  std::vector<TableInfo> tables = driver_.ListTables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].name, "a_first");
  EXPECT_EQ(tables[0].type, "TABLE");
  EXPECT_EQ(tables[1].name, "b_second");
  EXPECT_EQ(tables[1].type, "TABLE");
  EXPECT_EQ(tables[2].name, "c_view");
  EXPECT_EQ(tables[2].type, "VIEW");
}

TEST_F(MariaDbTest, ListColumnsInDeclaredOrder) {
  // The name needs backticks in SQL but is passed to ListColumns bare. A hyphen and a single inner
  // dot are accepted, unlike the names refused above.
  driver_.Execute("CREATE TABLE `my-file.v2` (id INT, name VARCHAR(25), memo TEXT, k CHAR(8))");
  std::vector<ColumnInfo> columns = driver_.ListColumns("my-file.v2");
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0].name, "id");
  // Only the prefix is checked, since the server may add a display width to the int type.
  EXPECT_EQ(columns[0].type.substr(0, 3), "int");
  EXPECT_EQ(columns[1].name, "name");
  EXPECT_EQ(columns[1].type, "varchar(25)");
  EXPECT_EQ(columns[2].name, "memo");
  EXPECT_EQ(columns[2].type, "text");
  EXPECT_EQ(columns[3].name, "k");
  EXPECT_EQ(columns[3].type, "char(8)");
  EXPECT_EQ(ErrorOf([&] { driver_.ListColumns("missing"); }), dberr::kNoSuchTable);
}

TEST_F(MariaDbTest, TableNamesAreFoldedToLowerCase) {
  // The test server itself must fold names. The table made as MixedCase is found under any case
  // and is listed in lower case.
  EXPECT_EQ(QueryValue(driver_, "SELECT @@lower_case_table_names"), "1");
  driver_.Execute("CREATE TABLE MixedCase (n INT)");
  EXPECT_EQ(driver_.Execute("INSERT INTO MIXEDCASE VALUES (1)"), 1);
  EXPECT_EQ(QueryValue(driver_, "SELECT n FROM mixedcase"), "1");
  ASSERT_EQ(driver_.ListTables().size(), 1u);
  EXPECT_EQ(driver_.ListTables()[0].name, "mixedcase");
  EXPECT_EQ(driver_.ListColumns("MIXEDcase").size(), 1u);
}

TEST_F(MariaDbTest, UseDatabaseMovesOnlyWhenTheDatabaseExists) {
  ScratchDatabase second;
  // Tables of the second database are made through the admin connection, so driver_ never uses
  // that database before UseDatabase.
  second.Admin("CREATE TABLE `" + second.name() + "`.t (n INT)");
  second.Admin("INSERT INTO `" + second.name() + "`.t VALUES (7)");
  driver_.Execute("CREATE TABLE t (n INT)");
  driver_.Execute("INSERT INTO t VALUES (1)");

  driver_.UseDatabase(second.name());
  EXPECT_EQ(driver_.CurrentDatabase(), second.name());
  EXPECT_EQ(QueryValue(driver_, "SELECT n FROM t"), "7");

  std::string absent = UniqueName("absent_");
  // A missing database fails with kNoSuchDatabase, leaves the driver in the second database, and
  // is not created.
  EXPECT_EQ(ErrorOf([&] { driver_.UseDatabase(absent); }), dberr::kNoSuchDatabase);
  EXPECT_EQ(driver_.CurrentDatabase(), second.name());
  EXPECT_EQ(QueryValue(driver_, "SELECT n FROM t"), "7");
  EXPECT_EQ(db_.admin().Value("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                              "WHERE SCHEMA_NAME = '" +
                              absent + "'"),
            "0");

  driver_.UseDatabase(db_.name());
  EXPECT_EQ(QueryValue(driver_, "SELECT n FROM t"), "1");
}

// ---- Errors ----

TEST_F(MariaDbTest, ErrorsCarryTheServersNumberMapping) {
  driver_.Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(5) NOT NULL)");
  driver_.Execute("INSERT INTO t VALUES (1, 'a')");
  std::string description;

  // Each failure maps the server's error to a dberr number. The server's own text stays in the
  // description, both with and without parameters.
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("SELECT * FROM missing"); }, &description),
            dberr::kNoSuchTable);
  EXPECT_NE(description.find("missing' doesn't exist"), std::string::npos) << description;
  EXPECT_EQ(ErrorOf([&] { driver_.Query("SELECT * FROM missing WHERE a = ?", {{DbValue("1")}}); }),
            dberr::kNoSuchTable);

  EXPECT_EQ(ErrorOf([&] { driver_.Execute("INSERT INTO t VALUES (1, 'b')"); }, &description),
            dberr::kIntegrity);
  EXPECT_NE(description.find("Duplicate entry"), std::string::npos) << description;
  EXPECT_EQ(ErrorOf([&] {
              driver_.Execute("INSERT INTO t VALUES (?, ?)", {{DbValue("1"), DbValue("c")}});
            }),
            dberr::kIntegrity);
  // A NULL value for a NOT NULL column fails even without strict mode, because the insert has only
  // one row.
  EXPECT_EQ(ErrorOf([&] {
              driver_.Execute("INSERT INTO t VALUES (?, ?)", {{DbValue("2"), std::nullopt}});
            }),
            dberr::kIntegrity);

  // A syntax error and an unknown column both map to kErrorsInCommand.
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("SELEKT 1"); }, &description), dberr::kErrorsInCommand);
  EXPECT_NE(description.find("SQL syntax"), std::string::npos) << description;
  EXPECT_EQ(ErrorOf([&] { driver_.Query("SELEKT ?", {{DbValue("1")}}); }), dberr::kErrorsInCommand);
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("SELECT nosuchcolumn FROM t"); }),
            dberr::kErrorsInCommand);

  // After all of these the connection still works.
  EXPECT_EQ(QueryValue(driver_, "SELECT v FROM t WHERE id = 1"), "a");
}

// No fixture here: the driver was never connected. UseDatabase gets a valid name, so its error
// comes from the missing connection, not from the name check.
TEST(MariaDbClosedTest, ADriverNeverConnectedRefusesWork) {
  MariaDbDriver driver;
  EXPECT_FALSE(driver.IsOpen());
  EXPECT_EQ(driver.CurrentDatabase(), "");
  EXPECT_EQ(driver.ConnectionId(), 0);
  EXPECT_EQ(ErrorOf([&] { driver.Execute("SELECT 1"); }), dberr::kUnspecified);
  EXPECT_EQ(ErrorOf([&] { driver.Query("SELECT 1"); }), dberr::kUnspecified);
  EXPECT_EQ(ErrorOf([&] { driver.ListTables(); }), dberr::kUnspecified);
  EXPECT_EQ(ErrorOf([&] { driver.UseDatabase("mysql"); }), dberr::kUnspecified);
}

// ---- Cancelling ----

TEST_F(MariaDbTest, AStatementThatRunsForeverIsCancelledFromAnotherThreadAndTheConnectionLives) {
  // With nothing running, Interrupt must leave no pending kill behind that would stop the next
  // statement.
  driver_.Interrupt();  // nothing runs: nothing happens
  EXPECT_EQ(QueryValue(driver_, "SELECT 1"), "1");
  const auto t0 = std::chrono::steady_clock::now();
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    driver_.Interrupt();
  });
  std::string why;
  const int number =
      ErrorOf([&] { QueryAll(driver_, "SELECT MAX(MD5(seq)) FROM seq_1_to_100000000000"); }, &why);
  stopper.join();
  EXPECT_NE(number, 0) << "a cancelled statement fails";
  EXPECT_NE(why.find("interrupted"), std::string::npos) << why;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(QueryValue(driver_, "SELECT 2"), "2");
}

// ---- Connections the server closes ----

// Ends `driver`'s connection from the server's side, as a restart of the server does, and
// waits until the server has let it go.
void KillConnection(ScratchDatabase& db, Driver& driver) {
  // Polls at most 200 times, 10 ms apart, about 2 seconds in all. FAIL() records the failure and
  // returns, which it may do only in a function returning void.
  const std::string id = std::to_string(driver.ConnectionId());
  db.Admin("KILL CONNECTION " + id);
  for (int i = 0; i < 200; ++i) {
    if (db.admin().Value("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id) == "0")
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "connection " << id << " was not ended";
}

TEST_F(MariaDbTest, AConnectionTheServerClosedIsMadeAgainAndOnlyWhatCannotHaveRunIsRunAgain) {
  int reconnects = 0;
  // The hook counts how many connections have been made anew.
  driver_.SetReconnectHook([&] { ++reconnects; });
  driver_.Execute("CREATE TABLE t (n INT)");

  // Idle when the server closed it: the change goes to a new connection, once.
  const std::int64_t first = driver_.ConnectionId();
  KillConnection(db_, driver_);
  // The connection was idle when it was killed, so the driver finds it closed before sending. The
  // INSERT goes once to a new connection, which has a new id.
  EXPECT_EQ(driver_.Execute("INSERT INTO t VALUES (1)"), 1);
  EXPECT_NE(driver_.ConnectionId(), first);
  EXPECT_EQ(reconnects, 1);
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t"), "1");

  // A transaction goes with its connection: the statement after it says so, and the session
  // goes on.
  driver_.Begin();
  driver_.Execute("INSERT INTO t VALUES (2)");
  KillConnection(db_, driver_);
  std::string why;
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("INSERT INTO t VALUES (3)"); }, &why),
            dberr::kUnspecified);
  EXPECT_NE(why.find("has been made again: the work under way was undone"), std::string::npos)
      << why;
  // Clears the driver's record of the lost transaction. The count of 1 shows that row 2 went away
  // with its connection.
  driver_.RollbackQuietly();
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t"), "1");
  EXPECT_EQ(reconnects, 2);

  // Lost while it ran: a read runs again; a change is not, and its fate is not claimed.
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KillConnection(db_, driver_);
  });
  // The kill lands during the 1-second sleep. A read outside a transaction is run again on the new
  // connection and still returns 7.
  EXPECT_EQ(QueryValue(driver_, "SELECT 7 FROM (SELECT SLEEP(1)) s"), "7");
  killer.join();
  killer = std::thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KillConnection(db_, driver_);
  });
  // A change lost while it ran is not run again, because it may already have been applied. The
  // count staying at 1 shows that it did not take effect.
  EXPECT_EQ(ErrorOf([&] { driver_.Execute("INSERT INTO t SELECT 4 FROM (SELECT SLEEP(1)) s"); },
                    &why),
            dberr::kUnspecified);
  killer.join();
  EXPECT_NE(why.find("whether the change was kept is not known"), std::string::npos) << why;
  EXPECT_EQ(QueryValue(driver_, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(MariaDbTest, AConnectionThatCannotBeMadeAgainSaysSoAndIsTriedAgainByTheNextStatement) {
  // A driver under a scratch account, so the password can be changed to make reconnecting fail
  // while driver_ is left alone.
  ScratchUser user(db_, "pw");
  ConnectParams params = db_.Params();
  params.user = user.name();
  params.password = "pw";
  MariaDbDriver own;
  own.Connect(params);
  own.Execute("CREATE TABLE t (n INT)");
  const auto password = [&](const std::string& to) {
    for (const char* host : {"localhost", "127.0.0.1"})
      db_.Admin("ALTER USER '" + user.name() + "'@'" + host + "' IDENTIFIED BY '" + to + "'");
  };
  password("other");
  KillConnection(db_, own);
  std::string why;
  EXPECT_EQ(ErrorOf([&] { own.Execute("INSERT INTO t VALUES (1)"); }, &why), dberr::kUnspecified);
  // The reconnect fails before the INSERT is sent, so the description can say plainly that nothing
  // was done.
  EXPECT_NE(why.find("cannot be made again now (Access denied"), std::string::npos) << why;
  EXPECT_NE(why.find("nothing was done"), std::string::npos) << why;
  password("pw");
  // With the password restored, the next statement makes the connection again and runs.
  EXPECT_EQ(own.Execute("INSERT INTO t VALUES (1)"), 1);
  EXPECT_EQ(QueryValue(own, "SELECT COUNT(*) FROM t"), "1");

  // A transaction lost while the server stays away is told once, not by every statement after.
  own.Begin();
  own.Execute("INSERT INTO t VALUES (2)");
  password("other");
  KillConnection(db_, own);
  // Only the first statement after the loss reports the undone transaction; later failures say
  // only that nothing was done.
  EXPECT_EQ(ErrorOf([&] { own.Execute("INSERT INTO t VALUES (3)"); }, &why), dberr::kUnspecified);
  EXPECT_NE(why.find("the work under way was undone"), std::string::npos) << why;
  EXPECT_EQ(ErrorOf([&] { own.Execute("INSERT INTO t VALUES (4)"); }, &why), dberr::kUnspecified);
  EXPECT_NE(why.find("nothing was done"), std::string::npos) << why;
  password("pw");
  EXPECT_EQ(own.Execute("INSERT INTO t VALUES (5)"), 1);
  // Row 2 went with its transaction, and rows 3 and 4 were never sent, so only 1 and 5 remain.
  EXPECT_EQ(QueryValue(own, "SELECT GROUP_CONCAT(n ORDER BY n) FROM t"), "1,5");
}

// ---- Kept statements and look-ups ----

Rows LookupAll(Driver& driver, std::string_view sql, std::vector<DbValue> params) {
  // Look-ups return a cursor like Query; the rows are read out the same way.
  std::unique_ptr<Cursor> cursor = driver.Lookup(sql, params);
  return ReadAll(*cursor);
}

TEST_F(MariaDbTest, LookupsReadWholeRowsAndKeptStatementsFollowTheirTables) {
  driver_.Execute("CREATE TABLE items (A0 VARCHAR(20) PRIMARY KEY, A1 LONGTEXT)");
  // The 70000-byte value sits among short ones, and the statement text is reused in three rounds.
  const std::string wide(70000, '\xFD');
  for (const auto& [id, value] : {std::pair<std::string, std::string>{"a", "1"}, {"b", wide}})
    driver_.Execute("INSERT INTO items VALUES (?, ?)", std::vector<DbValue>{id, value});
  const std::string byKey = "SELECT * FROM items WHERE A0 = ?";
  // The same text again and again, a value longer than a column buffer among them.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(LookupAll(driver_, byKey, {"a"}), (Rows{{"a", "1"}}));
    EXPECT_EQ(LookupAll(driver_, byKey, {"b"}), (Rows{{"b", wide}}));
    EXPECT_TRUE(LookupAll(driver_, byKey, {"none"}).empty());
  }
  // A changed table: the kept statement answers with its new columns.
  driver_.Execute("ALTER TABLE items ADD COLUMN A2 TEXT");
  driver_.Execute("UPDATE items SET A2 = ? WHERE A0 = ?", std::vector<DbValue>{"two", "a"});
  // After ALTER TABLE the same text returns three columns, so SELECT * is taken from the table as
  // it now is.
  EXPECT_EQ(LookupAll(driver_, byKey, {"a"}), (Rows{{"a", "1", "two"}}));
  // A dropped table fails the look-up; made again, the same text finds the new rows.
  driver_.Execute("DROP TABLE items");
  // Once the table is dropped the look-up fails with kNoSuchTable; the same text works again when
  // the table is made anew.
  EXPECT_EQ(ErrorOf([&] { LookupAll(driver_, byKey, {"a"}); }), dberr::kNoSuchTable);
  driver_.Execute("CREATE TABLE items (A0 VARCHAR(20) PRIMARY KEY, A1 TEXT)");
  driver_.Execute("INSERT INTO items VALUES (?, ?)", std::vector<DbValue>{"a", "again"});
  EXPECT_EQ(LookupAll(driver_, byKey, {"a"}), (Rows{{"a", "again"}}));
}

// A one-off look-up (a login's reads of its user, the catalog, the sessions) is sent with its
// execution at once: it reads what a cursor reads, value for value, and its failures are the
// same failures, after which the connection goes on.
TEST_F(MariaDbTest, OneOffLookupsReadWhatACursorReads) {
  driver_.Execute("CREATE TABLE t (k INT PRIMARY KEY, v LONGTEXT, d DOUBLE, m DATETIME(3))");
  for (int k = 1; k <= 300; ++k)
    driver_.Execute("INSERT INTO t VALUES (?, ?, ?, ?)",
                    std::vector<DbValue>{std::to_string(k),
                                         k == 7 ? DbValue() : DbValue(std::string(k * 3, 'x')),
                                         std::to_string(k) + ".25", "2024-01-02 03:04:05.125"});
  for (const char* sql : {"SELECT * FROM t ORDER BY k", "SELECT COUNT(*), MAX(d) FROM t",
                          "SELECT * FROM t WHERE k = 0", "SHOW TABLES"}) {
    // The look-up, without parameters, and a cursor must give equal rows: all the rows, an
    // aggregate, an empty result and a SHOW.
    EXPECT_EQ(LookupAll(driver_, sql, {}), QueryAll(driver_, sql)) << sql;
  }
  EXPECT_EQ(driver_.Lookup("SELECT k AS Key1, v FROM t")->FieldNames(),
            (std::vector<std::string>{"Key1", "v"}));
  EXPECT_EQ(ErrorOf([&] { LookupAll(driver_, "SELECT * FROM missing", {}); }), dberr::kNoSuchTable);
  EXPECT_EQ(ErrorOf([&] { LookupAll(driver_, "SELEC 1", {}); }), dberr::kErrorsInCommand);
  // After two failing look-ups the connection must still answer a plain one.
  EXPECT_EQ(LookupAll(driver_, "SELECT k FROM t WHERE k = 2", {}), (Rows{{"2"}}));
  // A keyed look-up reads a floating-point number as a cursor does too.
  EXPECT_EQ(LookupAll(driver_, "SELECT d, d * 2 FROM t WHERE k = ?", {"3"}),
            (Rows{{"3.25", "6.5"}}));
}

TEST_F(MariaDbTest, KeptStatementsRunInTheDatabaseTheyAreUsedIn) {
  ScratchDatabase second;
  second.Admin("CREATE TABLE `" + second.name() + "`.t (k INT, n INT)");
  second.Admin("INSERT INTO `" + second.name() + "`.t VALUES (1, 7)");
  driver_.Execute("CREATE TABLE t (k INT, n INT)");
  driver_.Execute("INSERT INTO t VALUES (1, 1)");
  const std::string sql = "SELECT n FROM t WHERE k = ?";
  const std::string bump = "UPDATE t SET n = n + 1 WHERE k = ?";
  // The look-up reads 1 before the bump in the first database.
  EXPECT_EQ(LookupAll(driver_, sql, {"1"}), (Rows{{"1"}}));
  driver_.Execute(bump, std::vector<DbValue>{"1"});
  driver_.UseDatabase(second.name());
  // The same text in the second database reads that database's row, 7, not the first one's. Its
  // UPDATE then changes only that row: 7 becomes 8.
  EXPECT_EQ(LookupAll(driver_, sql, {"1"}), (Rows{{"7"}}));
  EXPECT_EQ(driver_.Execute(bump, std::vector<DbValue>{"1"}), 1);
  EXPECT_EQ(LookupAll(driver_, sql, {"1"}), (Rows{{"8"}}));
  driver_.UseDatabase(db_.name());
  // Back in the first database the row reads 2, bumped once, so nothing run in the second database
  // reached it.
  EXPECT_EQ(LookupAll(driver_, sql, {"1"}), (Rows{{"2"}}));
}

TEST_F(MariaDbTest, LookupsAndWritesRunWhileACursorOfTheSameTextStreams) {
  driver_.Execute("CREATE TABLE t (k INT PRIMARY KEY, n INT)");
  for (int k = 1; k <= 600; ++k)
    driver_.Execute("INSERT INTO t VALUES (?, ?)",
                    std::vector<DbValue>{std::to_string(k), std::to_string(k)});
  const std::string sql = "SELECT k, n FROM t WHERE k >= ? ORDER BY k";
  std::unique_ptr<Cursor> listing = driver_.Query(sql, std::vector<DbValue>{"1"});
  int seen = 0;
  while (listing->Next()) {
    ++seen;
    const std::string k = *listing->Row()[0];
    // The look-up uses the very text of the open cursor, with another parameter, on every one of
    // the 600 rows. It must not disturb the cursor's position or rows.
    EXPECT_EQ(LookupAll(driver_, sql, {"600"}), (Rows{{"600", "600"}}));
    // n = n changes nothing, but the matched row still counts 1.
    EXPECT_EQ(driver_.Execute("UPDATE t SET n = n WHERE k = ?", std::vector<DbValue>{k}), 1);
  }
  EXPECT_EQ(seen, 600);
  // Many different texts: the oldest kept ones go, every one still runs.
  for (int i = 0; i < 80; ++i) {
    const std::string text = "SELECT n + " + std::to_string(i) + " FROM t WHERE k = ?";
    EXPECT_EQ(LookupAll(driver_, text, {"1"}), (Rows{{std::to_string(1 + i)}}));
  }
  // A closed and reopened connection prepares afresh.
  driver_.Close();
  driver_.Connect(db_.Params());
  // After Close and Connect the text last used before must be prepared again on the new
  // connection.
  EXPECT_EQ(LookupAll(driver_, sql, {"600"}), (Rows{{"600", "600"}}));
}

}  // namespace
}  // namespace orvik
