// The form item parser: new forms, refreshes and updates, as the engine's applications send
// them.

#include "client/core/receive/form_items.h"

#include <gtest/gtest.h>

#include "client/core/receive/rx_form_parse.h"
#include "client/core/tests/reader_fixture.h"

namespace orvik::client {
namespace {

// Runs the item parser on a screen model set up as an open function form. Row(n) gives row n of
// the entry table as its twelve columns joined by bars, and spec() reads single cells. Row 1 holds
// the form header, and items start at row 3.
class FormItemsTest : public ReaderTest {
 protected:
  // Each test starts from an active form in the FUNCTION state, so a first transmission is read as
  // a new form.
  FormItemsTest() { SetStates(state::kFormActive, state::kFunction); }

  // A new form, through the form tag parser as the dispatcher hands it over.
  void NewForm(std::string_view items, std::string_view formTag = "<FORM TYPE=FUNCTION>") {
    // The form state is reset to FUNCTION on each call, so a second NewForm in one test rebuilds
    // the table and does not update it. The form tag is prepended because RXFormParse expects the
    // text to start at <FORM>.
    states().msFormState = state::kFunction;
    RXFormParse(std::string(formTag) + std::string(items), model(), shell);
  }
  // A transmission that changes the form on screen.
  void Update(std::string tx, State formState = state::kUpdate) {
    // Updates skip the form tag parser and go straight to FormItemsFunction. The state passed in,
    // UPDATE or REFRESH, chooses between patching rows in place and rebuilding from the fixed
    // skeleton.
    states().msFormState = std::move(formState);
    FormItemsFunction(tx, model(), shell);
  }
  const ItemParserState& items() { return model().items; }
};

// ATF tags are cut out of label text, so "Na" and "me" join as "Name". A short label gets width
// 20, while the 22-character one gets AUTO.
TEST_F(FormItemsTest, LabelsTakeTheirPlaceAndAtfTagsVanish) {
  NewForm(
      "<POSITION TOP=5 LEFT=2>Na<atf @=-1>me<POSITION TOP=6 LEFT=2>A label of twenty chars"
      "<ATF @=-2</TX>");
  // The columns read: kind, action code, FIXED, text, top, left, width, two empty cells, the
  // item's running number and the trailing Y.
  EXPECT_EQ(Row(3), "LABEL||FIXED|Name|5|2|20|||1||Y");
  EXPECT_EQ(Row(4), "LABEL||FIXED|A label of twenty chars|6|2|AUTO|||2||Y");
  // The unclosed ATF took the rest: no end row.
  EXPECT_EQ(Row(5), "");
  // There are four rows: the header row, row 2, and the two labels. No end row follows, because
  // the unclosed ATF swallowed </TX>.
  EXPECT_EQ(items().entryRowCount, 4);
}

// Entries with no ACTION share the automatic code 140. They take field numbers 80, 81 and so on in
// column 9, and MAXLENGTH goes to column 11.
TEST_F(FormItemsTest, EntriesWithoutAnActionCodeGetAutomaticNumbers) {
  NewForm(
      "<POSITION TOP=5 LEFT=2><TEXTBOX WIDTH=8 MAXLENGTH=10>a<POSITION TOP=6 LEFT=2>"
      "<TEXTBOX ALIGNMENT=RIGHT>b</TX>");
  EXPECT_EQ(Row(3), "TEXTBOX|140|1|a|5|2|8||80|1|10|Y");
  EXPECT_EQ(Row(4), "TEXTBOX|140|1|b|6|2|||81|2||Y");
  EXPECT_EQ(Row(5), "/TX|||||||||||Y");
  // A left alignment is stored as "0" and ALIGNMENT=RIGHT as "1".
  EXPECT_EQ(spec().Alignment(3), "0");
  EXPECT_EQ(spec().Alignment(4), "1");
}

// Column 10 ranks the entries by ascending action code, and code 0 is always ranked 0. So codes 5,
// 0 and 4 rank 2, 0 and 1, and in the second form codes 5 and 3 rank 2 and 1.
TEST_F(FormItemsTest, EntriesAreNumberedByActionCodeFieldAndRow) {
  NewForm(
      "<POSITION TOP=5 LEFT=2 ACTION=5><TEXTBOX><POSITION TOP=6 LEFT=2 ACTION=0><TEXTBOX>"
      "<POSITION TOP=7 LEFT=2 ACTION=4><TEXTBOX></TX>");
  EXPECT_EQ(spec().Get(3, 10), "2");
  EXPECT_EQ(spec().Get(4, 10), "0");
  EXPECT_EQ(spec().Get(5, 10), "1");
  EXPECT_EQ(items().miEntryNew, 1);  // the last entry of the last action code seen
  NewForm(
      "<POSITION TOP=5 LEFT=2 ACTION=5><TEXTBOX><POSITION TOP=6 LEFT=2 ACTION=3><TEXTBOX>"
      "</TX>");
  EXPECT_EQ(spec().Get(3, 10), "2");
  EXPECT_EQ(spec().Get(4, 10), "1");
}

// The field after the bar, 150, goes to column 9 and into the sub-action table under code 1. The
// ranks still follow the codes alone.
TEST_F(FormItemsTest, FieldNumbersPastNinetyNineKeepTheOrderOfActionCodes) {
  NewForm(
      "<POSITION TOP=5 LEFT=2 ACTION=1|150><TEXTBOX><POSITION TOP=6 LEFT=2 ACTION=2>"
      "<TEXTBOX></TX>");
  EXPECT_EQ(spec().Get(3, 9), "150");
  EXPECT_EQ(model().subActions.Get(1, 1), 150);
  EXPECT_EQ(spec().Get(3, 10), "1");
  EXPECT_EQ(spec().Get(4, 10), "2");
}

// The attribute order does not matter: SUBACTION fills column 9 and ACTION column 2, even when
// ACTION comes second.
TEST_F(FormItemsTest, AnActionAfterASubActionIsItsOwn) {
  NewForm("<POSITION TOP=5 LEFT=2 SUBACTION=2 ACTION=5><TEXTBOX></TX>");
  EXPECT_EQ(spec().Get(3, 2), "5");
  EXPECT_EQ(spec().Get(3, 9), "2");
  EXPECT_EQ(model().subActions.Get(5, 1), 2);
}

// A lowercase action=nominate box followed by an ACTION=0 box on the same line merges into one row
// with code 0. The second row disappears. On a new form the state stays FUNCTION.
TEST_F(FormItemsTest, NominatePairsMakeOneCodeAndDescriptionEntry) {
  NewForm(
      "<POSITION TOP=5 LEFT=10><TEXTBOX action=nominate>C1<POSITION TOP=5 LEFT=12>"
      "<TEXTBOX ACTION=0>desc</TX>");
  EXPECT_EQ(Row(3), "TEXTBOX|0|3|C1|5|10||||0||Y");
  EXPECT_EQ(Row(4), "/TX|||||||||||Y");
  EXPECT_EQ(states().msFormState, "FUNCTION");

  // With a NOMINATE tag and an ACTION=0 box elsewhere, the two stay separate rows. The first row
  // is stored with a negative type, -3.
  NewForm(
      "<POSITION TOP=5 LEFT=10><NOMINATE>C1<POSITION TOP=9 LEFT=40><TEXTBOX ACTION=0>x"
      "</TX>");
  EXPECT_EQ(spec().Get(3, 3), "-3");
  EXPECT_EQ(spec().Get(4, 1), "TEXTBOX");
  EXPECT_EQ(items().miEntryNew, 1);

  // On a form already on screen the pairing turns it into a nomination screen.
  Update("<POSITION TOP=12 LEFT=40><TEXTBOX ACTION=0>y</TX>");
  // On a form already on screen, another ACTION=0 box switches the form to NOMINATE.
  EXPECT_EQ(states().msFormState, "NOMINATE");
}

// ROWS=3 makes three rows with one code, on tops 5, 6 and 7. Fields and numbers run 1 to 3, and
// the sub-action table holds the count.
TEST_F(FormItemsTest, RowsMakeAGroupOfLines) {
  NewForm("<POSITION TOP=5 LEFT=2 ACTION=7><TEXTBOX ROWS=3>l1</TX>");
  EXPECT_EQ(model().subActions.Get(7, 1), 3);
  EXPECT_EQ(Row(3), "TEXTBOX|7|1|l1|5|2|||1|1||Y");
  EXPECT_EQ(Row(4), "TEXTBOX|7|1|l1|6|2|||2|2||Y");
  EXPECT_EQ(Row(5), "TEXTBOX|7|1|l1|7|2|||3|3||Y");
  EXPECT_EQ(Row(6), "/TX|||||||||||Y");
  EXPECT_EQ(items().miEntryNew, 3);
  // A group larger than the table stops where the table ends.
  NewForm("<POSITION TOP=5 LEFT=2 ACTION=8><TEXTBOX ROWS=2000000000></TX>");
  EXPECT_EQ(items().entryRowCount, kEntryRows);
  EXPECT_EQ(spec().Get(200, 9), "198");
}

// Lines on TOP=1 with no FORMHEADER become the header's columns ("Customers", "Edit"), and the
// line on row 5 becomes the first label.
TEST_F(FormItemsTest, AnAutomaticHeaderFromTheFirstLines) {
  NewForm(
      "<POSITION TOP=1 LEFT=0>Customers<POSITION TOP=1 LEFT=30>Edit<POSITION TOP=5 LEFT=2>"
      "Name</TX>");
  EXPECT_EQ(Row(1), "FORMHEADER|||Customers|Edit|||||||Y");
  EXPECT_EQ(Row(3), "LABEL||FIXED|Name|5|2|20|||1||Y");
  // A form that sends its own header keeps the line as a label.
  NewForm("<FORMHEADER>A,B,C<POSITION TOP=1 LEFT=0>Line</TX>");
  EXPECT_EQ(Row(1), "FORMHEADER|||A|B|C||||||Y");
  EXPECT_EQ(Row(3), "LABEL||FIXED|Line|1|0|20|||1||Y");
}

// Everything after <GRIDFILL> is put aside as the grid's fill text. Tags after it, such as
// ACTIONCODE and </TX>, are still seen. A missing </GRIDFILL> produces one warning, and only while
// developer messages are on.
TEST_F(FormItemsTest, AGridFillBlockIsPutAsideAndItsEndMarkersStay) {
  NewForm("<GRID TOP=5 ACTION=1><COLUMN WIDTH=5>A<GRIDFILL><DATA>x\\y<ACTIONCODE></TX>");
  EXPECT_EQ(items().gridFillText, "<DATA>x\\y");
  EXPECT_TRUE(items().mbActionCode);
  EXPECT_EQ(Row(5), "/TX|||||||||||Y");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "WARNING: <GRIDFILL> without matching </GRIDFILL>");

