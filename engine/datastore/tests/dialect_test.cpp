// What each datastore's dialect answers: names, quoting, the statements that differ, and
// where a port reaches the system account's tables.

#include "engine/datastore/dialect.h"

#include <gtest/gtest.h>

#include "engine/datastore/kinds/datastore_kinds.h"

namespace orvik {
namespace {

// DialectOf matches these upper-case names exactly: the loop below shows that "jet" in lower case
// reaches nothing.
const Dialect& Embedded() { return DialectOf("JET"); }
const Dialect& MariaDb() { return DialectOf("MYSQL"); }
const Dialect& SqlServer() { return DialectOf("MSSQL"); }

TEST(DialectTest, EachSettingHasOneAndAnUnknownOneReachesNothing) {
  EXPECT_EQ(Embedded().connections().Kind(), "JET");
  EXPECT_EQ(MariaDb().connections().Kind(), "MYSQL");
  EXPECT_EQ(SqlServer().connections().Kind(), "MSSQL");
  // Empty, unregistered and wrongly cased names all get a dialect with no datastore and no session
  // numbering, and no kind entry.
  for (const char* other : {"", "ORACLE", "jet"}) {
    const Dialect& none = DialectOf(other);
    EXPECT_FALSE(none.connections().ReachesDatastore()) << other;
    EXPECT_EQ(FindDatastoreKind(other), nullptr);
    EXPECT_EQ(none.connections().Numbering(), SessionNumbering::kNone);
  }
  // Compares addresses, so DialectOf must return the kind's own dialect member, not an equal copy.
  for (const DatastoreKind& kind : DatastoreKinds())
    EXPECT_EQ(&DialectOf(kind.name), &kind.dialect);
  // Another account is reached by a connection of its own on the embedded store, by the one
  // connection on a server.
  int made = 0;
  // Counts each call; the empty driver it returns is enough because only the count is checked.
  const AccountConnector connect = [&](const std::string&) {
    ++made;
    return std::shared_ptr<Driver>();
  };
  FindDatastoreKind("JET")->accounts.Open(nullptr, "dm", "sales", connect);
  EXPECT_EQ(made, 1);
  // The count stays at 1: opening another account on the server kind makes no call to the
  // connector.
  FindDatastoreKind("MYSQL")->accounts.Open(nullptr, "dm", "sales", connect);
  EXPECT_EQ(made, 1);
  // Only a login sees a server's accounts.
  EXPECT_FALSE(
      FindDatastoreKind("MYSQL")->accounts.Exists({"/nowhere", nullptr}, "dm").has_value());
}

TEST(DialectTest, TablesAreNamedAsEachServerReachesThem) {
  // Arguments are account, table and the current account. The embedded store drops the account;
  // MariaDB lowercases and always qualifies; SQL Server leaves the name bare in its own database
  // and writes Sales..Cust otherwise, the empty middle part leaving the schema to the server's
  // default.
  EXPECT_EQ(Embedded().names().TableName("Sales", "Cust", "DM"), "Cust");
  EXPECT_EQ(MariaDb().names().TableName("Sales", "Cust", "Sales"), "sales.cust");
  EXPECT_EQ(SqlServer().names().TableName("Sales", "Cust", "Sales"), "Cust");
  EXPECT_EQ(SqlServer().names().TableName("Sales", "Cust", "dm"), "Sales..Cust");
  // Writes to another account switch the connection on SQL Server alone.
  EXPECT_TRUE(SqlServer().names().WritesSwitchAccount());
  EXPECT_FALSE(MariaDb().names().WritesSwitchAccount());
  // SQL Server writes after switching database, so its written name stays bare; MariaDB's keeps
  // the account.
  EXPECT_EQ(SqlServer().names().WrittenTableName("Sales", "Cust"), "Cust");
  EXPECT_EQ(MariaDb().names().WrittenTableName("Sales", "Cust"), "sales.cust");
  // Dictionary names on SQL Server always carry the database; the embedded store's stay bare.
  EXPECT_EQ(SqlServer().names().DictionaryName("Sales", "Cust"), "Sales..Cust");
  EXPECT_EQ(Embedded().names().DictionaryName("Sales", "Cust"), "Cust");
  // Only MariaDB folds statement names to lower case, like its table names.
  EXPECT_EQ(MariaDb().names().StatementName("ORDERS"), "orders");
  EXPECT_EQ(SqlServer().names().StatementName("ORDERS"), "ORDERS");
}

TEST(DialectTest, TextIsQuotedForEachServer) {
  // The embedded store and SQL Server only double the single quote. MariaDB puts a backslash
  // before the quote, the backslash and the double quote, so five characters become eight.
  EXPECT_EQ(Embedded().names().QuotedText("O'X"), "O''X");
  EXPECT_EQ(SqlServer().names().QuotedText("O'X\\"), "O''X\\");
  EXPECT_EQ(MariaDb().names().QuotedText("O'X\\\""), "O\\'X\\\\\\\"");
  EXPECT_EQ(Embedded().names().FirstCharacter("A1"), "SUBSTR(A1,1,1)");
  EXPECT_EQ(MariaDb().names().FirstCharacter("A1"), "LEFT(A1,1)");
}

TEST(DialectTest, TheStatementsThatMakeTables) {
  // The count, here 2, adds A1 and A2 after the key A0. The embedded key is folded by NOCASE and
  // must be text of 1 to 25 characters.
  EXPECT_EQ(Embedded().schema().FileTableSql(TableTemplate::kDataColumns, "t", 2),
            "CREATE TABLE t(A0 CHAR(25) COLLATE NOCASE CONSTRAINT idxItemID PRIMARY KEY "
            "CONSTRAINT ItemIDLength CHECK (typeof(A0) = 'text' AND length(A0) BETWEEN 1 AND 25), "
            "A1 TEXT, A2 TEXT)");
  // The embedded store's tables come with the index of their folded keys; the servers'
  // collations do without.
  const auto dictionary = Embedded().schema().FileTableStatements(TableTemplate::kDictionary, "t");
  // The second statement is the unique index on the table name with _dict appended.
  ASSERT_EQ(dictionary.size(), 2u);
  EXPECT_EQ(dictionary[1].substr(0, 46), "CREATE UNIQUE INDEX \"t_dict key\" ON \"t_dict\" (");
  EXPECT_EQ(Embedded().schema().FileTableStatements(TableTemplate::kControlItem, "t").size(), 1u);
  EXPECT_EQ(MariaDb().schema().FileTableStatements(TableTemplate::kDataColumns, "s.t", 1).size(),
            1u);
  // MariaDB's key is a case-insensitive latin1 VARCHAR(255), still held to 1 to 25 characters, and
  // the whole item is one LONGTEXT column.
  EXPECT_EQ(MariaDb().schema().FileTableSql(TableTemplate::kDataItem, "s.t"),
            "CREATE TABLE s.t(A0 VARCHAR(255) CHARACTER SET latin1 COLLATE latin1_general_ci "
            "PRIMARY KEY CHECK (CHAR_LENGTH(A0) BETWEEN 1 AND 25), ITEM LONGTEXT NOT NULL)");
  // On SQL Server the control item is a row inserted into the dictionary table, not a table of its
  // own.
  EXPECT_EQ(SqlServer().schema().FileTableSql(TableTemplate::kControlItem, "t"),
            "INSERT INTO t_dict(A0, A7) VALUES('<&NUM>', 'N')");
  // The 22 characters include two spaces before the parenthesis, so any change in spacing fails
  // here.
  EXPECT_EQ(MariaDb().schema().FileTableSql(TableTemplate::kDictionary, "t").substr(0, 22),
            "CREATE TABLE t_dict  (");
  EXPECT_NE(Embedded()
                .schema()
                .FileTableSql(TableTemplate::kMasterDictionary, "md")
                .find("A20 TEXT NOT "
                      "NULL DEFAULT ''"),
            std::string::npos);
  // Four tables in a fixed order; the third keys its rows on Queue and Sequence together.
  const auto tables = SqlServer().schema().SystemAccountTables();
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[0].name, "users");
  EXPECT_NE(tables[0].createSql.find("A1 VARCHAR(255)"), std::string::npos);
  EXPECT_NE(tables[2].createSql.find("PrintText TEXT, PRIMARY KEY (Queue, Sequence)"),
            std::string::npos);
}

// The embedded store uses a separate system connection and a bare name. MariaDB stays on the
// port's connection and qualifies the name with dm. SQL Server switches its one connection and
// keeps the name bare.
TEST(DialectTest, TheSystemAccountsTablesAreReachedThreeWays) {
  const SystemTableRoute embedded = Embedded().names().SystemTableOf("locks");
  EXPECT_TRUE(embedded.systemConnection);
  EXPECT_EQ(embedded.table, "locks");
  const SystemTableRoute maria = MariaDb().names().SystemTableOf("printhold");
  EXPECT_FALSE(maria.systemConnection);
  EXPECT_FALSE(maria.switchToSystem);
  EXPECT_EQ(maria.table, "dm.printhold");
  const SystemTableRoute server = SqlServer().names().SystemTableOf("locks");
  EXPECT_FALSE(server.systemConnection);
  EXPECT_TRUE(server.switchToSystem);
  EXPECT_EQ(server.table, "locks");
}

TEST(DialectTest, SessionsAreNumberedAndListedByEachServer) {
  // Both servers instead ask for the session number with a query.
  EXPECT_EQ(Embedded().connections().Numbering(), SessionNumbering::kRegistry);
  EXPECT_FALSE(Embedded().connections().ProcessList());
  EXPECT_EQ(MariaDb().connections().SessionNumberQuery(), "SELECT connection_id()");
  EXPECT_EQ(SqlServer().connections().SessionNumberQuery(), "SELECT @@SPID");
  EXPECT_EQ(MariaDb().connections().ProcessList()->query, "SHOW PROCESSLIST");
  EXPECT_EQ(SqlServer().connections().ProcessList()->time, "");
  EXPECT_TRUE(MariaDb().locks().MarksSessions());
  EXPECT_FALSE(Embedded().locks().MarksSessions());
  // Keys: only the servers may take one id for another.
  EXPECT_FALSE(Embedded().names().KeyMayMeetTwin("M\xDCLLER"));
  EXPECT_TRUE(MariaDb().names().KeyMayMeetTwin("M\xDCLLER"));
  EXPECT_FALSE(SqlServer().names().KeyMayMeetTwin("MULLER"));
}

TEST(DialectTest, WhatTheSetUpSendsAServer) {
  EngineSettings s;
  s.mySqlServer = "/run/mysqld.sock";
  // The socket comes from the mySqlServer setting. The admin connection opens the server's own
  // system database: mysql or master.
  EXPECT_EQ(MariaDb().connections().AdminConnectParams(s).socket, "/run/mysqld.sock");
  EXPECT_EQ(MariaDb().connections().AdminConnectParams(s).account, "mysql");
  EXPECT_EQ(SqlServer().connections().AdminConnectParams(s).account, "master");
  // MariaDB lowercases the name and gives it the tables' latin1 case-insensitive collation; SQL
  // Server keeps the case.
  EXPECT_EQ(MariaDb().schema().CreateDatabaseSql("Sales"),
            "CREATE DATABASE sales CHARACTER SET latin1 COLLATE latin1_general_ci");
  EXPECT_EQ(SqlServer().schema().CreateDatabaseSql("Sales"), "CREATE DATABASE Sales");
  // A new login holds no right until the set-up gives it its role.
  EXPECT_EQ(MariaDb().rights().CreateLoginSql("u", "p"),
            (std::vector<std::string>{"CREATE USER IF NOT EXISTS 'u'@'localhost' IDENTIFIED BY 'p'",
                                      "CREATE USER IF NOT EXISTS 'u'@'%' IDENTIFIED BY 'p'"}));
  // MariaDB's login above is two users, one for localhost and one for any host; SQL Server sets a
  // password with a single ALTER LOGIN.
  EXPECT_EQ(SqlServer().rights().SetLoginPasswordSql("u", "p"),
            std::vector<std::string>{"ALTER LOGIN [u] WITH PASSWORD = 'p'"});
  // A port's connection to a server named by a path goes through its socket, with pipes
  // when the settings ask for them.
  s.myOdbcOption = "24578";
  // The account is the one asked for; socket and pipes come from the settings.
  const ConnectParams p = MariaDb().connections().ConnectParamsFor(s, "/home", "sales");
  EXPECT_EQ(p.socket, "/run/mysqld.sock");
  EXPECT_TRUE(p.pipes);
  EXPECT_EQ(p.account, "sales");
}

}  // namespace
}  // namespace orvik
