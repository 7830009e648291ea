// The port's connection on a real datastore. The same cases run on the embedded store and,
// in a second program built from this file, on the private MariaDB server.

#include <filesystem>
#include <fstream>

#include "engine/account/password_hash.h"
#include "engine/datastore/kinds/datastore_kinds.h"
#include "engine/datastore/layout.h"
#include "engine/datastore/sqlite/sqlite_driver.h"
#include "engine/datastore/tests/datastore_home.h"
#include "engine/functions/vb_error.h"
#include "engine/port.h"
#include "engine/tests/port_access.h"

namespace orvik {
namespace {

using namespace port_access;

// Each test gets a fresh datastore home of the kind ORVIK_TEST_DATASTORE names, and a port that
// holds the test user's login but is connected to no account until the test calls ConnectAccount.
class PortConnectionTest : public ::testing::Test {
 protected:
  PortConnectionTest() : home_(ORVIK_TEST_DATASTORE) {
    port_ = Port::Create(home_.home());
    SetLogin(*port_, home_.user(), test_support::kTestPassword);
  }

  // "JET" is the embedded store's name here; tests branch on it for checks that hold only there,
  // such as the separate locks file and the hashed password.
  bool Embedded() const { return home_.dataStore() == "JET"; }

  // The rows of a query as "a|b" lines, Null shown as "<null>".
  std::vector<std::string> Rows(std::string_view query) {
    std::shared_ptr<Recordset> rs;
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
    // value.
    EXPECT_TRUE(port_->RsOOpen(query, rs)) << port_->ErrorDetail();
    std::vector<std::string> out;
    // Walks from the current row to EOF, so a query with no rows gives an empty vector; a row "K"
    // with a Null second field becomes "K|<null>".
    while (rs->IsOpen() && !rs->AtEOF()) {
      std::string line;
      for (int i = 0; i < rs->FieldCount(); ++i) {
        if (i) line += "|";
        const DbValue& v = rs->Value(i);
        // A Null DbValue tests false, so "<null>" keeps Null apart from an empty string, which
        // shows as nothing between the bars.
        line += v ? *v : "<null>";
      }
      out.push_back(line);
      rs->MoveNext();
    }
    return out;
  }

