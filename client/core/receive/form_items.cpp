/*
 * Turns one form transmission into rows of the entry spec table, which holds at most kEntryRows
 * (200) rows, plus the grid, focus and dialog state kept in the screen model. FormItemsFunction
 * builds a FormItemParser for a single call. Run prepares and scans the text, then chooses one
 * start from the form state: a new form (kFunction), a refresh (kRefresh) or an update. Each item
 * is then dispatched in order until END. Counters that must survive between transmissions (row
 * count, action codes, label count, entry numbers, focus) live in model.items; the parser's own
 * fields last for one call only.
 */
#include "client/core/receive/form_items.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/core/base/string_works.h"
#include "client/core/markup/value_decode.h"
#include "client/core/receive/form_item_scan.h"
#include "client/core/screen/entry_attributes.h"
#include "client/core/screen/entry_lookup.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

std::string Str(std::int64_t n) { return std::to_string(n); }

// The text after the whole separator (for one-character separators, as TextAfter).
std::string_view After(std::string_view text, std::string_view separator) {
  // An empty separator finds nothing and gives an empty view. For example After("A||B", "||") is
  // "B".
  const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + separator.size());
}

// An empty part is never held, so an empty delimiter setting turns off every split that tests with
// Holds.
bool Holds(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}

// "{NULL}" stands for an empty value.
bool IsNullValue(std::string_view value) { return EqualsNoCase(TrimBlanks(value), "{NULL}"); }

bool IsEntryOrGrid(std::string_view type) { return IsEntryType(type) || type == item::kGrid; }

// Every reference is bound to parts of the one ScreenModel and ShellContext passed in, so the
// parser must not outlive them.
class FormItemParser {
 public:
  FormItemParser(ScreenModel& model, ShellContext& shell)
      : m_(model),
        spec_(model.entrySpec),
        st_(model.items),
        shell_(shell),
        settings_(shell.settings),
        newForm_(model.states.msFormState == state::kFunction) {}

  void Run(std::string& tx) {
    // The preparation must come first: it removes ATF tags and cuts out the grid fill block, so
    // that neither is scanned as an item.
    PrepareFormText(tx, m_, shell_);
    std::vector<FormItem> items = ScanFormItems(tx, m_, shell_);
    if (newForm_) {
      StartNewForm(items);
    } else if (m_.states.msFormState == state::kRefresh) {
      StartRefresh();
    } else if (!StartUpdate(tx, items)) {
      // An update of a form that does not exist stops here, before Finish, so the focus and entry
      // numbers of the last form stay as they were.
      return;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
      // Items after the first END are never dispatched.
      if (!Item(k, items)) break;
    }
    if (tableFull_) {
      shell_.Box("ERROR: Form has more than " + Str(kEntryRows) +
                 " items; OrvikLink shows the first " + Str(kEntryRows) + ".");
    }
    // Only a new form is numbered in one pass; on updates and refreshes Entry and Grid number each
    // entry as it arrives.
    if (newForm_) NumberEntries();
    Finish();
  }

 private:
  // The attribute is a raw index into the row. Index 2 is handed to SeeAction as the action code,
  // 3 is read and written back as the entry type, 9 is sorted as the field and 10 is taken by
  // focus_ as the entry number.
  std::int32_t Num(std::int32_t row, std::int32_t attribute) const {
    return LongOf(spec_.Get(row, attribute));
  }
  const std::string& Type(std::int32_t row) const { return spec_.Get(row, attr::kType); }
  void Changed(std::int32_t row) { spec_.Set(row, attr::kChanged, "Y"); }

  // The next row of the table, or 0 when all 200 are in use (a write to row 0 is ignored).
  std::int32_t NewRow() {
    // With entryRowCount at 200 this returns 0 and sets tableFull_, so Run reports the overflow
    // once after the loop.
    if (st_.entryRowCount >= kEntryRows) {
      tableFull_ = true;
      return 0;
    }
    return ++st_.entryRowCount;
  }
  void FewerRows() { st_.entryRowCount = std::max(st_.entryRowCount - 1, 0); }
  // Callers pass only the row NewRow has just given, which is the last row, so reducing the count
  // keeps it pointing at the last row in use. On forms that are not new, the entry number that row
  // took is given back.
  void DropRow(std::int32_t row) {
    spec_.ClearRow(row);
    FewerRows();
    if (!newForm_) --entryCounter_;
  }
  void SeeAction(std::int32_t code) {
    st_.lastActionCode = code;
    // maxActionCode is the default code for later entries that come with no ACTION.
    st_.maxActionCode = std::max(st_.maxActionCode, code);
  }

