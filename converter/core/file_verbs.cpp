#include "converter/core/file_verbs.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "converter/core/text_rules.h"

namespace orvik::massage {
namespace {

constexpr auto npos = std::string::npos;

// A statement verb that takes THEN, ELSE or LOCKED clauses and becomes a call of the port's
// doubled-letter member inside an If. The older file verbs are calls without a clause too;
// the others are made calls only with one, since a word like GET or FIND may name a variable.
struct ClauseVerb {
  std::string_view word;
  bool callWithoutClause;
};

constexpr ClauseVerb kVerbs[] = {
    {"OPEN", true},      {"READ", true},      {"READV", true},     {"READU", true},
    {"READVU", true},    {"READNEXT", true},  {"WRITE", true},     {"WRITEV", true},
    {"WRITEU", true},    {"WRITEVU", true},   {"MATREAD", true},   {"MATREADU", true},
    {"MATWRITE", true},  {"MATWRITEU", true}, {"OPENSEQ", false},  {"READSEQ", false},
    {"WRITESEQ", false}, {"CLOSESEQ", false}, {"OPENPATH", false}, {"READLIST", false},
    {"GETLIST", false},  {"FIND", false},     {"FINDSTR", false},  {"READBLK", false},
    {"WRITEBLK", false}, {"SEEK", false},     {"CREATE", false},   {"FILELOCK", false},
    {"GET", false},      {"SEND", false},     {"FLUSH", false},    {"NOBUF", false},
    {"WEOFSEQ", false},  {"OSREAD", false},   {"DELETESEQ", false}, {"READT", false},
    {"WRITET", false},   {"OSOPEN", false},   {"OPENDEV", false},  {"OPENSER", false},
    {"OPENINDEX", false}, {"READL", false},   {"READVL", false},   {"MATREADL", false},
    {"READPREV", false}, {"READFWD", false},  {"READBCK", false},  {"BSCAN", false},
    {"PROCREAD", false}, {"STATUS", false},   {"LOCK", false},     {"OBJEXCALLBACK", false},
    {"CLEARFILE", false}, {"OSWRITE", false}, {"OSDELETE", false}, {"OSBREAD", false},
    {"OSBWRITE", false}, {"UNLOCK", false},   {"OPENTEMP", false}, {"WRITECSV", false},
    {"MATWRITECSV", false}, {"SAVELIST", false}, {"PHANTOM", false}, {"INPUTIF", false},
};

const ClauseVerb* FindVerb(std::string_view upperWord) {
  for (const ClauseVerb& v : kVerbs) {
    if (v.word == upperWord) return &v;
  }
  return nullptr;
}

std::string CallName(std::string_view verb) {
  return StartsWith(verb, "MAT") ? std::string(verb) : std::string(1, verb[0]) + std::string(verb);
}

// The port leaves "[920] Another user has this item locked" in ErrorDetail when a read for
// update fails on another port's lock.
constexpr std::string_view kLockedByAnother = "Val ( Mid ( ErrorDetail , 2 ) ) = 920";
// An ON ERROR clause runs when the statement failed for another reason than a missing item
// ("[912]"), which is the ELSE clause's.
constexpr std::string_view kFailedOtherwise = "Val ( Mid ( ErrorDetail , 2 ) ) <> 912";

// The clause that runs when the statement fails in a way of its own (LOCKED, ON ERROR): where
// its word stands, how long the word is, and the test of ErrorDetail that picks it.
struct OutcomeClause {
  std::size_t pos = std::string::npos;
  std::size_t length = 0;
  std::string_view test;
};

OutcomeClause FindOutcomeClause(const std::string& upper, std::size_t from) {
  OutcomeClause found{FindWordNoCase(upper, "LOCKED", from), 6, kLockedByAnother};
  for (std::size_t on = FindWordNoCase(upper, "ON", from); on != std::string::npos && on < found.pos;
       on = FindWordNoCase(upper, "ON", on + 2)) {
    const std::size_t error = upper.find_first_not_of(kBlanks, on + 2);
    if (error != std::string::npos && error > on + 2 && FindWordNoCase(upper, "ERROR", error) == error)
      return {on, error + 5 - on, kFailedOtherwise};
  }
  return found;
}

// TO, FROM, ON, IN and SETTING between the arguments are argument separators.
std::string SeparateArguments(std::string_view args) {
  std::string r(1, ' ');
  r += args;
  for (std::string_view word : {" TO ", " FROM ", " ON ", " IN ", " SETTING "}) r = ReplaceFirstNoCase(r, word, " , ");
  return r.substr(1);
}

// The word in front of the verb at `verbPos` makes it a condition: WHILE or UNTIL.
bool ConditionWordInFront(const std::string& text, std::size_t verbPos) {
  std::vector<std::string> words = SplitWords(std::string_view(text).substr(0, verbPos));
  return !words.empty() &&
         (EqualsNoCase(words.back(), "WHILE") || EqualsNoCase(words.back(), "UNTIL"));
}

std::string JoinAsLines(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& line : lines) {
    if (!r.empty()) {
      r += ' ';
      r += kLineBreakWord;
      r += ' ';
    }
    r += line;
  }
  return r;
}

// READU R FROM F , K LOCKED s1 [THEN s2] [ELSE s3]: the read's three outcomes as one If
// block, in the order VB needs them: found (THEN), locked by another port (LOCKED), not found
// (ELSE). When the line ends with a clause word, that clause's statements follow on the next
// lines and the block stays open for the END that closes it.
std::string LockedClause(const std::string& call, const std::string& clause,
                         const std::string& upper, std::size_t argsBegin,
                         const OutcomeClause& outcome, FileVerbBlocks& blocks) {
  const std::size_t lockedPos = outcome.pos;
  const std::size_t lockedEnd = lockedPos + outcome.length;
  const std::string test(outcome.test);
  std::size_t thenPos = FindWordNoCase(upper, "THEN", lockedEnd);
  const std::size_t elsePos = FindWordNoCase(upper, "ELSE", lockedEnd);
  if (thenPos != npos && elsePos != npos && thenPos > elsePos) thenPos = npos;  // ELSE's own
  const auto part = [&clause](std::size_t begin, std::size_t end) {
    return TrimBlanks(std::string_view(clause).substr(begin, end - begin));
  };
  const std::string args =
      SeparateArguments(lockedPos > argsBegin ? part(argsBegin, lockedPos) : "");
  const std::string locked = part(lockedEnd, std::min({thenPos, elsePos, clause.size()}));
  const std::string found =
      thenPos == npos ? "" : part(thenPos + 4, std::min(elsePos, clause.size()));
  const std::string missing = elsePos == npos ? "" : part(elsePos + 4, clause.size());
  const bool block = elsePos != npos   ? missing.empty()
                     : thenPos != npos ? found.empty()
                                       : locked.empty();
  std::vector<std::string> lines;
  if (block && elsePos == npos && thenPos == npos) {
    // LOCKED ends the line: the locked statements come first, THEN and ELSE on later lines
    // test what the read found.
    const std::string found = LockedReadFound(blocks.lockedReads.size() + 1);
    lines = {found + " = " + call + " ( " + args + " )",
             "If Not " + found + " And " + test + " Then"};
    ++blocks.openIfs;
    blocks.lockedReads.push_back(blocks.openIfs);
    return JoinAsLines(lines);
  }
  if (block && elsePos == npos && thenPos != npos) {
    // The found statements come on the next lines, so they must be the last branch.
    lines = {"If Not " + call + " ( " + args + " ) Then",
             "If " + test + " Then"};
    if (!locked.empty()) lines.push_back(locked);
    lines.insert(lines.end(), {"End If", "Else"});
  } else {
    lines = {"If " + call + " ( " + args + " ) Then"};
    if (!found.empty()) lines.push_back(found);
    lines.push_back("ElseIf " + test + " Then");
    if (!locked.empty()) lines.push_back(locked);
    if (elsePos != npos) lines.push_back("Else");
    if (!missing.empty()) lines.push_back(missing);
    if (!block) lines.push_back("End If");
  }
  if (block) ++blocks.openIfs;
  return JoinAsLines(lines);
}

bool HasClause(const std::string& upperClause, std::size_t from) {
  for (std::string_view word : {"THEN", "ELSE", "LOCKED"}) {
    if (FindWordNoCase(upperClause, word, from) != npos) return true;
  }
  return FindOutcomeClause(upperClause, from).pos != npos;
}

// Where the first statement verb at or behind `from` starts. A verb that is a call only with
// a clause must also stand where a statement does: first, or behind THEN or ELSE.
std::size_t VerbAt(const std::string& text, std::size_t from) {
  std::string previous;
  for (std::size_t p = text.find_first_not_of(kBlanks); p != npos;
       p = text.find_first_not_of(kBlanks, p)) {
    std::size_t end = std::min(text.find_first_of(kBlanks, p), text.size());
    std::string word = UpperText(std::string_view(text).substr(p, end - p));
    const ClauseVerb* verb = p >= from ? FindVerb(word) : nullptr;
    if (verb != nullptr &&
        (verb->callWithoutClause ||
         ((previous.empty() || previous == "THEN" || previous == "ELSE") &&
          HasClause(UpperText(text.substr(p)), word.size())))) {
      return p;
    }
    previous = std::move(word);
    p = end;
  }
  return npos;
}

}  // namespace