  test_support::DatastoreHome home_;
  std::shared_ptr<Port> port_;
};

TEST_F(PortConnectionTest, ConnectsToTheSystemAccount) {
  ASSERT_TRUE(ConnectAccount(*port_, "dm")) << port_->ErrorDetail();
  EXPECT_EQ(Parts(*port_).account.Account(), "dm");
  EXPECT_TRUE(Parts(*port_).account.CatalogOpen());
  // The embedded store keeps the item locks in a file of their own (reached under the same
  // name), not among the system account's tables.
  for (const char* table : {"users", "printhold", "md"}) {
    // The table list is every name with a mark on each side, so searching for mark+name+mark finds
    // only whole names and never part of a longer one.
    EXPECT_NE(Parts(*port_).account.TableList().find(std::string(1, kAttributeMark) + table +
                                                     kAttributeMark),
              std::string::npos)
        << table << " in " << Parts(*port_).account.TableList();
  }
  // The list begins and ends with the mark, even when it holds only one name.
  EXPECT_EQ(Parts(*port_).account.TableList().front(), kAttributeMark);
  EXPECT_EQ(Parts(*port_).account.TableList().back(), kAttributeMark);
  if (Embedded()) {
    // On the embedded store the list is exactly these three names, in this order.
    EXPECT_EQ(Parts(*port_).account.TableList(), "\xFEusers\xFEprinthold\xFEmd\xFE");
    // Reached by the name "locks" on the account's own connection, though the list does not show
    // it.
    EXPECT_NO_THROW(Parts(*port_).account.Connection()->Query("SELECT A0, UserInst FROM locks"));
    // While dm is the current account, the system connection and the account's connection are the
    // same object.
    EXPECT_EQ(Parts(*port_).account.SystemConnection(), Parts(*port_).account.Connection());
  }
  EXPECT_EQ(Rows("select A0, A8 from users where A0 = '" + home_.user() + "'"),
            std::vector<std::string>{home_.user() + "|3"});
  // The embedded store keeps the password as a salted hash, never as typed; a server checks
  // it at its own login and the table keeps none.
  const std::vector<std::string> stored =
      Rows("select A7 from users where A0 = '" + home_.user() + "'");
  ASSERT_EQ(stored.size(), 1u);
  if (Embedded()) {
    // rfind at position 0 tests for a prefix: the stored value must begin with the bcrypt "$2b$"
    // marker.
    EXPECT_EQ(stored[0].rfind("$2b$", 0), 0u) << stored[0];
    EXPECT_EQ(CheckPassword("secret", stored[0]), PasswordCheck::kMatches);
  } else {
    // Empty or Null are both accepted, since Rows shows Null as "<null>".
    EXPECT_TRUE(stored[0].empty() || stored[0] == "<null>") << stored[0];
  }
}

TEST_F(PortConnectionTest, MovesBetweenAccounts) {
  ASSERT_TRUE(ConnectAccount(*port_, "dm"));
  ASSERT_TRUE(ConnectAccount(*port_, home_.account())) << port_->ErrorDetail();
  EXPECT_EQ(Parts(*port_).account.Account(), home_.account());
  // Only md is listed; users is a dm table and does not follow the port into another account.
  EXPECT_EQ(Parts(*port_).account.TableList(), "\xFEmd\xFE");
  EXPECT_TRUE(Parts(*port_).account.CatalogOpen());
  std::shared_ptr<Recordset> rs;
  EXPECT_FALSE(port_->RsOOpen("select * from users", rs));  // users live in dm only
  if (Embedded()) {
    // The system account stays in reach for locks and users.
    ASSERT_TRUE(Parts(*port_).account.SystemConnection());
    // Away from dm the system connection is a second connection, so users and locks stay readable.
    EXPECT_NE(Parts(*port_).account.SystemConnection(), Parts(*port_).account.Connection());
    auto cursor = Parts(*port_).account.SystemConnection()->Query("select A0 from users");
    EXPECT_TRUE(cursor->Next());
  }
}

TEST_F(PortConnectionTest, AFailedMoveKeepsTheOldAccountWorking) {
  ASSERT_TRUE(ConnectAccount(*port_, home_.account()));
  EXPECT_FALSE(ConnectAccount(*port_, "nosuchaccount"));
  // The error text starts with the bracketed code and a space; the rfind at 0 tests only that
  // prefix.
  EXPECT_EQ(port_->ErrorDetail().rfind("[-2147217843] ", 0), 0u) << port_->ErrorDetail();
  EXPECT_EQ(Parts(*port_).account.Account(), home_.account());
  EXPECT_EQ(Parts(*port_).account.TableList(), "\xFEmd\xFE");
  // A query on md still runs, so the old account's connection was kept and not closed by the
  // failed move.
  EXPECT_TRUE(Rows("select A0 from md").empty());
  // Nothing was created by trying.
  EXPECT_FALSE(ConnectAccount(*port_, "nosuchaccount"));
}

// A catalog entry for an account that is not there is a mistake, never a new account;
// named with --account too, the account is made and the entry goes in.
TEST_F(PortConnectionTest, TheSetUpCataloguesOnlyInAccountsThatAreThere) {
  // Adding "x" gives a name close to a real account that no account has.
  const std::string typo = home_.account() + "x";
  SetupOptions o;
  // The entry's fields are the account, the catalog name, the script kind and its file.
  o.catalog = {{typo, "HELLO", "JScript", "hello.js"}};
  std::string error;
  bool refused = false;
  // Setup reports failure and sets refused; the message tells the user which --account option
  // would make the account.
  EXPECT_FALSE(home_.Setup(o, &error, {}, &refused));
  EXPECT_TRUE(refused);
  EXPECT_EQ(error, "No account '" + typo + "' for the catalog entry " + typo +
                       ",HELLO: --account " + typo + " makes it.");
  // The refused setup made no account.
  EXPECT_FALSE(ConnectAccount(*port_, typo));

  // Naming the account in accounts makes setup create it before the entry goes in, so the row
  // appears in the new account's md.
  o.accounts = {typo};
  ASSERT_TRUE(home_.Setup(o, &error, {}, &refused)) << error;
  EXPECT_FALSE(refused);
  ASSERT_TRUE(ConnectAccount(*port_, typo)) << port_->ErrorDetail();
  EXPECT_EQ(Rows("select A1 from md where A0 = 'HELLO'").size(), 1u);
}

TEST_F(PortConnectionTest, BadAccountNamesNeverReachTheStore) {
  ASSERT_TRUE(ConnectAccount(*port_, "dm"));
  // Path parts, a quote, a statement separator, a space and the empty name are each refused with
  // [913], and dm stays current after every attempt.
  for (const char* bad : {"../dm", "a/b", "a'b", "dm; drop table users", "a b", ""}) {
    EXPECT_FALSE(ConnectAccount(*port_, bad)) << bad;
    EXPECT_EQ(port_->ErrorDetail().rfind("[913] ", 0), 0u) << port_->ErrorDetail();
    EXPECT_EQ(Parts(*port_).account.Account(), "dm");
  }
  // The explicit length keeps the embedded NUL; a plain literal would end at it and give "d".
  EXPECT_FALSE(ConnectAccount(*port_, std::string("d\0m", 3)));
  // dm's users table still holds the user: no statement built from the bad names ran.
  EXPECT_EQ(Rows("select A0 from users where A0 = '" + home_.user() + "'").size(), 1u);
  if (Embedded()) {
    // No file was made beside the JetMDB directory by following "..".
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(home_.home()) / "JetMDB" / ".." / "dm.db"));
  }
}

