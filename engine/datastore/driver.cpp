/*
 * Checks account and file names against the engine's character rules and builds the error for an
 * oversized row. RowsCursor replays rows held in memory. The Driver base class defaults to running
 * no transactions and to unknown server facts, and, when its guard is on, refuses statement text
 * that reaches server management or the system tables.
 */
#include "engine/datastore/driver.h"

#include "engine/datastore/server_guard.h"
#include "engine/datastore/system_tables.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {

namespace {

// Only ASCII letters, digits and underscore; no byte above 127 counts.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Nul bytes are shown as '?' so the message text stays whole.
[[noreturn]] void Refuse(std::string_view what, std::string_view name) {
  std::string shown;
  for (char c : name) shown.push_back(c == '\0' ? '?' : c);
  throw VbError(dberr::kBadName, "Invalid " + std::string(what) + " name \"" + shown + "\"");
}

}  // namespace

VbError RowTooLarge(std::size_t limit) {
  return VbError(dberr::kRowTooLarge, "A row or value of more than " + SizeText(limit) +
                                          ", more than a session may hold, was refused");
}

// Drains the source completely here; row_ stays all null until the first Next.
RowsCursor::RowsCursor(Cursor& source) : names_(source.FieldNames()) {
  while (source.Next()) rows_.push_back(source.Row());
  row_.assign(names_.size(), std::nullopt);
}

RowsCursor::RowsCursor(std::vector<std::string> names, std::vector<std::vector<DbValue>> rows)
    : names_(std::move(names)), rows_(std::move(rows)), row_(names_.size()) {}

// Each held row is moved out, so the rows can be read only once; past the end row_ goes back to
// nulls, so no earlier row can be read again.
bool RowsCursor::Next() {
  if (next_ >= rows_.size()) {
    row_.assign(names_.size(), std::nullopt);
    return false;
  }
  row_ = std::move(rows_[next_++]);
  return true;
}

// 1 to 64 word characters: "SALES_2" passes, "a-b" and "" fail.
bool IsValidAccountName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!IsWordChar(c)) return false;
  }
  return true;
}

// '.' and '-' are allowed only inside the name, and never as "..": "cust.dict" passes, while
// ".cust", "cust-" and "a..b" fail.
bool IsValidFileName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  if (!IsWordChar(name.front()) || !IsWordChar(name.back())) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (!IsWordChar(c) && c != '.' && c != '-') return false;
  }
  return true;
}

bool IsPlainIdentifier(std::string_view name) { return IsValidAccountName(name); }

void CheckAccountName(std::string_view name) {
  if (!IsValidAccountName(name)) Refuse("account", name);
}

void CheckFileName(std::string_view name) {
  if (!IsValidFileName(name)) Refuse("file", name);
}

namespace {

[[noreturn]] void NoTransactions() {
  throw VbError(dberr::kUnspecified, "This datastore runs no transactions");
}

}  // namespace

// One default-constructed ServerFacts, shared by every driver that does not override Facts.
const ServerFacts& Driver::Facts() const {
  static const ServerFacts unknown;
  return unknown;
}

void Driver::Begin() { NoTransactions(); }
void Driver::Commit() { NoTransactions(); }
void Driver::Rollback() { NoTransactions(); }

// Any exception from Rollback is dropped here.
void Driver::RollbackQuietly() noexcept {
  try {
    Rollback();
  } catch (...) {
    // Told by the failure that came first.
  }
}

// Defer and Continue only set the flag, and they refuse on a driver that does not run
// transactions.
void Driver::Defer() {
  if (!RunsTransactions()) NoTransactions();
  deferred_ = true;
}

void Driver::Continue() {
  if (!RunsTransactions()) NoTransactions();
  deferred_ = false;
}

// Does nothing when the guard is off; both checks judge the text against the connection's current
// database.
void Driver::RefuseGuardedText(std::string_view sql) const {
  if (!systemTablesGuard_) return;
  // The server's logins first: on the system account a GRANT would also count as a change
  // of its tables, and the refusal would name the lesser reason.
  if (MayManageServer(sql, CurrentDatabase()))
    throw VbError(dberr::kSystemTables, std::string(kServerManagementRefused));
  if (MayReachSystemTables(sql, CurrentDatabase()))
    throw VbError(dberr::kSystemTables, std::string(kSystemTablesRefused));
}

}  // namespace orvik
