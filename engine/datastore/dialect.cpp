/*
 * Builds the parts of the dialect that are common to the datastore kinds. The text comes from
 * hooks each kind supplies: NameQuote, KeyCollation, KeyCheck, Types, KeyIndexBody, DictionaryGap,
 * LocksTableOptions, SessionTables and StatementName. Schema statements use NameRules through
 * names_ for their quoting. A few parts are plain: connection parameters carry only the home and
 * the account, the session marks run no statement, and no login statements are made.
 */
#include "engine/datastore/dialect.h"

#include "engine/datastore/layout.h"

namespace orvik {

// --- Connections ------------------------------------------------------------------------

ConnectParams ConnectionRules::ConnectParamsFor(const EngineSettings&, const std::string& home,
                                                const std::string& account) const {
  // The settings are not read; only the account and home are filled in.
  ConnectParams p;
  p.account = account;
  p.home = home;
  return p;
}

ConnectParams ConnectionRules::AdminConnectParams(const EngineSettings&) const { return {}; }

// --- Names ------------------------------------------------------------------------------

SystemTableRoute NameRules::SystemTableOf(std::string_view name) const {
  return {true, false, std::string(name)};
}

// Single quotes are doubled, but no surrounding quotes are added: it's becomes it''s.
std::string NameRules::QuotedText(std::string_view text) const {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out;
}

// With a quote of ", a"b becomes "a""b".
std::string NameRules::QuotedName(std::string_view name) const {
  const char quote = NameQuote();
  std::string out(1, quote);
  for (char c : name) {
    if (c == quote) out.push_back(quote);
    out.push_back(c);
  }
  return out + quote;
}

std::string NameRules::FirstCharacter(std::string_view column) const {
  return "LEFT(" + std::string(column) + ",1)";
}

// The answer is true only when the collation is not exact and the id holds a byte above 127. So
// "AB12" gives false, and any id with byte 0xE9 gives true.
bool NameRules::KeyMayMeetTwin(std::string_view id) const {
  if (KeyCollationIsExact()) return false;
  for (const char c : id) {
    if (static_cast<unsigned char>(c) > 127) return true;
  }
  return false;
}

// --- Locks ------------------------------------------------------------------------------

std::string LockStatements::LockTakeSql(std::string_view locksTable, bool) const {
  // The two ? placeholders are bound by the caller to the lock key and the user instance. The bool
  // argument is not used here.
  return "INSERT INTO " + std::string(locksTable) + " (A0, UserInst) VALUES (?, ?)";
}

std::string LockStatements::LockLookSql(std::string_view locksTable, bool) const {
  return "SELECT A0, UserInst FROM " + std::string(locksTable) + " WHERE A0 = ?";
}

// Runs `sql` with `param` as its one bound value and returns the first column of the first row, or
// nullopt when no row comes back.
DbValue LockStatements::Scalar(Driver& d, const std::string& sql, const std::string& param) {
  const DbValue p{param};
  auto cursor = d.Lookup(sql, std::span<const DbValue>(&p, 1));
  if (!cursor->Next()) return std::nullopt;
  return cursor->Row()[0];
}

// The session marks here run no statement: taking one always succeeds, and a mark is never
// reported free.
bool LockStatements::TakeSessionMark(Driver&, const std::string&, int) const { return true; }

bool LockStatements::SessionMarkFree(Driver&, const std::string&) const { return false; }

// --- Schema -----------------------------------------------------------------------------

std::string SchemaStatements::KeyColumn() const {
  // The check clause is appended, after a space, only when KeyCheck gives text.
  const std::string check = KeyCheck();
  return "A0 CHAR(" + std::to_string(kItemIdLength) + ") " + KeyCollation() +
         " CONSTRAINT idxItemID PRIMARY KEY" + (check.empty() ? "" : " " + check);
}

// Columns(1, 3, "T") gives ", A1 T, A2 T, A3 T", with a leading comma so it follows the key
// column. When from is greater than to, it gives "".
std::string SchemaStatements::Columns(int from, int to, std::string_view type) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    out += ", A" + std::to_string(i) + " ";
    out += type;
  }
  return out;
}

