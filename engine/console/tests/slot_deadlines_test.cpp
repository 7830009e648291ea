// The relay's deadlines: met earliest first and never for a slot that was freed or a deadline
// that was moved.

#include "engine/console/slot_deadlines.h"

#include <gtest/gtest.h>

namespace orvik::console {
namespace {

using namespace std::chrono_literals;
using Kind = SlotDeadlines::Kind;

// Four deadlines are set and slot 2's login is set twice, at 60s and then 10s. Met in order of
// time, that gives 1.5s, 2s, 10s and 30s, and all four are due by 31s. Slot 2's login pops once,
// at 10s, so its old 60s time is never met.
TEST(SlotDeadlinesTest, DeadlinesFallDueEarliestFirstAndOnlyOnceWhereTheyWereLastSet) {
  const auto t0 = SteadyClock::now();
  SlotDeadlines d;
  EXPECT_FALSE(d.Next());
  d.Set(2, Kind::kLogin, t0 + 60s);
  d.Set(1, Kind::kStall, t0 + 30s);
  d.Set(3, Kind::kCutOff, t0 + 2s);
  d.Set(3, Kind::kInterrupt, t0 + 1500ms);
  d.Set(2, Kind::kLogin, t0 + 10s);  // moved: the earlier time is gone
  EXPECT_EQ(d.Next(), t0 + 1500ms);
  EXPECT_EQ(d.At(2, Kind::kLogin), t0 + 10s);

  // The earliest deadline is at 1.5s, so at 1s PopDue finds nothing.
  EXPECT_FALSE(d.PopDue(t0 + 1s)) << "nothing is due before its time";
  std::vector<std::pair<int, Kind>> met;
  while (const auto due = d.PopDue(t0 + 31s)) met.emplace_back(due->slot, due->kind);
  EXPECT_EQ(met,
            (std::vector<std::pair<int, Kind>>{
                {3, Kind::kInterrupt}, {3, Kind::kCutOff}, {2, Kind::kLogin}, {1, Kind::kStall}}));
  // Each pop removes its deadline, so nothing is left and slot 2's login has no time.
  EXPECT_FALSE(d.Next());
  EXPECT_FALSE(d.At(2, Kind::kLogin));
}

// Three slots each get a deadline at 1ms and one at 2s. Freeing slot 2 drops both of its
// deadlines, and clearing slot 3's first one leaves its cut-off. That leaves three deadlines, met
// in time order: slot 1's at 1ms, then slot 1's and slot 3's at 2s.
TEST(SlotDeadlinesTest, AFreedSlotOrAClearedDeadlineIsNeverMet) {
  const auto t0 = SteadyClock::now();
  SlotDeadlines d;
  for (int slot : {1, 2, 3}) {
    d.Set(slot, Kind::kTakeOutput, t0 + 1ms);
    d.Set(slot, Kind::kCutOff, t0 + 2s);
  }
  d.ClearSlot(2);
  d.Clear(3, Kind::kTakeOutput);
  d.Clear(3, Kind::kLogin);  // none set: nothing happens
  std::vector<std::pair<int, Kind>> met;
  while (const auto due = d.PopDue(t0 + 1h)) met.emplace_back(due->slot, due->kind);
  EXPECT_EQ(met, (std::vector<std::pair<int, Kind>>{
                     {1, Kind::kTakeOutput}, {1, Kind::kCutOff}, {3, Kind::kCutOff}}));
  // ClearAll drops even a deadline that is already due.
  d.Set(1, Kind::kLogin, t0);
  d.ClearAll();
  EXPECT_FALSE(d.Next());
}

}  // namespace
}  // namespace orvik::console
