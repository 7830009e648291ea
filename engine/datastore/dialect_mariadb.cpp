// The dialect of MariaDB and MySQL servers.

#include "engine/datastore/dialect.h"
#include "engine/datastore/dialect_kinds.h"
#include "engine/datastore/layout.h"
#include "engine/functions/text.h"

namespace orvik {
namespace {

// A MariaDB lock name holds at most 64 characters; a user instance may be longer.
std::string SessionMark(std::string_view userInst) {
  return "CONCAT('orvik ', MD5(" + std::string(userInst) + "))";
}

// Before a statement that must not wait for a row lock another transaction holds.
constexpr std::string_view kNoWait = "SET STATEMENT innodb_lock_wait_timeout=0 FOR ";

// The width of key columns: wider than an item id, so that what a server without strict mode
// cuts a long key to still fails the key's check (layout.h).
constexpr int kKeyColumnWidth = 255;

// A server named by a path is reached through its Unix socket.
void LocateServer(const EngineSettings& settings, ConnectParams& p) {
  if (!settings.mySqlServer.empty() && settings.mySqlServer.front() == '/') {
    p.socket = settings.mySqlServer;
  } else {
    p.server = settings.mySqlServer;
  }
  p.port = settings.mySqlPort;
}

// The roles through which logins hold their rights. Longer than a user name may be, so
// that no user's login takes one's name.
constexpr std::string_view kUserRole = "orvik_engine_ordinary_user";
constexpr std::string_view kAdminRole = "orvik_engine_administrator";
// What sessions run on an account's tables: items, files made and dropped, typed SQL.
constexpr std::string_view kAccountRights = "SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER";

// A login is one user of the server for each host he comes from.
std::vector<std::string> Logins(const std::string& user) {
  return {"'" + user + "'@'localhost'", "'" + user + "'@'%'"};
}

class MariaDbConnections : public ConnectionRules {
 public:
  std::string_view Kind() const override { return "MYSQL"; }
  ConnectParams ConnectParamsFor(const EngineSettings& settings, const std::string& home,
                                 const std::string& account) const override {
    ConnectParams p = ConnectionRules::ConnectParamsFor(settings, home, account);
    LocateServer(settings, p);
    p.pipes = settings.myOdbcOption == "24578";
    return p;
  }

  ConnectParams AdminConnectParams(const EngineSettings& settings) const override {
    ConnectParams p;
    p.account = "mysql";
    LocateServer(settings, p);
    return p;
  }

  SessionNumbering Numbering() const override { return SessionNumbering::kSessionTable; }
  std::string SessionNumberQuery() const override { return "SELECT connection_id()"; }
  std::string SessionSearchQuery() const override { return "show processlist"; }
  std::optional<ProcessListing> ProcessList() const override {
    return ProcessListing{"SHOW PROCESSLIST", "User", "Id",     "db", "Time",
                          "Command",          "Info", "TimeEl "};
  }
};

class MariaDbNames : public NameRules {
 public:
  // A server whose lower_case_table_names is 0 tells "ORDERS" from "orders": every name
  // goes in lower case, as the other servers store it, so the engine works whatever that
  // setting is.
  std::string StatementName(std::string_view name) const override { return LowerCase(name); }
  // Every file is named with its account, whichever database the connection is on.
  std::string TableName(const std::string& account, const std::string& file,
                        const std::string&) const override {
    return StatementName(account + "." + file);
  }
  std::string WrittenTableName(const std::string& account, const std::string& file) const override {
    return StatementName(account + "." + file);
  }
  bool WritesByReplace() const override { return true; }
  std::string DictionaryName(const std::string& account, const std::string& file) const override {
    return StatementName(account + "." + file);
  }
  std::string QuotedText(std::string_view text) const override {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
      if (c == '\\' || c == '\'' || c == '"') out.push_back('\\');
      out.push_back(c);
    }
    return out;
  }
  SystemTableRoute SystemTableOf(std::string_view name) const override {
    return {false, false, "dm." + std::string(name)};
  }

