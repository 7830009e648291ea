// The TCL verb interpreter: one line typed at the ":" prompt (or a start-up sentence). The
// table of verbs and the dispatcher that runs the one a line names, and the session's line
// of the user registry that tells what it does. The verbs themselves are in
// tcl_verbs_session.cpp and tcl_verbs_datastore.cpp.

#include "engine/functions/vb_error.h"
#include "engine/session/screen_markup.h"
#include "engine/session/session.h"

namespace orvik {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

struct Session::TclVerb {
  // How a line names the verb: the whole line is its word, or the line starts with it.
  enum class Naming { kWhole, kStart };
  std::string_view word;
  Naming naming;
  VerbEnd (Session::*run)(const std::string& line, const std::string& v);

  bool NamedBy(std::string_view v) const {
    return naming == Naming::kWhole ? v == word : StartsWith(v, word);
  }
};

const Session::TclVerb* Session::FindTclVerb(std::string_view v) {
  using enum TclVerb::Naming;
  // The first verb the line names is its verb. A word the line starts with that ends in a
  // blank wants one after it; one without takes whatever follows it ("LISTFILES" is LISTF,
  // "CREATE.FILE" is CREATE).
  static constexpr TclVerb kVerbs[] = {
      {"WHO", kWhole, &Session::WhoVerb},
      {"SWRITE ", kStart, &Session::SWriteVerb},
      {"ECHO ", kStart, &Session::EchoVerb},
      {"LISTA", kStart, &Session::ListAccountsVerb},
      {"LISTF", kStart, &Session::ListFilesVerb},
      {"LISTU", kStart, &Session::ListUsersVerb},
      {"SELECT ", kStart, &Session::SelectVerb},
      {"REPLACE ", kStart, &Session::ChangeVerb},
      {"INSERT ", kStart, &Session::ChangeVerb},
      {"DELETE ", kStart, &Session::ChangeVerb},
      {"ALTER ", kStart, &Session::ChangeVerb},
      {"DROP ", kStart, &Session::ChangeVerb},
      {"CREATE", kStart, &Session::TypedSentenceVerb},
      {"TERM ", kStart, &Session::TypedSentenceVerb},
      {"SHOW ", kStart, &Session::ShowVerb},
      {"DATABASE", kStart, &Session::LogToVerb},
      {"ACCOUNT", kStart, &Session::LogToVerb},
      {"LOGTO", kStart, &Session::LogToVerb},
      {"EXIT", kWhole, &Session::ExitVerb},
      {"OFF", kWhole, &Session::ExitVerb},
      {"LO", kWhole, &Session::ExitVerb},
  };
  for (const TclVerb& verb : kVerbs) {
    if (verb.NamedBy(v)) return &verb;
  }
  return nullptr;
}

void Session::RunTclVerb(const std::string& line) {
  TerminalIo& terminal = parts_.terminal;
  const std::string crlf(kCrLf);
  const std::string v = UpperCase(TrimBlanks(line));
  try {
    if (v.empty()) {
      // An empty line is no command: just the prompt again.
      terminal.SetState(SessionState::kTcl);
      terminal.Send(crlf + ":");
      return;
    }
    // A line that names no verb names a program.
    const TclVerb* verb = FindTclVerb(v);
    const VerbEnd end = verb != nullptr ? (this->*verb->run)(line, v) : ProgramVerb(line, v);
    if (end == VerbEnd::kPrompt) ClosingStep(v);
  } catch (...) {
    const std::string message = CurrentExceptionMessage();
    terminal.Send("ERROR: " + message + crlf + ":");
    terminal.SetState(SessionState::kTcl);
    WriteStatus(SessionState::kTcl, "ERROR with " + v);
  }
}

void Session::ClosingStep(const std::string& verb) {
  parts_.terminal.SetState(SessionState::kTcl);
  parts_.terminal.Send(std::string(kCrLf) + ":");
  WriteStatus(SessionState::kTcl, "OK: " + verb);
}

std::string Session::StatusLine(SessionState state, const std::string& action) const {
  const Login& login = parts_.login;
  return login.UserInst() + kValueMark + std::to_string(login.ConnectionId()) + kValueMark +
         parts_.account.Account() + kValueMark + login.Privilege() + kValueMark +
         std::string(StateName(state)) + kValueMark + action;
}

void Session::WriteStatus(SessionState state, const std::string& action) {
  std::string line = StatusLine(state, action);
  try {
    parts_.login.UpdateRegistry(line);
  } catch (...) {
    // The status line only tells others what this session does; the session goes on.
  }
}

}  // namespace orvik
