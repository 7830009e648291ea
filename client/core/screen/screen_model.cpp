/*
 * Bounds-checked one-based tables behind screen_model.h: each accessor tests its indices before
 * Index converts them. EntrySpec answers an outside index with an empty string or no change, while
 * the sub-action, popup and grid-record tables throw subscript error 9.
 */
#include "client/core/screen/screen_model.h"

#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Reads from outside a table return a reference to this, so it must live for the whole program and
// cannot be a temporary.
const std::string kEmpty;

// Only for indices already checked: index 1 maps to slot 0.
std::size_t Index(std::int32_t oneBased) { return static_cast<std::size_t>(oneBased - 1); }

void SubscriptUnless(bool inside) {
  if (!inside) throw VbError(vberr::kSubscriptOutOfRange);
}

}  // namespace

bool EntrySpecTable::Inside(std::int32_t row, std::int32_t attribute) {
  return row >= 1 && row <= kEntryRows && attribute >= 1 && attribute <= kEntryAttributes;
}

const std::string& EntrySpecTable::Get(std::int32_t row, std::int32_t attribute) const {
  // Attribute 13 is reachable only through Alignment and SetAlignment; here it reads as "" and
  // ignores writes like any outside index.
  if (!Inside(row, attribute) || attribute == kEntryAttributes) return kEmpty;
  return rows_[Index(row)][Index(attribute)];
}

void EntrySpecTable::Set(std::int32_t row, std::int32_t attribute, std::string text) {
  if (!Inside(row, attribute) || attribute == kEntryAttributes) return;
  rows_[Index(row)][Index(attribute)] = std::move(text);
}

const std::string& EntrySpecTable::Alignment(std::int32_t row) const {
  if (!Inside(row, kEntryAttributes)) return kEmpty;
  return rows_[Index(row)][Index(kEntryAttributes)];
}

void EntrySpecTable::SetAlignment(std::int32_t row, std::string text) {
  if (Inside(row, kEntryAttributes)) rows_[Index(row)][Index(kEntryAttributes)] = std::move(text);
}

void EntrySpecTable::ClearRow(std::int32_t row) {
  if (Inside(row, 1)) rows_[Index(row)] = Row{};
}

void EntrySpecTable::RemoveRow(std::int32_t row, std::int32_t last) {
  if (!Inside(row, 1)) return;
  if (last > kEntryRows) last = kEntryRows;
  // Example: row 3 with last 5 moves row 4 into 3 and row 5 into 4, then empties row 5; when last
  // is below row, nothing moves and nothing is cleared.
  for (std::int32_t r = row; r < last; ++r) rows_[Index(r)] = std::move(rows_[Index(r + 1)]);
  if (last >= row) ClearRow(last);
}

std::int32_t SubActionTable::Get(std::int32_t i, std::int32_t j) const {
  // Rows count from 0 here, giving 201 rows, while j is 1 or 2.
  SubscriptUnless(i >= 0 && i <= kEntryRows && (j == 1 || j == 2));
  return cells_[static_cast<std::size_t>(i)][Index(j)];
}

void SubActionTable::Set(std::int32_t i, std::int32_t j, std::int32_t value) {
  SubscriptUnless(i >= 0 && i <= kEntryRows && (j == 1 || j == 2));
  cells_[static_cast<std::size_t>(i)][Index(j)] = value;
}

const std::string& PopupSlots::Get(std::int32_t i) const {
  SubscriptUnless(i >= 1 && i <= kSlots);
  return slots_[Index(i)];
}

void PopupSlots::Set(std::int32_t i, std::string text) {
  SubscriptUnless(i >= 1 && i <= kSlots);
  slots_[Index(i)] = std::move(text);
}

const GridCellRec& GridCellRecords::Read(std::int32_t i) const {
  SubscriptUnless(i >= 1 && i <= UpperBound());
  return records_[Index(i)];
}

GridCellRec& GridCellRecords::Write(std::int32_t i) {
  SubscriptUnless(i >= 1 && i <= kMaxRecords);
  // With two records, writing record 5 adds three fresh ones and keeps the first two; reads stay
  // limited to UpperBound.
  if (i > UpperBound()) records_.resize(static_cast<std::size_t>(i));
  return records_[Index(i)];
}

}  // namespace orvik::client