  settings.devMsg = false;
  NewForm("<GRID TOP=5 ACTION=1><GRIDFILL><DATA>1</TX>");
  EXPECT_EQ(items().gridFillText, "<DATA>1");
  EXPECT_EQ(Row(4), "/TX|||||||||||Y");
  NewForm("<GRID TOP=5 ACTION=1><gridfill><DATA>1</GRIDFILL><ACTIONCODE></TX>");
  EXPECT_EQ(items().gridFillText, "<DATA>1");
  EXPECT_TRUE(items().mbActionCode);
  // The fill text is captured even with no </TX>. The box count stays at 1, because developer
  // messages are now off.
  NewForm("<GRID TOP=5 ACTION=1><GRIDFILL><DATA>2");
  EXPECT_EQ(items().gridFillText, "<DATA>2");
  EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// BOTTOMASSOC=3 lies above TOPASSOC=7, so a warning is shown and the bottom is replaced with 19,
// one less than the dialog line of 20.
TEST_F(FormItemsTest, TheGridAndItsColumns) {
  settings.dialogLine = 20;
  NewForm(
      "<GRID TOP=5 ACTION=1 TYPE=READONLY TOPASSOC=7 BOTTOMASSOC=3 FONT.SIZE=11 "
      "FONT.BOLD=FALSE SCROLLBARS=1 WIDTH=40 HEIGHT=8><COLUMN WIDTH=6 ETYPE=3>Code"
      "<COLUMN WIDTH=20 ALIGN=RIGHT>Name</TX>");
  // The grid row keeps its code, top, width and height. The column rows carry ETYPE in column 3,
  // width in column 7, their column number in column 9, and ALIGN in column 5.
  EXPECT_EQ(Row(3), "GRID|1|||5||40|8||1||Y");
  EXPECT_EQ(Row(4), "GRIDCOL||3|Code|||6||1|||Y");
  EXPECT_EQ(Row(5), "GRIDCOL||0|Name|RIGHT||20||2|||Y");  // shows column 1's description
  EXPECT_EQ(items().gridSpecRow, 3);
  EXPECT_EQ(items().gridWidthSum, 32);
  EXPECT_EQ(model().gridArea.mnGridRowTopAssoc, 7);
  EXPECT_EQ(model().gridArea.mnGridRowBottomAssoc, 19);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            "WARNING: GRID definition does not make sense!  \r\nThe top line is 7\r\nand the "
            "bottom line is 3 which means your bottom is\r\nabove your top.  OrvikLink will "
            "ignore this bottom and try to work it out from other data.");
  EXPECT_EQ(model().layout.msGridType, "READONLY");
  EXPECT_EQ(model().grid.highlight, 0);
  EXPECT_EQ(model().grid.font.size, 11);
  EXPECT_FALSE(model().grid.font.bold);
  EXPECT_EQ(model().grid.font.name, "MS Sans Serif");
  EXPECT_EQ(model().grid.scrollBars, 1);
  EXPECT_FALSE(model().grid.visible);
  EXPECT_EQ(model().grid.tag, "-1");

