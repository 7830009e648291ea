// A dialect's rights (dialect.h): the statements by which the set-up makes the logins of a
// server, and gives them their roles and those roles their rights.
//
// A login holds what the engine's sessions run and no more, through one of two roles:
// an ordinary user's (his accounts' tables, and on the system account reading the users
// and md tables, taking and freeing locks, holding print) or an administrator's (all of
// the system account's tables, and the server's process list for LISTU). Nothing on the
// server's own schemas, nothing else global. None of these where the datastore keeps no
// logins, or gives them their rights by other means.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_RIGHTS_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_RIGHTS_H_

#include <string>
#include <utility>
#include <vector>

namespace orvik {

class RightsStatements {
 public:
  virtual ~RightsStatements() = default;

  // --- Logins ---------------------------------------------------------------------------

  // A query with one parameter (a lower-cased name) that has a row when that login exists.
  virtual std::string LoginExistsQuery() const { return {}; }
  // The statements that create the login `user` with `password`, or give it that password.
  virtual std::vector<std::string> CreateLoginSql(const std::string& user,
                                                  const std::string& password) const;
  virtual std::vector<std::string> SetLoginPasswordSql(const std::string& user,
                                                       const std::string& password) const;

  // --- Roles and their rights -----------------------------------------------------------

  // The statements that make both roles and give them their rights on the system account's
  // tables, which exist by then; run again, they change nothing. With `ownRows` the system
  // account has the views and routines of SystemRoutines, through which alone a user changes
  // the sessions and locks tables, and only his own sessions' rows.
  virtual std::vector<std::string> LoginRolesSql(bool ownRows) const {
    (void)ownRows;
    return {};
  }
  // The routines of the system account (name, the statement that makes it), made where the
  // server runs compound statements: a session's row added (its number the server's own
  // choice), and another session's row, or a lock of a session, removed only when the server
  // itself finds that session gone.
  virtual std::vector<std::pair<std::string, std::string>> SystemRoutines() const { return {}; }
  // A query with one parameter, the administrator the set-up works as, whose rows name his
  // hosts, each with "1" where the server uses that row (one that names a host by its name is
  // ignored by a server that resolves no names); and the statements that let him give both
  // roles from `host` too: a server lets only their maker give them, and only from the host
  // he made them from.
  virtual std::string AdministratorHostsQuery() const { return {}; }
  virtual std::vector<std::string> ShareRolesSql(const std::string& administrator,
                                                 const std::string& host) const {
    (void)administrator;
    (void)host;
    return {};
  }
  // The statements that give both roles their rights on the tables of `account`.
  virtual std::vector<std::string> AccountRightsSql(const std::string& account) const {
    (void)account;
    return {};
  }
  // The statements that take every right of its own from the login `user` coming from
  // `host` (a set-up of before gave it all of them) and leave it the role of an
  // administrator or an ordinary user.
  virtual std::vector<std::string> NarrowLoginSql(const std::string& user, const std::string& host,
                                                  bool administrator) const {
    (void)user;
    (void)host;
    (void)administrator;
    return {};
  }
  // The role of an administrator's login, or of an ordinary user's.
  virtual std::string LoginRole(bool administrator) const {
    (void)administrator;
    return {};
  }
  // A query whose rows are (a login's user, its host, the role it holds alone), a login with
  // a right of its own or without a role having an empty role: a login whose rows all name
  // the role its user's privilege calls for is narrowed already. Empty: none to ask.
  virtual std::string LoginRolesQuery() const { return {}; }
  // A query whose rows name the databases on the server that are accounts of the engine
  // (those with a master dictionary).
  virtual std::string EngineAccountsQuery() const { return {}; }
  // A query whose rows tell that the ordinary users' role holds rights on the whole system
  // account (a set-up of before gave them when an option named it), and the statement that
  // takes them back: its tables keep only their own narrow rights.
  virtual std::string WideSystemRightsQuery() const { return {}; }
  virtual std::string NarrowSystemRightsSql() const { return {}; }

 protected:
  RightsStatements() = default;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_RIGHTS_H_
