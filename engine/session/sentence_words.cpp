/*
 * Splits a sentence into its blank-separated words, gives checked access to a word by index, and
 * tests a word against a list of names. The sentence handlers use these helpers.
 */
#include "engine/session/sentence_words.h"

#include "engine/functions/vb_error.h"

namespace orvik {

// Only ' ' separates words, so runs of blanks and leading or trailing blanks yield no empty words.
// For example, "  A  B " gives {"A","B"}, and tabs stay inside words.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

// A word that is not there raises subscript out of range.
const std::string& WordAt(const std::vector<std::string>& words, std::size_t i) {
  if (i >= words.size()) throw VbError(vberr::kSubscriptOutOfRange);
  return words[i];
}

// Matching is exact and case-sensitive, so callers upper-case the word first.
bool OneOf(std::string_view word, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (word == n) return true;
  }
  return false;
}

}  // namespace orvik
