// The dialect of SQL Server.

#include "engine/datastore/dialect.h"
#include "engine/datastore/dialect_kinds.h"

namespace orvik {
namespace {

// Names the application lock of a session; TakeSessionMark and SessionMarkFree both build it here,
// so for one userInst they test and take the same lock.
std::string Mark(const std::string& userInst) { return "orvik " + userInst; }

class SqlServerConnections : public ConnectionRules {
 public:
  std::string_view Kind() const override { return "MSSQL"; }
  // Keeps the base rule's parameters and only points them at the configured server.
  ConnectParams ConnectParamsFor(const EngineSettings& settings, const std::string& home,
                                 const std::string& account) const override {
    ConnectParams p = ConnectionRules::ConnectParamsFor(settings, home, account);
    p.server = settings.msSqlServer;
    return p;
  }
  // Starts from empty parameters and connects to the server's master database rather than to any
  // account's database.
  ConnectParams AdminConnectParams(const EngineSettings& settings) const override {
    ConnectParams p;
    p.account = "master";
    p.server = settings.msSqlServer;
    return p;
  }

  // Session numbers are the server's own process ids, as SessionNumberQuery reads them.
  SessionNumbering Numbering() const override { return SessionNumbering::kServerSpid; }
  std::string SessionNumberQuery() const override { return "SELECT @@SPID"; }
  std::optional<ProcessListing> ProcessList() const override {
    return ProcessListing{"sp_who", "loginame", "spid", "dbname", "", "Status", "cmd", "Priv   "};
  }
};

class SqlServerNames : public NameRules {
 public:
  // Another account's table is named through its database; a write switches the connection
  // to that database instead.
  std::string TableName(const std::string& account, const std::string& file,
                        const std::string& current) const override {
    // For example, account "SALES", file "CUST" and current "ORDERS" give "SALES..CUST", the table
    // in that database's default schema; with current "SALES" it is just "CUST".
    return account != current ? account + ".." + file : file;
  }
  bool WritesSwitchAccount() const override { return true; }
  // Always qualified by the account, whichever database the connection is on: "SALES", "CUST" give
  // "SALES..CUST".
  std::string DictionaryName(const std::string& account, const std::string& file) const override {
    return account + ".." + file;
  }
  // The system account's tables are reached with the connection switched to it.
  SystemTableRoute SystemTableOf(std::string_view name) const override {
    // Never the kept system connection: the account connection switches to the system account, and
    // the table keeps the name it was asked for.
    return {false, true, std::string(name)};
  }
};

class SqlServerLocks : public LockStatements {
 public:
  bool MarksSessions() const override { return true; }
  // The wait goes to sp_getapplock in milliseconds (5 seconds become 5000), and its return code is
  // selected back as one value. The lock is owned by the session, so it stays until released or
  // until the session ends. Any code other than 0 or 1, such as a negative one for a timeout,
  // counts as not taken.
  bool TakeSessionMark(Driver& dm, const std::string& userInst, int waitSeconds) const override {
    const DbValue taken =
        Scalar(dm,
               "DECLARE @r INT; EXEC @r = sp_getapplock @Resource = ?, @LockMode = "
               "'Exclusive', @LockOwner = 'Session', @LockTimeout = " +
                   std::to_string(waitSeconds * 1000) + "; SELECT @r",
               Mark(userInst));
    // 0 granted at once, 1 after a wait.
    return taken == "0" || taken == "1";
  }
  // APPLOCK_TEST gives 1 when an exclusive session lock on that resource could be granted now,
  // that is, when no other session holds it; 0 makes this false.
  bool SessionMarkFree(Driver& dm, const std::string& userInst) const override {
    return Scalar(dm, "SELECT APPLOCK_TEST('public', ?, 'Exclusive', 'Session')", Mark(userInst)) ==
           "1";
  }
};

class SqlServerSchema : public SchemaStatements {
 public:
  explicit SqlServerSchema(const NameRules& names) : SchemaStatements(names) {}

  // DatabaseExistsQuery compares lower-cased names, so its parameter must already be lower-cased.
  std::optional<std::string> AccountListQuery() const override {
    return "SELECT name FROM master..sysdatabases";
  }
  std::string DatabaseExistsQuery() const override {
    return "SELECT name FROM sys.databases WHERE LOWER(name) = ?";
  }

 protected:
  // A case-insensitive collation, so keys that differ only in case compare as equal.
  std::string KeyCollation() const override { return "COLLATE SQL_Latin1_General_CP1_CI_AS"; }
  // In ColumnTypes order: data, item, dictionary, master, text, memo.
  ColumnTypes Types() const override {
    return {"TEXT NOT NULL",         "TEXT NOT NULL", "VARCHAR(255)",
            "VARCHAR(255) NOT NULL", "VARCHAR(255)",  "TEXT"};
  }
};

class SqlServerRights : public RightsStatements {
 public:
  std::string LoginExistsQuery() const override {
    return "SELECT name FROM sys.server_principals WHERE name = ?";
  }
  // Creates the login with the password policy checks off, then adds it to the sysadmin server
  // role. User and password are spliced into the text as given.
  std::vector<std::string> CreateLoginSql(const std::string& user,
                                          const std::string& password) const override {
    return {"CREATE LOGIN [" + user + "] WITH PASSWORD = '" + password + "', CHECK_POLICY = OFF",
            "ALTER SERVER ROLE sysadmin ADD MEMBER [" + user + "]"};
  }
  // Changes only the password; role membership is left as it is.
  std::vector<std::string> SetLoginPasswordSql(const std::string& user,
                                               const std::string& password) const override {
    return {"ALTER LOGIN [" + user + "] WITH PASSWORD = '" + password + "'"};
  }
};

}  // namespace

// Each part is built once, on the first call. The schema keeps a reference to names, so names is
// declared before it; static locals are destroyed in reverse order, which keeps names alive as
// long as the schema.
const Dialect& SqlServerDialect() {
  static const SqlServerConnections connections;
  static const SqlServerNames names;
  static const SqlServerLocks locks;
  static const SqlServerSchema schema(names);
  static const SqlServerRights rights;
  static const Dialect dialect(connections, names, locks, schema, rights);
  return dialect;
}

}  // namespace orvik