  // Defaults for a bare grid: top one line below TOP (6), scroll bars 2, a bold font scaled to 0.9
  // of 9.75, type INTEG, and highlight on. TYPE=READONLY above turned highlight off.
  NewForm("<GRID TOP=5 ACTION=1></TX>");
  EXPECT_EQ(model().gridArea.mnGridRowTopAssoc, 6);
  EXPECT_EQ(model().grid.scrollBars, 2);
  EXPECT_TRUE(model().grid.font.bold);
  EXPECT_DOUBLE_EQ(model().grid.font.size, 0.9 * 9.75);
  EXPECT_EQ(model().layout.msGridType, "INTEG");
  EXPECT_EQ(model().grid.highlight, 1);
}

// An entry that carries the grid's own code adds no row, so the end row follows the grid and its
// two columns. Instead it selects grid column 2 and asks for the focus.
TEST_F(FormItemsTest, AnEntryOfTheGridsCodeOpensAGridColumn) {
  NewForm(
      "<GRID TOP=5 ACTION=6><COLUMN WIDTH=5>A<COLUMN WIDTH=5>B"
      "<POSITION ACTION=6|2|1><TEXTBOX></TX>");
  EXPECT_EQ(Row(6), "/TX|||||||||||Y");
  EXPECT_EQ(items().gridEntryCol, 2);
  EXPECT_TRUE(items().focusRequest);
}

// GRIDCELL writes straight into the grid model. "A\\Alpha" splits into column 2 for the code and
// column 3 for the description.
TEST_F(FormItemsTest, GridCellsAreWrittenAndGrowTheGrid) {
  NewForm("<GRID TOP=5 ACTION=6><COLUMN WIDTH=5>A<COLUMN WIDTH=5>B</TX>");
  model().grid.SetRows(6);
  model().grid.SetCols(4);
  Update(
      "<GRIDCELL ROW=4 COL=2>A\\Alpha<GRIDCELL ROW=5 COL=1>last<GRIDCELL ROW=2 COL=1>"
      "{null}</TX>");
  const GridModel& grid = model().grid;
  EXPECT_EQ(grid.TextMatrix(4, 2), "A");
  EXPECT_EQ(grid.TextMatrix(4, 3), "Alpha");
  // Writing into row 5, the last of 6, grows the grid to 7. The new row 6 gets its number,
  // right-aligned in column 0.
  EXPECT_EQ(grid.Rows(), 7);
  EXPECT_EQ(grid.TextMatrix(6, 0), "6");
  EXPECT_EQ(grid.CellAlignmentAt(6, 0), kAlignRightCentre);
  EXPECT_EQ(model().gridArea.mnGridRows, 1);
  EXPECT_EQ(grid.TextMatrix(2, 1), "");
  EXPECT_EQ(spec().Get(3, 4), "");  // the GRID row holds the current cell's text
  // The end row stays when grid cells arrive; the update adds its own.
  EXPECT_EQ(spec().Get(6, 1), "/TX");
  EXPECT_EQ(spec().Get(7, 1), "/TX");
}

// Updates find labels by position and entries by position or code, and change only their text.
// {NULL} empties a value, and no row moves.
TEST_F(FormItemsTest, UpdatesChangeValuesAndKeepRowsInPlace) {
  NewForm(
      "<POSITION TOP=5 LEFT=2>Label<POSITION TOP=5 LEFT=20 ACTION=1><TEXTBOX>C100"
      "<POSITION TOP=6 LEFT=20 ACTION=2><TEXTBOX>Acme</TX>");
  model().items.lastEntryNumber = 2;
  Update(
      "<POSITION TOP=5 LEFT=2>New label<POSITION TOP=6 LEFT=20>Acme Ltd"
      "<POSITION ACTION=1>{NULL}</TX>");
  EXPECT_EQ(Row(3), "LABEL||FIXED|New label|5|2|20|||1||Y");
  EXPECT_EQ(Row(4), "TEXTBOX|1|1||5|20||||1||Y");
  EXPECT_EQ(Row(5), "TEXTBOX|2|1|Acme Ltd|6|20||||2||Y");
  EXPECT_EQ(Row(6), "/TX|||||||||||Y");
  EXPECT_EQ(items().miEntryNew, 1);
  EXPECT_EQ(items().lastActionCode, 1);

  // A header line on an update is no label; an empty text changes nothing but the focus.
  Update("<POSITION TOP=1 LEFT=0>Other header<POSITION TOP=6 LEFT=20></TX>");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(spec().Get(5, 4), "Acme Ltd");
  EXPECT_EQ(items().miEntryNew, 2);
  EXPECT_TRUE(items().focusRequest);
}

// With this style TOP=0 LEFT=0 is an ordinary label. Entries with no TOP or LEFT still get rows,
// in the order sent.
TEST_F(FormItemsTest, EmptyRowsAndUnplacedEntriesStandNowhere) {
  NewForm(
      "<POSITION TOP=0 LEFT=0>Corner<POSITION ACTION=1><TEXTBOX>a<POSITION ACTION=2>"
      "<TEXTBOX>b</TX>",
      "<FORM TYPE=FUNCTION STYLE=msgrey>");  // a style without an automatic header
  EXPECT_EQ(spec().Get(3, 4), "Corner");
  EXPECT_EQ(spec().Get(4, 4), "a");
  EXPECT_EQ(spec().Get(5, 4), "b");
}

// The combo at left 21 replaces the text box at left 20 in row 4. It keeps the old width of 5. The
// command sent with the grid's code 3 takes over the grid's row.
TEST_F(FormItemsTest, AnEntryAtTheSamePlaceReplacesTheOldOne) {
  NewForm("<GRID TOP=5 ACTION=3><POSITION TOP=9 LEFT=20 ACTION=1><TEXTBOX WIDTH=5>a</TX>");
  model().items.lastEntryNumber = 2;
  Update(
      "<POSITION TOP=9 LEFT=21 ACTION=4><COMBO>b|b|c<POSITION TOP=12 LEFT=2 ACTION=3>"
      "<COMMAND></TX>");
  EXPECT_EQ(spec().Get(4, 1), "COMBO");
  EXPECT_EQ(spec().Get(4, 2), "4");
  EXPECT_EQ(spec().Get(4, 4), "b|b|c");
  EXPECT_EQ(spec().Get(4, 6), "21");
  EXPECT_EQ(spec().Get(4, 7), "5");
  // The command took the grid's code: the grid is erased and hidden.
  EXPECT_EQ(spec().Get(3, 1), "COMMAND");
  // A command with no caption is given "More...".
  EXPECT_EQ(spec().Get(3, 4), "More...");
  EXPECT_FALSE(model().grid.visible);
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.boxes.back().text,
            "DEVELOPER's MESSAGE: you have just defined a new Entry Control with the same "
            "Action Code as your existing GRID.  The effect of this is to erase the Grid and "
            "replace it with the new COMMAND.");
  EXPECT_EQ(Row(5), "/TX|||||||||||Y");
}

