/*
 * Blank trimming, case-insensitive comparing, finding and replacing, word and delimiter splitting,
 * and the number and label tests applied to PICK BASIC words; every no-case routine goes through
 * UpperChar, so its byte rules hold everywhere.
 */
#include "converter/core/text_rules.h"

namespace orvik::massage {

std::string TrimBlanks(std::string_view s) { return TrimRightBlanks(TrimLeftBlanks(s)); }

std::string TrimLeftBlanks(std::string_view s) {
  std::size_t b = s.find_first_not_of(kBlanks);
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string TrimRightBlanks(std::string_view s) {
  std::size_t e = s.find_last_not_of(kBlanks);
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// ASCII a-z drop by 32 to A-Z; bytes 224 to 251 other than 247 drop by 32 as well, unless the byte
// is one of the three marker characters, so text holding those markers keeps them through
// UpperText and the no-case matches.
char UpperChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u >= 224 && u <= 251 && u != 247 && c != kApostropheMarker && c != kQuoteMarker &&
      c != kSemicolonMarker) {
    return static_cast<char>(u - 32);
  }
  return c;
}

std::string UpperText(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperChar(c);
  return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// An empty needle matches at from itself while from lies within the text; otherwise each start
// from from on is tried until the needle would run past the end.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

std::size_t FindLastNoCase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return std::string_view::npos;
  // i starts one past the last possible start and is decremented before use, so the first start
  // tested is size minus needle size and start 0 is reached without underflow; for text abcab and
  // needle AB, 3 is tested first and returned.
  for (std::size_t i = text.size() - needle.size() + 1; i-- > 0;) {
    if (EqualsNoCase(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// A hit counts only with a blank or the text's edge on both sides; otherwise the search resumes
// one past it. For text IFX IF and word IF the hit at 0 fails on X and the one at 4 is returned.
std::size_t FindWordNoCase(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t p = FindNoCase(text, word, from); p != std::string_view::npos;
       p = FindNoCase(text, word, p + 1)) {
    bool startOk = p == 0 || IsBlank(text[p - 1]);
    std::size_t e = p + word.size();
    bool endOk = e == text.size() || IsBlank(text[e]);
    if (startOk && endOk) return p;
  }
  return std::string_view::npos;
}

std::string ReplaceFirstNoCase(std::string_view text, std::string_view find,
                               std::string_view replacement) {
  std::size_t p = FindNoCase(text, find);
  if (find.empty() || p == std::string_view::npos) return std::string(text);
  return ReplaceAt(text, p, find.size(), replacement);
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view find,
                             std::string_view replacement) {
  if (find.empty()) return std::string(text);
  std::string r;
  std::size_t from = 0;
  for (std::size_t p = FindNoCase(text, find); p != std::string_view::npos;
       p = FindNoCase(text, find, from)) {
    r.append(text.substr(from, p - from));
    r.append(replacement);
    from = p + find.size();
  }
  r.append(text.substr(from));
  return r;
}

std::string ReplaceAt(std::string_view text, std::size_t pos, std::size_t length,
                      std::string_view replacement) {
  std::string r(text.substr(0, pos));
  r.append(replacement);
  if (pos + length < text.size()) r.append(text.substr(pos + length));
  return r;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t b = text.find_first_not_of(kBlanks, i);
    if (b == std::string_view::npos) break;
    std::size_t e = text.find_first_of(kBlanks, b);
    if (e == std::string_view::npos) e = text.size();
    words.emplace_back(text.substr(b, e - b));
    i = e;
  }
  return words;
}

// Unlike SplitWords, empty pieces are kept: a,,b gives a, empty, b, and a trailing delimiter adds
// an empty last piece; only an empty text gives none.
std::vector<std::string> SplitAt(std::string_view text, char delimiter) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t from = 0;
  for (;;) {
    std::size_t p = text.find(delimiter, from);
    if (p == std::string_view::npos) {
      pieces.emplace_back(text.substr(from));
      return pieces;
    }
    pieces.emplace_back(text.substr(from, p - from));
    from = p + 1;
  }
}

bool IsLabelCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_';
}

bool ReadsAsNumber(std::string_view word) {
  std::size_t i = 0;
  int digits = 0;
  bool point = false;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == word.size()) return true;
  if (word[i] != 'E' && word[i] != 'e') return false;
  ++i;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  return true;
}

// GO TO counts as a jump at its TO, only when the word before it is GO.
bool JumpsToLabel(const std::vector<std::string>& upperWords, std::size_t at) {
  if (at >= upperWords.size()) return false;
  const std::string& w = upperWords[at];
  return w == "GOSUB" || w == "GOTO" || (w == "TO" && at > 0 && upperWords[at - 1] == "GO");
}

// Dots become underscores, and a label with a dot after its first character that reads as a number
// gets an L in front: 10.5 gives L10_5, while 10 and .5 give 10 and _5.
std::string LabelName(std::string_view label) {
  std::string name;
  for (char c : label) name += c == '.' ? '_' : c;
  return label.find('.', 1) != std::string_view::npos && ReadsAsNumber(label) ? "L" + name : name;
}

}  // namespace orvik::massage
