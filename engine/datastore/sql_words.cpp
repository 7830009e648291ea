/*
 * Splits SQL text into runs of ASCII letters, digits and underscores, and tests whether a word
 * stands for a given name.
 */
#include "engine/datastore/sql_words.h"

#include "engine/functions/text.h"

namespace orvik {
namespace {

bool IsWordChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }

}  // namespace

// Every other character separates words, quotes and dots included, so "a.b = 'x y'" gives a, b, x
// and y.
std::vector<std::string_view> SqlWords(std::string_view sql) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < sql.size()) {
    while (i < sql.size() && !IsWordChar(sql[i])) ++i;
    const std::size_t start = i;
    while (i < sql.size() && IsWordChar(sql[i])) ++i;
    if (i > start) words.push_back(sql.substr(start, i - start));
  }
  return words;
}

bool WordNames(std::string_view word, std::string_view name) {
  if (EqualsNoCase(word, name)) return true;
  // A name with digits glued in front also counts, so "12grant" names grant.
  return word.size() > name.size() && IsAsciiDigit(word.front()) &&
         EqualsNoCase(word.substr(word.size() - name.size()), name);
}

}  // namespace orvik
