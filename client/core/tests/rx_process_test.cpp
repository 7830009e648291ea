// The dispatcher: example transmissions with what each must leave, and its waits,
// time-outs and error recovery.

#include "client/core/receive/rx_process.h"

#include <gtest/gtest.h>

#include "client/core/tests/example_transmissions.h"
#include "client/core/tests/reader_fixture.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Uses the shared fixture as it is; each test sets its own states before dispatching.
class RxProcessTest : public ReaderTest {};

// Model, recorded calls and settings are reset for each example, so no example sees what an
// earlier one left behind.
TEST_F(RxProcessTest, EachExampleTransmissionLeavesWhatItShould) {
  for (const ExampleTransmission& c : ExampleTransmissions()) {
    SCOPED_TRACE(c.name);
    form.model = ScreenModel{};
    form.calls.clear();
    settings = ClientSettings{};
    SetStates(c.state, c.formState);
    const std::string pending = Dispatch(c.text);
    Check(c.expect, pending);
  }
}

// The first piece lacks "</TX>": it is kept in rx and leaves msState empty. Once the rest arrives,
// both pieces are parsed as one menu, with the second choice in row 3 and the end row in row 4.
TEST_F(RxProcessTest, AMenuThatWaitedIsTakenWhenItsEndArrives) {
  SetStates(state::kTerminal, state::kTerminal);
  std::string rx = "<FORM TYPE=MENU><C ACTION=1>One";
  RXProcess(rx, form, shell);
  EXPECT_EQ(states().msState, "");
  rx += "<C ACTION=2>Two</TX>";
  RXProcess(rx, form, shell);
  Check({.state = state::kFormActive,
         .formState = state::kMenu,
         .calls = kMaster,
         .rows = {{3, "C|2||Two"}, {4, "/TX"}}},
        rx);
}

// Only the first INI tag is applied: MONITOR turns off, while devMsg keeps its default. Both STYLE
// tags are applied whatever their separator and are removed from msData, but the second INI tag
// stays in it. Find("S1") locates the style named "s1".
TEST_F(RxProcessTest, OnlyTheFirstIniTagAndEveryStyleTag) {
  SetStates(state::kFormActive, state::kUpdate);
  const std::string pending = Dispatch(
      "<INI MONITOR=False><STYLE NAME=s1 BACKCOLOR=1><FORM TYPE=SEARCH>Pick"
      "<INI DEVMSG=False><STYLE,NAME=s2,BACKCOLOR=2></TX>");
  EXPECT_FALSE(settings.monitor);
  EXPECT_TRUE(settings.devMsg);
  EXPECT_EQ(SplitStyleRecord(*styles.Find("S1"))[5], "1");
  EXPECT_EQ(SplitStyleRecord(*styles.Find("s2"))[5], "2");
  EXPECT_EQ(model().texts.msData, "<FORM TYPE=SEARCH>Pick<INI DEVMSG=False></TX>");
  EXPECT_EQ(pending, "");
}

// With an empty log-off answer, the text is neither matched nor dispatched: it stays pending, the
// state is unchanged and the form is not called.
TEST_F(RxProcessTest, AnEmptyLogOffAnswerMatchesNothing) {
  settings.appOffResponse.clear();
  SetStates(state::kFormActive, state::kMenu);
  EXPECT_EQ(Dispatch("< logged off at 10:15"), "< logged off at 10:15");
  EXPECT_EQ(states().msState, "FORM_ACTIVE");
  EXPECT_TRUE(form.calls.empty());
}

// A counter equal to the time-out still counts as waiting. Just beyond it, the incomplete form is
// drawn once, a time-out box appears, the state becomes RECOVERY with FORM_ACTIVE as the previous
// state, and the counter returns to 0. The third call, on the emptied rx, shows no second box.
TEST_F(RxProcessTest, AFormThatNeverEndsIsRecoveredOnceAfterTheTimeOut) {
  SetStates(state::kFormActive, state::kUpdate);
  std::string rx = "<FORM TYPE=FUNCTION><PROGRAM NAME=X><POSITION TOP=5 LEFT=2>half";
  shell.pollCounter = settings.timeout;  // still within the wait
  RXProcess(rx, form, shell);
  EXPECT_FALSE(rx.empty());
  // Any value above settings.timeout will do; the fraction only shows that the comparison is not
  // on whole polls.
  shell.pollCounter = settings.timeout + 0.165f;
  RXProcess(rx, form, shell);
  Check(
      {.state = state::kRecovery, .previous = state::kFormActive, .calls = kMaster, .pending = ""},
      rx);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Timeout ERROR.  Could you please try re-doing this?");
  EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kExclamation);
  EXPECT_EQ(shell.pollCounter, 0);
  RXProcess(rx, form, shell);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// In the form states, a timed-out text without an end marker is drawn as terminal text. Its CR LF
