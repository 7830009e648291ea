/*
 * Reads a grid transmission into the model's numbered cell records and entry values. GridReader
 * walks the items in order: each GRIDCELL opens a record, entry or read-only, and remembers it, so
 * the POSITION that follows is read against that cell; a POSITION after the entry cell records
 * where the cell stands and ends the reading. POSITION values that follow no cell are matched to
 * grid columns through the grid's terminal area and column list, or else to a form item standing
 * at the same place.
 */
#include "client/core/receive/rx_grid_process.h"

#include <string>

#include "client/core/markup/markup.h"
#include "client/core/markup/tag_attribute.h"
#include "client/core/screen/entry_attributes.h"
#include "client/core/screen/entry_lookup.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

constexpr std::string_view kEntry = "ENTRY";
constexpr std::string_view kReadOnly = "READONLY";
constexpr std::string_view kExternal = "EXTERNAL";
constexpr std::string_view kDoPopup = "DO_POPUP";

// More grid columns than any screen has: the raster is 80 columns wide. A column past it
// would only make the column list huge.
constexpr std::int32_t kMaxAssocColumn = 1000;

// Counts without overlap, stepping past each match.
std::size_t CountExact(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = FindExact(text, what); at != std::string_view::npos;
       at = FindExact(text, what, at + what.size())) {
    ++n;
  }
  return n;
}

class GridReader {
 public:
  GridReader(ScreenModel& model, ShellContext& shell) : m_(model), shell_(shell) {}

  void Read(std::string_view text) {
    State& state = m_.states.msState;
    // With an ACTIONCODE the update-row state becomes its end state, which keeps the last GRIDCELL
    // from being taken as the entry cell.
    if (state == state::kGridUpdateRow && FindExact(text, "<ACTIONCODE") != std::string::npos) {
      state = state::kGridUpdateRowEnd;
    }
    m_.gridCells.muGridRedim();
    cellTags_ = CountExact(text, "<GRIDCELL");
    const bool commas =
        shell_.settings.tagSeparator == ',' || shell_.settings.positionSeparator == ',';
    for (const MarkupItem& item : MarkupItems(text)) {
      const std::string body = TagBody(item.body, commas);
      const std::string_view type = FirstWord(body);
      if (type == "GRIDCELL") {
        GridCell(body, item.tail);
      } else if (type == item::kDoPopup) {
        m_.gridCells.SetCellText(NewRecord(kDoPopup), TagAttribute(body, "INDEX"));
      } else if (type == "POSITION") {
        if (!Position(body, item.tail)) return;
      }
    }
  }

 private:
  enum class Marker { kNone, kEntry, kReadOnly };

  // A new record after the last one written.
  std::int32_t NewRecord(std::string_view action) {
    // Records are numbered from 1, in the order written.
    ++last_;
    m_.gridCells.SetCellAction(last_, std::string(action));
    return last_;
  }
  bool LastRecordIs(std::string_view action) const {
    return last_ >= 1 && m_.gridCells.CellAction(last_) == action;
  }

  void GridCell(const std::string& body, std::string_view tail) {
    ++gridCellsSeen_;
    // Only the last GRIDCELL of the text is the cell being edited; all the others are read-only.
    const bool entry = gridCellsSeen_ == cellTags_ && m_.states.msState != state::kGridUpdateRowEnd;
    const std::int32_t row = LongOf(TagAttribute(body, "ROW"));
    NewRecord(entry ? kEntry : kReadOnly);
    m_.gridCells.SetCellText(last_, std::string(tail));
    m_.gridCells.SetCol(last_, LongOf(TagAttribute(body, "COL")));
    m_.gridCells.SetRow(last_, row);
    marker_ = entry ? Marker::kEntry : Marker::kReadOnly;
    marked_ = last_;
    // When adding on, the grid's row count grows to the highest row seen: 5 rows and ROW=7 give 7.
    if (m_.states.msState == state::kGridAddOn && row > m_.gridArea.mnGridRows) {
      m_.gridArea.mnGridRows = row;
    }
  }

