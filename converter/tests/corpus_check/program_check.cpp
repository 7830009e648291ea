/*
 * Checks a converted program line by line against its source, counting each kind of loss into
 * ProgramCounts with one note per count that names the source line. Source lines are read by their
 * own rules (SourceLabel, CommentTextAt, SourceWords, literals opened by ', " or \). Result lines
 * are read as VB (CutComment, Statements, CodeWords, where only " opens a literal). CheckProgram
 * feeds every VB statement, in order, to one BlockCheck that keeps open blocks on a stack, and it
 * resolves jump targets only after the last line. ConvertAndCheck produces the translations with
 * one StatementTranslator, then converts a tab-blanked copy and counts result lines that differ.
 */
#include "converter/tests/corpus_check/program_check.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "converter/core/line_splitter.h"
#include "converter/core/statement_translator.h"
#include "converter/core/text_rules.h"

namespace orvik::massage::corpus {
namespace {

// Characters a label word may hold; the '.' lets a numeric label such as 10.5 be read whole so it
// can be rewritten below.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '$' ||
         c == '%';
}

// The label at the front of a source line as VB must name it; empty when there is none.
// `rest` becomes the position behind the label and its ":".
std::string SourceLabel(const std::string& line, std::size_t& rest) {
  // On every empty return `rest` keeps the value the caller gave it, so callers set it to 0 first.
  std::size_t b = line.find_first_not_of(kBlanks);
  if (b == std::string::npos) return "";
  std::size_t e = b;
  while (e < line.size() && IsNameChar(line[e])) ++e;
  std::string word = line.substr(b, e - b);
  if (word.empty()) return "";
  // A numeric label needs no ':' but must read as a number and end at a blank, a ':' or the line's
  // end: "10 X = 1" gives "10" with rest 2, while "10X = 1" gives no label.
  if (std::isdigit(static_cast<unsigned char>(word[0]))) {
    if (!ReadsAsNumber(word) || (e < line.size() && !IsBlank(line[e]) && line[e] != ':')) return "";
    rest = e < line.size() && line[e] == ':' ? e + 1 : e;
    if (word.find('.') == std::string::npos) return word;
    // A dotted number becomes a name: "10.5: X" gives "L10_5" with rest behind the ':'.
    for (char& c : word) c = c == '.' ? '_' : c;
    return "L" + word;
  }
  // A name label must start with a letter and be followed at once by ':'; a ':=' behind it is an
  // assignment, so "X:=1" gives no label while "START: X = 1" gives "START" with rest 6.
  if (!std::isalpha(static_cast<unsigned char>(word[0])) || e >= line.size() || line[e] != ':' ||
      (e + 1 < line.size() && line[e + 1] == '=')) {
    return "";
  }
  rest = e + 1;
  // Dots become '_', the same spelling the result's label is compared in.
  for (char& c : word) c = c == '.' ? '_' : c;
  return word;
}

// Where a comment's text starts when one starts at `p` (blanks skipped); npos when none.
std::size_t CommentTextAt(const std::string& line, std::size_t p) {
  p = line.find_first_not_of(kBlanks, p);
  if (p == std::string::npos) return std::string::npos;
  // '*' and '!' start a comment at once, REM only as a whole word followed by a blank or the
  // line's end, so REMARK is not one; the position returned is just behind the marker, its blanks
  // untrimmed.
  if (line[p] == '*' || line[p] == '!') return p + 1;
  if (EqualsNoCase(std::string_view(line).substr(p, 3), "REM") &&
      (p + 3 == line.size() || IsBlank(line[p + 3]))) {
    return p + 3;
  }
  return std::string::npos;
}

// The texts of the source line's comments: at its start or behind its label, and behind
// every ";" outside strings and parentheses.
std::vector<std::string> SourceComments(const std::string& line) {
  std::vector<std::string> found;
  std::size_t rest = 0;
  SourceLabel(line, rest);
  // A comment may follow the label ("10 * note" is read from 2) or open the line; when one is
  // found it is the whole line's comment and no ';' is looked for.
  std::size_t at = CommentTextAt(line, rest);
  if (at == std::string::npos && rest != 0) at = CommentTextAt(line, 0);
  if (at != std::string::npos) return {TrimBlanks(std::string_view(line).substr(at))};
  // Otherwise scan for a ';' outside literals (each opened and closed by the same ', " or \) and
  // outside parentheses, so a ';' in a string or a call's arguments never starts a comment.
  char quote = 0;
  int depth = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '\\') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ';' && depth == 0) {
      // Only a ';' followed by a comment marker counts, and the first one ends the scan, so at
      // most one text is returned: "X = 1 ; * set" gives {"set"}.
      std::size_t text = CommentTextAt(line, i + 1);
      if (text != std::string::npos) {
        found.push_back(TrimBlanks(std::string_view(line).substr(text)));
        break;
      }
    }
  }
  return found;
}

