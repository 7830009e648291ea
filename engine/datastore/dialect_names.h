// A dialect's names (dialect.h): how a file's or an account's name reaches a statement, which
// table a statement names for a file or for one of the system account's tables, how text is
// quoted, and how a statement finds an item by its key.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_NAMES_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_NAMES_H_

#include <string>
#include <string_view>

#include "engine/datastore/driver.h"

namespace orvik {

// How a port reaches one of the system account's tables ("locks", "printhold").
struct SystemTableRoute {
  // The port's kept connection to the system account (else its account connection).
  bool systemConnection = false;
  // The account connection is switched to the system account for the statement.
  bool switchToSystem = false;
  // The table as the statement names it.
  std::string table;
};

class NameRules {
 public:
  virtual ~NameRules() = default;

  // --- Tables ---------------------------------------------------------------------------

  // How a file's or an account's name reaches a statement.
  virtual std::string StatementName(std::string_view name) const { return std::string(name); }
  // The name by which a statement on a connection that is on `current` reads (or creates)
  // `file` of `account`.
  virtual std::string TableName(const std::string& account, const std::string& file,
                                const std::string& current) const = 0;
  // Whether a write to another account's file runs on the connection switched to that
  // account; the statement then names the table by WrittenTableName.
  virtual bool WritesSwitchAccount() const { return false; }
  virtual std::string WrittenTableName(const std::string& account, const std::string& file) const {
    (void)account;
    return file;
  }
  // The name whose "_dict" table holds a file's dictionary, as OOpen looks for its control
  // item on the connection that sees the file.
  virtual std::string DictionaryName(const std::string& account, const std::string& file) const {
    (void)account;
    return file;
  }
  // How a port reaches the system account's table `name`.
  virtual SystemTableRoute SystemTableOf(std::string_view name) const;

  // --- Text -----------------------------------------------------------------------------

  // Text put between apostrophes in a statement. Values go as bound parameters wherever a
  // statement allows; this is for statements that cannot bind and for statement texts
  // shown in messages.
  virtual std::string QuotedText(std::string_view text) const;
  // A name as the datastore lists it, quoted so that a statement names exactly that table
  // or setting, whatever its case or characters.
  std::string QuotedName(std::string_view name) const;
  // The statement expression of the first character of `column`.
  virtual std::string FirstCharacter(std::string_view column) const;

  // --- Items by their keys --------------------------------------------------------------

  // Whether key comparison is exactly the engine's rule (layout.h); where it is not, ids
  // with bytes above 127 are checked against the row the datastore finds.
  virtual bool KeyCollationIsExact() const { return false; }
  bool KeyMayMeetTwin(std::string_view id) const;
  // The condition of a statement on a file's table that finds the row keyed `id` by the
  // engine's rule (layout.h), and the value of the one parameter it takes.
  struct KeyMatch {
    std::string condition;
    DbValue param;
  };
  virtual KeyMatch KeyEquals(std::string_view id) const { return {"A0 = ?", std::string(id)}; }
  // Whether a whole item is written with one REPLACE rather than an UPDATE, and an INSERT
  // where the UPDATE found no row.
  virtual bool WritesByReplace() const { return false; }

 protected:
  NameRules() = default;
  // The character that QuotedName puts around a name.
  virtual char NameQuote() const { return '"'; }
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_NAMES_H_