// When CHECK is "Y|N", Y is stored as 1 and any description after the backslash is kept. An empty
// check starts at "0", and ENABLED=FALSE turns type 3 into -3.
TEST_F(FormItemsTest, ChecksCombosAndDisabledEntries) {
  settings.check = "Y|N";
  NewForm(
      "<POSITION TOP=5 LEFT=2 ACTION=1><CHECK>Y\\Yes<POSITION TOP=6 LEFT=2 ACTION=2>"
      "<COMBO>A|A|B|C<POSITION TOP=7 LEFT=2 ACTION=3><TEXTBOX ENABLED=FALSE ETYPE=3>x"
      "<POSITION TOP=8 LEFT=2 ACTION=4><CHECK></TX>");
  EXPECT_EQ(spec().Get(3, 4), "1\\Yes");
  EXPECT_EQ(spec().Get(6, 4), "0");
  EXPECT_EQ(spec().Get(5, 3), "-3");
  model().items.lastEntryNumber = 4;
  // An update to a combo puts the chosen value in front of the list. A text box keeps "q\\desc"
  // whole.
  Update("<POSITION ACTION=2>B<POSITION ACTION=1>N<POSITION ACTION=3>q\\desc</TX>");
  EXPECT_EQ(spec().Get(4, 4), "B|A|B|C");
  EXPECT_EQ(spec().Get(3, 4), "0");
  EXPECT_EQ(spec().Get(5, 4), "q\\desc");
  // With no CHECK setting, an empty value becomes 0. A combo value that is not in the list is
  // still put first, and its description is added after the list.
  settings.check.clear();
  Update("<POSITION ACTION=1>\\none<POSITION ACTION=2>Z\\Zed</TX>");
  EXPECT_EQ(spec().Get(3, 4), "0\\none");
  EXPECT_EQ(spec().Get(4, 4), "Z|A|B|C\\Zed");
}