  // --- The three situations ---------------------------------------------------------------

  void StartNewForm(std::vector<FormItem>& items) {
    const std::string* style =
        m_.layout.msFormStyle.empty() ? nullptr : shell_.styles.Find(m_.layout.msFormStyle);
    // A missing or unnamed form style falls back to "fdefault", and without that the style record
    // is empty.
    if (!style) style = shell_.styles.Find("fdefault");
    st_.styleFields = SplitStyleRecord(style ? *style : std::string());

    // Entries with no action are given fields from 80 up (79 plus one), which NumberEntries never
    // picks for the focus.
    st_.autoFieldNumber = 79;
    m_.grid.tag = "-1";
    m_.grid.visible = false;
    st_.openType.clear();
    st_.openCount = 1;
    m_.gridArea.mnGridRows = 0;
    m_.gridArea.mnGridRowTopAssoc = 0;
    m_.gridArea.msGridAssocCols.clear();
    m_.layout.msGridType = m_.layout.mbGuiPlus ? "GUIPLUS" : "INTEG";
    st_.miEntryNew = 0;
    st_.textEntriesUsed = 0;
    st_.labelCount = 0;
    st_.maxActionCode = -1;
    st_.lastActionCode = -1;
    st_.gridEntryCol = 0;
    // Rewrite sets autoHeaderDone when the form sends its own FH or FORMHEADER, so the automatic
    // header is built only when none was sent.
    if (SafeBool(st_.styleFields[3]) && !st_.autoHeaderDone) AutoHeader(items);
    // Row 1 is the header's, row 2 stays free.
    st_.entryRowCount = 2;
  }

  // The first texts placed on lines 0 to 2 make the header of a form that sends none.
  void AutoHeader(std::vector<FormItem>& items) {
    FormItem* header = nullptr;
    int lines = 0;
    for (FormItem& item : items) {
      const bool text = !TrimBlanks(item.tail).empty();
      if (item.Type() == "POSITION" && item.top < 3 && text) {
        if (++lines > 3) return;
        if (!header) {
          item.text = "FORMHEADER";
          header = &item;
          st_.autoHeaderDone = true;
        } else {
          item.text = "IGNORE";
          header->tail += "," + item.tail;
        }
      } else if (text && item.top >= 3) {
        return;
      }
    }
  }

  // The skeleton stays (header, grid, fixed labels, buttons), the values go, the rest of the
  // labels go.
  void StartRefresh() {
    st_.openType.clear();
    st_.openCount = 1;
    m_.gridArea.mnGridRows = 0;
    m_.gridArea.mnGridRowTopAssoc = 0;
    m_.gridArea.msGridAssocCols.clear();
    st_.miEntryNew = st_.formEntryNew;
    for (std::int32_t row = 1; row <= kEntryRows;) {
      const std::string type = Type(row);
      // The END row is cleared together with every row below it, and the count stops just above
      // it, so the END item of this transmission writes a new one.
      if (type == item::kEnd) {
        st_.entryRowCount = row - 1;
        for (std::int32_t r = row; r <= kEntryRows; ++r) spec_.ClearRow(r);
        break;
      }
      if (type == item::kFormHeader || type == item::kGrid || type == item::kGridColumn || type == item::kCommand ||
          (type == item::kLabel && spec_.Get(row, attr::kEntryType) == "FIXED")) {
        Changed(row);
      } else if (type == item::kTextBox || type == item::kCheck || type == item::kCombo) {
        spec_.Set(row, attr::kValue, "");
        Changed(row);
      } else if (type == item::kLabel) {
        // RemoveRow moves the rows below up by one, so the loop checks the same row number again
        // without advancing.
        spec_.RemoveRow(row, kEntryRows);
        FewerRows();
        continue;
      }
      ++row;
    }
    // Entry numbers restart from 1 on a refresh, because the resent entries are numbered again as
    // they arrive.
    entryCounter_ = 0;
  }