bool IsClauseVerb(std::string_view upperWord) { return FindVerb(upperWord) != nullptr; }

bool IsClauseVerbCall(std::string_view upperWord) {
  for (const ClauseVerb& v : kVerbs) {
    if (CallName(v.word) == upperWord) return true;
  }
  return false;
}

std::string LockedReadFound(std::size_t level) { return "ReadFound" + std::to_string(level); }

std::string RewriteFileVerbs(std::string text, FileVerbBlocks& blocks) {
  std::size_t from = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t verbPos = VerbAt(text, from);
    if (verbPos == npos) break;
    std::string clause = text.substr(verbPos);
    std::string upper = UpperText(TrimRightBlanks(clause));
    std::string verb = upper.substr(0, upper.find(' '));
    std::string call = CallName(verb);

    // A clause may carry LOCKED, THEN and ELSE (in that order); only the arguments in front
    // of them are the call's.
    std::size_t elsePos = FindWordNoCase(upper, "ELSE", verb.size());
    std::size_t thenPos = FindWordNoCase(upper, "THEN", verb.size());
    const OutcomeClause outcome = FindOutcomeClause(upper, verb.size());
    std::size_t argsBegin = std::min(verb.size() + 1, clause.size());
    if (outcome.pos != npos && outcome.pos < std::min(thenPos, elsePos)) {
      text =
          text.substr(0, verbPos) + LockedClause(call, clause, upper, argsBegin, outcome, blocks);
      from = FindNoCase(text, call) + 4;
      continue;
    }
    std::size_t argsEnd = clause.size();
    std::size_t word = npos;  // the THEN or ELSE that ends the arguments
    std::string head;
    if (thenPos != npos && (elsePos == npos || thenPos < elsePos)) {
      head = "If " + call + " ( ";
      word = thenPos;
    } else if (elsePos != npos) {
      head = "If Not " + call + " ( ";
      word = elsePos;
    } else if (ConditionWordInFront(text, verbPos)) {
      head = call + " ( ";  // LOOP WHILE READNEXT ID DO: the call is the loop's condition
    } else {
      head = "CALL " + call + " ( ";
    }
    std::string tail = " )";
    if (word != npos) {
      argsEnd = word - 1;
      std::string rest = clause.substr(word + 4);
      tail = " ) Then" + rest;
      // Only a clause word that ends the line opens a block; READ R FROM F, K ELSE STOP is
      // a one-line If that no END closes.
      if (TrimBlanks(rest).empty()) ++blocks.openIfs;
    }
    std::string args = argsEnd > argsBegin ? clause.substr(argsBegin, argsEnd - argsBegin) : "";
    text = text.substr(0, verbPos) + head + SeparateArguments(args) + tail;
    from = FindNoCase(text, call) + 4;
  }
  return text;
}

}  // namespace orvik::massage
