#include "engine/datastore/system_tables.h"

#include "engine/datastore/layout.h"
#include "engine/datastore/sql_words.h"
#include "engine/functions/text.h"

namespace orvik {
namespace {

constexpr std::string_view kWritingWords[] = {
    "insert",   "update", "delete", "replace", "merge",   "drop", "alter", "create",
    "truncate", "rename", "into",   "call",    "handler", "load", "grant", "revoke",
};

// Words whose effect the text does not show: run-time SQL, the servers' file access, and
// their named locks, which mark the sessions that hold item locks (lock_holders.h).
constexpr std::string_view kOpaqueWords[] = {
    "exec",     "execute",    "sp_executesql", "prepare",        "load_file", "outfile",
    "dumpfile", "openrowset", "openquery",     "opendatasource", "get_lock",  "sp_getapplock",
};

}  // namespace

bool MayReachSystemTables(std::string_view sql, std::string_view currentDatabase) {
  bool named = false, unreadable = false, database = false, writes = false;
  for (std::string_view word : SqlWords(sql)) {
    if (WordNamesAny(word, kOpaqueWords)) return true;
    if (WordNames(word, kSystemAccount)) named = true;
    if (WordNames(word, "users") || WordNames(word, "printhold")) unreadable = true;
    if (WordNames(word, "database") || WordNames(word, "schema")) database = true;
    if (WordNamesAny(word, kWritingWords)) writes = true;
  }
  const bool systemAccount = named || EqualsNoCase(currentDatabase, kSystemAccount);
  // Every table of the system account is the administrator's to change (the catalog's
  // entries run as whoever types their verb); a statement on the whole database (DROP
  // DATABASE dm) changes every table in it.
  // A database other than the system account, made or dropped while on it, is none of its
  // tables.
  const bool anotherDatabase = database && !named;
  return (systemAccount && (unreadable || (writes && !anotherDatabase))) ||
         (named && database && writes);
}

}  // namespace orvik
