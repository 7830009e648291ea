/*
 * Lays out a data-entry screen's grid from EntrySpec rows. GridReset clears it for a new screen.
 * PlaceGrid sizes and places it from the GRID row and sets up its editing text box and the row
 * buttons. PlaceGridColumn sets one heading column per GRIDCOL row, and CloseGridColumns adds a
 * narrow column after the last one. Each function works on the shared GridModel through its
 * current row and column, so every cell setter acts on the cell selected just before it. PlaceGrid
 * keeps the entry number in grid.tag, which GridReset sets back to "-9999".
 */
#include "client/core/grid/grid_layout.h"

#include <algorithm>

#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// The row buttons' size as the form was designed.
constexpr double kRowButtonWidth = 1050;
constexpr double kRowButtonHeight = 285;

// The style field at `position` read as a number, or 0 when the style has fewer fields.
double StyleNumber(const ScreenParts& p, std::size_t position) {
  const StyleFields& fields = p.model.items.styleFields;
  return position < fields.size() ? Val(fields[position]) : 0;
}

}  // namespace

void GridReset(ScreenParts& p) {
  GridModel& grid = p.model.grid;
  grid.tag = "-9999";
  grid.Clear();
  // Style fields 4 and 5 give the colours of the fixed cells and of the area beyond the cells.
  grid.backColorFixed = LongOf(StyleNumber(p, 4));
  grid.foreColorFixed = 0xFFFFFF;
  grid.backColorBkg = LongOf(StyleNumber(p, 5));
  // Two columns (the row numbers and one data column) and three rows (the heading and rows 1 and
  // 2); each numbered row's column-0 cell is selected before its text and alignment are set.
  grid.SetCols(2);
  grid.SetRows(3);
  for (std::int32_t r = 1; r <= 2; ++r) {
    grid.SetRow(r);
    grid.SetCol(0);
    grid.SetText(std::to_string(r));
    grid.SetCellAlignment(kAlignRightCentre);
  }
  for (ControlRecord& button : p.controls.gridRow) button.visible = false;
}