 protected:
  char NameQuote() const override { return '`'; }
};

class MariaDbLocks : public LockStatements {
 public:
  // Compound statements: the lock, the item and the transaction's end in one round trip to
  // the server, where each would take one.
  bool CombinesLocksWithItems() const override { return true; }
  std::string TakeThenRead(std::string_view read, std::string_view locks,
                           bool commit) const override {
    return "BEGIN NOT ATOMIC START TRANSACTION; " + LockTakeSql(locks, true) + "; " +
           std::string(read) + "; " + (commit ? "COMMIT; " : "") + "END";
  }
  std::string WriteHoldingLock(std::string_view write, std::string_view locks,
                               bool opensTransaction) const override {
    return "BEGIN NOT ATOMIC " + std::string(opensTransaction ? "START TRANSACTION; " : "") +
           "DELETE FROM " + std::string(locks) +
           " WHERE A0 = ? AND UserInst = ?; IF ROW_COUNT() = 0 THEN SIGNAL SQLSTATE '45000' SET "
           "MYSQL_ERRNO = " +
           std::to_string(kMariaDbLockedByAnother) +
           ", MESSAGE_TEXT = 'Another user has this item locked'; END IF; " + std::string(write) +
           "; COMMIT; END";
  }
  std::string WriteClaimingLock(std::string_view write, std::string_view locks) const override {
    return "BEGIN NOT ATOMIC START TRANSACTION; " + LockTakeSql(locks, true) + "; " +
           std::string(write) + "; DELETE FROM " + std::string(locks) +
           " WHERE A0 = ? AND UserInst = ?; COMMIT; END";
  }
  // The write holds its rows from its first statement on; the look for the lock's row, made
  // after it, holds it too (its count does not wait: a compound statement takes no NOWAIT).
  bool WritesUnlessLocked() const override { return true; }
  std::string WriteUnlessLocked(std::string_view write, std::string_view locks) const override {
    return "BEGIN NOT ATOMIC DECLARE held INT DEFAULT 0; START TRANSACTION; " +
           std::string(kNoWait) + std::string(write) + "; " + std::string(kNoWait) +
           "SELECT COUNT(*) INTO held FROM " + std::string(locks) +
           " WHERE A0 = ? LOCK IN SHARE MODE; IF held > 0 THEN SIGNAL SQLSTATE '45000' SET "
           "MYSQL_ERRNO = " +
           std::to_string(kMariaDbLockedByAnother) +
           ", MESSAGE_TEXT = 'Another user has this item locked'; END IF; COMMIT; END";
  }
  std::string WaitingRead(std::string_view read) const override {
    return std::string(read) + " LOCK IN SHARE MODE";
  }
  // A lock that a transaction holds, not yet committed, is only seen by a statement that
  // waits for it: these do not.
  std::string LockTakeSql(std::string_view locks, bool transactional) const override {
    return (transactional ? std::string(kNoWait) : std::string()) +
           LockStatements::LockTakeSql(locks, transactional);
  }
  std::string LockLookSql(std::string_view locks, bool transactional) const override {
    if (!transactional) return LockStatements::LockLookSql(locks, false);
    return std::string(kNoWait) + LockStatements::LockLookSql(locks, true) + " LOCK IN SHARE MODE";
  }
  // Servers that run compound statements hold lock rows in open transactions; the others
  // take no SET STATEMENT either.
  std::string NoWait(const Driver& driver, std::string_view sql) const override {
    if (!driver.RunsCompoundStatements()) return std::string(sql);
    return std::string(kNoWait) + std::string(sql);
  }

  bool MarksSessions() const override { return true; }
  bool TakeSessionMark(Driver& dm, const std::string& userInst, int waitSeconds) const override {
    return Scalar(dm,
                  "SELECT GET_LOCK(" + SessionMark("?") + ", " + std::to_string(waitSeconds) + ")",
                  userInst) == "1";
  }
  bool SessionMarkFree(Driver& dm, const std::string& userInst) const override {
    return !Scalar(dm, "SELECT " + SessionMarkUsed("?"), userInst);
  }
  std::string SessionMarkUsed(std::string_view userInst) const override {
    return "IS_USED_LOCK(" + SessionMark(userInst) + ")";
  }
};

class MariaDbSchema : public SchemaStatements {
 public:
  explicit MariaDbSchema(const NameRules& names) : SchemaStatements(names) {}