// becomes CR, as RxTextFilter does for terminal mode.
TEST_F(RxProcessTest, TerminalTextThatNeverEndsIsShownAsTerminalText) {
  SetStates(state::kFormActive, state::kUpdate);
  shell.pollCounter = settings.timeout + 1;
  std::string rx = "<POSITION TOP=1 LEFT=0>Message\r\nline";
  RXProcess(rx, form, shell);
  Check({.state = state::kTerminal,
         .formState = state::kTerminal,
         .calls = kTerminal,
         .pending = "",
         .data = "<POSITION TOP=1 LEFT=0>Message\rline"},
        rx);
  // Outside the form states a timed-out text is dispatched as it is.
  SetStates(state::kSearch, state::kUpdate);
  shell.pollCounter = settings.timeout + 1;
  rx = "<MSGBOX TYPE=INFO>half";
  RXProcess(rx, form, shell);
  EXPECT_EQ(states().msState, "MSGBOX_INFO");
  // A terminal popup waits for its end only within the time-out.
  SetStates(state::kTerminal, state::kTerminal);
  shell.pollCounter = 0;
  rx = "x<POPUP>y</TX>";
  RXProcess(rx, form, shell);
  EXPECT_EQ(rx, "x<POPUP>y</TX>");
  // Here, unlike the form wait above, a counter equal to the time-out is enough for the terminal
  // popup to be taken, and its block is replaced by a DO_POPUP reference.
  shell.pollCounter = settings.timeout;
  RXProcess(rx, form, shell);
  EXPECT_EQ(rx, "");
  EXPECT_EQ(model().texts.msData, "x<DO_POPUP INDEX=1>y</TX>");
}

// When drawing throws, one box reports the error and the start of the transmission, and rx is
// replaced by "<TERMINAL>". The next dispatch draws that text in terminal mode.
TEST_F(RxProcessTest, AnErrorStepsTheScreenDownToTerminalMode) {
  SetStates(state::kFormActive, state::kMenu);
  form.onCall = [](const std::string& name, ScreenModel&) {
    if (name == "FormRXProcessMaster") throw VbError(vberr::kSubscriptOutOfRange);
  };
  std::string rx = "<FORM TYPE=MENU><C ACTION=1>One</TX>";
  RXProcess(rx, form, shell);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            "ERROR in processing a server transmission.  To prevent 'freezing' the screen will "
            "now step down to simple terminal mode. Please try to recover from there by "
            "navigating back to a home menu or other home screen with your Quit and/or Exit "
            "keys/codes/characters.  Close this App only as a last resort.\r\n\r\nSystem "
            "message is:\r\n9, Subscript out of range\r\n\r\nOffending transmission begins "
            "with:\r\n<FORM TYPE=MENU><C ACTION=1>One</TX>");
  // The recovery depends on this replacement text. With the hook removed, dispatching it must
  // reach TerminalDraw.
  EXPECT_EQ(rx, "<TERMINAL>");
  form.onCall = nullptr;
  form.calls.clear();
  RXProcess(rx, form, shell);
  Check(
      {.state = state::kTerminal, .formState = state::kTerminal, .calls = kTerminal, .pending = ""},
      rx);

  // Errors of the readers themselves: an action code past the sub-action table.
  SetStates(state::kFormActive, state::kFunction);
  // The second part of ACTION=500|2 points past the sub-action table. The reader's own subscript
  // error takes the same recovery path as an error thrown by the form.
  rx = "<FORM TYPE=FUNCTION><PROGRAM NAME=X><POSITION TOP=5 LEFT=2 ACTION=500|2><TEXTBOX>"
       "</TX>";
  RXProcess(rx, form, shell);
  EXPECT_EQ(rx, "<TERMINAL>");
  EXPECT_NE(dialogs.boxes.back().text.find("9, Subscript out of range"), std::string::npos);
}

