// What differs from one datastore to another, in five parts that each answer for one concern:
//
//   connections()  the driver kind that reaches it, where a port and the set-up connect, how
//                  the server numbers and lists sessions (dialect_connections.h);
//   names()        how statements name tables and quote text, where the system account's
//                  tables are reached from a port, how a statement finds an item by its key
//                  (dialect_names.h);
//   locks()        the statements that take, look for and free item locks, and the session
//                  marks (dialect_locks.h);
//   schema()       the statements that create tables and databases, and bring those of a
//                  set-up of before up to date (dialect_schema.h);
//   rights()       the statements that make the server's logins and give them their roles and
//                  rights (dialect_rights.h).
//
// Each datastore kind has a dialect (datastore_kinds.h), and so does a setting that names none
// of them: that one reaches no datastore at all. The engine's per-port parts
// (account_connection.h, item_store.h, lock_table.h, login.h) ask their dialect's parts these
// questions, and where an account lives their account space (account_space.h); no code asks
// which datastore it is on.
//
// Dialects and their parts are immutable singletons: any thread may use them. Text is the
// system's bytes. Nothing here runs a statement, except the session marks, which are
// statements whose answers only the dialect can read.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_H_

#include <string_view>

#include "engine/datastore/dialect_connections.h"
#include "engine/datastore/dialect_locks.h"
#include "engine/datastore/dialect_names.h"
#include "engine/datastore/dialect_rights.h"
#include "engine/datastore/dialect_schema.h"

namespace orvik {

class Dialect {
 public:
  // The parts of one datastore kind (dialect_kinds.h), which outlive the dialect.
  Dialect(const ConnectionRules& connections, const NameRules& names, const LockStatements& locks,
          const SchemaStatements& schema, const RightsStatements& rights)
      : connections_(connections), names_(names), locks_(locks), schema_(schema), rights_(rights) {}

  const ConnectionRules& connections() const { return connections_; }
  const NameRules& names() const { return names_; }
  const LockStatements& locks() const { return locks_; }
  const SchemaStatements& schema() const { return schema_; }
  const RightsStatements& rights() const { return rights_; }

 private:
  const ConnectionRules& connections_;
  const NameRules& names_;
  const LockStatements& locks_;
  const SchemaStatements& schema_;
  const RightsStatements& rights_;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_H_