  // False when the reading ends here.
  bool Position(const std::string& body, std::string_view tail) {
    const std::int32_t top = LongOf(TagAttribute(body, "TOP"));
    const std::int32_t left = LongOf(TagAttribute(body, "LEFT"));
    switch (marker_) {
      case Marker::kEntry:
        LearnEntryPlace(top, left, tail);
        return false;
      case Marker::kReadOnly:
        // The first POSITION after a read-only cell only supplies its text when the cell came with
        // none; its place is not used.
        if (m_.gridCells.CellText(marked_).empty()) {
          m_.gridCells.SetCellText(marked_, std::string(tail));
        }
        marker_ = Marker::kNone;
        return true;
      case Marker::kNone:
        break;
    }
    if (!TrimBlanks(tail).empty()) PlacedValue(top, left, tail);
    return true;
  }

  // The cell being edited stands where the engine put its cursor.
  void LearnEntryPlace(std::int32_t top, std::int32_t left, std::string_view tail) {
    GridArea& area = m_.gridArea;
    // In a one-row grid the entry's line is taken as the top line of the grid's area.
    if (area.mnGridRows == 1) area.mnGridRowTopAssoc = top;
    const std::int32_t col = m_.gridCells.Col(marked_);
    if (col >= 1 && col <= kMaxAssocColumn) {
      // Field `col` of the column list gets the entry's left: column 3 at left 25 puts "25" in the
      // third field.
      area.msGridAssocCols =
          shell_.fns.RReplace(area.msGridAssocCols, col, Variant(std::to_string(left)));
    }
    if (m_.gridCells.CellText(marked_).empty()) {
      m_.gridCells.SetCellText(marked_, std::string(TrimBlanks(tail)));
    }
  }

  // A value written at a terminal position: a cell of the grid's area, or a form field.
  void PlacedValue(std::int32_t top, std::int32_t left, std::string_view tail) {
    const GridArea& area = m_.gridArea;
    Variant found;
    if (top >= area.mnGridRowTopAssoc && top <= area.mnGridRowBottomAssoc &&
        shell_.fns.Locate(std::to_string(left), "", area.msGridAssocCols, {&found, 1})) {
      const std::int32_t col = found.ToLong();
      // A value for the same column as the last read-only record goes into that record, its text
      // replaced.
      if (!(LastRecordIs(kReadOnly) && m_.gridCells.Col(last_) == col)) {
        NewRecord(kReadOnly);
        m_.gridCells.SetCol(last_, col);
        // The grid row the terminal line holds: the first grid row stands on the top line.
        m_.gridCells.SetRow(last_, LongOf(static_cast<double>(top) - area.mnGridRowTopAssoc + 1));
      }
      m_.gridCells.SetCellText(last_, std::string(tail));
      return;
    }
    // Otherwise the first item standing at this top and left takes the value as an external
    // change; a value that matches nothing is dropped.
    for (std::int32_t k = 1; k <= kEntryRows; ++k) {
      if (!ItemStandsAt(m_.entrySpec, k, top, left)) continue;
      if (!(LastRecordIs(kExternal) && m_.gridCells.Row(last_) == k)) {
        NewRecord(kExternal);
        m_.gridCells.SetRow(last_, k);
      }
      m_.entrySpec.Set(k, attr::kValue, std::string(tail));
      // Outside a grid state the external change is flagged for the next stage.
      if (!m_.states.msStatePrevious.IsGrid()) {
        m_.states.msState2 = state::kExternalChange;
      }
      return;
    }
  }

  ScreenModel& m_;
  ShellContext& shell_;
  // The number of GRIDCELL tags in the text, to tell the last one.
  std::size_t cellTags_ = 0;
  std::size_t gridCellsSeen_ = 0;
  std::int32_t last_ = 0;    // the last record written
  std::int32_t marked_ = 0;  // the record of the last GRIDCELL
  Marker marker_ = Marker::kNone;
};

}  // namespace

void RXGridProcess(std::string_view text, ScreenModel& model, ShellContext& shell) {
  GridReader(model, shell).Read(text);
}

}  // namespace orvik::client