#ifndef ORVIK_TEST_MARIADB  // embedded store only
TEST_F(PortConnectionTest, AccountWithoutCatalog) {
  // Made without a catalog; the account is then reached as "BARE", so the name lookup ignores case
  // while Account() keeps the spelling given.
  SqliteDriver::CreateAccount(home_.home(), "bare");
  ASSERT_TRUE(ConnectAccount(*port_, "BARE")) << port_->ErrorDetail();
  EXPECT_FALSE(Parts(*port_).account.CatalogOpen());
  // With no catalog the list is a single mark.
  EXPECT_EQ(Parts(*port_).account.TableList(), "\xFE");
  EXPECT_EQ(Parts(*port_).account.Account(), "BARE");
}
#endif

TEST_F(PortConnectionTest, RsOOpenDropsOneTrailingSemicolon) {
  ASSERT_TRUE(ConnectAccount(*port_, "dm"));
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(port_->RsOOpen("select A0 from users where A0 = '" + home_.user() + "';", rs))
      << port_->ErrorDetail();
  // Source() shows the query with its one trailing semicolon gone.
  EXPECT_EQ(rs->Source(), "select A0 from users where A0 = '" + home_.user() + "'");
  EXPECT_FALSE(rs->AtEOF());
  EXPECT_TRUE(port_->RsOOpen("select A0 from users", rs));
  // A failed open leaves the recordset passed in closed, even though it held an open one before.
  EXPECT_FALSE(port_->RsOOpen("select nothing from nowhere;", rs));
  EXPECT_EQ(port_->ErrorDetail().front(), '[');
  EXPECT_FALSE(rs->IsOpen());
}

TEST_F(PortConnectionTest, RecordSetsWalkNullsFindAndGetString) {
  ASSERT_TRUE(ConnectAccount(*port_, home_.account()));
  ASSERT_TRUE(Parts(*port_).account.Connection());
  // A dictionary table is named with a "_dict" suffix, as the insert below shows.
  CreateFileTable(*Parts(*port_).account.Connection(), home_.dataStore(),
                  TableTemplate::kDictionary, "cust");
  for (const char* key : {"c", "a", "b"}) {
    // key is a const char*, so it is compared through std::string to compare text; row "b" gets a
    // Null A1.
    const DbValue row[] = {std::string(key), key == std::string("b") ? DbValue() : DbValue("x")};
    Parts(*port_).account.Connection()->Execute("insert into cust_dict (A0, A1) values (?, ?)",
                                                row);
  }
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(port_->RsOOpen("select A0, A1 from cust_dict order by A0", rs));
  EXPECT_FALSE(rs->AtBOF());
  // Field names match without regard to case.
  EXPECT_EQ(*rs->Value("a0"), "a");
  // Find moves to the first matching row; with no match it ends at EOF.
  rs->Find("A0 = 'b'");
  ASSERT_FALSE(rs->AtEOF());
  EXPECT_EQ(*rs->Value(0), "b");
  rs->Find("A0 = 'zz'");
  EXPECT_TRUE(rs->AtEOF());
  rs->MoveFirst();
  // GetString runs from the current row to the end, joining fields with "|", ending each row with
  // ";" and writing Null as "NULL", so it needs MoveFirst before it.
  EXPECT_EQ(rs->GetString("|", ";", "NULL"), "a|x;b|NULL;c|x;");
  EXPECT_TRUE(rs->AtEOF());
  // Reading a value at EOF raises VbError rather than returning data.
  EXPECT_THROW(rs->Value(0), VbError);

  ASSERT_TRUE(port_->RsOOpen("select A0, A1 from cust_dict where A0 = 'B'", rs));
  ASSERT_FALSE(rs->AtEOF());  // keys compare without regard to case
  EXPECT_TRUE(rs->FieldValue(1).IsNull());
  EXPECT_EQ(rs->FieldValue(0).ToString(), "b");
}

