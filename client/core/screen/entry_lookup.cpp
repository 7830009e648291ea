/*
 * Decides whether an EntrySpec row holds an item placed at a given raster line and column. It
 * reads the row's TOP and LEFT attributes as numbers, and any row with an empty type, top or left
 * never matches.
 */
#include "client/core/screen/entry_lookup.h"

#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"

namespace orvik::client {

bool ItemStandsAt(const EntrySpecTable& entrySpec, std::int32_t row, std::int32_t top,
                  std::int32_t left) {
  const std::string& rowTop = entrySpec.Get(row, attr::kTop);
  const std::string& rowLeft = entrySpec.Get(row, attr::kLeft);
  if (entrySpec.Get(row, attr::kType).empty() || rowTop.empty() || rowLeft.empty()) return false;
  return Val(rowTop) == top && Val(rowLeft) == left;
}

}  // namespace orvik::client
