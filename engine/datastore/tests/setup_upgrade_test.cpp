// A home that a set-up of before made on a server: its locks in a MEMORY table, which no
// cluster replicates, and no sessions table. Its sessions still work; the set-up brings it to
// what the engine needs now, once, and changes nothing when run again. On a server of its
// own, whose system account the test changes.

#include "engine/datastore/mariadb/tests/mariadb_test_server.h"
#include "engine/datastore/tests/datastore_home.h"
#include "engine/tests/port_access.h"

namespace orvik {
namespace {

using namespace port_access;

class SetupUpgradeTest : public ::testing::Test {
 protected:
  SetupUpgradeTest() : home_("MYSQL"), admin_(mariadb_test::LoadServerInfo()) {}

  // What each run of the set-up says it did to the system account's tables.
  std::vector<std::string> RunSetup() {
    std::vector<std::string> said;
    std::string error;
    EXPECT_TRUE(home_.Setup(SetupOptions{}, &error, [&](const std::string& line) {
      if (line.find("dm.") != std::string::npos) said.push_back(line);
    })) << error;
    return said;
  }

  test_support::DatastoreHome home_;
  mariadb_test::AdminSession admin_;
};

TEST_F(SetupUpgradeTest, AnEarlierHomeWorksAndIsBroughtUpToDateOnce) {
  admin_.Run("DROP VIEW dm.own_sessions");
  admin_.Run("DROP TABLE dm.sessions");
  admin_.Run("ALTER TABLE dm.locks ENGINE=MEMORY");
  const std::string fv = home_.account() + ".md";
  {
    auto p = test_support::LoggedIn(home_);
    EXPECT_EQ(p->UserInst(), home_.user() + "*" + std::to_string(p->Connection_ID()));
    ASSERT_TRUE(p->WWrite("x", fv, "K1")) << p->ErrorDetail();
    Variant item;
    ASSERT_TRUE(p->RReadU(item, Variant(fv), Variant("K1"))) << p->ErrorDetail();
    ASSERT_TRUE(p->WWrite("y", fv, "K1")) << p->ErrorDetail();
  }

  EXPECT_EQ(RunSetup(),
            (std::vector<std::string>{"created table dm.sessions", "created table dm.own_sessions",
                                      "made table dm.locks transactional"}));
  EXPECT_EQ(admin_.Value("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'dm' "
                         "AND TABLE_NAME = 'locks'"),
            "InnoDB");
  EXPECT_TRUE(RunSetup().empty());

  auto p = test_support::LoggedIn(home_);
  EXPECT_EQ(admin_.Value("SELECT LoginUser FROM dm.sessions WHERE Number = " +
                         std::to_string(p->Connection_ID())),
            home_.user());
  EXPECT_NE(ListProcesses(*p).find(p->UserInst()), std::string::npos) << p->ErrorDetail();
}

// A row numbered by hand at the end of the sessions' numbers, as a user could write one
// before his rights were narrowed, leaves no number for the next login even once it is gone:
// the set-up numbers the sessions on from the rows there are.
TEST_F(SetupUpgradeTest, ASetUpGivesBackTheNumbersARowUsedUp) {
  admin_.Run("INSERT INTO dm.sessions (Number, LoginUser, Node, Lease, Renewed, Changed) VALUES "
             "(2147483647, 'someone', 'n', 60, NOW(), NOW())");
  admin_.Run("DELETE FROM dm.sessions WHERE Number = 2147483647");
  {
    auto p = Port::Create(home_.home());
    SetLogin(*p, home_.user(), test_support::kTestPassword);
    ASSERT_TRUE(ConnectAccount(*p, "dm")) << p->ErrorDetail();
    EXPECT_FALSE(ValidateLogin(*p));
    EXPECT_EQ(p->ErrorDetail(), "[-2147467259] The sessions table has run out of numbers");
  }
  EXPECT_EQ(RunSetup(), (std::vector<std::string>{
                            "numbered the sessions of dm.sessions from the last one there is"}));
  auto p = test_support::LoggedIn(home_);
  EXPECT_LT(p->Connection_ID(), 2000000000);
}

// A server that resolves no host names (a common setting) ignores a row such as the
// root@<host name> its installer makes on many hosts: a first set-up gives the roles through
// the administrator's rows the server uses and says which it left out.
TEST_F(SetupUpgradeTest, AFirstSetUpLeavesOutTheAdministratorsRowsTheServerIgnores) {
  const mariadb_test::ServerInfo server = mariadb_test::LoadServerInfo();
  const std::string ignored = "'" + server.user + "'@'db-host.example'";
  admin_.Run("CREATE USER " + ignored + " IDENTIFIED BY 'pw'");
  admin_.Run("FLUSH PRIVILEGES");  // as at the server's start: the named row is dropped
  admin_.Run("DROP DATABASE dm");
  std::vector<std::string> said;
  std::string error;
  SetupOptions o;
  o.user = home_.user();  // the home's user, whose row went with the system account
  o.password = test_support::kTestPassword;
  EXPECT_TRUE(home_.Setup(o, &error, [&](const std::string& line) { said.push_back(line); }))
      << error;
  admin_.Run("DROP USER " + ignored);
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "left out login " + server.user +
                          "@db-host.example, which the server ignores (it resolves no host names)"),
            said.end());
  EXPECT_TRUE(test_support::LoggedIn(home_)->ErrorDetail().empty());
}

}  // namespace
}  // namespace orvik
