/*
 * Gives TokenList its 1-based slot access: a read of a slot that Has rejects returns one shared
 * default token, a write there does nothing, and Compact erases every blank slot.
 */
#include "converter/core/token.h"

#include <algorithm>

namespace orvik::massage {

const clsToken& TokenList::Get(int k) const {
  static const clsToken kBlank;
  return Has(k) ? slots_[static_cast<std::size_t>(k - 1)] : kBlank;
}

void TokenList::SetV(int k, std::string value) {
  if (Has(k)) slots_[static_cast<std::size_t>(k - 1)].SetValue(std::move(value));
}

void TokenList::SetT(int k, std::string_view type) {
  if (Has(k)) slots_[static_cast<std::size_t>(k - 1)].TType = std::string(type);
}

void TokenList::Compact() {
  std::erase_if(slots_, [](const clsToken& t) { return t.IsBlank(); });
}

}  // namespace orvik::massage