  // The server names it after its column (`<table>.A0`), which is how its driver tells it.
  std::string KeyCheck() const override {
    return "CHECK (CHAR_LENGTH(A0) BETWEEN 1 AND " + std::to_string(kItemIdLength) + ")";
  }
  // Key columns as they were made before: CHAR(25), whatever their collation, or with a
  // check of their length alone, which let an empty id in.
  std::string UncheckedKeysQuery() const override {
    return "SELECT c.TABLE_SCHEMA, c.TABLE_NAME, c.CHARACTER_SET_NAME, c.COLLATION_NAME "
           "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
           "ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME "
           "WHERE t.TABLE_TYPE = 'BASE TABLE' AND c.ORDINAL_POSITION = 1 AND c.COLUMN_NAME = 'A0' "
           "AND ((c.DATA_TYPE = 'char' AND c.CHARACTER_MAXIMUM_LENGTH = " +
           std::to_string(kItemIdLength) +
           ") OR (c.DATA_TYPE = 'varchar' AND c.CHARACTER_MAXIMUM_LENGTH = " +
           std::to_string(kKeyColumnWidth) +
           " AND EXISTS (SELECT 1 FROM information_schema.CHECK_CONSTRAINTS k "
           "WHERE k.CONSTRAINT_SCHEMA = c.TABLE_SCHEMA AND k.TABLE_NAME = c.TABLE_NAME AND "
           "k.CONSTRAINT_NAME = 'A0' AND k.CHECK_CLAUSE NOT LIKE '%between%'))) "
           "AND c.TABLE_SCHEMA NOT IN ('mysql', 'information_schema', 'performance_schema', "
           "'sys')";
  }
  std::string RefusedKeysCountSql(const UncheckedKey& key) const override {
    return "SELECT COUNT(*) FROM " + names_.QuotedName(key.database) + "." +
           names_.QuotedName(key.table) + " WHERE NOT (CHAR_LENGTH(A0) BETWEEN 1 AND " +
           std::to_string(kItemIdLength) + ")";
  }
  std::string AddKeyCheckSql(const UncheckedKey& key) const override {
    // The primary key stays as it is; so do the rows, which CHAR(25) kept short enough.
    return "ALTER TABLE " + names_.QuotedName(key.database) + "." + names_.QuotedName(key.table) +
           " MODIFY A0 VARCHAR(" + std::to_string(kKeyColumnWidth) + ") CHARACTER SET " +
           names_.QuotedName(key.charset) + " COLLATE " + names_.QuotedName(key.collation) +
           " NOT NULL " + KeyCheck();
  }

  // Locks made by a set-up of before lived in a MEMORY table, which a cluster replicates to
  // none of its nodes (and one in strict mode refuses); and the sessions' numbering.
  std::vector<SystemTableUpgrade> SystemTableUpgrades() const override {
    return {{"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'dm' AND "
             "TABLE_NAME = 'locks' AND ENGINE <> 'InnoDB'",
             "ALTER TABLE dm.locks ENGINE=InnoDB", "made table dm.locks transactional"},
            // A row a user numbered by hand near the end of a session's numbers (before he
            // could no longer write the table) left no number for the next login, even once
            // it was gone: the next number becomes the one after the rows there are.
            {"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'dm' AND "
             "TABLE_NAME = 'sessions' AND AUTO_INCREMENT > 2000000000",
             "ALTER TABLE dm.sessions AUTO_INCREMENT = 1",
             "numbered the sessions of dm.sessions from the last one there is"}};
  }
  std::optional<ColumnListing> ColumnListingOf(const std::string& name) const override {
    return ColumnListing{"SHOW COLUMNS FROM " + name, "Field", "Type", "Key"};
  }

  std::optional<std::string> AccountListQuery() const override { return "show databases"; }
  std::string DatabaseExistsQuery() const override {
    return "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE LOWER(SCHEMA_NAME) = ?";
  }
  // Tables made by hand in the account compare keys as the engine's do (layout.h).
  std::string CreateDatabaseSql(const std::string& account) const override {
    return "CREATE DATABASE " + names_.StatementName(account) +
           " CHARACTER SET latin1 COLLATE latin1_general_ci";
  }

