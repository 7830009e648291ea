// The sentences on the datastore: statements that answer the count of records they
// affected, queries into SelectArray, CREATE of tables, databases, accounts and files, the
// lists of files and accounts, and any other sentence as SQL.

#include "engine/account/account_schema.h"
#include "engine/session/sentence_words.h"
#include "engine/session/session.h"

namespace orvik {
namespace {

constexpr std::size_t kSelectRation = 1000000;

}  // namespace

std::string Session::CountedSentence(std::string& sentence, const std::vector<std::string>&) {
  AccountConnection& account = parts_.account;
  const std::int64_t n = account.Required().Execute(sentence);
  account.ForgetTableShapes();
  return std::to_string(n);
}

std::string Session::CreateSentence(std::string& sentence, const std::vector<std::string>& words) {
  AccountConnection& account = parts_.account;
  const std::string second = UpperCase(WordAt(words, 1));
  if (second == "TABLE" || second == "DATABASE") return CountedSentence(sentence, words);
  if (second == "ACCOUNT") return CreateAccount(account, words, sentence);
  if (second == "FILE") {
    CreateFile(account, WordAt(words, 2), words.size() > 3 ? words[3] : std::string(),
               words.size() > 4, sentence);
    return "OK";
  }
  Report(Status::Error(962, "syntax error in CREATE FILE|ACCOUNT|TABLE|DATABASE"));
  return "ERROR";
}

std::string Session::ListFilesSentence(std::string&, const std::vector<std::string>&) {
  AccountConnection& account = parts_.account;
  const Status listed = account.LoadTableList();
  const std::string& list = account.TableList();
  if (!listed.ok() || list.empty()) {
    Report(listed.ok() ? NoFiles() : listed);
    return "ERROR";
  }
  return list.size() < 2 ? std::string() : list.substr(1, list.size() - 2);
}

std::string Session::ListAccountsSentence(std::string&, const std::vector<std::string>&) {
  std::string list;
  Note(ListAccounts(parts_.account, &list));
  return list;
}

std::string Session::SqlSentence(std::string& sentence, const std::vector<std::string>&) {
  AccountConnection& account = parts_.account;
  account.Required().Execute(sentence);
  account.ForgetTableShapes();
  return "OK";
}

std::string Session::QuerySentence(std::string& sentence, const std::vector<std::string>&) {
  auto rs = std::make_shared<Recordset>();
  parts_.account.Required();  // raises when there is no connection
  rs->Open(parts_.account.Connection(), sentence);
  const int n = rs->FieldCount();
  // SelectArray(field, row): row 0 stays empty; rows 1.. hold the records as text.
  VariantArray fields(n, Variant(VariantArray{Variant(std::string())}));
  std::size_t total = 0;
  int rows = 0;
  for (;;) {
    if (rs->AtEOF()) {
      if (rows == 0) rs->Value(0);  // an empty result fails as reading past the end does
      break;
    }
    if (rows > 0 && total > kSelectRation) {
      errorDetail_ = Status::Warning(921,
                                     "excessive quantity of data in recordset, output "
                                     "rationed to 1 Meg")
                         .Message();
      break;
    }
    ++rows;
    for (int c = 0; c < n; ++c) {
      const DbValue& v = rs->Value(c);
      std::string text = v ? *v : std::string();
      total += text.size();
      fields[c].ArrayRef().push_back(Variant(std::move(text)));
    }
    rs->MoveNext();
  }
  selectArray_ = Variant(std::move(fields));
  return std::to_string(n - 1) + kAttributeMark + std::to_string(rows);
}

}  // namespace orvik
