/*
 * Keeps each deadline in two containers that must agree: bySlot_ finds a slot's deadline of one
 * kind, and ordered_ sorts the same deadlines by time, then slot, then kind. Each change goes to
 * both.
 */
#include "engine/console/slot_deadlines.h"

namespace orvik::console {

void SlotDeadlines::Set(int slot, Kind kind, SteadyClock::time_point when) {
  // Clearing first takes the old time out of ordered_; without it the earlier time would stay
  // there and still fall due.
  Clear(slot, kind);
  bySlot_.emplace(Key{slot, kind}, when);
  ordered_.emplace(when, slot, kind);
}

void SlotDeadlines::Clear(int slot, Kind kind) {
  const auto it = bySlot_.find(Key{slot, kind});
  if (it == bySlot_.end()) return;
  // The set is searched by the whole tuple, so its time comes from bySlot_.
  ordered_.erase({it->second, slot, kind});
  bySlot_.erase(it);
}

void SlotDeadlines::ClearSlot(int slot) {
  // The map orders its keys by slot, then kind, and Kind{} is kTakeOutput, the first kind, so the
  // walk starts at the slot's first deadline.
  for (auto it = bySlot_.lower_bound(Key{slot, Kind{}});
       it != bySlot_.end() && it->first.first == slot;) {
    ordered_.erase({it->second, slot, it->first.second});
    it = bySlot_.erase(it);
  }
}

void SlotDeadlines::ClearAll() {
  ordered_.clear();
  bySlot_.clear();
}

std::optional<SteadyClock::time_point> SlotDeadlines::At(int slot, Kind kind) const {
  const auto it = bySlot_.find(Key{slot, kind});
  if (it == bySlot_.end()) return std::nullopt;
  return it->second;
}

std::optional<SteadyClock::time_point> SlotDeadlines::Next() const {
  if (ordered_.empty()) return std::nullopt;
  return std::get<0>(*ordered_.begin());
}

std::optional<SlotDeadlines::Due> SlotDeadlines::PopDue(SteadyClock::time_point now) {
  if (ordered_.empty()) return std::nullopt;
  // Deadlines at the same time come out lowest slot first, then in the order of Kind.
  const auto [when, slot, kind] = *ordered_.begin();
  if (when > now) return std::nullopt;
  ordered_.erase(ordered_.begin());
  bySlot_.erase(Key{slot, kind});
  return Due{slot, kind};
}

}  // namespace orvik::console
