/*
 * Reads the text of a file variable, whose parts are split at attribute marks, into four fields:
 * the table part, the list of numeric attributes, the mode and what is carried after them. Split
 * then reads the table part as an account name and a file name joined by a dot, and accepts them
 * only if both pass the driver's name checks. NumericAttributes keeps the numeric list, split at
 * value marks, as a set of texts. NormaliseNumericAttribute writes "0" into every empty value of
 * an attribute.
 */
#include "engine/datastore/file_variable.h"

#include "engine/datastore/driver.h"
#include "engine/functions/text.h"

namespace orvik {
namespace {

// The piece of `text` before the next character 254 from `pos`, moving `pos` past it.
std::string NextPart(std::string_view text, std::size_t& pos) {
  // Past the end only after a previous call found no mark: every later part is then empty.
  if (pos > text.size()) return {};
  const std::size_t end = text.find(kAttributeMark, pos);
  std::string part(
      text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  // With no mark left, pos moves one past the end, so a trailing mark still yields one last empty
  // part. For example, "T" mark "L" gives "T", then "L", then "" from then on.
  pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
  return part;
}

// Replaces the empty pieces of `text` between `mark`s by "0".
std::string ZeroEmpty(std::string_view text, char mark) {
  std::string out;
  out.reserve(text.size() + 4);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(mark, start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // For example, "1" mark mark "3" becomes "1" mark "0" mark "3", and an empty text becomes "0".
    if (piece.empty()) {
      out.push_back('0');
    } else if (mark == kValueMark && piece.find(kSubValueMark) != std::string_view::npos) {
      out.append(ZeroEmpty(piece, kSubValueMark));
    } else {
      out.append(piece);
    }
    if (end == std::string_view::npos) break;
    out.push_back(mark);
    start = end + 1;
  }
  return out;
}

}  // namespace

FileVariable FileVariable::Parse(std::string_view text) {
  FileVariable fv;
  std::size_t pos = 0;
  fv.tablePart = NextPart(text, pos);
  fv.numericList = NextPart(text, pos);
  fv.mode = NextPart(text, pos);
  fv.carried = NextPart(text, pos);
  return fv;
}

bool FileVariable::ItemMode() const { return UpperCase(TrimBlanks(mode)) == "N"; }

bool FileVariable::Split(std::string* account, std::string* file) const {
  // The first dot splits the text, so "a.b.c" fails: "b.c" is no plain identifier.
  const std::size_t dot = tablePart.find('.');
  if (dot == std::string::npos) return false;
  const std::string_view a = std::string_view(tablePart).substr(0, dot);
  const std::string_view f = std::string_view(tablePart).substr(dot + 1);
  // On failure, neither output is touched.
  if (!IsValidAccountName(a) || !IsPlainIdentifier(f)) return false;
  *account = std::string(a);
  *file = std::string(f);
  return true;
}

std::string_view TablePartOf(std::string_view fileVariable) {
  // With no mark, the whole text is the table part.
  return fileVariable.substr(0, fileVariable.find(kAttributeMark));
}

NumericAttributes::NumericAttributes(std::string_view list) {
  if (list.empty()) return;
  for (std::string& number : SplitAt(list, kValueMark)) numbers_.insert(std::move(number));
}

bool NumericAttributes::Contains(int k) const {
  // The match is on text, so a stored "07" does not match 7.
  return !numbers_.empty() && numbers_.count(std::to_string(k)) != 0;
}

std::string NormaliseNumericAttribute(std::string_view text) {
  if (text.empty()) return "0";
  // A single value is kept as it stands, blanks included.
  if (text.find(kValueMark) == std::string_view::npos) return std::string(text);
  return ZeroEmpty(text, kValueMark);
}

}  // namespace orvik