  // False when there is no form to update.
  bool StartUpdate(const std::string& tx, std::vector<FormItem>& items) {
    // Update entries are numbered on from the last entry number of the form.
    entryCounter_ = st_.lastEntryNumber;
    if (st_.entryRowCount == 0) {
      shell_.Box("ERROR! Server is attempting to UPDATE a form that does not exist");
      st_.entryRowCount = 2;
      return false;
    }
    if (Type(st_.entryRowCount) != item::kEnd) {
      shell_.Box("ERROR: Form update signal is bad, please END or DIAGNOSE if possible.");
    } else if (tx.find("GRIDCELL") == std::string::npos) {
      // New items follow the existing ones.
      spec_.Set(st_.entryRowCount, attr::kType, "");
      FewerRows();
    }
    for (FormItem& item : items) {
      if (item.Type() == item::kEnd) break;
      // Header lines of an update with no ACTION become a type that Item ignores, so they never
      // turn into labels.
      if (item.Type() == "POSITION" && item.top < 2 && item.action < 0) {
        item.text = "HEADER_POSITION_IGNORE";
      }
    }
    return true;
  }

  // --- The items ---------------------------------------------------------------------------

  // False when the item ends the loop.
  bool Item(std::size_t k, std::vector<FormItem>& items) {
    const FormItem& item = items[k];
    const std::string_view type = item.Type();
    // Types that match no branch, such as IGNORE, HEADER_POSITION_IGNORE and
    // POSITION_POINTER_ONLY, are skipped, and the loop goes on.
    if (type == "POSITION" || type == "SETFOCUS") {
      PlacedText(item);
    } else if (IsEntryType(type)) {
      Entry(k, items);
    } else if (type == item::kFormHeader || type == "FH") {
      spec_.Set(1, attr::kType, std::string(item::kFormHeader));
      for (std::int32_t n = 1; n <= 3; ++n)
        spec_.Set(1, attr::kHeaderLine1 + n - 1, shell_.fns.Field(item.tail, ",", n));
      Changed(1);
    } else if (type == item::kGrid) {
      Grid(item);
    } else if (type == item::kGridColumn) {
      GridColumn(item);
    } else if (type == "GRIDCELL") {
      GridCell(item);
    } else if (type == "GRID.CLEAR") {
      m_.grid.Clear();
    } else if (type == "MSGBOX") {
      // A message already being shown keeps its text and type.
      if (!m_.states.msState.IsMessageBox()) {
        m_.texts.msDialog = item.tail;
        const std::string boxType = item.Attribute("TYPE");
        m_.texts.msDialogType = boxType.empty() ? "OKONLY" : boxType;
      }
    } else if (type == item::kDoPopup) {
      // When the table is full, NewRow gives 0 and this popup is dropped.
      const std::int32_t row = NewRow();
      spec_.Set(row, attr::kType, std::string(item::kDoPopup));
      spec_.Set(row, attr::kAction, item.Attribute("INDEX"));
      Changed(row);
    } else if (type == "ACTIONCODE") {
      st_.mbActionCode = true;
    } else if (type == "STEPOPEN") {
      st_.openType = UpperCase(item.Attribute("TYPE"));
      st_.openCount = 0;
    } else if (type == "FULLOPEN") {
      st_.openType.clear();
      // openCount becomes the last entry number, so every entry counts as open.
      st_.openCount = st_.lastEntryNumber;
    } else if (type == "PROGRAM") {
      m_.layout.msProgramPrevious = m_.layout.msPickProgram;
      const std::string name = item.Attribute("NAME");
      const std::string_view tail = TrimBlanks(item.tail);
      // NAME wins over the tail; the trimmed tail is used only when NAME is empty.
      m_.layout.msPickProgram = name.empty() && !tail.empty() ? std::string(tail) : name;
    } else if (type == item::kEnd) {
      // A full table loses the END row too, but the loop still ends here.
      const std::int32_t row = NewRow();
      spec_.Set(row, attr::kType, std::string(item::kEnd));
      Changed(row);
      return false;
    }
    return true;
  }

