// The TCL verbs of the session itself: who it is, the shared dictionary, echo, the list of
// users' sessions, the move to another account, the end of the session, and a program named
// at the prompt.

#include "engine/functions/vb_error.h"
#include "engine/session/screen_markup.h"
#include "engine/session/session.h"

namespace orvik {
namespace {

// Text cut or padded with blanks to `width`.
std::string Column(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// Text right-aligned in `width`, keeping its last characters.
std::string RightColumn(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace

Session::VerbEnd Session::WhoVerb(const std::string&, const std::string&) {
  const std::string crlf(kCrLf);
  parts_.terminal.Send(crlf + ShownText(parts_.login.UserInst() + " " + parts_.account.Account()));
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::SWriteVerb(const std::string& line, const std::string&) {
  // SWRITE key value: the value keeps its blanks.
  std::string_view rest = TrimBlanks(line);
  rest.remove_prefix(rest.find(' ') + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) throw VbError(vberr::kInvalidProcedureCall);
  xCommon_->SetItem(Variant(std::string(rest.substr(0, blank))),
                    Variant(std::string(rest.substr(blank + 1))));
  const std::string crlf(kCrLf);
  parts_.terminal.Send(crlf + "OK" + crlf);
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::EchoVerb(const std::string& line, const std::string&) {
  const std::string crlf(kCrLf);
  std::string sentence = line;
  parts_.terminal.Send(crlf + ExecutePS(sentence) + crlf);
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ListUsersVerb(const std::string&, const std::string&) {
  TerminalIo& terminal = parts_.terminal;
  const std::string crlf(kCrLf);
  WriteStatus(SessionState::kTcl, "LISTU");
  if (!parts_.login.IsAdministrator()) {
    terminal.Send("NOT AVAILABLE: you do not have the necessary security" + crlf +
                  "privileges to run a LISTU.  See your admin/systems people." + crlf + crlf);
  } else {
    terminal.Send(ProcessReport());
  }
  return VerbEnd::kPrompt;
}

std::string Session::ProcessReport() {
  const std::string crlf(kCrLf);
  std::string report = crlf + "Me UserInstance  CnID Account       " +
                       parts_.login.ListTimeTitle() + "State   Actions " + crlf +
                       "== ============= ==== ============= ====== ======= "
                       "===============================" +
                       crlf;
  std::string list;
  // A listing that failed (the server is away) says why: no rows would be a wrong answer.
  if (!Note(parts_.login.ListProcesses(&list))) return crlf + errorDetail_ + crlf + ":";
  for (const std::string& row : SplitAt(list, kAttributeMark)) {
    if (row.empty()) continue;
    // Status lines hold what users typed: shown, never obeyed.
    std::vector<std::string> f = SplitAt(ShownText(row), kValueMark);
    f.resize(6);
    report += (f[0] == parts_.login.UserInst() ? "** " : "   ") + Column(f[0], 13) + " " +
              RightColumn(f[1], 4) + " " + Column(f[2], 13) + " " + RightColumn(f[3], 6) + " " +
              Column(f[4], 7) + " " + f[5] + crlf;
  }
  report += crlf + ":";
  return Gui() ? ProcessListFrame(report) : report;
}

Session::VerbEnd Session::LogToVerb(const std::string& line, const std::string& v) {
  TerminalIo& terminal = parts_.terminal;
  const std::string crlf(kCrLf);
  if (v.find(' ') == std::string::npos) {
    terminal.Send(crlf + "Syntax error in LOGTO statement, there should be " + crlf +
                  "one SPACE between LOGTO and accountname." + crlf);
  } else {
    const std::string_view trimmed = TrimBlanks(line);
    const std::string name(trimmed.substr(trimmed.find(' ') + 1));
    if (Note(parts_.account.Connect(name))) {
      terminal.Send(crlf + "OK - you are now working in account \"" + name + "\"" + crlf);
    } else {
      terminal.Send(crlf + "LOGTO request failed:" + crlf + errorDetail_ + crlf);
    }
  }
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ExitVerb(const std::string&, const std::string&) {
  parts_.terminal.Send(protocol::kPortDisconnect);
  return VerbEnd::kPrompt;
}

Session::VerbEnd Session::ProgramVerb(const std::string& line, const std::string& v) {
  // Scheduled now, run by the deferred runner, which also ends the verb.
  errorDetail_.clear();
  parts_.programs.XRun(line);
  WriteStatus(SessionState::kVerb, v);
  parts_.programs.SetRunning(true);
  return VerbEnd::kOwnState;
}

}  // namespace orvik