struct VbLine {
  std::string code;     // without its comment
  std::string comment;  // behind the first "'" outside strings; empty when none
  // Kept apart from `comment` because a bare "'" leaves an empty comment that still is one.
  bool hasComment = false;
};

// Each '"' flips the string state, so a doubled quote inside a literal flips it twice and leaves
// it unchanged; the comment keeps everything behind the apostrophe, its leading blanks too.
VbLine CutComment(const std::string& line) {
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inString = !inString;
    if (line[i] == '\'' && !inString) return {line.substr(0, i), line.substr(i + 1), true};
  }
  return {line, "", false};
}

// Always returns at least one part, even for an empty text, so callers may index the first; a
// separator at the end leaves an empty last part.
std::vector<std::string> CutAt(const std::string& text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t p = text.find(separator); p != std::string::npos;
       p = text.find(separator, from)) {
    parts.push_back(text.substr(from, p - from));
    from = p + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// The statements of a VB code line: cut at ":" outside strings, a label in front dropped.
std::vector<std::string> Statements(const std::string& code, std::string* label) {
  // A first word that ends in ':', or is a whole number without '.', is the label; its ':' is cut
  // off and it is upper-cased, so "start:" yields "START".
  std::vector<std::string> words = SplitWords(code);
  std::string body = code;
  if (!words.empty() && (EndsWith(words[0], ":") ||
                         (ReadsAsNumber(words[0]) && words[0].find('.') == std::string::npos))) {
    if (label) *label = UpperText(TrimRightBlanks(words[0]).substr(0, words[0].find(':')));
    // The body resumes behind the first occurrence of that word in the code, with its leading
    // blanks trimmed.
    body = TrimLeftBlanks(std::string_view(body).substr(body.find(words[0]) + words[0].size()));
  }
  std::vector<std::string> statements;
  std::string piece;
  bool inString = false;
  // Split at ':' outside '"' literals; there is always at least one statement, empty when the body
  // is.
  for (char c : body) {
    if (c == '"') inString = !inString;
    if (c == ':' && !inString) {
      statements.push_back(TrimBlanks(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  statements.push_back(TrimBlanks(piece));
  return statements;
}

// The words of a statement with string literals taken out, upper case.
std::vector<std::string> CodeWords(const std::string& statement) {
  std::string code;
  bool inString = false;
  // Each literal is replaced by a lone "" word with blanks around it, so words inside a string,
  // such as a THEN in a message, never reach the checks below.
  for (char c : statement) {
    if (c == '"') {
      inString = !inString;
      code += inString ? " \"" : "\" ";
    } else if (!inString) {
      code += c;
    }
  }
  return SplitWords(UpperText(code));
}

bool StartsWithWord(const std::vector<std::string>& w, std::string_view word) {
  return !w.empty() && w[0] == word;
}

bool IsUntranslated(const std::string& statement) {
  std::vector<std::string> w = CodeWords(statement);
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::string& x = w[i];
    if (x.find('[') != std::string::npos || x.find(']') != std::string::npos || x == "EQ" ||
        x == "LOCKED" || (x == "MID(" && i + 1 < w.size() && w[i + 1] == ")")) {
      return true;
    }
    // An operator left as its own word before "=" (X > = 1) is the source's spelling not joined; a
    // joined ">=" is one word and passes.
    if (i + 1 < w.size() && w[i + 1] == "=" &&
        (x == ">" || x == "<" || x == "+" || x == "-" || x == "*" || x == "/" || x == "&")) {
      return true;
    }
    // A value stored into a call: Extract( X , 1 ) = 2 as a statement.
    if (x == "EXTRACT(" && (i == 0 || w[i - 1] == "THEN" || w[i - 1] == "ELSE")) {
      // Walk to the ')' that closes EXTRACT(: a word ending in '(' opens a level and ")" closes
      // one, so for EXTRACT( X , 1 ) = 2 the walk stops at word 4 and word 5 is "="; with no
      // closing ')' j reaches the word count and nothing is flagged.
      int depth = 0;
      std::size_t j = i;
      for (; j < w.size(); ++j) {
        depth += w[j].ends_with("(") ? 1 : w[j] == ")" ? -1 : 0;
        if (depth == 0) break;
      }
      if (j + 1 < w.size() && w[j + 1] == "=") return true;
    }
    bool ifLine = StartsWithWord(w, "IF") || StartsWithWord(w, "ELSEIF");
    // THEN and ELSE belong only to an If or ElseIf statement; a lone ELSE is a block Else and
    // passes.
    if ((x == "THEN" || x == "ELSE") && !ifLine && !(x == "ELSE" && w.size() == 1)) return true;
    // A one-line If cannot go on into the lines below.
    if (ifLine && x == "ELSE" && i + 1 == w.size()) return true;
  }
  // Only a statement that is the single word OR is flagged, not an OR inside a condition.
  return w.size() == 1 && w[0] == "OR";
}

// The words of a source line's code, upper case: literals and comments behind ";" out.
std::vector<std::string> SourceWords(const std::string& line) {
  std::string code;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    // Literals leave one '"' word each; ';', '(', ')' and ',' become blanks so a verb glued to its
    // parenthesis still stands alone, and a ';' comment cuts off the rest.
    if (c == '\'' || c == '"' || c == '\\') {
      quote = c;
      code += " \" ";
    } else if (c == ';' && CommentTextAt(line, i + 1) != std::string::npos) {
      break;
    } else {
      code += c == ';' || c == '(' || c == ')' || c == ',' ? ' ' : c;
    }
  }
  return SplitWords(UpperText(code));
}

bool Holds(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The statements that take THEN and ELSE clauses, as the languages of the dialects name them.
constexpr std::string_view kClauseVerbs[] = {
    "OPEN",     "OPENSEQ",  "OPENPATH", "READ",     "READU",    "READV",   "READVU",
    "READL",    "READVL",   "MATREAD",  "MATREADU", "READSEQ",  "WRITESEQ", "WRITESEQF",
    "CLOSESEQ", "READLIST", "GETLIST",  "FIND",     "FINDSTR",  "READBLK", "WRITEBLK",
    "SEEK",     "CREATE",   "FILELOCK", "GET",      "SEND",     "LOCATE",  "READNEXT",
    "FLUSH",    "NOBUF",    "WEOFSEQ",  "OSREAD",   "DELETESEQ", "READT",   "WRITET",
    "OSOPEN",   "OPENDEV",  "OPENSER",  "OPENINDEX", "READL",   "READVL",  "MATREADL",
    "READPREV", "READFWD",  "READBCK",  "BSCAN",     "PROCREAD", "STATUS", "LOCK",
    "UNLOCK",   "OPENTEMP", "WRITECSV", "MATWRITECSV", "SAVELIST", "PHANTOM", "INPUTIF"};

// The loop and clause checks of one source line against its result.
void CheckClauses(const std::string& source, const std::string& result, const std::string& where,
                  ProgramCounts& counts) {
  // A comment line, at its start or behind its label, has no clauses; words are taken behind the
  // label so words[0] is the statement's verb.
  std::size_t rest = 0;
  SourceLabel(source, rest);
  if (CommentTextAt(source, rest) != std::string::npos) return;
  std::vector<std::string> words = SourceWords(source.substr(rest));
  if (words.empty()) return;
  const std::string vb = UpperText(result);
  // UNTIL or WHILE anywhere in the source words requires the upper-cased result to hold any one of
  // these phrases: "UNTIL DONE" translated "If DONE" holds none and is counted.
  if (Holds(words, "UNTIL") || Holds(words, "WHILE")) {
    bool kept = false;
    for (std::string_view loop : {"EXIT DO", "EXIT FOR", "DO WHILE", "DO UNTIL", "LOOP WHILE",
                                  "LOOP UNTIL"})
      kept = kept || vb.find(loop) != std::string::npos;
    if (!kept) {
      ++counts.loopExitsLost;
      counts.notes.push_back("loop: its test neither tests nor leaves the loop at " + where);
    }
  }
  const bool clause = Holds(words, "THEN") || Holds(words, "ELSE");
  for (std::string_view verb : kClauseVerbs) {
    // The verb must open the statement and the line must hold THEN or ELSE; "IF " anywhere in the
    // result passes, so "LOCATE X IN L SETTING P THEN" as "If LLOCATE( X , L , P ) Then" passes,
    // while "OPENSEQ P TO F ELSE STOP" left as written is counted.
    if (clause && words[0] == verb && vb.find("IF ") == std::string::npos) {
      ++counts.clauseVerbsNotIf;
      counts.notes.push_back("clause: " + words[0] + " not made an If at " + where);
    }
  }
}

// A lone ELSE is the block Else and passes; ELSE with a statement behind it counts.
bool IsRawClause(const std::string& statement) {
  std::vector<std::string> w = CodeWords(statement);
  if (w.empty()) return false;
  for (std::string_view word : {"THEN", "LOCKED", "REPEAT", "UNTIL", "WHILE"})
    if (w[0] == word) return true;
  return w[0] == "ELSE" && w.size() > 1;
}

// Follows VB block nesting over a program's statements in order: openers push their kind, closers
// must meet it on top, and Finish reports what stays open. Faults go to the ProgramCounts given to
// the constructor, which must outlive the object.
class BlockCheck {
 public:
  explicit BlockCheck(ProgramCounts& counts) : counts_(counts) {}

  void Statement(const std::string& statement, const std::string& where) {
    std::vector<std::string> w = CodeWords(statement);
    if (w.empty()) return;
    // Anything but End Sub after an Exit Sub is reported once and the mark cleared; Finish does
    // not look at the mark, so an Exit Sub as the last statement passes.
    if (exitSubAt_.size() && !(w.size() == 2 && w[0] == "END" && w[1] == "SUB")) {
      Fault("code after Exit Sub (" + exitSubAt_ + ")", where);
      exitSubAt_.clear();
    }
    const std::string& a = w[0];
    const std::string b = w.size() > 1 ? w[1] : "";
    // Only an If ending in THEN opens a block; a one-line If with statements behind THEN pushes
    // nothing.
    if (a == "IF" && w.back() == "THEN") {
      stack_.push_back("If");
    } else if ((a == "ELSEIF" && w.back() == "THEN") || (a == "ELSE" && w.size() == 1)) {
      // ElseIf and a lone Else need an If on top but leave it open for its End If.
      Expect("If", a, where, false);
    } else if ((a == "END" && b == "IF") || a == "ENDIF") {
      Expect("If", "End If", where, true);
    } else if (a == "DO") {
      stack_.push_back("Do");
    } else if (a == "LOOP") {
      Expect("Do", "Loop", where, true);
    } else if (a == "FOR") {
      stack_.push_back("For");
    } else if (a == "NEXT") {
      Expect("For", "Next", where, true);
    } else if (a == "SELECT" && b == "CASE") {
      stack_.push_back("Select");
    } else if (a == "END" && b == "SELECT") {
      Expect("Select", "End Select", where, true);
    } else if (a == "EXIT" && (b == "DO" || b == "FOR")) {
      // The whole stack is searched, not its top, so an Exit For inside an If inside a For passes.
      std::string kind = b == "DO" ? "Do" : "For";
      bool inside = false;
      for (const std::string& s : stack_) inside = inside || s == kind;
      if (!inside) Fault("Exit " + kind + " outside its loop", where);
    } else if (a == "EXIT" && b == "SUB") {
      exitSubAt_ = where;
    }
  }

  // Each block still open is one fault at "end"; the stack is cleared, so a second Finish reports
  // nothing more.
  void Finish() {
    for (const std::string& open : stack_) Fault(open + " never closed", "end");
    stack_.clear();
  }

 private:
  // On a mismatch nothing is popped, so the opener stays open and Finish reports it as well: Do
  // then Next gives "Next without For" and later "Do never closed".
  void Expect(const std::string& kind, const std::string& what, const std::string& where,
              bool pop) {
    if (stack_.empty() || stack_.back() != kind) {
      Fault(what + " without " + kind, where);
      return;
    }
    if (pop) stack_.pop_back();
  }
  void Fault(const std::string& what, const std::string& where) {
    ++counts_.unbalancedBlocks;
    counts_.notes.push_back("block: " + what + " at " + where);
  }

  ProgramCounts& counts_;
  std::vector<std::string> stack_;
  std::string exitSubAt_;
};

}  // namespace

// Adds every count and appends o's notes behind this one's, so the sum's Total is the sum of both
// Totals.
ProgramCounts& ProgramCounts::operator+=(const ProgramCounts& o) {
  labelsLost += o.labelsLost;
  commentsAsCode += o.commentsAsCode;
  unbalancedBlocks += o.unbalancedBlocks;
  untranslated += o.untranslated;
  loopExitsLost += o.loopExitsLost;
  rawClauses += o.rawClauses;
  clauseVerbsNotIf += o.clauseVerbsNotIf;
  tabChangedLines += o.tabChangedLines;
  notes.insert(notes.end(), o.notes.begin(), o.notes.end());
  return *this;
}

// Only as many lines as both vectors hold are compared. Labels are gathered from every result line
// and jumps resolved after the last one, so a jump to a label further down passes.
ProgramCounts CheckProgram(const std::vector<std::string>& source,
                           const std::vector<std::string>& translations) {
  ProgramCounts counts;
  BlockCheck blocks(counts);
  std::set<std::string> defined;
  std::vector<std::pair<std::string, std::string>> jumps;  // target, where
  for (std::size_t i = 0; i < source.size() && i < translations.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + " [" + source[i] + "]";
    std::vector<VbLine> vb;
    // CutAt always yields a line, so vb[0] exists even for an empty translation.
    for (const std::string& line : CutAt(translations[i], kCrLf)) vb.push_back(CutComment(line));

    std::size_t rest = 0;
    std::string label = UpperText(SourceLabel(source[i], rest));
    std::string first;
    std::vector<std::string> firstStatements = Statements(vb[0].code, &first);
    // A labelled source line needs the same upper-cased label on the first VB line of its result:
    // "START: X = 1" translated "START , False" has none there and is counted.
    if (!label.empty() && first != label) {
      ++counts.labelsLost;
      counts.notes.push_back("label: " + label + " lost at " + where);
    }
    std::string comments;
    // All of the result's comments, each closed by a newline, form one text in which every source
    // comment must appear.
    for (const VbLine& l : vb) comments += l.hasComment ? l.comment + "\n" : "";
    for (const std::string& text : SourceComments(source[i])) {
      // The emptiness test counts even an empty source comment (a lone "*") as lost when the
      // result holds no comment, since an empty text is found in any string.
      bool kept = !comments.empty() && comments.find(text) != std::string::npos;
      if (!kept) {
        ++counts.commentsAsCode;
        counts.notes.push_back("comment: not a comment at " + where);
      }
    }
    CheckClauses(source[i], translations[i], where, counts);
    for (std::size_t j = 0; j < vb.size(); ++j) {
      std::string lineLabel;
      std::vector<std::string> statements = Statements(vb[j].code, &lineLabel);
      // A label on any result line counts as defined, not only on the first.
      if (!lineLabel.empty()) defined.insert(lineLabel);
      for (const std::string& s : statements) {
        blocks.Statement(s, where);
        if (IsRawClause(s)) {
          ++counts.rawClauses;
          counts.notes.push_back("raw clause: [" + s + "] at " + where);
        }
        if (IsUntranslated(s)) {
          ++counts.untranslated;
          counts.notes.push_back("untranslated: [" + s + "] at " + where);
        }
        std::vector<std::string> w = CodeWords(s);
        // Each GOSUB or GOTO with a word behind it starts a target list, continued while a target
        // is followed by ',' and one more word; for ON X GOSUB A , B both A and B are collected.
        for (std::size_t k = 0; k + 1 < w.size(); ++k) {
          if (w[k] != "GOSUB" && w[k] != "GOTO") continue;
          for (std::size_t t = k + 1; t < w.size(); ++t) {
            jumps.emplace_back(w[t], where);
            if (t + 2 >= w.size() || w[t + 1] != ",") break;  // ON X GOSUB A , B
            ++t;
          }
        }
      }
    }
  }
  // Blocks left open are reported only here, after every line.
  blocks.Finish();
  for (const auto& [target, where] : jumps) {
    // Targets and defined labels are both upper-cased, so they match regardless of case.
    if (defined.count(target) == 0) {
      ++counts.labelsLost;
      counts.notes.push_back("label: jump to " + target + " has no target, at " + where);
    }
  }
  return counts;
}

namespace {

// One translator converts the whole program: StartConversion once, then before each line
// SeeNextLine receives NextStatementLine(source, i + 1), so a line's result may depend on the line
// after it; there is one result per source line.
std::vector<std::string> Convert(const std::vector<std::string>& source) {
  StatementTranslator translator;
  translator.StartConversion();
  std::vector<std::string> translations;
  for (std::size_t i = 0; i < source.size(); ++i) {
    translator.SeeNextLine(NextStatementLine(source, i + 1));
    translations.push_back(SplitSourceLine(translator, source[i]));
  }
  return translations;
}

// Tabs outside string literals (and comments' text) written as blanks.
std::string TabsAsBlanks(std::string line) {
  char quote = 0;
  for (char& c : line) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '\\') {
      quote = c;
    } else if (c == '\t') {
      c = ' ';
    }
  }
  return line;
}

}  // namespace

ProgramCounts ConvertAndCheck(const std::vector<std::string>& written) {
  // Checked as the converter reads it: a statement over several lines on its first.
  const std::vector<std::string> source = JoinContinuedLines(written);
  const std::vector<std::string> translations = Convert(source);
  ProgramCounts counts = CheckProgram(source, translations);
  // A second conversion with tabs outside literals made blanks; a result line that then differs,
  // with tabs read as blanks in both results, means a tab was read other than as a blank.
  std::vector<std::string> blanked;
  for (const std::string& line : written) blanked.push_back(TabsAsBlanks(line));
  const std::vector<std::string> alike = Convert(JoinContinuedLines(blanked));
  for (std::size_t i = 0; i < translations.size() && i < alike.size(); ++i) {
    // Indentation and comments are kept as written: the results are compared with every tab
    // a blank.
    std::string a = translations[i], b = alike[i];
    std::replace(a.begin(), a.end(), '\t', ' ');
    std::replace(b.begin(), b.end(), '\t', ' ');
    if (a != b) {
      ++counts.tabChangedLines;
      counts.notes.push_back("tab: reads otherwise as blanks at line " + std::to_string(i + 1) +
                             " [" + written[i] + "]");
    }
  }
  return counts;
}

}  // namespace orvik::massage::corpus