  // A placed text: a new value or the focus for an item already on the form, or a label.
  void PlacedText(const FormItem& item) {
    std::int32_t match = 0;
    for (std::int32_t row = st_.entryRowCount; row >= 2; --row) {
      const bool found = item.action < 0 ? ItemStandsAt(spec_, row, item.top, item.left)
                                         : !spec_.Get(row, attr::kAction).empty() &&
                                               Val(spec_.Get(row, attr::kAction)) == item.action &&
                                               Val(spec_.Get(row, attr::kField)) == item.sub;
      if (found) {
        match = row;
        break;
      }
    }
    if (match == 0) {
      const std::int32_t row = NewRow();
      // A full table drops the label.
      if (row == 0) return;
      WriteLabel(row, item, ++st_.labelCount);
      return;
    }
    const std::string type = Type(match);
    if (IsEntryType(type)) {
      if (!item.tail.empty()) {
        // "{NULL}" clears the value. An empty tail leaves the value alone but still moves the
        // focus below.
        SetValue(match, type, IsNullValue(item.tail) ? std::string() : item.tail);
        Changed(match);
      }
      focus_ = Num(match, 10);
      SeeAction(Num(match, 2));
      if (item.Type() == "SETFOCUS") st_.focusRequest = true;
    } else if (type == item::kLabel && !item.tail.empty()) {
      // The label takes its new text where it stands, keeping its row and its number, so
      // that no row below it moves and every entry keeps the row its control points at.
      WriteLabel(match, item, Num(match, 10));
    }
  }

  // With the list delimiter "|" and the rx delimiter "~", for example, a combo holding "X|X|Y~old"
  // that is sent "Y~new" becomes "Y|X|Y~new". The new choice goes before the list, and the old
  // description is replaced by the new one.
  void SetValue(std::int32_t row, const std::string& type, std::string value) {
    if (type == item::kCheck) {
      spec_.Set(row, attr::kValue, CheckValue(value));
      return;
    }
    const std::string& current = spec_.Get(row, attr::kValue);
    const std::string& list = settings_.guiPlusDelimiter;
    const std::string& rx = settings_.rxDelimiter;
    if (type == item::kCombo && Holds(current, list) && !Holds(value, list)) {
      // A new current value for a combo keeps the combo's list.
      std::string combined = std::string(TextBefore(value, rx)) + list +
                             std::string(After(TextBefore(current, rx), list));
      if (Holds(value, rx)) combined += rx + std::string(After(value, rx));
      value = std::move(combined);
    }
    spec_.Set(row, attr::kValue, std::move(value));
  }

  void WriteLabel(std::int32_t row, const FormItem& item, std::int32_t number) {
    spec_.Set(row, attr::kType, std::string(item::kLabel));
    spec_.Set(row, attr::kValue, item.tail);
    // Only labels of a new form are FIXED, so labels added by updates are removed by the next
    // refresh.
    if (newForm_) spec_.Set(row, attr::kEntryType, "FIXED");
    spec_.Set(row, attr::kTop, Str(item.top));
    spec_.Set(row, attr::kLeft, Str(item.left));
    // Tails shorter than 18 characters get width 20; longer ones get AUTO.
    spec_.Set(row, attr::kWidth, item.tail.size() < 18 ? "20" : "AUTO");
    spec_.Set(row, attr::kEntry, Str(number));
    Changed(row);
  }

  // A check box's value as "1" or "0" (then the description), from the texts the setting
  // CHECK names for ticked and unticked.
  std::string CheckValue(const std::string& value) const {
    const std::string& rx = settings_.rxDelimiter;
    const std::string code(TextBefore(value, rx));
    const std::string rest = value.substr(code.size());
    if (!settings_.check.empty()) {
      const std::string& list = settings_.guiPlusDelimiter;
      if (code == TextBefore(settings_.check, list)) return "1" + rest;
      if (code == After(settings_.check, list)) return "0" + rest;
    }
    return code.empty() ? "0" + value : value;
  }

