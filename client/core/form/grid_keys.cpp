/*
 * Turns arrow, Tab, Enter, Insert and Delete keys on a grid into cursor moves and row commands.
 * Walk, Across and ToRow move the cursor the same way: they copy the row or column being left into
 * the model's gridCursor, set the grid's new Row or Col, then call GridCellEnter. RowKeys runs
 * only while the grid's entry has focus and reads any command typed into the entry named by
 * grid.tag. It may rewrite keyCode and shift for the key handler, and its Next result tells that
 * handler whether to carry on.
 */
#include "client/core/form/grid_keys.h"

#include "client/core/entry/entry_controls.h"
#include "client/core/form/form_keys.h"
#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

// Key codes for the key handler: Insert and Delete act only while the row buttons are shown.
constexpr std::int32_t kInsert = 45;
constexpr std::int32_t kDelete = 46;

}  // namespace

bool GridKeys::VerticalArrow(std::int32_t keyCode, std::int32_t shift) {
  return Walk(true, keyCode == vbkey::kDown ? 1 : -1, shift);
}

bool GridKeys::HorizontalArrow(std::int32_t keyCode, std::int32_t shift) {
  return Walk(false, keyCode == vbkey::kRight ? 1 : -1, shift);
}

// An arrow with a modifier moves to the next cell when it exists and the cell is unchanged.
bool GridKeys::Walk(bool vertical, std::int32_t step, std::int32_t shift) {
  GridModel& grid = p_.model.grid;
  const std::int32_t at = vertical ? grid.Row() : grid.Col();
  // The last row, or the last data column (the closing column is no cell).
  const std::int32_t last = vertical ? grid.Rows() - 1 : grid.Cols() - 2;
  // Row 0 is never a target; columns start at 0.
  const std::int32_t first = vertical ? 1 : 0;
  // Checks that the neighbouring cell lies in range; with Cols() 5, column 3 stepping +1 gives 4 >
  // 3, so there is none.
  const bool exists = step > 0 ? at + step <= last : at + step >= first;
  // Without a modifier, or at the grid's edge, the arrow is handled here and nothing moves.
  if (!(shift >= 1 && exists)) return true;
  // A changed cell stays put: false hands the key back so the change is sent first.
  if (!grid_.CellUnchanged()) return false;
  if (vertical) {
    // The row left behind is kept in editRow before the grid's row moves.
    p_.model.gridCursor.editRow = at;
    grid.SetRow(at + step);
  } else {
    p_.model.gridCursor.editCol = at;
    grid.SetCol(at + step);
  }
  grid_.GridCellEnter();
  return true;
}

bool GridKeys::Across(std::int32_t direction) {
  GridModel& grid = p_.model.grid;
  if (!grid_.CellUnchanged()) return false;
  const std::int32_t col = grid.Col();
  if (direction < 0) {
    // Shift+Tab on column 0 goes nowhere and returns false to the caller.
    if (col < 1) return false;
    p_.model.gridCursor.editCol = col;
    grid.SetCol(col - 1);
  } else {
    // Past the last data column there is nowhere to go; with Cols() 5, Tab from column 3 wraps to
    // column 0.
    if (col > grid.Cols() - 2) return false;
    p_.model.gridCursor.editCol = col;
    // From the last data column the cursor comes back to the row's command cell.
    grid.SetCol(col == grid.Cols() - 2 ? 0 : col + 1);
  }
  grid_.GridCellEnter();
  return true;
}

// One row up or down, on its row-number cell.
void GridKeys::ToRow(std::int32_t row) {
  GridModel& grid = p_.model.grid;
  // Only the row is kept as the one left; the column is reset to 0, so the new row starts on its
  // row-number cell.
  p_.model.gridCursor.editRow = grid.Row();
  grid.SetRow(row);
  p_.model.gridCursor.editCol = 0;
  grid.SetCol(0);
  grid_.GridCellEnter();
}