void PlaceGrid(ScreenParts& p, EntryState& s, std::int32_t row) {
  ScreenModel& m = p.model;
  const EntrySpecTable& spec = m.entrySpec;
  GridModel& grid = m.grid;
  const double cellWidth = p.shell.Context().cellWidth;
  const double cellHeight = p.shell.CellHeight();
  // Raster rows are 1.1 cell heights apart here, so a Top of 10 with a 200-twip cell height puts
  // the grid at 2200 twips.
  grid.top = Val(spec.Get(row, attr::kTop)) * cellHeight * 1.1;
  if (Val(spec.Get(row, attr::kHeight)) <= 0) {
    // Whole rows only, in 95 % of the room below the grid's top.
    const std::int32_t h0 = grid.RowHeight(0);
    const std::int32_t h1 = grid.RowHeight(1);
    // With ScaleHeight 6000, top 2200, heading 300 and rows 250: (6000 - 2200 - 300) * 0.95 =
    // 3325, divided by 250 gives 13 whole rows, so the height is 3550. A row height of 0 skips the
    // division and leaves only the heading, and a negative n counts as no rows.
    const std::int32_t n =
        h1 > 0 ? LongOf((p.surface.ScaleHeight() - grid.top - h0) * 0.95) / h1 : 0;
    grid.height = h0 + static_cast<double>(std::max(n, 0)) * h1;
  } else {
    grid.height = Val(spec.Get(row, attr::kHeight)) * cellHeight;
  }
  const double left = Val(spec.Get(row, attr::kLeft));
  // The grid starts half a cell to the right of the spec's Left.
  grid.left = (left + 0.5) * cellWidth;
  const double width = Val(spec.Get(row, attr::kWidth));
  if (width <= 0) {
    const std::int32_t sum = m.items.gridWidthSum;
    // Without a Width, a column sum of 76 or more stretches the grid to 78.7 cells across; with
    // Left 5 and 120-twip cells that is 8844 twips. A smaller sum gives that many cells.
    grid.width = sum >= 76 ? (78.7 - left) * cellWidth : sum * cellWidth;
  } else {
    grid.width = (width + 2) * cellWidth;
  }
  grid.SetColWidth(0, LongOf(4 * cellWidth));
  // The heading cell (0,0) shows the GRID row's Action text, bold and left-aligned.
  grid.SetRow(0);
  grid.SetCol(0);
  grid.SetColData(0, 0);
  grid.SetCellAlignment(kAlignLeftCentre);
  grid.SetCellFontBold(true);
  grid.SetText(spec.Get(row, attr::kAction));
  grid.visible = true;
  grid.enabled = true;

  // The grid entry: a text box of its own, parked off the form until a cell is entered.
  const std::int32_t e = LongOf(spec.Get(row, attr::kEntry));
  // A negative entry number is rejected before it indexes the entries.
  if (e < 0) throw VbError(vberr::kSubscriptOutOfRange);
  FormControls& c = p.controls;
  if (e > m.items.lastEntryNumber) m.items.lastEntryNumber = e;
  // The entry table grows to hold index e, and lastEntryNumber keeps the highest number seen.
  if (e >= static_cast<std::int32_t>(c.entries.size()))
    c.entries.resize(static_cast<std::size_t>(e) + 1);
  // Each placed grid takes the next text box number; textLoaded keeps the largest count ever
  // loaded.
  const std::int32_t used = ++m.items.textEntriesUsed;
  if (used > s.textLoaded) s.textLoaded = used;
  ControlRecord& entry = c.entries[static_cast<std::size_t>(e)];
  // The record is reused only when it is already the text box with this number; otherwise it is
  // rebuilt from defaults, so nothing from an earlier control carries over.
  if (entry.kind != ControlKind::kTextBox || entry.index != used) {
    entry = ControlRecord{};
    entry.kind = ControlKind::kTextBox;
    entry.index = used;
  }
  grid.tag = std::to_string(e);
  m.items.gridSpecRow = row;
  entry.tag = std::to_string(row);
  entry.font = FormFont{"MS Sans Serif", 0.9 * m.layout.font.size, true, false, false};
  entry.caption.clear();
  entry.backColour = QBColor(11);
  entry.locked = false;
  // The entry is parked off the form until a cell is entered.
  entry.left = -9999;
  entry.top = grid.top;
  entry.height = grid.RowHeight(1);
  entry.width = 2 * cellWidth;
  // The entry can only be used on a GUIPLUS grid.
  entry.enabled = m.layout.msGridType == "GUIPLUS";
  entry.visible = true;

  // The row buttons side by side, just above the grid's top-left corner.
  double buttonLeft = grid.left;
  for (ControlRecord& button : c.gridRow) {
    // A button without a size gets the designed size.
    if (button.width <= 0) button.width = kRowButtonWidth;
    if (button.height <= 0) button.height = kRowButtonHeight;
    button.kind = ControlKind::kButton;
    button.left = buttonLeft;
    // With the grid at 2200 and a 285-twip button, the button spans 1935 to 2220, overlapping the
    // grid's top edge by 20 twips.
    button.top = grid.top - button.height + 20;
    buttonLeft += button.width;
  }
}

void PlaceGridColumn(ScreenParts& p, std::int32_t row) {
  const EntrySpecTable& spec = p.model.entrySpec;
  GridModel& grid = p.model.grid;
  grid.SetRow(0);
  // Column 0 holds the row numbers, so data columns start at 1. A higher number grows the grid to
  // c + 1 columns, so columns can be placed in any order.
  const std::int32_t c = LongOf(spec.Get(row, attr::kColumnNumber));
  if (c < 1) throw VbError(kGridInvalidCol, "Invalid Col value");
  if (c >= grid.Cols()) grid.SetCols(c + 1);
  grid.SetCol(c);
  grid.SetColWidth(c, LongOf(Val(spec.Get(row, attr::kWidth)) * p.shell.Context().cellWidth));
  const std::string& align = spec.Get(row, attr::kColumnAlign);
  // ColData keeps the alignment as 0, 1 or 2. An Align text not listed here leaves the column's
  // data and alignment as they were.
  if (align == "LEFT") {
    grid.SetColData(c, 0);
    grid.SetCellAlignment(kAlignLeftCentre);
  } else if (align == "RIGHT") {
    grid.SetColData(c, 1);
    grid.SetCellAlignment(kAlignRightCentre);
  } else if (align == "CENTRE" || align == "CENTER") {
    grid.SetColData(c, 2);
    grid.SetCellAlignment(kAlignCentreCentre);
  }
  grid.SetCellFontBold(true);
  grid.SetText(spec.Get(row, attr::kColumnTitle));
}

void CloseGridColumns(ScreenParts& p) {
  GridModel& grid = p.model.grid;
  // The column count before growing is the index of the new last column.
  const std::int32_t c = grid.Cols();
  grid.SetCols(c + 1);
  grid.SetColWidth(c, LongOf(2 * p.shell.Context().cellWidth));
}

}  // namespace orvik::client
