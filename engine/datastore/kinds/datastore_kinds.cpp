/*
 * Lists the three datastore kinds in one table, built once on first use. Each row holds its
 * setting name, caption, dialect, driver maker and account space. Lookups by setting name and the
 * DataStore-setting form of CreateFileTable all go through this table.
 */
#include "engine/datastore/kinds/datastore_kinds.h"

#include "engine/datastore/dialect_kinds.h"
#include "engine/datastore/layout.h"
#include "engine/datastore/mariadb/mariadb_driver.h"
#include "engine/datastore/odbc/odbc_driver.h"
#include "engine/datastore/server_accounts.h"
#include "engine/datastore/sqlite/sqlite_accounts.h"
#include "engine/datastore/sqlite/sqlite_driver.h"

namespace orvik {
namespace {

// Each instance is a plain function, so its address fits the makeDriver pointer of a kind.
template <typename D>
std::unique_ptr<Driver> Make() {
  return std::make_unique<D>();
}

}  // namespace

std::span<const DatastoreKind> DatastoreKinds() {
  // The kinds hold references to these, so they are function-local statics that live as long as
  // the table. The language makes their first initialisation safe across threads.
  static const ServerAccounts mariaDbAccounts(MariaDbDialect());
  static const ServerAccounts sqlServerAccounts(SqlServerDialect());
  static const DatastoreKind kinds[] = {
      {"MYSQL", "MySQL", MariaDbDialect(), Make<MariaDbDriver>, mariaDbAccounts},
      {"JET", "Access/Jet", EmbeddedStoreDialect(), Make<SqliteDriver>, SqliteAccounts()},
      {"MSSQL", "MSSQL", SqlServerDialect(), Make<OdbcDriver>, sqlServerAccounts},
  };
  return kinds;
}

const DatastoreKind* FindDatastoreKind(std::string_view name) {
  for (const DatastoreKind& kind : DatastoreKinds()) {
    // An exact match: the caller trims and upper-cases the setting first.
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

const Dialect& DialectOf(std::string_view dataStore) {
  const DatastoreKind* kind = FindDatastoreKind(dataStore);
  return kind ? kind->dialect : NoDatastoreDialect();
}

void CreateFileTable(Driver& driver, std::string_view dataStore, TableTemplate kind,
                     std::string_view name, int columns) {
  // An unknown setting gets the dialect that reaches nothing, not an error here.
  CreateFileTable(driver, DialectOf(dataStore), kind, name, columns);
}

}  // namespace orvik