  void Entry(std::size_t k, const std::vector<FormItem>& items) {
    const FormItem& item = items[k];
    const FormItem* position = nullptr;
    // The place comes from the nearest earlier item whose text starts with "POSITION". That
    // includes POSITION_POINTER_ONLY, so ResolvePointers' pointers serve here. An entry with no
    // such item before it is dropped without a row.
    for (std::size_t j = k; j-- > 0;) {
      if (items[j].text.starts_with("POSITION")) {
        position = &items[j];
        break;
      }
    }
    if (!position) return;
    const std::int32_t r = NewRow();
    if (r == 0) return;
    const std::string type(item.Type());
    spec_.Set(r, attr::kType, type);

    std::int32_t action = item.action;
    std::int32_t sub = item.sub;
    std::int32_t left = item.left;
    // The position's action overrides the entry's own; its sub and left count only when they are 1
    // or more.
    if (position->action >= 0) {
      action = position->action;
      if (position->sub >= 1) sub = position->sub;
      if (position->left >= 1) left = position->left;
    }
    if (action < 0) {
      // An entry with no action takes the highest code seen so far, or 140 when none has been
      // seen, and gets the next automatic field. A sub given below overwrites that field.
      spec_.Set(r, attr::kAction, st_.maxActionCode == -1 ? "140" : Str(st_.maxActionCode));
      spec_.Set(r, attr::kField, Str(++st_.autoFieldNumber));
    } else {
      spec_.Set(r, attr::kAction, Str(action));
      SeeAction(action);
    }
    const std::string etype = item.Attribute("ETYPE");
    spec_.Set(r, attr::kEntryType, etype.empty() ? "1" : etype);
    if (!newForm_) spec_.Set(r, attr::kEntry, Str(++entryCounter_));
    if (sub > 0) {
      spec_.Set(r, attr::kField, Str(sub));
      const std::int32_t code = Num(r, 2);
      // subActions records, per action code, the largest field above 1 that any entry has used.
      if (sub > 1 && sub > m_.subActions.Get(code, 1)) m_.subActions.Set(code, 1, sub);
    }
    spec_.Set(r, attr::kTop, position->top == -1 ? "" : Str(position->top));
    spec_.Set(r, attr::kLeft, position->left == -1 ? "" : Str(position->left));
    spec_.Set(r, attr::kWidth, item.Attribute("WIDTH"));
    spec_.Set(r, attr::kMaxLength, item.Attribute("MAXLENGTH"));
    if (type == item::kCheck) {
      spec_.Set(r, attr::kValue, CheckValue(item.tail));
    } else {
      // An entry with no tail takes the position's tail. A COMMAND still empty after that is
      // labelled "More...".
      spec_.Set(r, attr::kValue, item.tail.empty() ? position->tail : item.tail);
      if (type == item::kCommand && spec_.Get(r, attr::kValue).empty())
        spec_.Set(r, attr::kValue, "More...");
    }
    ApplyEnabled(r, item);
    Changed(r);
    if (type == item::kTextBox) {
      const std::string align = item.Attribute("ALIGNMENT");
      // RIGHT gives 1, CENTRE or CENTER gives 2, and anything else gives 0.
      spec_.SetAlignment(r, align == "RIGHT"                           ? "1"
                            : (align == "CENTRE" || align == "CENTER") ? "2"
                                                                       : "0");
    }
    // ROWS groups are built only for an entry that keeps its own row.
    if (!JoinEarlierRow(r, item, action, left)) return;
    Rows(item);
  }

  // ENABLED=FALSE disables the entry (a negative ETYPE), ENABLED=TRUE enables it.
  void ApplyEnabled(std::int32_t row, const FormItem& item) {
    // Only the exact texts FALSE and TRUE act. For example an entry type of 3 becomes "-3" when
    // disabled and "3" again when enabled.
    const std::string enabled = item.Attribute("ENABLED");
    const std::int64_t etype = std::abs(std::int64_t{Num(row, 3)});
    if (enabled == "FALSE") spec_.Set(row, attr::kEntryType, Str(-etype));
    if (enabled == "TRUE") spec_.Set(row, attr::kEntryType, Str(etype));
  }

  // Two entries stand at the same place: the same line, columns at most 2 apart. An entry
  // placed nowhere (no TOP or LEFT) stands beside nothing.
  bool SamePlace(std::int32_t a, std::int32_t b) const {
    for (std::int32_t row : {a, b}) {
      if (spec_.Get(row, attr::kTop).empty() || spec_.Get(row, attr::kLeft).empty()) return false;
    }
    return Val(spec_.Get(a, attr::kTop)) == Val(spec_.Get(b, attr::kTop)) &&
           std::abs(Val(spec_.Get(a, attr::kLeft)) - Val(spec_.Get(b, attr::kLeft))) <= 2;
  }

