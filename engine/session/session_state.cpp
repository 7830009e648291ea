/*
 * Maps each session state to the name it is stored under and back. It also classifies states:
 * which ones wait for a single key, and whether a state name shows a program running.
 */
#include "engine/session/session_state.h"

#include <array>
#include <utility>

namespace orvik {
namespace {

// A state missing from this table gets an empty name from StateName, and a name not here maps to
// kOther.
constexpr std::array<std::pair<SessionState, std::string_view>, 9> kNames = {{
    {SessionState::kStartup, "STARTUP"},
    {SessionState::kUserPrompt, "USERPROMPT"},
    {SessionState::kPasswordPrompt, "PASSWORDPROMPT"},
    {SessionState::kTcl, "TCL"},
    {SessionState::kVerb, "VERB"},
    {SessionState::kTclPage, "TCLPAGE"},
    {SessionState::kTclQueryVbGui, "TCLQUERYVBGUI"},
    {SessionState::kTclQueryShow, "TCLQUERYSHOW"},
    {SessionState::kErrorExit, "ERROR_EXIT"},
}};

}  // namespace

std::string_view StateName(SessionState state) {
  for (const auto& [s, name] : kNames) {
    if (s == state) return name;
  }
  return {};
}

SessionState StateNamed(std::string_view name) {
  for (const auto& [s, n] : kNames) {
    if (n == name) return s;
  }
  return SessionState::kOther;
}

// These are the paging and query-form states, in which the pager takes each key instead of lines
// being filed.
bool AwaitsKey(SessionState state) {
  return state == SessionState::kTclPage || state == SessionState::kTclQueryVbGui ||
         state == SessionState::kTclQueryShow;
}

// Matches by suffix, so any name ending in "VERB" counts, not only "VERB" itself.
bool ProgramRunsIn(std::string_view name) { return name.ends_with(StateName(SessionState::kVerb)); }

}  // namespace orvik