TEST_F(FormItemsTest, ItemsThatSetTheFormsVariables) {
  // PROGRAM is trimmed, and an untyped MSGBOX becomes OKONLY. The STEPOPEN type is uppercased, and
  // a new form starts with an open count of 0.
  states().msState = state::kFormSendActionCode;
  NewForm(
      "<PROGRAM> CUST <MSGBOX>Saved<STEPOPEN TYPE=ack><DO_POPUP INDEX=2><ACTIONCODE>"
      "<POSITION TOP=5 LEFT=2>CHAR(65</TX>");
  EXPECT_EQ(model().layout.msPickProgram, "CUST");
  EXPECT_EQ(model().texts.msDialog, "Saved");
  EXPECT_EQ(model().texts.msDialogType, "OKONLY");
  EXPECT_EQ(items().openType, "ACK");
  EXPECT_EQ(items().openCount, 0);
  EXPECT_EQ(Row(3), "DO_POPUP|2||||||||||Y");
  EXPECT_TRUE(items().mbActionCode);
  EXPECT_EQ(spec().Get(4, 4), "CHAR(65");  // a value that does not decode stays as sent
  EXPECT_FALSE(items().focusRequest);
  model().items.lastEntryNumber = 6;
  states().msState = state::kMsgBoxInfo;
  // FULLOPEN clears the open type and opens every entry (count 6, from lastEntryNumber). A MSGBOX
  // that arrives while a message box is up does not replace the dialog text.
  Update("<FULLOPEN><MSGBOX TYPE=INFO>Other</TX>");
  EXPECT_EQ(items().openType, "");
  EXPECT_EQ(items().openCount, 6);
  EXPECT_EQ(model().texts.msDialog, "Saved");
}

