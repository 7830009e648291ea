/*
 * Walks a settings or STYLE text pair by pair and hands each upper-cased key and decoded value to
 * the handler. The position p always moves past the value just read, so a dropped pair never
 * stalls the walk.
 */
#include "client/core/markup/pair_scanner.h"

#include <algorithm>

#include "client/core/markup/value_decode.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {

void ScanPairs(std::string_view text, char tagSeparator, const PairHandler& handle) {
  std::string work(TrimBlanks(text));
  if (tagSeparator == ',') std::replace(work.begin(), work.end(), ',', ' ');
  const std::string_view t = work;

  std::size_t p = 0;
  for (;;) {
    // Each pair starts at a blank; a blank that is the last character ends the scan.
    const std::size_t blank = t.find(' ', p);
    if (blank == std::string_view::npos || blank + 1 >= t.size()) return;
    const std::size_t equals = t.find('=', blank);
    if (equals == std::string_view::npos) return;
    // The key is everything from the blank to the next "=", so "X A B=1" gives the key "A B".
    const std::string key = UpperCase(t.substr(blank + 1, equals - blank - 1));

    std::string_view raw;
    if (equals + 1 < t.size() && t[equals + 1] == '"') {
      const std::size_t open = equals + 2;
      const std::size_t close = std::min(t.find('"', open), t.size());
      raw = t.substr(open, close - open);
      // With an unclosed quote, close is the text's end, so the next search finds no blank and the
      // scan ends.
      p = close;  // text between the closing quote and the next blank is skipped
    } else {
      const std::size_t end = std::min(t.find(' ', equals + 1), t.size());
      raw = t.substr(equals + 1, end - equals - 1);
      p = end;
    }

    std::string value;
    try {
      value = ValueDecode(raw);
    } catch (const VbError&) {
      // The undecodable pair is skipped; p is already past it, so the scan goes on.
      continue;
    }
    handle(key, value);
  }
}

}  // namespace orvik::client
