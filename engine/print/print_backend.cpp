/*
 * Joins pages with form feeds between them: {"a", "b"} gives "a\fb", and no pages give "".
 */
#include "engine/print/print_backend.h"

namespace orvik {

std::string JoinPages(const std::vector<std::string>& pages) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) text += '\f';
    text += pages[i];
  }
  return text;
}

}  // namespace orvik