 protected:
  // Every node of a cluster sees the locks: a lock is taken in the transaction of the read
  // for update and freed in that of the write that ends it.
  std::string LocksTableOptions() const override { return " ENGINE=InnoDB"; }
  // One row per logged-in session: its number (unique across a cluster's nodes, which hand
  // out numbers in steps of their count), its node, the lease it renews (Beat, Renewed) and
  // what it does, for LISTU. Users see their own rows whole through own_sessions.
  std::vector<SystemTable> SessionTables() const override {
    return {{"sessions",
             "CREATE TABLE sessions (Number BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
             "LoginUser VARCHAR(255) NOT NULL, Node VARCHAR(255) NOT NULL, Lease INT NOT NULL, "
             "Beat BIGINT NOT NULL DEFAULT 0, Renewed DATETIME NOT NULL, "
             "Account VARCHAR(255) NOT NULL DEFAULT '', Privilege VARCHAR(255) NOT NULL DEFAULT '', "
             "State VARCHAR(255) NOT NULL DEFAULT '', Action VARCHAR(255) NOT NULL DEFAULT '', "
             "Changed DATETIME NOT NULL) ENGINE=InnoDB",
             {}},
            {"own_sessions",
             "CREATE SQL SECURITY DEFINER VIEW own_sessions AS SELECT * FROM sessions WHERE "
             "LoginUser = SUBSTRING_INDEX(USER(), '@', 1)",
             {}},
            // The locks of the user's own sessions, the only ones he may take or free.
            {"own_locks",
             "CREATE SQL SECURITY DEFINER VIEW own_locks AS SELECT * FROM locks WHERE "
             "LEFT(UserInst, CHAR_LENGTH(SUBSTRING_INDEX(USER(), '@', 1)) + 1) = "
             "CONCAT(SUBSTRING_INDEX(USER(), '@', 1), '*') WITH CHECK OPTION",
             {}}};
  }
  std::string KeyCollation() const override {
    return "CHARACTER SET latin1 COLLATE latin1_general_ci";
  }
  std::string KeyColumn() const override {
    return "A0 VARCHAR(" + std::to_string(kKeyColumnWidth) + ") " + KeyCollation() +
           " PRIMARY KEY " + KeyCheck();
  }
  // TEXT holds 64 KiB and a non-strict server cuts longer values without a word: items,
  // dictionaries and md (whose entries a user writes as items) are LONGTEXT. A LONGTEXT
  // column takes no more room in a row than a TEXT one.
  ColumnTypes Types() const override {
    return {"LONGTEXT NOT NULL", "LONGTEXT NOT NULL", "LONGTEXT", "LONGTEXT NOT NULL", "TEXT",
            "LONGTEXT"};
  }
  std::string_view DictionaryGap() const override { return "  ("; }
};

class MariaDbRights : public RightsStatements {
 public:
  // Its statements name accounts and quote text by `names`, and tell a session's mark by
  // `locks`.
  MariaDbRights(const NameRules& names, const LockStatements& locks)
      : names_(names), locks_(locks) {}

  std::string LoginExistsQuery() const override {
    return "SELECT User FROM mysql.user WHERE User = ?";
  }
  // A login's rights come from NarrowLoginSql, after its row in the users table tells its
  // privilege.
  std::vector<std::string> CreateLoginSql(const std::string& user,
                                          const std::string& password) const override {
    std::vector<std::string> out;
    for (const std::string& who : Logins(user)) {
      out.push_back("CREATE USER IF NOT EXISTS " + who + " IDENTIFIED BY '" + password + "'");
    }
    return out;
  }
  std::vector<std::string> SetLoginPasswordSql(const std::string& user,
                                               const std::string& password) const override {
    std::vector<std::string> out;
    for (const std::string& who : Logins(user)) {
      out.push_back("ALTER USER IF EXISTS " + who + " IDENTIFIED BY '" + password + "'");
    }
    return out;
  }