  // The new entry in row r may open a grid column, pair with a NOMINATE entry, or replace
  // an entry already there. True when row r stays a row of its own.
  bool JoinEarlierRow(std::int32_t r, const FormItem& item, std::int32_t action,
                      std::int32_t left) {
    // The rows above r are scanned nearest first, and only the first grid column or entry that
    // qualifies acts.
    for (std::int32_t e = r - 1; e >= 1; --e) {
      const std::string type = Type(e);
      if (type == item::kGridColumn && Val(spec_.Get(st_.gridSpecRow, attr::kAction)) == action &&
          Val(spec_.Get(e, attr::kField)) == left) {
        // A disabled entry (entry type below 1) joins its grid column without taking the focus.
        if (Val(spec_.Get(r, attr::kEntryType)) >= 1) {
          focus_ = Num(st_.gridSpecRow, 10);
          st_.focusRequest = true;
          st_.gridEntryCol = left;
        }
        DropRow(r);
        return false;
      }
      if (!IsEntryOrGrid(type)) continue;
      if (spec_.Get(e, attr::kAction) == "0" && spec_.Get(r, attr::kAction) == "0") {
        NominatePair(e, r);
        // The row counts as kept while its type is not empty; NominatePair drops it when the pair
        // stands side by side.
        return Type(r) != "";
      }
      if ((spec_.Get(e, attr::kAction) == spec_.Get(r, attr::kAction) &&
           spec_.Get(e, attr::kField) == spec_.Get(r, attr::kField)) ||
          SamePlace(e, r)) {
        Replace(e, r, item);
        return false;
      }
    }
    return true;
  }

  // A NOMINATE entry and a second entry of code 0: side by side they are one code-and-
  // description entry; elsewhere both stay and the first is disabled.
  void NominatePair(std::int32_t e, std::int32_t r) {
    if (SamePlace(e, r)) {
      spec_.Set(e, attr::kEntryType, "3");
      focus_ = Num(e, 10);
      DropRow(r);
    } else {
      spec_.Set(e, attr::kEntryType, "-3");
      focus_ = Num(r, 10);
    }
    Changed(e);
    State& formState = m_.states.msFormState;
    // A nomination found in an update switches the form state to kNominate; new forms and
    // refreshes keep their own state.
    if (formState != state::kFunction && formState != state::kRefresh) {
      formState = state::kNominate;
    }
    st_.focusRequest = true;
  }

  // Row r's entry takes the place of the entry in row e.
  void Replace(std::int32_t e, std::int32_t r, const FormItem& item) {
    const bool wasGrid = Type(e) == item::kGrid;
    const bool updateOnly = Val(spec_.Get(r, attr::kEntryType)) >= 80;
    for (std::int32_t a = 1; a <= 11; ++a) {
      if (a == 10 || (updateOnly && (a == 2 || a == 3 || a == 9))) continue;
      if (!spec_.Get(r, a).empty()) spec_.Set(e, a, spec_.Get(r, a));
    }
    if (updateOnly) ApplyEnabled(e, item);
    spec_.SetAlignment(e, spec_.Alignment(r));
    Changed(e);
    if (newForm_) {
      SeeAction(Num(e, 2));
    } else if (Val(spec_.Get(e, attr::kEntryType)) < 80) {
      focus_ = Num(e, 10);
    }
    if (wasGrid) {
      m_.grid.Clear();
      shell_.DevBox(
          "DEVELOPER's MESSAGE: you have just defined a new Entry Control with the same Action "
          "Code as your existing GRID.  The effect of this is to erase the Grid and replace it "
          "with the new " +
              std::string(item.Type()) + ".",
          BoxIcon::kExclamation);
      m_.grid.visible = false;
    }
    DropRow(r);
  }

  // ROWS=n on a new form: the entry becomes a group of n rows, one line each.
  void Rows(const FormItem& item) {
    const std::int32_t rows = LongOf(item.Attribute("ROWS"));
    if (!newForm_ || rows < 2) return;
    // JoinEarlierRow has just kept the entry's row, so it is still the last row.
    const std::int32_t first = st_.entryRowCount;
    m_.subActions.Set(Num(first, 2), 1, rows);
    spec_.Set(first, attr::kField, "1");
    const std::int32_t top = Num(first, 5);
    for (std::int32_t n = 2; n <= rows; ++n) {
      const std::int32_t row = NewRow();
      if (row == 0) return;
      for (std::int32_t a = 1; a <= 11; ++a) spec_.Set(row, a, spec_.Get(first, a));
      spec_.SetAlignment(row, spec_.Alignment(first));
      spec_.Set(row, attr::kTop, Str(std::int64_t{top} + n - 1));
      spec_.Set(row, attr::kField, Str(n));
      Changed(row);
    }
  }

