// The TCL verbs on the datastore: the lists of accounts and files, SQL typed at the prompt
// (queries paged, statements that change the account, CREATE and TERM sentences), and SHOW.

#include <array>

#include "engine/account/account_schema.h"
#include "engine/functions/numbers.h"
#include "engine/session/screen_markup.h"
#include "engine/session/session.h"

namespace orvik {
namespace {

// SQL typed at the prompt, for as long as this lives: the port's connections refuse what
// reaches into the system account's guarded tables, unless the user is the administrator, and
// bound each statement's work by the settings (Limits), whoever the user is: one user's
// statement must neither hold the account from the others nor fill the disk.
class TypedSql {
 public:
  TypedSql(bool administrator, const EngineSettings& settings,
           std::initializer_list<Driver*> drivers) {
    const TypedBounds bounds{settings.typedSeconds, settings.typedRows, settings.typedLogBytes};
    for (Driver* d : drivers) {
      if (d == nullptr) continue;
      const bool guard = administrator ? d->SystemTablesGuard() : d->SetSystemTablesGuard(true);
      raised_.push_back({d, guard, d->SetTypedBounds(bounds)});
    }
  }
  ~TypedSql() {
    for (auto it = raised_.rbegin(); it != raised_.rend(); ++it) {
      it->driver->SetSystemTablesGuard(it->guard);
      it->driver->SetTypedBounds(it->bounds);
    }
  }
  TypedSql(const TypedSql&) = delete;
  TypedSql& operator=(const TypedSql&) = delete;

 private:
  struct Raised {
    Driver* driver;
    bool guard;
    std::optional<TypedBounds> bounds;
  };
  std::vector<Raised> raised_;
};

// Whether a conversion code is one SHOW prefers to show for its attribute.
bool PreferredConversion(std::string_view code) {
  const std::string c = UpperCase(TrimBlanks(code));
  return c == "D" || c == "D2" || c == "D2/" || c == "MD2" || c == "MR2";
}

}  // namespace

Session::VerbEnd Session::ListAccountsVerb(const std::string&, const std::string&) {
  TerminalIo& terminal = parts_.terminal;
  const bool gui = Gui();
  const std::string crlf(kCrLf);
  std::string sentence = "LISTA";
  const std::string list = ExecutePS(sentence);
  if (list.empty() || (list == "ERROR" && !errorDetail_.empty())) {
    terminal.Send(crlf + errorDetail_ + crlf + ":");
  } else {
    terminal.Send(ListFrame("LISTA = List of Accounts/Databases", list, gui));
  }
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ListFilesVerb(const std::string&, const std::string&) {
  TerminalIo& terminal = parts_.terminal;
  AccountConnection& account = parts_.account;
  const bool gui = Gui();
  const std::string crlf(kCrLf);
  // A listing that failed is said as it failed: "no files" would be a wrong answer.
  const Status listed = account.LoadTableList();
  if (!listed.ok()) {
    terminal.Send(crlf + listed.Message() + crlf);
  } else if (account.TableList().empty()) {
    terminal.Send(crlf + NoFiles().Message() + crlf);
  } else {
    terminal.Send(ListFrame("LISTF = List of Files/Tables", account.TableList(), gui));
  }
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::SelectVerb(const std::string& line, const std::string&) {
  TerminalIo& terminal = parts_.terminal;
  AccountConnection& account = parts_.account;
  const bool gui = Gui();
  const std::string crlf(kCrLf);
  pager_.Reset();
  std::shared_ptr<Recordset> rows;
  bool opened;
  {
    const TypedSql typed(parts_.login.IsAdministrator(), account.Settings(),
                         {account.Connection().get(), account.SystemConnection().get()});
    opened = Report(account.OpenRecordset(line, rows));
  }
  if (!opened) {
    terminal.Send(crlf + errorDetail_ + crlf + ":");
  } else if (rows->AtEOF()) {
    terminal.Send(crlf + "Query ResultSet is Empty eg empty table." + crlf + ":");
  } else {
    if (gui) {
      pager_.StartForms(RowsOf(rows), line, TTag(0, 3));
    } else {
      pager_.StartPages(RowsOf(rows));
      terminal.Send(crlf + ":");
    }
    return VerbEnd::kOwnState;  // the paging states take the next key
  }
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ChangeVerb(const std::string& line, const std::string&) {
  AccountConnection& account = parts_.account;
  const std::string crlf(kCrLf);
  Driver& connection = account.Required();
  std::int64_t n;
  {
    const TypedSql typed(parts_.login.IsAdministrator(), account.Settings(),
                         {&connection, account.SystemConnection().get()});
    n = connection.Execute(line);
  }
  account.ForgetTableShapes();
  parts_.terminal.Send(crlf + "OK: " + std::to_string(n) + " records affected" + crlf + ":");
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::TypedSentenceVerb(const std::string& line, const std::string&) {
  AccountConnection& account = parts_.account;
  const std::string crlf(kCrLf);
  std::string sentence = line;
  std::string answer;
  {
    const TypedSql typed(parts_.login.IsAdministrator(), account.Settings(),
                         {account.Connection().get(), account.SystemConnection().get()});
    answer = ExecutePS(sentence);
  }
  parts_.terminal.Send(crlf + answer + errorDetail_ + crlf + ":");
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ShowVerb(const std::string& line, const std::string&) {
  // The table as typed: a store whose names keep their case finds it.
  ShowTable(std::string(TrimBlanks(std::string_view(TrimBlanks(line)).substr(5))));
  return VerbEnd::kOwnState;
}

void Session::ShowTable(const std::string& table) {
  // The name goes into statements as it stands.
  CheckFileName(table);
  parts_.terminal.SetState(SessionState::kTclQueryShow);
  pager_.Reset();
  const TableDescription shown = DescribeTable(parts_.account, table);

  // The dictionary's attribute definitions: A0, A2, A3, A5 and A7 of each.
  std::string query = shown.dictionaryQuery;
  const std::string savedDetail = errorDetail_;
  const bool dictionary = ExecutePS(query).find(kAttributeMark) != std::string::npos;
  errorDetail_ = savedDetail;
  std::vector<std::array<std::string, 5>> definitions;
  if (dictionary) {
    const VariantArray& fields = selectArray_.ArrayRef();
    const std::size_t rows = fields.empty() ? 0 : fields[0].ArrayRef().size() - 1;
    for (std::size_t r = 1; r <= rows; ++r) {
      std::array<std::string, 5> row;
      for (int c = 0; c < 5; ++c) row[c] = fields[c].ArrayRef()[r].ToString();
      definitions.push_back(row);
    }
  }

  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < shown.columns.size(); ++i) {
    std::string descriptions, mv, conv;
    if (i == 0) {
      descriptions = "ItemID";
    } else {
      bool preferred = false;
      for (const auto& d : definitions) {
        if (Val(d[1]) != static_cast<double>(i)) continue;
        descriptions += (descriptions.empty() ? "" : ", ") + d[0] + ", " + d[2];
        if (!d[3].empty()) mv = d[3];
        if (!preferred && !d[4].empty()) {
          conv = d[4];
          preferred = PreferredConversion(d[4]);
        }
      }
    }
    const TableDescription::Column& c = shown.columns[i];
    rows.push_back({c.field, c.type, c.key, mv, conv, descriptions});
  }
  parts_.terminal.Send(ShowForm(table, shown.items, TTag(1, 4)) + GridRows(rows, " "));
}

}  // namespace orvik