std::string SchemaStatements::FileTableSql(TableTemplate kind, std::string_view name,
                                           int columns) const {
  const std::string table(name);
  const ColumnTypes types = Types();
  switch (kind) {
    case TableTemplate::kDataColumns:
      return "CREATE TABLE " + table + "(" + KeyColumn() + Columns(1, columns, types.data) + ")";
    case TableTemplate::kDataItem:
      return "CREATE TABLE " + table + "(" + KeyColumn() + ", ITEM " + types.item + ")";
    case TableTemplate::kDictionary:
      // DictionaryGap stands where the other templates have "(", so it must supply the opening
      // parenthesis. The table is named with "_dict".
      return "CREATE TABLE " + table + "_dict" + std::string(DictionaryGap()) + KeyColumn() +
             Columns(1, 20, types.dictionary) + ")";
    case TableTemplate::kControlItem:
      // Unlike the other templates, this is an INSERT into the dictionary table, which must
      // already exist.
      return "INSERT INTO " + table + "_dict(A0, A7) VALUES('" + std::string(kControlItemKey) +
             "', 'N')";
    case TableTemplate::kMasterDictionary:
      // The name is ignored; the table is always md.
      return "CREATE TABLE md (" + KeyColumn() + Columns(1, 20, types.master) + ")";
  }
  return {};
}

std::string SchemaStatements::KeyIndexSql(std::string_view table) const {
  const std::string body = KeyIndexBody();
  // A kind without an index body gets no index statement.
  if (body.empty()) return {};
  // No file's name holds a blank: the index's name is no file's.
  return "CREATE UNIQUE INDEX " + names_.QuotedName(std::string(table) + " key") + " ON " +
         names_.QuotedName(table) + " " + body;
}

std::vector<std::string> SchemaStatements::FileTableStatements(TableTemplate kind,
                                                               std::string_view name,
                                                               int columns) const {
  std::vector<std::string> out{FileTableSql(kind, name, columns)};
  std::string table(name);
  // The index must name the table the template made: x_dict for a dictionary and md for the master
  // dictionary.
  if (kind == TableTemplate::kDictionary) table += "_dict";
  if (kind == TableTemplate::kMasterDictionary) table = "md";
  // The control item makes no table, so it gets no index.
  if (kind != TableTemplate::kControlItem) {
    if (std::string index = KeyIndexSql(table); !index.empty()) out.push_back(std::move(index));
  }
  return out;
}

std::vector<SystemTable> SchemaStatements::SystemAccountTables() const {
  // The order is users, then locks (only when LocksInSystemAccount), then printhold, then md, then
  // the kind's session tables. Each entry carries its own index statement, or none.
  std::vector<SystemTable> out;
  out.push_back({"users", "CREATE TABLE users (" + KeyColumn() + Columns(1, 20, Types().text) + ")",
                 KeyIndexSql("users")});
  if (LocksInSystemAccount()) out.push_back({"locks", LocksTableSql("locks"), {}});
  // The key makes two ports that pick the same next sequence fail visibly instead of
  // storing two jobs under one number.
  out.push_back({"printhold",
                 "CREATE TABLE printhold (Queue INTEGER NOT NULL, Sequence INTEGER NOT NULL, "
                 "UserID VARCHAR(255), Account VARCHAR(255), PrintTime VARCHAR(32), "
                 "Flag INTEGER, PrintText " +
                     Types().memo + ", PRIMARY KEY (Queue, Sequence))",
                 {}});
  out.push_back({"md", FileTableSql(TableTemplate::kMasterDictionary, "md"), KeyIndexSql("md")});
  for (SystemTable& t : SessionTables()) out.push_back(std::move(t));
  return out;
}

std::string SchemaStatements::LocksTableSql(std::string_view table) const {
  // A lock key is the table part, character 255 and the item id: longer than an item id.
  return "CREATE TABLE " + std::string(table) + " (A0 VARCHAR(255) " + KeyCollation() +
         " PRIMARY KEY, UserInst VARCHAR(255) NOT NULL)" + LocksTableOptions();
}

std::string SchemaStatements::CreateDatabaseSql(const std::string& account) const {
  // The account is passed through names_.StatementName, not QuotedName.
  return "CREATE DATABASE " + names_.StatementName(account);
}

// --- Rights -----------------------------------------------------------------------------

std::vector<std::string> RightsStatements::CreateLoginSql(const std::string&,
                                                          const std::string&) const {
  // The base gives no statements for making a login or for setting its password.
  return {};
}

std::vector<std::string> RightsStatements::SetLoginPasswordSql(const std::string&,
                                                               const std::string&) const {
  return {};
}

}  // namespace orvik
