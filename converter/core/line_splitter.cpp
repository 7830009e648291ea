#include "converter/core/line_splitter.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "converter/core/text_rules.h"

namespace orvik::massage {
namespace {

// Inside a literal, the delimiters that do not close it are marked (a backslash needs no
// mark: it is an ordinary character in a VB literal), and bytes that read like a mark are
// escaped, so that the literal comes out as it was written.
void AppendInsideLiteral(std::string& out, char c) {
  switch (c) {
    case '\'':
      out += kApostropheMarker;
      break;
    case '"':
      out += kQuoteMarker;
      break;
    case kApostropheMarker:
    case kQuoteMarker:
    case kLiteralEscape:
      out += kLiteralEscape;
      out += c;
      break;
    default:
      out += c;
  }
}

// The length of the comment mark at `at` ("*", "!" or the word REM); 0 when none is there.
std::size_t CommentMarkLength(std::string_view line, std::size_t at) {
  if (at >= line.size()) return 0;
  if (line[at] == '*' || line[at] == '!') return 1;
  bool rem =
      EqualsNoCase(line.substr(at, 3), "REM") && (at + 3 == line.size() || IsBlank(line[at + 3]));
  return rem ? 3 : 0;
}

// The end of a label that opens the line (100, 10.5, START:, OPEN.FILES:), behind its ":";
// npos when the line opens with none.
std::size_t LabelEnd(std::string_view line, std::size_t first) {
  std::size_t e = first;
  while (e < line.size() && IsLabelCharacter(line[e])) ++e;
  if (e == first) return std::string_view::npos;
  bool colon = e < line.size() && line[e] == ':' && (e + 1 == line.size() || line[e + 1] != '=');
  if (ReadsAsNumber(line.substr(first, e - first))) {
    if (colon) return e + 1;
    // 20* NOTE: a numbered line's comment needs no blank in front.
    return e == line.size() || IsBlank(line[e]) || CommentMarkLength(line, e) == 1
               ? e
               : std::string_view::npos;
  }
  bool letter =
      (line[first] >= 'A' && line[first] <= 'Z') || (line[first] >= 'a' && line[first] <= 'z');
  return letter && colon ? e + 1 : std::string_view::npos;
}

// Where the statement behind a THEN of `out` begins (IF C THEN S: at S); npos when no THEN
// outside a literal has a statement behind it.
std::size_t StatementBehindThen(const std::string& out) {
  for (std::size_t p = FindWordNoCase(out, "THEN"); p != std::string::npos;
       p = FindWordNoCase(out, "THEN", p + 1)) {
    bool inLiteral = std::count(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(p), '"') % 2;
    if (inLiteral) continue;
    std::size_t s = out.find_first_not_of(kBlanks, p + 4);
    return s == std::string::npos ? s : p + 4;
  }
  return std::string::npos;
}

// True when the text's last word is ELSE.
bool EndsWithElse(std::string_view text) {
  std::string t = TrimRightBlanks(text);
  return EndsWithNoCase(t, "ELSE") && (t.size() == 4 || IsBlank(t[t.size() - 5]));
}

// Whether a ":" behind `out`, with `rest` behind it, ends the label a GOSUB or GOTO names.
bool JumpTargetEnds(const std::string& out, std::string_view rest) {
  const std::size_t next = rest.find_first_not_of(kBlanks);
  if (next != std::string_view::npos && rest[next] != ';') return false;
  if (out.empty() || IsBlank(out.back())) return false;
  const std::vector<std::string> words = SplitWords(UpperText(out));
  return words.size() >= 2 && JumpsToLabel(words, words.size() - 2);
}

// What the statements of one line share: IF C THEN S1 ; S2 ELSE makes the THEN clause a
// block, which the ELSE ending the line continues.
struct LineState {
  std::string indent;
  bool thenBlock = false;
};

std::string Split(const StatementConverter& convert, std::string line, int depth, LineState state);

}  // namespace

std::string SplitSourceLine(const StatementConverter& convert, std::string line, int depth) {
  return Split(convert, std::move(line), depth, {});
}

namespace {

std::string Split(const StatementConverter& convert, std::string line, int depth, LineState state) {
  line = TrimRightBlanks(line);
  if (line.empty()) line = " ";
  if (depth >= kMaxStatementsPerLine) return line;
  std::size_t first = line.find_first_not_of(kBlanks);
  if (std::size_t mark = CommentMarkLength(line, first)) {
    line.replace(first, mark, "'");
    return line;
  }
  // A comment behind a label is written as it stands: what reads like a string or an
  // operator in it is prose.
  if (std::size_t label = LabelEnd(line, first); label != std::string::npos) {
    std::size_t comment = line.find_first_not_of(kBlanks, label);
    if (comment != std::string::npos && CommentMarkLength(line, comment) != 0) {
      // The label alone, a number too, is written with its ":" so that it stands alone.
      std::string alone = line.substr(0, label);
      if (!EndsWith(alone, ":")) alone += ':';
      return Split(convert, alone, depth, state) + std::string(kLabelCommentNote) +
             line.substr(comment);
    }
  }

  // The statement as written, when it is too long to translate; else its translation.
  const auto translate = [&convert](std::string_view written, const std::string& massaged) {
    return written.size() > kMaxStatementBytes ? std::string(written) : convert(massaged);
  };

  if (depth == 0) state.indent = line.substr(0, line.find_first_not_of(kBlanks));

  std::string out;
  char quote = 0;
  int parentheses = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == quote) {
        out += '"';
        quote = 0;
      } else {
        AppendInsideLiteral(out, c);
      }
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
      case '\\':
        quote = c;
        out += '"';
        break;
      case '&':
        out += " AND ";
        break;
      case ':':
        // GOSUB NAME: names the label as its own line does.
        if (!JumpTargetEnds(out, std::string_view(line).substr(i + 1))) out += " & ";
        break;
      case '(':
        ++parentheses;
        out += c;
        break;
      case ')':
        --parentheses;
        out += c;
        break;
      case ';':
        if (parentheses != 0) {
          out += ' ';
          out += kSemicolonMarker;
          out += ' ';
          break;
        } else {
          std::string rest = line.substr(i + 1);
          std::string_view written = std::string_view(line).substr(0, i);
          std::size_t body = state.thenBlock ? std::string::npos : StatementBehindThen(out);
          std::string head;
          if (body != std::string::npos && EndsWithElse(rest)) {
            state.thenBlock = true;
            head = translate(written, out.substr(0, body)) + std::string(kCrLf) +
                   translate(written, state.indent + TrimLeftBlanks(out.substr(body)));
          } else {
            head = translate(written, out);
          }
          std::size_t next = rest.find_first_not_of(kBlanks);
          bool comment = CommentMarkLength(rest, next) != 0;
          std::string tail = Split(convert, rest, depth + 1, state);
          // END ELSE X = 1 ; Y = 2 or a LOCKED clause that the statement closed itself with an
          // End If line: the statements behind it on the line belong to that last clause.
          std::size_t lastLine = head.rfind(kCrLf);
          if (!comment && lastLine != std::string::npos &&
              TrimBlanks(std::string_view(head).substr(lastLine + kCrLf.size())) == "End If") {
            return head.substr(0, lastLine) + " : " + tail + head.substr(lastLine);
          }
          // CASE A ; X = 1: a statement behind a line that opens a block goes below it, since
          // a ":" there would make the If a one-line one.
          if (!comment && EndsWithNoCase(TrimRightBlanks(head), " Then")) {
            return head + std::string(kCrLf) + state.indent + TrimLeftBlanks(tail);
          }
          return head + (comment ? "  " : " : ") + tail;
        }
      default:
        out += c;
    }
  }
  if (state.thenBlock && EndsWithElse(out)) {
    std::string statement = TrimRightBlanks(out);
    statement.resize(statement.size() - 4);
    return translate(line, statement) + std::string(kCrLf) + state.indent + "Else";
  }
  return translate(line, out);
}

}  // namespace