  std::vector<std::string> LoginRolesSql(bool ownRows) const override {
    const std::string user = std::string(kUserRole), admin = std::string(kAdminRole);
    std::vector<std::string> out = {
        "CREATE ROLE IF NOT EXISTS " + user,
        "CREATE ROLE IF NOT EXISTS " + admin,
        "GRANT SELECT ON dm.users TO " + user,
        "GRANT SELECT ON dm.md TO " + user,
        "GRANT SELECT, INSERT ON dm.printhold TO " + user,
        "GRANT " + std::string(kAccountRights) + " ON dm.* TO " + admin,
        "GRANT PROCESS ON *.* TO " + admin,
        // Every session judges the others by what tells whether they live; what they do is
        // the administrator's to see (LISTU), and each user's own.
        "GRANT SELECT (Number, LoginUser, Node, Lease, Beat) ON dm.sessions TO " + user,
        "GRANT SELECT ON dm.own_sessions TO " + user,
        "GRANT SELECT ON dm.locks TO " + user,
    };
    if (!ownRows) {
      // A server without the routines: each session keeps its rows on the tables themselves.
      out.push_back("GRANT INSERT, UPDATE, DELETE ON dm.sessions TO " + user);
      out.push_back("GRANT INSERT, DELETE ON dm.locks TO " + user);
      return out;
    }
    // A user changes his own sessions' rows through the views alone; the routines add his
    // row and remove those of sessions the server finds gone. The rights a set-up of before
    // gave on the tables themselves are taken back (the grants above keep a row of rights
    // there, without which the server would refuse to take back what is not held).
    out.insert(out.end(),
               {"GRANT UPDATE (Beat, Renewed, Account, State, Action, Changed), DELETE ON "
                "dm.own_sessions TO " + user,
                "GRANT SELECT, INSERT, DELETE ON dm.own_locks TO " + user,
                "REVOKE INSERT, UPDATE, DELETE ON dm.sessions FROM " + user,
                "REVOKE INSERT, DELETE ON dm.locks FROM " + user});
    for (const auto& [name, body] : SystemRoutines()) {
      for (const std::string& role : {user, admin})
        out.push_back("GRANT EXECUTE ON PROCEDURE dm." + name + " TO " + role);
    }
    return out;
  }

