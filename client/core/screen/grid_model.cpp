/*
 * Implements the widget-free grid. cells_ holds rows of cells, rowHeights_ runs parallel to it row
 * for row, columns_ holds each column's data and width, and cols_ the column count. Every accessor
 * taking an explicit row or column checks it first and throws the grid's VbError codes. Resizes
 * and insertions test the resulting cell total against kMaxCells before allocating. After any
 * change that can shrink the grid, KeepCursorInside pulls the current cell, the selection and the
 * top row back inside, because Text and SetText use the current cell unchecked.
 */
#include "client/core/screen/grid_model.h"

#include <algorithm>

#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

constexpr std::int32_t kDefaultRowHeight = 240;

}  // namespace

// For example, column code 1 gives kAlignRightCentre (7), while code 3 gives nullopt.
std::optional<std::int32_t> CellAlignmentOfColumn(std::int32_t code) {
  switch (code) {
    case 0:
      return kAlignLeftCentre;
    case 1:
      return kAlignRightCentre;
    case 2:
      return kAlignCentreCentre;
    default:
      return std::nullopt;
  }
}

// The rows start at the default height of 240 twips. The columns start with width 960 and data 0.
GridModel::GridModel() : cells_(2, GridRow(2)), rowHeights_(2, kDefaultRowHeight), columns_(2) {}

void GridModel::CheckRow(std::int32_t row) const {
  if (row < 0 || row >= Rows()) throw VbError(kGridInvalidRow, "Invalid Row value");
}

void GridModel::CheckCol(std::int32_t col) const {
  if (col < 0 || col >= cols_) throw VbError(kGridInvalidCol, "Invalid Col value");
}

// The product is taken in 64 bits so that it cannot wrap. For example, 1100 rows by 2000 columns
// is 2,200,000 cells, above kMaxCells (2,097,152), so it fails as out of memory.
void GridModel::CheckSize(std::int64_t rows, std::int64_t cols) const {
  if (rows * cols > static_cast<std::int64_t>(kMaxCells)) throw VbError(vberr::kOutOfMemory);
}

