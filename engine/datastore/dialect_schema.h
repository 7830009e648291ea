// A dialect's schema (dialect.h): the statements that create the tables of a file and of the
// system account, that bring those a set-up of before made to what the engine needs now,
// and that list, find and create the server's databases and list a table's columns.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_SCHEMA_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_SCHEMA_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/datastore/dialect_names.h"

namespace orvik {

enum class TableTemplate {
  kDataColumns,       // A0 and A1..An
  kDataItem,          // A0 and ITEM
  kDictionary,        // <name>_dict: A0 and A1..A20
  kControlItem,       // the row that marks an item-mode file in its dictionary
  kMasterDictionary,  // md: A0 and A1..A20
};

// A table of the system account, by name, with the statement that creates it.
struct SystemTable {
  std::string name;
  std::string createSql;
  std::string keyIndexSql;  // SchemaStatements::KeyIndexSql, or empty
};

// A table whose key column lacks its check (SchemaStatements::UncheckedKeysQuery), with the
// character set and collation of that column, which keep how its keys compare.
struct UncheckedKey {
  std::string database, table, charset, collation;
};

// The columns of a table as the server lists them (SHOW), by statement.
struct ColumnListing {
  std::string query;
  std::string field, type, key;  // the listing's column names
};

class SchemaStatements {
 public:
  virtual ~SchemaStatements() = default;

  // --- Tables ---------------------------------------------------------------------------

  // The statement that creates (or, for kControlItem, inserts) one table of a file.
  // `columns` is n for kDataColumns.
  std::string FileTableSql(TableTemplate kind, std::string_view name, int columns = 0) const;
  // The statement that gives the file-shaped `table` the index by which its keys are told
  // apart by the engine's rule, where its key column's collation does not do that alone;
  // else empty. It ends with KeyIndexBody.
  std::string KeyIndexSql(std::string_view table) const;
  // What an index of KeyIndexSql indexes: its column list and condition; empty where none.
  virtual std::string KeyIndexBody() const { return {}; }
  // A query whose one row counts the keys of `table` that have twins by the engine's rule,
  // which would keep its index from being made (where there is one).
  virtual std::string KeyTwinsQuery(std::string_view table) const {
    (void)table;
    return {};
  }
  // FileTableSql and, for a table, its KeyIndexSql: all that makes one table of a file.
  std::vector<std::string> FileTableStatements(TableTemplate kind, std::string_view name,
                                               int columns = 0) const;
  // The tables of the system account, with the statements that create them.
  std::vector<SystemTable> SystemAccountTables() const;
  // What brings the system tables a set-up of before made to what the engine needs now: the
  // set-up runs each change whose query finds a row, and reports it.
  struct SystemTableUpgrade {
    std::string needed;
    std::string change;
    std::string report;
  };
  virtual std::vector<SystemTableUpgrade> SystemTableUpgrades() const { return {}; }
  // The statement that makes the item locks table under the name `table`.
  std::string LocksTableSql(std::string_view table) const;
  // The check by which a key column refuses a key that is empty or longer than an item id
  // (layout.h), as a column constraint; empty where the datastore refuses such a key anyway.
  virtual std::string KeyCheck() const { return {}; }
  // Key columns made before they had the check lack it. On a server, the query that lists
  // such tables in every database, a row each as UncheckedKey has them, and the statement that
  // gives one of them the check; empty where there is none to find that way.
  virtual std::string UncheckedKeysQuery() const { return {}; }
  virtual std::string AddKeyCheckSql(const UncheckedKey& key) const {
    (void)key;
    return {};
  }
  // A query whose one value counts the ids of `key`'s table that its check would refuse.
  virtual std::string RefusedKeysCountSql(const UncheckedKey& key) const {
    (void)key;
    return {};
  }
  // The statement that lists a table's columns for SHOW; none: the driver's own listing.
  virtual std::optional<ColumnListing> ColumnListingOf(const std::string& name) const {
    (void)name;
    return std::nullopt;
  }

  // --- Databases ------------------------------------------------------------------------

  // The statement that lists the server's databases (none: accounts are files, or there is
  // no datastore).
  virtual std::optional<std::string> AccountListQuery() const { return std::nullopt; }
  // A query with one parameter (a lower-cased name) that has a row when that database
  // exists.
  virtual std::string DatabaseExistsQuery() const { return {}; }
  virtual std::string CreateDatabaseSql(const std::string& account) const;

 protected:
  // The statements name tables and databases by `names`.
  explicit SchemaStatements(const NameRules& names) : names_(names) {}

  // What follows the locks table's columns where it is made: how its rows are kept. Lock
  // rows are taken and freed around every item update and need not outlive a crash (their
  // holders do not), so the cheapest storage that keeps them atomic will do.
  virtual std::string LocksTableOptions() const { return {}; }
  // Whether the locks table is one of the system account's tables; the embedded store keeps
  // it in a file of its own, which its driver makes.
  virtual bool LocksInSystemAccount() const { return true; }
  // The system account's tables (and views) of the sessions list, where there is one.
  virtual std::vector<SystemTable> SessionTables() const { return {}; }
  // The collation of key columns, and the key column of a file-shaped table (with KeyCheck).
  virtual std::string KeyCollation() const = 0;
  virtual std::string KeyColumn() const;
  // "<name> <type>" for the columns A<from>..A<to>, each after ", ".
  static std::string Columns(int from, int to, std::string_view type);
  // The column types of the tables the engine creates.
  struct ColumnTypes {
    std::string data;        // an attribute column of a file
    std::string item;        // the ITEM column of an item-mode file
    std::string dictionary;  // an attribute column of a dictionary
    std::string master;      // an attribute column of md (whose rows often fill a few)
    std::string text;        // a column of the users table
    std::string memo;        // the text of a held print job
  };
  virtual ColumnTypes Types() const = 0;
  // What comes between a dictionary's name and its column list.
  virtual std::string_view DictionaryGap() const { return " ("; }

  const NameRules& names_;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_SCHEMA_H_