  void Grid(const FormItem& item) {
    const std::int32_t g = NewRow();
    if (g == 0) return;
    if (!newForm_) spec_.Set(g, attr::kEntry, Str(++entryCounter_));
    spec_.Set(g, attr::kType, std::string(item::kGrid));
    const std::string code = item.Attribute("ACTION");
    spec_.Set(g, attr::kAction, code);
    SeeAction(LongOf(code));
    const std::string top = item.Attribute("TOP");
    spec_.Set(g, attr::kTop, top);
    spec_.Set(g, attr::kWidth, item.Attribute("WIDTH"));
    // The width sum starts at 6 for each grid, and GridColumn adds every column's width to it.
    st_.gridWidthSum = 6;
    spec_.Set(g, attr::kHeight, item.Attribute("HEIGHT"));
    Changed(g);
    st_.gridSpecRow = g;

    GridArea& area = m_.gridArea;
    area.mnGridRowTopAssoc = LongOf(item.Attribute("TOPASSOC"));
    if (area.mnGridRowTopAssoc < 1) {
      // Without TOPASSOC the associated rows start on the line below the grid's TOP, and the
      // bottom is left as it was.
      area.mnGridRowTopAssoc = LongOf(Val(top) + 1);
    } else {
      const std::int32_t dialogLineAbove = settings_.dialogLine - 1;
      area.mnGridRowBottomAssoc = LongOf(item.Attribute("BOTTOMASSOC"));
      // For example, with the dialog line at 22, a missing BOTTOMASSOC, or one above the top,
      // becomes 21.
      if (area.mnGridRowBottomAssoc == 0) area.mnGridRowBottomAssoc = dialogLineAbove;
      if (area.mnGridRowBottomAssoc < area.mnGridRowTopAssoc) {
        shell_.Box("WARNING: GRID definition does not make sense!  \r\nThe top line is " +
                       Str(area.mnGridRowTopAssoc) + "\r\nand the bottom line is " +
                       Str(area.mnGridRowBottomAssoc) +
                       " which means your bottom is\r\nabove your top.  OrvikLink will ignore "
                       "this bottom and try to work it out from other data.",
                   BoxIcon::kExclamation);
        area.mnGridRowBottomAssoc = dialogLineAbove;
      }
    }

    GridFont& font = m_.grid.font;
    const double size = Val(item.Attribute("FONT.SIZE"));
    // Without FONT.SIZE the grid font is 0.9 of the form's; a form font of 10 gives 9.
    font.size = size > 0 ? size : 0.9 * m_.layout.font.size;
    font.bold = item.Attribute("FONT.BOLD") != "FALSE";
    const std::string name = item.Attribute("FONT.NAME");
    font.name = name.empty() ? "MS Sans Serif" : name;
    const std::string scrollBars = item.Attribute("SCROLLBARS");
    m_.grid.scrollBars = scrollBars.empty() ? 2 : LongOf(scrollBars);

    const std::string type = item.Attribute("TYPE");
    if (!type.empty()) m_.layout.msGridType = type;
    const std::string& gridType = m_.layout.msGridType;
    // Grid types other than INTEG, empty, READONLY and GUIPLUS leave the highlight as it was.
    if (gridType == "INTEG" || gridType.empty()) m_.grid.highlight = 1;
    if (gridType == "READONLY" || gridType == "GUIPLUS") m_.grid.highlight = 0;
  }

  void GridColumn(const FormItem& item) {
    const std::int32_t c = NewRow();
    if (c == 0) return;
    spec_.Set(c, attr::kType, std::string(item::kGridColumn));
    // Column numbers start at 1 in each transmission, because gridColumn_ belongs to this call.
    spec_.Set(c, attr::kColumnNumber, Str(++gridColumn_));
    const std::string etype = item.Attribute("ETYPE");
    // The column after a code-and-description column shows that column's description.
    const bool description = std::abs(Val(spec_.Get(c - 1, attr::kEntryType))) >= 3;
    // The previous row's entry type decides this, so the column directly after a type-3 column (or
    // a disabled one, -3) gets entry type 0.
    spec_.Set(c, attr::kEntryType, description ? "0" : etype.empty() ? "1" : etype);
    spec_.Set(c, attr::kColumnAlign, item.Attribute("ALIGN"));
    spec_.Set(c, attr::kColumnTitle, item.tail);
    const std::string width = item.Attribute("WIDTH");
    spec_.Set(c, attr::kWidth, width);
    st_.gridWidthSum = LongOf(static_cast<double>(st_.gridWidthSum) + LongOf(width));
    Changed(c);
  }