  // The number is the server's own choice, and so is the user named in the row: one user
  // cannot take another's name, nor push the numbers past what a session can be given, nor
  // fill the table with rows of his own.
  // Another session's row goes when its mark is free on this node (its connection ended
  // here), or when it has not been renewed for its lease by this node's clock; a lock goes
  // with its session's row and mark. Each answers how many rows it removed.
  std::vector<std::pair<std::string, std::string>> SystemRoutines() const override {
    return {
        {"add_session",
         "CREATE PROCEDURE dm.add_session(IN node VARCHAR(255), IN lease INT, IN account "
         "VARCHAR(255), IN privilege VARCHAR(255), IN state VARCHAR(255), IN action "
         "VARCHAR(255)) SQL SECURITY DEFINER BEGIN IF (SELECT COUNT(*) FROM dm.sessions WHERE "
         "LoginUser = SUBSTRING_INDEX(USER(), '@', 1)) >= 1000 THEN SIGNAL SQLSTATE '45000' SET "
         "MESSAGE_TEXT = 'This user has 1000 sessions already'; END IF; "
         "INSERT INTO dm.sessions (LoginUser, Node, "
         "Lease, Beat, Renewed, Account, Privilege, State, Action, Changed) VALUES "
         "(SUBSTRING_INDEX(USER(), '@', 1), node, LEAST(GREATEST(lease, 2), 3600), 0, NOW(), "
         "account, privilege, state, action, NOW()); SELECT LAST_INSERT_ID(); END"},
        {"end_gone_session",
         "CREATE PROCEDURE dm.end_gone_session(IN n BIGINT, IN b BIGINT) SQL SECURITY DEFINER "
         "BEGIN DELETE FROM dm.sessions WHERE Number = n AND Beat = b AND " +
             locks_.SessionMarkUsed("CONCAT(LoginUser, '*', Number)") +
             " IS NULL AND ((Node = @@server_uid AND Beat > 0) OR Renewed <= NOW() - INTERVAL "
             "Lease SECOND); SELECT ROW_COUNT(); END"},
        {"free_gone_lock",
         "CREATE PROCEDURE dm.free_gone_lock(IN k VARCHAR(255), IN holder VARCHAR(255)) SQL "
         "SECURITY DEFINER BEGIN DELETE FROM dm.locks WHERE A0 = k AND UserInst = holder AND " +
             locks_.SessionMarkUsed("holder") +
             " IS NULL AND NOT EXISTS (SELECT 1 FROM dm.sessions s WHERE CONCAT(s.LoginUser, "
             "'*', s.Number) = holder); SELECT ROW_COUNT(); END"},
    };
  }
  std::string AdministratorHostsQuery() const override {
    // The server's own rule: without name resolution only localhost, addresses and patterns
    // (which hold one of ":%_/", or digits and dots alone) match a connection.
    return "SELECT Host, @@skip_name_resolve = 0 OR LOWER(Host) = 'localhost' OR "
           "Host REGEXP '[:%_/]' OR Host REGEXP '^[0-9.]+$' FROM mysql.user "
           "WHERE User = ? AND is_role = 'N'";
  }
  std::vector<std::string> ShareRolesSql(const std::string& administrator,
                                         const std::string& host) const override {
    const std::string to = " TO '" + names_.QuotedText(administrator) + "'@'" +
                           names_.QuotedText(host) + "' WITH ADMIN OPTION";
    return {"GRANT " + std::string(kUserRole) + to, "GRANT " + std::string(kAdminRole) + to};
  }
  std::vector<std::string> AccountRightsSql(const std::string& account) const override {
    std::string name;  // a database made by hand may hold any character
    for (char c : names_.StatementName(account)) name += c == '`' ? "``" : std::string(1, c);
    const std::string on = "GRANT " + std::string(kAccountRights) + " ON `" + name + "`.* TO ";
    return {on + std::string(kUserRole), on + std::string(kAdminRole)};
  }
  std::vector<std::string> NarrowLoginSql(const std::string& user, const std::string& host,
                                          bool administrator) const override {
    const std::string role = LoginRole(administrator);
    const std::string who = "'" + names_.QuotedText(user) + "'@'" + names_.QuotedText(host) + "'";
    // Roles granted before go with the rest.
    return {"REVOKE ALL PRIVILEGES, GRANT OPTION FROM " + who, "GRANT " + role + " TO " + who,
            "SET DEFAULT ROLE " + role + " FOR " + who};
  }
  std::string LoginRole(bool administrator) const override {
    return std::string(administrator ? kAdminRole : kUserRole);
  }
  std::string LoginRolesQuery() const override {
    const std::string ours =
        "('" + std::string(kUserRole) + "', '" + std::string(kAdminRole) + "')";
    return "SELECT User, Host, IF(COALESCE(JSON_VALUE(Priv, '$.access'), '0') = '0', "
           "COALESCE(JSON_VALUE(Priv, '$.default_role'), ''), '') FROM mysql.global_priv "
           "WHERE JSON_VALUE(Priv, '$.is_role') IS NULL "
           "UNION ALL SELECT User, Host, '' FROM mysql.db UNION ALL SELECT User, Host, '' FROM "
           "mysql.tables_priv UNION ALL SELECT User, Host, '' FROM mysql.columns_priv UNION ALL "
           "SELECT User, Host, '' FROM mysql.procs_priv UNION ALL SELECT User, Host, '' FROM "
           "mysql.roles_mapping WHERE Role NOT IN " +
           ours;
  }
  std::string WideSystemRightsQuery() const override {
    return "SELECT Db FROM mysql.db WHERE User = '" + std::string(kUserRole) +
           "' AND Host = '' AND Db = 'dm'";
  }
  std::string NarrowSystemRightsSql() const override {
    return "REVOKE ALL PRIVILEGES ON dm.* FROM " + std::string(kUserRole);
  }
  std::string EngineAccountsQuery() const override {
    return "SELECT DISTINCT TABLE_SCHEMA FROM information_schema.TABLES WHERE TABLE_NAME = 'md' "
           "AND TABLE_SCHEMA <> 'dm'";
  }

 private:
  const NameRules& names_;
  const LockStatements& locks_;
};

}  // namespace

const Dialect& MariaDbDialect() {
  static const MariaDbConnections connections;
  static const MariaDbNames names;
  static const MariaDbLocks locks;
  static const MariaDbSchema schema(names);
  static const MariaDbRights rights(names, locks);
  static const Dialect dialect(connections, names, locks, schema, rights);
  return dialect;
}

}  // namespace orvik