// Rows from the new form are marked FIXED, and a refresh keeps only those rows. The "Note" row
// added by the update is dropped, and row 6 becomes the end row again.
TEST_F(FormItemsTest, ARefreshKeepsTheSkeleton) {
  NewForm(
      "<FORMHEADER>H1,H2,H3<POSITION TOP=4 LEFT=2>Fixed<POSITION TOP=5 LEFT=20 ACTION=1>"
      "<TEXTBOX>v<POSITION TOP=6 LEFT=20 ACTION=2><COMMAND>Go</TX>");
  states().msFormState = state::kUpdate;
  model().items.lastEntryNumber = 2;
  Update("<POSITION TOP=8 LEFT=2>Note</TX>");
  EXPECT_EQ(spec().Get(6, 4), "Note");
  EXPECT_EQ(spec().Get(6, 3), "");  // not fixed: added by an update
  Update("<POSITION ACTION=1>w</TX>", state::kRefresh);
  EXPECT_EQ(Row(1), "FORMHEADER|||H1|H2|H3||||||Y");
  EXPECT_EQ(spec().Get(3, 4), "Fixed");
  EXPECT_EQ(spec().Get(4, 4), "w");
  EXPECT_EQ(spec().Get(5, 4), "Go");
  EXPECT_EQ(Row(6), "/TX|||||||||||Y");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(items().entryRowCount, 6);
}

