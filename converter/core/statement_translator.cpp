#include "converter/core/statement_translator.h"

#include <utility>

#include "converter/core/file_verbs.h"
#include "converter/core/operator_rewrite.h"
#include "converter/core/reference_rewrite.h"
#include "converter/core/statement_work.h"
#include "converter/core/text_routines.h"
#include "converter/core/text_rules.h"

namespace orvik::massage {
namespace {

// Step 1 and 2 of the text stage: string contents hidden as letters x, so that nothing
// inside a literal is rewritten; operators spaced so that every one is a word.
std::string HideStringsAndSpaceOperators(std::string statement, std::vector<std::string>& pieces) {
  if (!statement.empty() && statement[0] == '"') statement.insert(0, " ");
  pieces = SplitAt(statement, '"');
  std::string text;
  if (pieces.size() > 2) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i % 2 == 0) {
        text += pieces[i];
      } else {
        text += " \"" + std::string(pieces[i].size(), 'x') + "\" ";
      }
    }
  } else {
    text = statement;
  }
  text = NameTwoCharacterComparisons(text);
  static const char* const kSpacing[][2] = {
      {"'", " ' "}, {"<>", " NE "}, {"=", " = "}, {"+", " + "},  {"-", " - "},
      {"*", " * "}, {"/", " / "},   {"(", " ( "}, {")", " ) "},  {"<", " < "},
      {">", " > "}, {"[", " [ "},   {"]", " ] "}, {"!", " OR "}, {",", " , "}};
  for (const auto& [find, replacement] : kSpacing) text = ReplaceAll(text, find, replacement);
  text += " ";
  return ReplaceAll(text, "#", " NE ");
}

// A label's name: a letter, then letters, digits, points and underscores.
bool IsLabelName(std::string_view word) {
  if (word.empty() || !IsIdentifier(word.substr(0, 1))) return false;
  for (char c : word) {
    if (!IsLabelCharacter(c)) return false;
  }
  return true;
}

// A LOCATE whose THEN or ELSE ends the line: its clause's statements follow in a block.
bool LocateOpensBlock(const std::string& upper) {
  return FieldOf(upper, " ", "1") == "LOCATE" &&
         (EndsWith(upper, " THEN") || EndsWith(upper, " ELSE"));
}

bool IsWordOrStartOf(std::string_view upper, std::string_view word) {
  return upper == word || StartsWith(upper, std::string(word) + " ");
}

// A loop's test as written behind UNTIL or WHILE: its condition, the statements behind its
// DO, and whether a REPEAT closes the loop on the same line.
struct LoopTest {
  std::string condition;
  std::string body;
  bool repeat = false;
};

LoopTest SplitLoopTest(std::string_view written) {
  LoopTest t;
  std::string rest = TrimBlanks(written);
  const std::size_t last = rest.size() >= 6 ? rest.size() - 6 : std::string::npos;
  if (last != std::string::npos && FindWordNoCase(rest, "REPEAT", last) == last) {
    t.repeat = true;
    rest = TrimBlanks(std::string_view(rest).substr(0, rest.size() - 6));
  }
  // DO is a word of its own: UNTIL DONE DO keeps its DONE.
  std::size_t doPos = FindWordNoCase(rest, "DO");
  t.condition = TrimBlanks(std::string_view(rest).substr(0, doPos));
  if (doPos != std::string::npos) t.body = TrimBlanks(std::string_view(rest).substr(doPos + 2));
  return t;
}

// The lines behind a loop's test: the statements behind its DO, and the Loop of a REPEAT on
// the same line, which closes the innermost open loop.
std::string LoopTestTail(const LoopTest& t, std::vector<std::string>& openLoops) {
  const std::string lineBreak = " " + std::string(kLineBreakWord) + " ";
  std::string tail;
  if (!t.body.empty()) tail += lineBreak + t.body;
  if (t.repeat) {
    tail += lineBreak + "Loop";
    if (!openLoops.empty()) openLoops.pop_back();
  }
  return tail;
}

