/*
 * Finds a key that stands whole in a tag body and returns its raw value.
 */
#include "client/core/markup/tag_attribute.h"

#include <algorithm>

#include "engine/functions/text.h"

namespace orvik::client {

std::string TagAttribute(std::string_view body, std::string_view key, std::string_view separator) {
  const std::string wanted = std::string(key) + "=";
  for (std::size_t at = FindNoCase(body, wanted); at != std::string_view::npos;
       at = FindNoCase(body, wanted, at + 1)) {
    // For "SUBACTION=X ACTION=Y" and key ACTION, the match at 3 follows "B" and is skipped; the
    // match at 12 follows a blank and gives "Y".
    const bool whole =
        at == 0 || (at >= separator.size() &&
                    body.substr(at - separator.size(), separator.size()) == separator);
    if (!whole) continue;
    const std::size_t value = at + wanted.size();
    const std::size_t end =
        separator.empty() ? body.size() : std::min(FindExact(body, separator, value), body.size());
    return std::string(body.substr(value, end - value));
  }
  return {};
}

}  // namespace orvik::client