GridKeys::Next GridKeys::RowKeys(std::int32_t& keyCode, std::int32_t& shift, bool& inGuiPlusGrid) {
  ScreenModel& m = p_.model;
  GridModel& grid = m.grid;
  // With the row buttons hidden, the key goes on unchanged, except that Right becomes Enter on a
  // grid that is not GUIPLUS.
  if (!p_.controls.gridRow[0].visible) {
    if (grid_.IsGuiPlus()) {
      inGuiPlusGrid = true;
    } else if (keyCode == vbkey::kRight) {
      keyCode = vbkey::kEnter;
    }
    return Next::kOn;
  }
  bool swallow = true;
  // From here Right counts as Tab.
  if (keyCode == vbkey::kRight) keyCode = vbkey::kTab;
  if (keyCode == kInsert || keyCode == kDelete) {
    grid_.RowButton(keyCode == kInsert ? 0 : 1);
    return Next::kDone;
  }
  if (keyCode == vbkey::kUp) {
    // On the first data row, Up leaves the grid backwards as Shift+Tab, which is passed on.
    if (grid.Row() < 2) {
      keyCode = vbkey::kTab;
      shift = 1;
      swallow = false;
    } else {
      ToRow(grid.Row() - 1);
    }
  } else if (keyCode == vbkey::kDown) {
    // On the last row, Down leaves the grid as Enter, which is passed on.
    if (grid.Row() > grid.Rows() - 2) {
      keyCode = vbkey::kEnter;
      swallow = false;
    } else {
      ToRow(grid.Row() + 1);
    }
  } else if (keyCode == vbkey::kTab || keyCode == vbkey::kEnter) {
    // The typed command is the caption of the entry whose number the grid's tag holds, trimmed and
    // upper-cased.
    const std::int32_t n = LongOf(grid.tag);
    ControlRecord& entry = EntryControl(p_.controls, n);
    const std::string command = UpperCase(TrimBlanks(entry.caption));
    const std::string quit = UpperCase(p_.shell.Context().settings.quitCommand);
    // Clears the typed command from both the control and the spec row that holds the grid's value.
    const auto empty = [&] {
      entry.caption.clear();
      m.entrySpec.Set(m.items.gridSpecRow, attr::kValue, "");
    };
    if (command == "I") {
      grid_.RowButton(0);
    } else if (command == "D") {
      grid_.RowButton(1);
    } else if (command == "M") {
      if (!grid_.IsGuiPlus()) grid_.RowButton(2);
    } else if (!quit.empty() && command == quit) {
      if (quit_) quit_();
    } else if (command == "\\") {
      if (grid.Row() == 1) {
        keyCode = vbkey::kTab;
        shift = 1;
        swallow = false;
      } else {
        ToRow(grid.Row() - 1);
      }
    } else if (command.empty()) {
      if (keyCode == vbkey::kTab && shift == 1 && grid.Row() == 1) {
        swallow = false;
      } else if (keyCode == vbkey::kTab && grid_.IsGuiPlus()) {
        // On a GUIPLUS grid, Tab with no command moves to the first data column and returns early,
        // so it clears the command itself.
        m.gridCursor.editCol = grid.Col();
        grid.SetCol(1);
        empty();
        grid_.GridCellEnter();
        return Next::kConsumed;
      } else if (keyCode == vbkey::kEnter) {
        // Enter on the last row clears the edit cursor and lets the Enter go on.
        if (grid.Row() == grid.Rows() - 1) {
          m.gridCursor.editRow = 0;
          m.gridCursor.editCol = 0;
          swallow = false;
        } else {
          ToRow(grid.Row() + 1);
        }
      } else {
        // Tab on a grid that is not GUIPLUS, or Shift+Tab below row 1, with no command.
        grid_.RowButton(2);
      }
    } else {
      // An unknown command still passes the key on, but its text is cleared below.
      swallow = false;
    }
    // Each command branch that gets here clears the typed text, including M on a GUIPLUS grid,
    // which does nothing else.
    empty();
  } else {
    // Any other key types into the command cell: the character handler sees it.
    return Next::kDone;
  }
  return swallow ? Next::kConsumed : Next::kOn;
}

}  // namespace orvik::client