GridModel::Cell& GridModel::At(std::int32_t row, std::int32_t col) {
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

const GridModel::Cell& GridModel::At(std::int32_t row, std::int32_t col) const {
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// Only upper bounds are applied, since these values are only ever made too large by a shrink. The
// top row stays out of the fixed row unless the fixed row is all there is: with Rows() 1, lastRow
// is 0 and topRow_ becomes 0.
void GridModel::KeepCursorInside() {
  const std::int32_t lastRow = Rows() - 1;
  const std::int32_t lastCol = cols_ - 1;
  row_ = std::min(row_, lastRow);
  rowSel_ = std::min(rowSel_, lastRow);
  topRow_ = std::clamp(topRow_, std::min(kFixedRows, lastRow), lastRow);
  col_ = std::min(col_, lastCol);
  colSel_ = std::min(colSel_, lastCol);
}

// New rows get cols_ empty cells and the default height, and a shrink drops rows from the bottom.
// The size is checked before either vector changes, so a refused call leaves the grid as it was.
void GridModel::SetRows(std::int32_t rows) {
  if (rows < kFixedRows) throw VbError(kGridInvalidRow, "Invalid Row value");
  CheckSize(rows, cols_);
  cells_.resize(static_cast<std::size_t>(rows), NewRow());
  rowHeights_.resize(static_cast<std::size_t>(rows), kDefaultRowHeight);
  KeepCursorInside();
}

void GridModel::SetCols(std::int32_t cols) {
  if (cols < kFixedCols) throw VbError(kGridInvalidCol, "Invalid Col value");
  CheckSize(Rows(), cols);
  // cols_ is set before the rows are resized, so that a later NewRow matches. New columns get
  // width 960 and data 0.
  cols_ = cols;
  for (GridRow& r : cells_) r.resize(static_cast<std::size_t>(cols));
  columns_.resize(static_cast<std::size_t>(cols));
  KeepCursorInside();
}

void GridModel::SetRow(std::int32_t row) {
  CheckRow(row);
  row_ = row;
  rowSel_ = row;
}

void GridModel::SetCol(std::int32_t col) {
  CheckCol(col);
  col_ = col;
  colSel_ = col;
}

const std::string& GridModel::TextMatrix(std::int32_t row, std::int32_t col) const {
  CheckRow(row);
  CheckCol(col);
  return At(row, col).text;
}

void GridModel::SetTextMatrix(std::int32_t row, std::int32_t col, std::string text) {
  CheckRow(row);
  CheckCol(col);
  At(row, col).text = std::move(text);
}

std::int32_t GridModel::CellAlignmentAt(std::int32_t row, std::int32_t col) const {
  CheckRow(row);
  CheckCol(col);
  return At(row, col).alignment;
}

std::int32_t GridModel::ColData(std::int32_t col) const {
  CheckCol(col);
  return columns_[static_cast<std::size_t>(col)].data;
}

void GridModel::SetColData(std::int32_t col, std::int32_t data) {
  CheckCol(col);
  columns_[static_cast<std::size_t>(col)].data = data;
}

std::int32_t GridModel::ColWidth(std::int32_t col) const {
  CheckCol(col);
  return columns_[static_cast<std::size_t>(col)].width;
}

void GridModel::SetColWidth(std::int32_t col, std::int32_t width) {
  CheckCol(col);
  columns_[static_cast<std::size_t>(col)].width = width;
}

std::int32_t GridModel::RowHeight(std::int32_t row) const {
  CheckRow(row);
  // Only the reported height is raised to the minimum; the stored height is untouched. With a
  // stored 240 and a minimum of 300 this reads 300, and lowering the minimum brings back 240.
  return std::max(rowHeights_[static_cast<std::size_t>(row)], rowHeightMin_);
}

void GridModel::SetRowHeight(std::int32_t row, std::int32_t height) {
  CheckRow(row);
  rowHeights_[static_cast<std::size_t>(row)] = height;
}

void GridModel::SetTopRow(std::int32_t row) {
  CheckRow(row);
  // A fixed row is never the top row while a data row exists: on a 5-row grid, SetTopRow(0) gives
  // 1.
  topRow_ = std::max(row, std::min(kFixedRows, Rows() - 1));
}

void GridModel::SetRowSel(std::int32_t row) {
  CheckRow(row);
  rowSel_ = row;
}

void GridModel::SetColSel(std::int32_t col) {
  CheckCol(col);
  colSel_ = col;
}

void GridModel::Clear() {
  // Each cell goes back to empty text, kAlignGeneral and not bold. Row heights stay as well.
  for (GridRow& r : cells_) std::fill(r.begin(), r.end(), Cell{});
}

void GridModel::AddItem(const std::string& item, std::optional<std::int32_t> index) {
  // The index may be any data row or Rows() itself, which appends; the fixed row 0 is refused. The
  // current cell keeps its index, so it names a different row when the insert lands at or above
  // it.
  const std::int32_t at = index.value_or(Rows());
  if (at < kFixedRows || at > Rows()) throw VbError(kGridInvalidRow, "Invalid Row value");
  CheckSize(std::int64_t{Rows()} + 1, cols_);
  GridRow row = NewRow();
  std::size_t from = 0;
  // Each cell takes the piece up to the next tab. For example, "a\tb\tc" on 2 columns gives "a"
  // and "b" and drops "c". On 3 columns, "a" fills cell 0; from then becomes 2, past the size,
  // which stops the loop and leaves the other cells empty.
  for (Cell& cell : row) {
    if (from > item.size()) break;
    const std::size_t tab = std::min(item.find('\t', from), item.size());
    cell.text = item.substr(from, tab - from);
    from = tab + 1;
  }
  cells_.insert(cells_.begin() + at, std::move(row));
  rowHeights_.insert(rowHeights_.begin() + at, kDefaultRowHeight);
}

void GridModel::RemoveItem(std::int32_t index) {
  // Only data rows can be removed. The cursor is then pulled back inside in case the last row
  // went.
  if (index < kFixedRows || index >= Rows()) throw VbError(kGridInvalidRow, "Invalid Row value");
  cells_.erase(cells_.begin() + index);
  rowHeights_.erase(rowHeights_.begin() + index);
  KeepCursorInside();
}

}  // namespace orvik::client