#ifndef ORVIK_TEST_MARIADB  // embedded store only
TEST_F(PortConnectionTest, JetQRefReadsAnotherEmbeddedAccount) {
  ASSERT_TRUE(ConnectAccount(*port_, home_.account()));
  std::shared_ptr<Recordset> rs;
  // An empty returned string means success; the query runs on another embedded account without
  // changing the current one.
  EXPECT_EQ(
      port_->JetQRef("dm", "users", "select A8 from users where A0 = '" + home_.user() + "'", rs),
      "");
  ASSERT_FALSE(rs->AtEOF());
  EXPECT_EQ(*rs->Value(0), "3");
  EXPECT_EQ(Parts(*port_).account.Account(), home_.account());
  // An unknown account raises VbError.
  EXPECT_THROW(port_->JetQRef("nosuch", "t", "select 1", rs), VbError);
}
#endif

#ifndef ORVIK_TEST_MARIADB  // embedded store only
TEST_F(PortConnectionTest, AnUnknownDataStoreMakesNoConnection) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the new port reads the file.
  std::ofstream(std::filesystem::path(home_.home()) / "OrvikEngine.ini")
      << "[Global]\nDataStore=ORACLE\n";
  auto port = Port::Create(home_.home());
  // The connect still succeeds and records the account, but no driver is made for an unknown
  // store, so every query fails with [3704].
  EXPECT_TRUE(ConnectAccount(*port, "dm"));
  EXPECT_EQ(Parts(*port).account.Account(), "dm");
  EXPECT_FALSE(Parts(*port).account.Connection());
  std::shared_ptr<Recordset> rs;
  EXPECT_FALSE(port->RsOOpen("select 1", rs));
  EXPECT_EQ(port->ErrorDetail().rfind("[3704] ", 0), 0u);
}
#endif

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

TEST_F(PortConnectionTest, ScriptsWalkARecordSetByName) {
  ASSERT_TRUE(ConnectAccount(*port_, "dm"));
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(port_->RsOOpen("select A0, A8 from users where A0 = '" + home_.user() + "'", rs));
  // The recordset is also reachable through Dispatch by member name, as a script reaches it.
  Dispatch& d = *rs;
  // "EOF" here and "eof" below both work: member names ignore case.
  EXPECT_FALSE(d.Get("EOF").ToBoolean());
  Variant byName[] = {Variant("a8")};
  // Fields called with a name gives a field object; "a8" finds A8 without regard to case.
  EXPECT_EQ(d.Call("Fields", byName).ObjectRef()->Get("Value").ToString(), "3");
  Variant byPosition[] = {Variant(0)};
  const Variant field = d.Call("Fields", byPosition);
  EXPECT_EQ(field.ObjectRef()->Get("Name").ToString(), "A0");
  // Fields read with no argument gives the collection, whose Count is the query's two columns.
  EXPECT_EQ(d.Get("Fields").ObjectRef()->Get("Count").ToLong(), 2);
  d.Call("MoveNext", {});
  EXPECT_TRUE(d.Get("eof").ToBoolean());
  // A field object read after the end says so rather than showing stale data.
  EXPECT_THROW(field.ObjectRef()->Get("Value"), VbError);
  Variant missing[] = {Variant("nope")};
  try {
    d.Call("Fields", missing);
    FAIL();
  } catch (const VbError& e) {
    // An unknown field name raises VbError with rserr::kItemNotFound.
    EXPECT_EQ(e.number(), rserr::kItemNotFound);
  }
}

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

TEST_F(PortConnectionTest, RecordSetsAddAndUpdateRows) {
  ASSERT_TRUE(ConnectAccount(*port_, home_.account()));
  CreateFileTable(*Parts(*port_).account.Connection(), home_.dataStore(),
                  TableTemplate::kDictionary, "inv");
  std::shared_ptr<Recordset> rs;
  ASSERT_TRUE(port_->RsOOpen("select * from inv_dict where A0 = 'K1'", rs));
  // No row matches, so AddNew starts a new one.
  EXPECT_TRUE(rs->AtEOF());
  rs->AddNew();
  rs->SetValue("A0", "K1");
  // A quote, a backslash and the \xFE and \xFD bytes are written as they are; "a2" finds A2
  // without regard to case.
  rs->SetValue("a2", "O'Brien \xFE\xFD\\");
  rs->Update();
  EXPECT_EQ(Rows("select A0, A1, A2 from inv_dict"),
            std::vector<std::string>{"K1|<null>|O'Brien \xFE\xFD\\"});

  // Lower-case 'k1' finds 'K1', since keys compare without regard to case.
  ASSERT_TRUE(port_->RsOOpen("select * from inv_dict where A0 = 'k1'", rs));
  ASSERT_FALSE(rs->AtEOF());
  rs->SetValue("A1", "first");
  // Update on an existing row changes only the field set; A2 keeps its value.
  rs->Update();
  EXPECT_EQ(Rows("select A1, A2 from inv_dict where A0 = 'K1'"),
            std::vector<std::string>{"first|O'Brien \xFE\xFD\\"});
}

}  // namespace
}  // namespace orvik