// The first form leaves FUNCTION. After the layout has set UPDATE, a REFRESH transmission keeps
// the parsed rows, rewrites only the header in row 1 with Page2, and sets REFRESH as the form
// state. The "Y" in attribute 12 is set on every row shown.
TEST_F(RxProcessTest, ANextQueryPageRefreshesTheForm) {
  SetStates(state::kFormActive, state::kUpdate);
  Dispatch(
      "<FORM TYPE=FUNCTION><FORMHEADER>Query,Page1,TCL<PROGRAM NAME=Q>"
      "<POSITION TOP=3 LEFT=1>Query text<POSITION TOP=3 LEFT=100><TEXTBOX ACTION=0></TX>");
  EXPECT_EQ(states().msFormState, "FUNCTION");
  states().msFormState = state::kUpdate;  // as the data-entry layout leaves it
  form.calls.clear();
  const std::string pending = Dispatch("<REFRESH><FORMHEADER>Query,Page2,TCL</TX>");
  Check({.state = state::kFormActive,
         .formState = state::kRefresh,
         .calls = kMaster,
         .rows = {{1, "FORMHEADER|||Query|Page2|TCL||||||Y"},
                  {3, "LABEL||FIXED|Query text|3|1|20|||1||Y"},
                  {4, "TEXTBOX|0|1||3|100||||0||Y"},
                  {5, "/TX|||||||||||Y"}},
         .pending = ""},
        pending);
  // A refresh named in the FORM tag; after a search it updates the form instead.
  states().msState = state::kSearch;
  // With msState SEARCH, a FORM tag of type REFRESH sets UPDATE and FORM_ACTIVE instead.
  Dispatch("<FORM TYPE=REFRESH><FORMHEADER>Query,Page3,TCL</TX>");
  EXPECT_EQ(states().msFormState, "UPDATE");
  EXPECT_EQ(states().msState, "FORM_ACTIVE");
}

// In a grid row state, a POSITION matching field row 3 (TOP 3, LEFT 20) changes that field's
// value. Its EXTERNAL record comes before the grid cell's ENTRY, and msState2 flags the change.
TEST_F(RxProcessTest, AnExternalChangeRedrawsTheFieldsBeforeTheGridCells) {
  SetStates(state::kFormActive, state::kFunction);
  Dispatch(
      "<FORM TYPE=FUNCTION><PROGRAM NAME=X><POSITION TOP=3 LEFT=20 ACTION=1><TEXTBOX>a"
      "<GRID TOP=5 ACTION=2><COLUMN WIDTH=5>A</TX>");
  SetStates(state::kGridUpdateRow, state::kUpdate);
  model().items.lastEntryNumber = 2;
  model().grid.SetRows(4);
  form.calls.clear();
  const std::string pending =
      Dispatch("<POSITION TOP=3 LEFT=20>changed<GRIDCELL COL=1 ROW=1>x</TX>");
  Check({.state = state::kGridUpdateRow,
         .state2 = state::kExternalChange,
         .calls = kMaster,
         .cells = "EXTERNAL 0,3 \nENTRY 1,1 x\n",
         .pending = ""},
        pending);
  EXPECT_EQ(spec().Get(3, 4), "changed");
  EXPECT_EQ(model().grid.TextMatrix(1, 1), "");  // the redraw saw no grid cells
}

// With a yes/no box as msState2 and either answer waiting to be sent, an end marker alone leads to
// the master draw. Calls are not cleared between the two dispatches.
TEST_F(RxProcessTest, AGridStateAfterABoxAnswer) {
  SetStates(state::kGridHorizontal, state::kUpdate, state::kMsgBoxYesNo);
  shell.dataToSend = "n\r";
  Dispatch("</TX>");
  EXPECT_EQ(form.CallNames(), kMaster);
  shell.dataToSend = "Y\r";
  Dispatch("</TX>");
  EXPECT_EQ(form.CallNames(), kMaster);
}

// The monitor holds a reference to settings, so switching settings.monitor off takes effect
// without rebuilding it. After that, nothing more is logged.
TEST_F(RxProcessTest, TheDecisionsAreLoggedWhileTheMonitorIsOn) {
  SetStates(state::kTerminal, state::kTerminal);
  Dispatch("abc");
  SetStates(state::kFormActive, state::kMenu);
  Dispatch("<MSGBOX TYPE=INFO>x</TX>");
  EXPECT_NE(monitor.Text().find("PROCESS: continuing with State=TERMINAL:"), std::string::npos);
  EXPECT_NE(monitor.Text().find("PROCESS: GUI MESSAGEBOX TRAP activating"), std::string::npos);
  settings.monitor = false;
  monitor.Clear();
  Dispatch("<MSGBOX TYPE=INFO>x</TX>");
  EXPECT_EQ(monitor.Text(), "");
}

}  // namespace
}  // namespace orvik::client