namespace {

// How a line's code ends, read as the splitter reads it.
struct CodeEnd {
  std::size_t end = 0;    // behind the code's last character; 0 when the line holds no code
  std::size_t cut = 0;    // where a comment behind ";" begins; the line's size when none
  int parentheses = 0;    // still open at the end
  std::string opener;     // the first word of the code's last statement, upper case
  std::string lastWord;   // its last word, upper case
  bool lastNamesLabel = false;  // that word is the label a GOSUB or GOTO names
  bool clause = false;    // THEN or ELSE stands in that statement
};

CodeEnd ReadCodeEnd(const std::string& line) {
  CodeEnd e;
  e.cut = line.size();
  std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string::npos || CommentMarkLength(line, first) != 0) return e;
  std::size_t label = LabelEnd(line, first);
  std::size_t start = label == std::string::npos ? first : label;
  const std::size_t behind = line.find_first_not_of(kBlanks, start);
  if (label != std::string::npos && CommentMarkLength(line, behind) != 0) return e;
  std::string code;  // the line with every literal's text made blanks
  code.reserve(line.size());
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      code += c == quote || quote == 0 ? c : ' ';
      continue;
    }
    if (c == '\'' || c == '"' || c == '\\') quote = c;
    if (c == '(') ++e.parentheses;
    if (c == ')') --e.parentheses;
    if (c == ';' && e.parentheses <= 0) {
      std::size_t next = line.find_first_not_of(kBlanks, i + 1);
      if (next != std::string::npos && CommentMarkLength(line, next) != 0) {
        e.cut = i;
        break;
      }
      start = i + 1;
    }
    code += c;
  }
  if (quote != 0) return {};  // an open literal: nothing here reads as code
  std::size_t last = code.find_last_not_of(kBlanks);
  if (last == std::string::npos || last < start) return e;
  e.end = last + 1;
  std::vector<std::string> words = SplitWords(UpperText(code.substr(start, e.end - start)));
  if (!words.empty()) e.opener = words.front();
  if (!words.empty()) e.lastWord = words.back();
  e.lastNamesLabel = words.size() > 1 && JumpsToLabel(words, words.size() - 2);
  for (const std::string& w : words) e.clause = e.clause || w == "THEN" || w == "ELSE";
  return e;
}

