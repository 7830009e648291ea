/*
 * Carries out account operations on a database server, where each account is a database reached
 * over the site's single connection. Exists and List run the dialect's catalog queries, and Create
 * sends a statement or the dialect's CREATE DATABASE. Switch moves an open connection to another
 * database with UseDatabase and opens a new connection only when the current one is closed.
 */
#include "engine/datastore/server_accounts.h"

#include "engine/datastore/recordset.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

// Raises 3704 when the site has no connection, before any statement is built.
Driver& Required(const AccountSite& site) {
  if (!site.connection)
    throw VbError(rserr::kObjectClosed, "Operation is not allowed when the object is closed.");
  return *site.connection;
}

}  // namespace

std::optional<bool> ServerAccounts::Exists(const AccountSite& site,
                                           const std::string& account) const {
  if (!site.connection) return std::nullopt;
  // The account name is lowercased and bound as the only parameter; the account exists when the
  // query returns any row.
  const DbValue name = LowerCase(account);
  return site.connection
      ->Query(dialect_.schema().DatabaseExistsQuery(), std::span<const DbValue>(&name, 1))
      ->Next();
}

std::int64_t ServerAccounts::Create(const AccountSite& site, const std::string& account,
                                    const std::string& statement) const {
  return Required(site).Execute(statement.empty() ? dialect_.schema().CreateDatabaseSql(account)
                                                  : statement);
}

Status ServerAccounts::List(const AccountSite& site, std::size_t,
                            std::vector<std::string>* names) const {
  // The most argument is unused, so every row is listed, with its fields joined by tabs and NULL
  // written as empty text.
  names->clear();
  const std::optional<std::string> query = dialect_.schema().AccountListQuery();
  // A missing connection raises 3704 here, before the record set is opened on it.
  Required(site);
  Recordset rs;
  rs.Open(site.connection, query.value_or(std::string()));
  for (; !rs.AtEOF(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < rs.FieldCount(); ++i) {
      if (i > 0) row += '\t';
      const DbValue& v = rs.Value(i);
      if (v) row += *v;
    }
    names->push_back(std::move(row));
  }
  return Status::Ok();
}

std::shared_ptr<Driver> ServerAccounts::Open(const std::shared_ptr<Driver>& current,
                                             const std::string&, const std::string&,
                                             const AccountConnector&) const {
  // The same connection is returned unchanged, because statements reach other accounts' tables by
  // naming them.
  return current;
}

std::shared_ptr<Driver> ServerAccounts::Switch(const std::shared_ptr<Driver>& current,
                                               const std::string& account,
                                               const AccountConnector& connect) const {
  if (current && current->IsOpen()) {
    current->UseDatabase(account);
    return current;
  }
  return connect(account);
}

}  // namespace orvik
