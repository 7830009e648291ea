// The embedded store's accounts as the engine's sentences and the set-up see them: files of
// the home, the item locks' file among them but none of them.

#include "engine/datastore/sqlite/sqlite_accounts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "engine/datastore/sqlite/sqlite_driver.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh home folder of its own, made by mkdtemp and removed with all it holds
// afterwards.
class SqliteAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so `pattern` afterwards names the
    // folder it made.
    std::string pattern = (fs::temp_directory_path() / "orvik-accounts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    site_.home = pattern;
  }
  void TearDown() override { fs::remove_all(site_.home); }

  // Sorted so that tests compare names without depending on the order List returns them in; `most`
  // caps how many are returned.
  std::vector<std::string> Listed(std::size_t most = 100) {
    std::vector<std::string> names;
    EXPECT_TRUE(SqliteAccounts().List(site_, most, &names).ok());
    std::sort(names.begin(), names.end());
    return names;
  }

  AccountSite site_;
};

TEST_F(SqliteAccountsTest, AccountsAreMadeFoundAndListedAsFilesOfTheHome) {
  const AccountSpace& accounts = SqliteAccounts();
  std::vector<std::string> names;
  const Status none = accounts.List(site_, 100, &names);
  // A home with no accounts yet gives the kNoAccounts status, not an empty list.
  EXPECT_EQ(none.number(), dberr::kNoAccounts);
  EXPECT_EQ(accounts.Exists(site_, "dm"), false);

  EXPECT_EQ(accounts.Create(site_, "DM", "CREATE DATABASE DM"), 0);
  EXPECT_EQ(accounts.Exists(site_, "dm"), true);
  accounts.Create(site_, "sales");
  try {
    // Names are matched without regard to case: "Sales" collides with "sales" and is refused with
    // kErrorsInCommand.
    accounts.Create(site_, "Sales");
    ADD_FAILURE() << "made twice";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), dberr::kErrorsInCommand);
  }
  // A sentence that names no account.
  try {
    accounts.Create(site_, "");
    ADD_FAILURE() << "made without a name";
  } catch (const VbError& e) {
    EXPECT_EQ(e.number(), vberr::kSubscriptOutOfRange);
  }

  // The system account's connection makes the locks' file beside the accounts.
  SqliteDriver dm;
  ConnectParams p;
  p.home = site_.home;
  p.account = "dm";
  dm.Connect(p);
  // The locks file is made under JetMDB, where List looks, yet it is not listed and Exists does
  // not report it.
  ASSERT_TRUE(fs::exists(fs::path(site_.home) / "JetMDB" / "locks.db"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"dm", "sales"}));
  // With `most` at 1, only one of the two accounts comes back.
  EXPECT_EQ(Listed(1).size(), 1u);
  EXPECT_EQ(accounts.Exists(site_, "locks"), false);
}

TEST_F(SqliteAccountsTest, APortOnAnAccountReachesAnotherByAConnectionOfItsOwn) {
  const AccountSpace& accounts = SqliteAccounts();
  std::vector<std::string> asked;
  const auto connect = [&](const std::string& account) {
    asked.push_back(account);
    return std::make_shared<SqliteDriver>();
  };
  const std::shared_ptr<Driver> current = std::make_shared<SqliteDriver>();
  // Opening the account already in use hands back the current driver without calling `connect`;
  // any other account, by Open or Switch, asks `connect` once.
  EXPECT_EQ(accounts.Open(current, "dm", "dm", connect), current);
  EXPECT_NE(accounts.Open(current, "dm", "sales", connect), current);
  EXPECT_NE(accounts.Switch(current, "sales", connect), current);
  EXPECT_EQ(asked, (std::vector<std::string>{"sales", "sales"}));
}

}  // namespace
}  // namespace orvik
