// The sentences of the session itself: the login, the move to another account, echo, the
// terminal's type, who the user is, and the list of users' sessions.

#include "engine/datastore/layout.h"
#include "engine/functions/vb_error.h"
#include "engine/session/sentence_words.h"
#include "engine/session/session.h"

namespace orvik {

// The state is set to the error exit before anything is checked, so a failed connect or validation
// leaves the session there, and only success restores the TCL prompt. User and password are
// lower-cased. Connect's failure message is kept by Note, while Report leaves Validate's message
// in ErrorDetail even on success.
std::string Session::LoginSentence(std::string&, const std::vector<std::string>& words) {
  AccountConnection& account = parts_.account;
  parts_.terminal.SetState(SessionState::kErrorExit);
  account.SetLoginUser(LowerCase(WordAt(words, 1)));
  account.SetLoginPassword(LowerCase(WordAt(words, 2)));
  if (!Note(account.Connect(std::string(kSystemAccount)))) return "ERROR";
  if (!Report(parts_.login.Validate(parts_.terminal.StateText()))) return "ERROR";
  parts_.terminal.SetState(SessionState::kTcl);
  return "OK";
}

// The account word is passed as typed, not case-folded.
std::string Session::UseSentence(std::string&, const std::vector<std::string>& words) {
  return Note(parts_.account.Connect(WordAt(words, 1))) ? "OK" : "ERROR";
}

std::string Session::EchoSentence(std::string&, const std::vector<std::string>& words) {
  const std::string w = UpperCase(WordAt(words, 1));
  // Any case of ON, TRUE, 1, -1 or OFF, FALSE, 0 is taken. Anything else is error 961, and the
  // echo switch stays as it was.
  if (OneOf(w, {"ON", "TRUE", "1", "-1"})) {
    parts_.terminal.SetEcho(true);
  } else if (OneOf(w, {"OFF", "FALSE", "0"})) {
    parts_.terminal.SetEcho(false);
  } else {
    Report(Status::Error(961, "syntax error in ECHO ON|OFF"));
    return "ERROR";
  }
  return "OK";
}

std::string Session::TermSentence(std::string&, const std::vector<std::string>& words) {
  // Upper-cased, so "vt100" is accepted as VT100.
  const std::string type = UpperCase(TrimBlanks(WordAt(words, 1)));
  static constexpr std::string_view kKnown[] = {"VBGUI",  "MM-MON",  "MMMON",   "VT100",
                                                "VT-100", "VT100+C", "VT-100+C"};
  for (const std::string_view k : kKnown) {
    if (type == k) {
      termType_ = type;
      return "OK";
    }
  }
  // The user who mistyped is told what he has and what he may ask for.
  std::string known;
  // Joins the known names as "VBGUI, MM-MON, MMMON, …". The old termType_ is kept, and the message
  // names it, or "none" when it is empty.
  for (const std::string_view k : kKnown) known += (known.empty() ? "" : ", ") + std::string(k);
  Report(Status::Error(970, "Unknown TermType, so continuing with " +
                                (termType_.empty() ? std::string("none") : termType_) +
                                " (known: " + known + ")"));
  return "ERROR";
}

// The user instance and the account, separated by one blank.
std::string Session::WhoSentence(std::string&, const std::vector<std::string>&) {
  return parts_.login.UserInst() + " " + parts_.account.Account();
}

std::string Session::UserSentence(std::string&, const std::vector<std::string>& words) {
  const Login& login = parts_.login;
  // USER 0 returns the first field of the login's user row. A negative index, or one at or past
  // the row's size, raises subscript out of range.
  const std::int32_t n = Variant(WordAt(words, 1)).ToLong();
  if (n < 0 || static_cast<std::size_t>(n) >= login.UserRow().size())
    throw VbError(vberr::kSubscriptOutOfRange);
  return login.UserRow()[n];
}

std::string Session::UserInstSentence(std::string&, const std::vector<std::string>&) {
  return parts_.login.UserInst();
}

std::string Session::AccountSentence(std::string&, const std::vector<std::string>&) {
  return parts_.account.Account();
}

std::string Session::ListUsersSentence(std::string&, const std::vector<std::string>&) {
  std::string list;
  // A failure's message stays in ErrorDetail, but the list, possibly empty, is still returned
  // rather than "ERROR".
  Note(parts_.login.ListProcesses(&list));
  return list;
}

}  // namespace orvik