// Whether the statement ending at `e` goes on on the next line, whose first word is `next`.
bool GoesOn(const std::string& line, const CodeEnd& e, const std::string& next) {
  if (e.end == 0) return false;
  if (e.parentheses > 0) return true;
  const char last = line[e.end - 1];
  if (last == '~' || std::string_view("+-*/=&").find(last) != std::string_view::npos) return true;
  if (last == ',') return e.opener != "PRINT" && e.opener != "CRT" && e.opener != "DISPLAY";
  static constexpr std::string_view kJoining[] = {"AND", "OR", "EQ", "NE", "LT",
                                                  "GT",  "LE", "GE", "MATCH", "MATCHES"};
  // GOSUB MATCH jumps to a label of that name.
  for (std::string_view w : kJoining)
    if (e.lastWord == w && e.lastWord != e.opener && !e.lastNamesLabel) return true;
  return e.opener == "IF" && !e.clause && (next == "THEN" || next == "ELSE");
}

}  // namespace

std::vector<std::string> JoinContinuedLines(std::vector<std::string> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t next = i + 1; next < lines.size(); ++next) {
      std::size_t first = lines[next].find_first_not_of(kBlanks);
      if (first == std::string::npos || CommentMarkLength(lines[next], first) != 0) break;
      std::string& line = lines[i];
      const CodeEnd e = ReadCodeEnd(line);
      const std::vector<std::string> nextWords = SplitWords(UpperText(lines[next]));
      if (!GoesOn(line, e, nextWords.front()) || line.size() > kMaxStatementBytes) break;
      // A comment behind the first part goes to the end, where it still is one.
      std::string comment = line.substr(e.cut);
      std::size_t codeEnd = line[e.end - 1] == '~' ? e.end - 1 : e.end;
      line = TrimRightBlanks(line.substr(0, codeEnd)) + " " + TrimBlanks(lines[next]);
      if (!comment.empty()) line += " " + comment;
      lines[next].clear();
    }
  }
  return lines;
}

std::string NextStatementLine(const std::vector<std::string>& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::size_t first = lines[i].find_first_not_of(kBlanks);
    if (first != std::string::npos && CommentMarkLength(lines[i], first) == 0) return lines[i];
  }
  return {};
}

std::string SplitSourceLine(StatementTranslator& translator, std::string line, int depth) {
  return SplitSourceLine(
      [&translator](const std::string& statement) {
        return translator.ConvertStatement(statement);
      },
      std::move(line), depth);
}

}  // namespace orvik::massage
