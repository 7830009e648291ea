// A user's login through the server's socket is checked by the password typed, never by who
// the console's process is: the server's root, let in through the socket by the identity of
// the process that connects (a console run by the system's root), is no one to log in as
// without his password. On a server of its own, whose users table the test changes.

#include <unistd.h>

#include "engine/datastore/mariadb/tests/mariadb_test_server.h"
#include "engine/datastore/tests/datastore_home.h"
#include "engine/settings/ini_file.h"
#include "engine/tests/port_access.h"

namespace orvik {
namespace {

using namespace port_access;

TEST(SocketLoginTest, TheServersOwnRootIsLetInByHisPasswordOnly) {
  const mariadb_test::ServerInfo server = mariadb_test::LoadServerInfo();
  if (::geteuid() != 0 || server.user != "root")
    GTEST_SKIP() << "only the system's root is let in as the server's root by identity";
  test_support::DatastoreHome home("MYSQL");
  IniFile((std::filesystem::path(home.home()) / "OrvikEngine.ini").string())
      .Write("MySQL", "Server", server.socket);
  // A users row of the server's administrator, as a home that serves him too would have.
  mariadb_test::AdminSession admin(server);
  std::string columns;
  for (int i = 1; i <= 20; ++i) columns += ", A" + std::to_string(i);
  admin.Run("INSERT INTO dm.users SELECT 'root'" + columns + " FROM dm.users WHERE A0 = '" +
            home.user() + "'");
  const auto loginAs = [&](const std::string& password) {
    auto p = Port::Create(home.home());
    SetLogin(*p, "root", password);
    return ConnectAccount(*p, "dm") && ValidateLogin(*p);
  };
  EXPECT_FALSE(loginAs("not his password"));
  EXPECT_FALSE(loginAs(""));
  admin.Run("DELETE FROM dm.users WHERE A0 = 'root'");
  // The home's own users log in through the socket as ever.
  EXPECT_TRUE(test_support::LoggedIn(home)->ErrorDetail().empty());
}

}  // namespace
}  // namespace orvik