// If the table is empty, the update is refused: only the two header rows are set up and no item is
// written. A second update into that two-row table gives another error, but its label is still
// written.
TEST_F(FormItemsTest, UpdatesOfAFormThatIsNotThere) {
  model().items.entryRowCount = 0;
  Update("<POSITION TOP=5 LEFT=2>x</TX>");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            "ERROR! Server is attempting to UPDATE a form that does not exist");
  EXPECT_EQ(items().entryRowCount, 2);
  EXPECT_EQ(spec().Get(3, 1), "");
  Update("<POSITION TOP=5 LEFT=2>x</TX>");
  EXPECT_EQ(dialogs.boxes.back().text,
            "ERROR: Form update signal is bad, please END or DIAGNOSE if possible.");
  EXPECT_EQ(spec().Get(3, 4), "x");
}

// Item 250 would need row 252. Rows stop at 200 (row r holds TOP r), one error box is shown, and
// tags after the last row are still read.
TEST_F(FormItemsTest, MoreItemsThanTheTableHolds) {
  std::string tx;
  for (int i = 0; i < 250; ++i) tx += "<POSITION TOP=" + std::to_string(3 + i) + " LEFT=2>L";
  NewForm(tx + "<PROGRAM NAME=LATE></TX>");
  EXPECT_EQ(items().entryRowCount, kEntryRows);
  EXPECT_EQ(spec().Get(200, 5), "200");
  EXPECT_EQ(model().layout.msPickProgram, "LATE");  // items past the table are still read
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            "ERROR: Form has more than 200 items; OrvikLink shows the first 200.");
}

}  // namespace
}  // namespace orvik::client