// Whether a statement carries a LOCKED, THEN or ELSE clause on its own line.
bool HasClauseWord(const std::string& upper) {
  for (std::string_view word : {"LOCKED", "THEN", "ELSE"}) {
    if (FindWordNoCase(upper, word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void StatementTranslator::Work::TakeUpper() { upper = UpperText(TrimBlanks(text)); }

std::string JoinLines(const std::vector<std::string>& prefix, const std::string& line,
                      const std::string& suffix) {
  std::string r;
  for (const std::string& p : prefix) {
    r += p;
    r += kCrLf;
  }
  r += line;
  if (!suffix.empty()) {
    r += kCrLf;
    r += suffix;
  }
  return r;
}

void StatementTranslator::StartConversion() {
  ForLoopStack.clear();
  OpenIfCount = 0;
  LockedReads.clear();
  SplitReads.clear();
  ThenPending = 0;
  NextLineOpener.clear();
  LoopKind.clear();
  CasePending = false;
  OpenLoops.clear();
  NextLineOpensWithElse = false;
  ElsePending = false;
  ElseIfChains.clear();
  Tokens.Reset();
}

void StatementTranslator::SeeNextLine(std::string_view next) {
  std::vector<std::string> words = SplitWords(next);
  NextLineOpensWithElse = !words.empty() && EqualsNoCase(words[0], "ELSE");
  NextLineOpener = words.empty() ? "" : UpperText(words[0]);
}

std::string StatementTranslator::ConvertStatement(const std::string& statement) {
  Work work;
  std::string out = RewriteText(statement, work) ? work.result : TokenizeAndJoin(work);
  if (yield) yield();
  return out;
}

bool StatementTranslator::RewriteText(const std::string& statement, Work& work) {
  std::string text = HideStringsAndSpaceOperators(statement, work.pieces);

  std::size_t first = text.find_first_not_of(kBlanks);
  work.indent = text.substr(0, first == std::string::npos ? text.size() : first);
  std::string joined;
  for (std::string& word :
       WriteOutConditionalValues(WriteOutCompoundAssignments(SplitWords(text)))) {
    if (EqualsNoCase(word, "TRUE")) word = "TTrue";
    if (EqualsNoCase(word, "FALSE")) word = "FFalse";
    joined += joined.empty() ? word : " " + word;
  }
  work.text = joined + " ";
  work.TakeUpper();

  if (RewriteLabel(work)) return true;
  if (RewriteBlocks(work)) {
    work.result = JoinLines(work.prefix, work.result, "");
    return true;
  }
  work.text = RewriteSubstrings(work.text);
  work.text = RewriteDynamicArrays(work.text);
  const int openBeforeVerbs = OpenIfCount;
  FileVerbBlocks blocks{OpenIfCount, LockedReads};
  // READU R FROM F, K with LOCKED opening the next line is the read whose LOCKED ends its
  // line, its clauses below; without it the read would be a bare call and its clauses code.
  const std::string verb = FieldOf(work.upper, " ", "1");
  const bool split =
      NextLineOpener == "LOCKED" && IsClauseVerb(verb) && !HasClauseWord(work.upper);
  // Its THEN or ELSE opening the next line: an If block around the found branch, that the
  // ELSE goes on as the one after an END does.
  const bool clauseBelow = !split && (NextLineOpener == "THEN" || NextLineOpener == "ELSE") &&
                           IsClauseVerb(verb) && !HasClauseWord(work.upper);
  if (split) work.text = TrimRightBlanks(work.text) + " LOCKED ";
  if (clauseBelow) work.text = TrimRightBlanks(work.text) + " THEN ";
  const std::size_t readsBefore = LockedReads.size();
  work.text = RewriteFileVerbs(work.text, blocks);
  if (split && LockedReads.size() > readsBefore) SplitReads.push_back(LockedReads.back());
  if (clauseBelow && OpenIfCount > openBeforeVerbs) {
    if (NextLineOpener == "ELSE") {
      ElsePending = true;
    } else {
      ThenPending = OpenIfCount;
    }
  }
  NestBlockInOneLineIf(work, openBeforeVerbs);
  const int openBefore = OpenIfCount;
  RewriteElseBlocks(work);
  // A LOCATE whose THEN or ELSE ends the line opens an If block like any other, unless its
  // clauses were given their lines and their block already.
  std::string upper = UpperText(TrimBlanks(work.text));
  if (OpenIfCount == openBefore && LocateOpensBlock(upper)) {
    ++OpenIfCount;
  }
  PlaceElseStatement(work);
  RewriteLoopsAndDefinitions(work);

  // Print without new line: a trailing ":" (now " &") and one in front of a separator.
  std::string trimmed = TrimRightBlanks(work.text);
  if (EndsWith(trimmed, " &")) work.text = trimmed.substr(0, trimmed.size() - 2) + " , False ";
  for (const char* find : {" & : ", " &  : "}) {
    work.text = ReplaceAllNoCase(work.text, find, " , False : ");
  }
  const std::string lineEnd = " " + std::string(kLineBreakWord) + " ";
  work.text = ReplaceAll(work.text, " &" + lineEnd, " , False" + lineEnd);
  for (const char* find : {" & ELSE ", " & ) ELSE "}) {
    work.text = ReplaceAllNoCase(work.text, find, " , False Else ");
  }
  return false;
}

bool StatementTranslator::RewriteLabel(Work& work) {
  std::string first = FieldOf(work.upper, " ", "1");
  std::string second = FieldOf(work.upper, " ", "2");
  bool number = ReadsAsNumber(first);
  if (!number && !(IsLabelName(first) && second == "&")) return false;

  // A name keeps its case; its points become "_" as in every GOSUB and GOTO naming it.
  std::string label = LabelName(number ? first : FieldOf(work.text, " ", "1"));
  if (StartsWith(label, "L") && number) label += ":";
  work.text = TrimLeftBlanks(std::string_view(work.text).substr(first.size()));
  if (StartsWith(work.text, "*")) {
    work.result = label + std::string(kLabelCommentNote) + TrimRightBlanks(work.text);
    return true;
  }
  if (StartsWith(work.text, "&")) {
    if (!EndsWith(label, ":") && !ReadsAsNumber(label)) label += ":";
    work.text = " " + work.text.substr(1);
    std::string rest = TrimBlanks(work.text);
    if (rest.empty()) {
      work.result = label;
      return true;
    }
    // START: * note -- the comment stays a comment.
    if (StartsWith(rest, "*")) {
      work.result = label + std::string(kLabelCommentNote) + rest;
      return true;
    }
  }
  work.prefix.push_back(label);
  // The blocks behind a label are blocks all the same: 10 IF X THEN opens one, 10 END closes.
  work.TakeUpper();
  return false;
}

std::string StatementTranslator::CloseBlock(const std::string& indent) {
  std::string ends;
  for (;;) {
    const int closed = OpenIfCount;
    if (OpenIfCount > 0) --OpenIfCount;
    while (!LockedReads.empty() && LockedReads.back() > OpenIfCount) LockedReads.pop_back();
    while (!SplitReads.empty() && SplitReads.back() > OpenIfCount) SplitReads.pop_back();
    if (ThenPending > OpenIfCount) ThenPending = 0;
    if (ElseIfChains.empty() || ElseIfChains.back() != closed) return ends;
    ElseIfChains.pop_back();
    ends += std::string(kCrLf) + indent + "End If";
  }
}

void StatementTranslator::PlaceElseStatement(Work& work) {
  if (work.elseBlocks < 0) return;
  if (OpenIfCount > work.elseBlocks) {
    // The ELSE's If closes with the END of the block its statement opened.
    ElseIfChains.push_back(OpenIfCount);
  } else {
    work.suffix = work.indent + "End If" + CloseBlock(work.indent);
  }
}

void StatementTranslator::NestBlockInOneLineIf(Work& work, int openBeforeVerbs) {
  // The statement's own IF, not the If a file verb became.
  std::string text = TrimBlanks(work.text);
  if (!StartsWith(work.upper, "IF ") || text.find(kLineBreakMarker) != std::string::npos) return;
  const std::size_t thenPos = FindWordNoCase(text, "THEN");
  if (thenPos == std::string::npos) return;
  std::string body = TrimBlanks(std::string_view(text).substr(thenPos + 4));
  const bool locate = LocateOpensBlock(UpperText(body));
  if (!locate && OpenIfCount == openBeforeVerbs) return;
  work.text = text.substr(0, thenPos + 4) + " " + std::string(kLineBreakWord) + " " + body + " ";
  OpenIfCount += locate ? 2 : 1;
  ElseIfChains.push_back(OpenIfCount);
}

void StatementTranslator::RewriteElseBlocks(Work& work) {
  std::string text = TrimBlanks(work.text);
  std::string upper = UpperText(text);
  // A file verb's clauses already have their lines. A LOCATE's clauses are an If's.
  const bool locate = FieldOf(upper, " ", "1") == "LOCATE";
  if ((!StartsWith(upper, "IF ") && !locate) || text.find(kLineBreakMarker) != std::string::npos) {
    return;
  }
  const std::size_t thenPos = FindWordNoCase(text, "THEN");
  const std::size_t elsePos = FindWordNoCase(text, "ELSE");
  const std::string lineBreak = " " + std::string(kLineBreakWord) + " ";
  const bool elseEnds = elsePos != std::string::npos && elsePos + 4 == text.size();
  if (elsePos == std::string::npos && thenPos != std::string::npos && NextLineOpensWithElse) {
    // IF C THEN S, the ELSE on the next line: S gets a line of its own inside a block that
    // stays open for that ELSE.
    std::string body = TrimBlanks(std::string_view(text).substr(thenPos + 4));
    if (body.empty()) return;
    work.text = text.substr(0, thenPos + 4) + lineBreak + body + " ";
    ++OpenIfCount;
    ElsePending = true;
    return;
  }
  if (elsePos == std::string::npos) return;
  if (thenPos == std::string::npos) {
    if (locate) return;
    // IF C ELSE S: the ELSE clause alone is the If's body.
    std::string condition = TrimBlanks(std::string_view(text).substr(3, elsePos - 3));
    std::string rest = text.substr(elsePos + 4);
    work.text = "If Not ( " + condition + " ) Then" + rest + " ";
    if (elseEnds) ++OpenIfCount;
  } else if (elseEnds && thenPos < elsePos) {
    // IF C THEN S ELSE, the ELSE's statements below: a one-line If cannot go on, so S gets a
    // line of its own inside the block.
    std::string body =
        TrimBlanks(std::string_view(text).substr(thenPos + 4, elsePos - thenPos - 4));
    if (body.empty()) return;
    work.text = text.substr(0, thenPos + 4) + lineBreak + body + lineBreak + "Else ";
    ++OpenIfCount;
  }
}

// CASE, loops, IF and END, by the upper-case copy of the statement behind any label.
// Returns true when the statement's text is decided (in work.result).
bool StatementTranslator::RewriteBlocks(Work& work) {
  const std::string& upper = work.upper;
  if (FindNoCase(work.text, "CASE") != std::string::npos) {
    if (upper == "END CASE") {
      work.result = work.indent + "End If";
      return true;
    }
    if (IsWordOrStartOf(upper, "CASE")) {
      if (CasePending) {
        work.text = ReplaceFirstNoCase(work.text, "CASE", "If") + " Then";
        CasePending = false;
      } else if (upper != "CASE 1") {
        work.text = ReplaceFirstNoCase(work.text, "CASE", "ElseIf") + " Then";
      } else {
        work.text = ReplaceFirstNoCase(work.text, "CASE 1", "Else");
      }
    } else if (FindNoCase(work.text, "BEGIN CASE") != std::string::npos) {
      CasePending = true;
      work.result = "'---- was a databasic BEGIN CASE ---";
      return true;
    }
  }

  // An ELSE opening the line after the END or one-line If that left its block open is that
  // block's END ELSE; blank lines between wait with it.
  if (!upper.empty() && std::exchange(ElsePending, false) && IsWordOrStartOf(upper, "ELSE")) {
    work.text = "END " + work.text;
    work.TakeUpper();
  }

  const bool until = StartsWith(upper, "UNTIL ");
  if (IsWordOrStartOf(upper, "LOOP")) {
    LoopKind = "Do";
    OpenLoops.push_back("Do");
    std::string written = TrimLeftBlanks(std::string_view(work.text).substr(4));
    std::string test = UpperText(written.substr(0, 6));
    if (test == "UNTIL " || test == "WHILE ") {
      // LOOP WHILE X DO stays VB's Do While; statements and a REPEAT behind the DO go below.
      LoopTest t = SplitLoopTest(std::string_view(written).substr(6));
      work.text =
          "Do " + written.substr(0, 5) + " " + t.condition + LoopTestTail(t, OpenLoops) + " ";
    } else if (const std::size_t at = std::min(FindWordNoCase(written, "WHILE"),
                                                FindWordNoCase(written, "UNTIL"));
               at != std::string::npos && at > 0 && !IsWordOrStartOf(UpperText(written), "DO")) {
      // LOOP S WHILE X DO: S runs before each test, so it goes under the Do and the test
      // under S, as an UNTIL or WHILE on a line of its own.
      const std::string lineBreak = " " + std::string(kLineBreakWord) + " ";
      const LoopTest t = SplitLoopTest(std::string_view(written).substr(at + 6));
      const std::string test = EqualsNoCase(std::string_view(written).substr(at, 5), "UNTIL")
                                   ? "If " + t.condition + " Then Exit Do"
                                   : "If Not ( " + t.condition + " ) Then Exit Do";
      work.text = "Do" + lineBreak + TrimBlanks(std::string_view(written).substr(0, at)) +
                  lineBreak + test + LoopTestTail(t, OpenLoops) + " ";
    } else {
      work.text = ReplaceFirstNoCase(work.text, "LOOP", "Do");
      if (EndsWith(upper, " DO")) work.text = work.text.substr(0, FindLastNoCase(work.text, " DO"));
    }
  } else if (IsWordOrStartOf(upper, "REPEAT")) {
    work.text = ReplaceFirstNoCase(work.text, "REPEAT", "Loop");
    if (!OpenLoops.empty()) OpenLoops.pop_back();
  } else if (until || StartsWith(upper, "WHILE ")) {
    // An UNTIL ends its loop when it holds and a WHILE when it fails, DO or no DO; the
    // statements behind a DO and a REPEAT go on lines of their own, or the one-line If would
    // take them in.
    LoopTest t = SplitLoopTest(std::string_view(work.text).substr(6));
    std::string exit = "Exit " + (OpenLoops.empty() ? std::string("Do") : OpenLoops.back());
    std::string test = until ? "If " + t.condition + " Then " + exit
                             : "If Not ( " + t.condition + " ) Then " + exit;
    work.text = test + LoopTestTail(t, OpenLoops) + " ";
  }

  // The clauses of a read whose LOCKED ended its line, each on lines of its own; a statement
  // behind the clause word goes on the next line.
  if (!LockedReads.empty() && LockedReads.back() == OpenIfCount) {
    const std::string found = LockedReadFound(LockedReads.size());
    const bool split = !SplitReads.empty() && SplitReads.back() == OpenIfCount;
    for (const char* word : {"END THEN", "THEN", "END ELSE", "ELSE", "LOCKED"}) {
      if (!IsWordOrStartOf(upper, word)) continue;
      const bool locked = std::string_view(word) == "LOCKED";
      if (locked && !split) break;
      bool then = EndsWith(word, "THEN");
      std::string line = work.indent + (then ? "ElseIf " : "ElseIf Not ") + found + " Then";
      // The read's line already opened the LOCKED branch.
      if (locked) line = work.indent + "'-- LOCKED, the read above";
      std::size_t at = FindWordNoCase(work.text, locked ? "LOCKED" : then ? "THEN" : "ELSE");
      std::string rest = TrimBlanks(std::string_view(work.text).substr(at + (locked ? 6 : 4)));
      if (rest.empty()) {
        work.result = line;
        return true;
      }
      if (!locked) work.prefix.push_back(line);
      // A clause with its statement on its line is over with it; after the last one no END
      // comes to close the read's block. END ELSE R = '' is such a last clause too.
      const bool endsItsLine = split || StartsWith(word, "END ");
      if (endsItsLine && NextLineOpener != "THEN" && NextLineOpener != "ELSE") {
        work.suffix = work.indent + "End If" + CloseBlock(work.indent);
      }
      work.text = rest + " ";
      work.TakeUpper();
      return false;
    }
  }

  // The THEN opening the line after its verb: the If is open already; a statement behind it
  // is the whole found branch, which the ELSE of the next line or an End If ends.
  if (ThenPending != 0 && ThenPending == OpenIfCount && IsWordOrStartOf(upper, "THEN")) {
    ThenPending = 0;
    std::string rest = TrimBlanks(std::string_view(work.text).substr(4));
    if (rest.empty()) {
      work.result = work.indent + "'-- THEN, the statement above";
      return true;
    }
    work.text = rest + " ";
    work.TakeUpper();
    if (NextLineOpensWithElse) {
      ElsePending = true;
    } else {
      work.suffix = work.indent + "End If" + CloseBlock(work.indent);
    }
    return false;
  }

  if (StartsWith(upper, "IF ") && EndsWith(upper, " THEN")) {
    ++OpenIfCount;
  } else if (IsWordOrStartOf(upper, "END ELSE")) {
    work.text = ReplaceFirstNoCase(work.text, "END ELSE", "Else");
    if (upper.size() > 8) {
      // END ELSE X = 1: the Else line, the statement indented under it, and the End If.
      std::size_t p = work.text.find("Else");
      work.prefix = {work.indent + work.text.substr(0, p + 5)};
      work.indent += std::string(p + 2, ' ');
      work.text = TrimBlanks(std::string_view(work.text).substr(p + 5)) + " ";
      work.TakeUpper();
      // One statement closes the block with an End If; one that opens a block of its own
      // leaves it open for that block's END.
      work.elseBlocks = OpenIfCount;
      if (StartsWith(upper, "IF ") && EndsWith(upper, " THEN")) ++OpenIfCount;
    }
  } else if (upper == "END") {
    if (OpenIfCount != 0 && NextLineOpensWithElse) {
      work.result = work.indent + "'-- END, its ELSE on the next line";
      ElsePending = true;
    } else if (OpenIfCount != 0) {
      work.result = work.indent + TrimRightBlanks(work.text) + " If" + CloseBlock(work.indent);
    } else {
      work.result = "Exit Sub  ' === END ===";
    }
    return true;
  }
  return false;
}

}  // namespace orvik::massage