  void GridCell(const FormItem& item) {
    GridModel& grid = m_.grid;
    const std::int32_t top = item.top;
    // The titles, the row numbers and the columns the grid does not have are not the
    // engine's to write: such a cell is left out rather than failing the screen.
    if (top < 1 || item.left < 1 || item.left >= grid.Cols()) return;
    // With 5 rows, a cell on row 6 sets 8 rows and numbers rows 5 to 7 in column 0. One spare row
    // is always kept below the written row. mnGridRows grows by one however many rows are added.
    if (top >= grid.Rows() - 1 && !item.tail.empty()) {
      // The engine writes below the last row: the grid grows by numbered rows.
      const std::int32_t before = grid.Rows();
      grid.SetRows(top + 2);
      ++m_.gridArea.mnGridRows;
      for (std::int32_t r = before; r <= top + 1; ++r) {
        grid.SetRow(r);
        grid.SetCol(0);
        grid.SetText(Str(std::int64_t{r}));
        grid.SetCellAlignment(kAlignRightCentre);
      }
    }
    // An empty cell below the last row does not grow the grid and is skipped here.
    if (top >= grid.Rows()) return;
    grid.SetRow(top);
    grid.SetCol(item.left);
    const std::string& rx = settings_.rxDelimiter;
    // A code and description go to this cell and the next one; the description is lost when this
    // is the last column.
    if (Holds(item.tail, rx)) {
      grid.SetText(std::string(TextBefore(item.tail, rx)));
      if (item.left + 1 < grid.Cols())
        grid.SetTextMatrix(top, item.left + 1, std::string(After(item.tail, rx)));
    } else if (!item.tail.empty()) {
      grid.SetText(IsNullValue(item.tail) ? std::string() : item.tail);
    }
    // Unless the grid is READONLY, the grid row's value follows the cell just written and the
    // focus moves to the grid.
    if (m_.layout.msGridType != "READONLY") {
      spec_.Set(st_.gridSpecRow, attr::kValue, grid.Text());
      focus_ = Num(st_.gridSpecRow, 10);
      st_.focusRequest = true;
    }
  }

  // --- Numbering and focus -----------------------------------------------------------------

  // A new form's entries are numbered in the order of their action codes, then field
  // numbers, then rows: 0 on when the first code is 0, else 1 on.
  void NumberEntries() {
    struct Key {
      std::int32_t action, field, row;
      auto operator<=>(const Key&) const = default;
    };
    std::vector<Key> keys;
    for (std::int32_t row = 1; row <= st_.entryRowCount; ++row) {
      if (IsEntryOrGrid(Type(row))) keys.push_back({Num(row, 2), Num(row, 9), row});
    }
    std::sort(keys.begin(), keys.end());
    if (keys.empty()) return;
    std::int32_t number = keys.front().action == 0 ? 0 : 1;
    for (const Key& key : keys) {
      spec_.Set(key.row, attr::kEntry, Str(number));
      if (key.action == st_.lastActionCode && key.field < 80) focus_ = number;
      ++number;
    }
  }

  void Finish() {
    // When no item set the focus, miEntryNew keeps what the start set, which on a refresh is the
    // new form's remembered entry.
    if (focus_ >= 0) st_.miEntryNew = focus_;
    if (m_.states.msState == state::kFormSendActionCode) st_.focusRequest = false;
    // The new form's focus is remembered for StartRefresh to restore.
    if (newForm_) st_.formEntryNew = st_.miEntryNew;
  }

  ScreenModel& m_;
  EntrySpecTable& spec_;
  ItemParserState& st_;
  ShellContext& shell_;
  const ClientSettings& settings_;
  const bool newForm_;
  std::int64_t entryCounter_ = 0;  // the last entry number given, on forms that are not new
  // Grid columns defined so far in this call.
  std::int32_t gridColumn_ = 0;
  std::int32_t focus_ = -1;  // the entry to receive the focus
  bool tableFull_ = false;
};

}  // namespace

void FormItemsFunction(std::string& tx, ScreenModel& model, ShellContext& shell) {
  FormItemParser(model, shell).Run(tx);
}

}  // namespace orvik::client
