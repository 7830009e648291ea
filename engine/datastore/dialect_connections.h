// A dialect's connections (dialect.h): the driver kind that reaches a datastore, where a port
// and the set-up's administrator connect, and what the server tells of the sessions on it:
// how each is numbered, and how the server lists them.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_CONNECTIONS_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_CONNECTIONS_H_

#include <optional>
#include <string>
#include <string_view>

#include "engine/datastore/driver.h"
#include "engine/settings/engine_settings.h"

namespace orvik {

// The embedded store's setting and driver kind: other accounts' files on it are read through
// connections of their own (JetQRef).
inline constexpr std::string_view kEmbeddedStore = "JET";

// How a logged-in session gets the number in its user instance.
enum class SessionNumbering {
  kRegistry,      // the home's user registry gives it; the engine checks the password
  kServerSpid,    // the server's process id (SessionNumberQuery); not kept as Connection_ID
  kConnectionId,  // the server's connection id (SessionNumberQuery), kept as Connection_ID
  // A row of the system account's sessions table that every node of a cluster sees gives it
  // (session_table.h), kept as Connection_ID; where the home has no such table (a set-up of
  // before made it) or the server takes no changes, kConnectionId.
  kSessionTable,
  kNone,  // no datastore: nobody logs in
};

// The server's list of sessions: its statement and the columns of each line's six values.
struct ProcessListing {
  std::string query;
  std::string user, id, account, time, state, action;  // an empty name gives ""
  std::string timeTitle;                               // the heading of the fourth column in LISTU
};

class ConnectionRules {
 public:
  virtual ~ConnectionRules() = default;

  // The driver kind that reaches this datastore; empty when the setting names none.
  virtual std::string_view Kind() const = 0;
  bool ReachesDatastore() const { return !Kind().empty(); }
  // Where a port connects for `account` (without the login, which the caller adds).
  virtual ConnectParams ConnectParamsFor(const EngineSettings& settings, const std::string& home,
                                         const std::string& account) const;
  // The set-up's administrator's connection, on the server's own database.
  virtual ConnectParams AdminConnectParams(const EngineSettings& settings) const;

  // --- Sessions -------------------------------------------------------------------------

  virtual SessionNumbering Numbering() const = 0;
  // The statement that answers the session's number (kServerSpid, kConnectionId).
  virtual std::string SessionNumberQuery() const { return {}; }
  // Where a server cannot answer that, a process list in which the session finds its own
  // line: the one that runs this very statement (empty: none).
  virtual std::string SessionSearchQuery() const { return {}; }
  // The server's process list; none where the home's user registry keeps the sessions. (Where
  // the sessions table lists them, it serves the sessions numbered by their connections.)
  virtual std::optional<ProcessListing> ProcessList() const { return std::nullopt; }

 protected:
  ConnectionRules() = default;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_CONNECTIONS_H_
