/*
 * Runs one pass of the screen form's conversation after a transmission. FormRXProcessMaster reads
 * msState once, Dispatch picks a handler for it, and CommonEnd then clears the awaiting-reply,
 * grid-confirm-skip, focus-by-program and busy flags, except on the paths that return false. The
 * handlers share ScreenStates (msState, msState2, msStatePrevious, msFormState), and they reply
 * through Send. A multi-row entry spans passes: SendActionCode sends its first row and records it
 * in entryRowFirst_, and each later pass in kFormEntryRows sends the next row. yesNoCount_ counts
 * yes/no passes in a row, and it decides whether a box's answer carries the end of send.
 */
#include "client/core/screen/screen_conversation.h"

#include "client/core/base/string_works.h"
#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

bool IsOneOf(const State& s, std::initializer_list<StateName> names) {
  for (StateName name : names)
    if (s == name) return true;
  return false;
}

}  // namespace

ControlRecord& ScreenConversation::Entry(std::int32_t index) {
  // A negative index or one past the table throws kSubscriptOutOfRange, so a bad lastSentEntry or
  // tag goes to the dispatcher as a VbError instead of reading outside the vector.
  std::vector<ControlRecord>& entries = p_.controls.entries;
  if (index < 0 || index >= static_cast<std::int32_t>(entries.size()))
    throw VbError(vberr::kSubscriptOutOfRange);
  return entries[static_cast<std::size_t>(index)];
}

// A control's default property: a check box's value, any other control's text.
std::string ScreenConversation::ValueOf(const ControlRecord& control) {
  // A check box's value is sent as decimal text, so a ticked value of 1 goes out as "1".
  return control.kind == ControlKind::kCheckBox ? std::to_string(control.value) : control.caption;
}

std::int32_t ScreenConversation::ActionOf(const ControlRecord& control) const {
  // The control's tag, read as a number, is its row in entrySpec; that row's action attribute,
  // also read as a number, is the action code.
  return LongOf(p_.model.entrySpec.Get(LongOf(control.tag), attr::kAction));
}

void ScreenConversation::Send(const std::string& text) { p_.shell.Send(text); }

void ScreenConversation::FormRXProcessMaster() {
  ScreenStates& st = p_.model.states;
  // The count resets on any pass that is not a yes/no box, so it counts only such passes in a row.
  // The state is copied before dispatch because the handlers reassign msState.
  if (st.msState != state::kMsgBoxYesNo) yesNoCount_ = 0;
  const State s = st.msState;
  if (Dispatch(s)) CommonEnd();
}

bool ScreenConversation::Dispatch(const State& s) {
  ScreenStates& st = p_.model.states;
  ShellContext& context = p_.shell.Context();
  const ClientSettings& settings = context.settings;
  if (s == state::kFormActive) {
    Draw();
  } else if (s == state::kFormSendActionCode) {
    SendActionCode();
  } else if (s == state::kFormEntryRows) {
    SendEntryRow();
  } else if (s == state::kGridAddOn) {
    if (p_.model.layout.msGridType != "READONLY") {
      // Leaving an editable grid sends the exit command. The next transmission's pass then arrives
      // in kGridEscape and runs GridEscape.
      st.msState = state::kGridEscape;
      Send(settings.exitCommand + "\r\n");  // a fixed line end, not EOS
    }
  } else if (IsOneOf(s, {state::kGridUpdateRow, state::kGridUpdateRowEnd, state::kGridInsertRow,
                         state::kGridDeleteRow, state::kGridVertical, state::kGridHorizontal})) {
    return GridStep();
  } else if (s == state::kGridEscape) {
    if (st.msFormState == state::kUpdate) {
      GridEscape();
    } else {
      // Nothing is sent and the states stay, but the keyboard is not left locked.
      context.dialogs.MessageBox(kInvalidProtocolBox, BoxButtons::kOk, BoxIcon::kNone);
    }
  } else if (s == state::kMsgBoxError) {
    MessageBoxError();
  } else if (s == state::kMsgBoxInfo) {
    context.dialogs.MessageBox(p_.model.texts.msDialog, BoxButtons::kOk, BoxIcon::kInformation);
    // Pending events run once after the box. The earlier state then comes back, and a bare end of
    // send acknowledges the message.
    p_.ProcessEventsOnce();
    RestoreAfterBox();
    Send(settings.eos);
  } else if (s == state::kMsgBoxYesNo) {
    MessageBoxYesNo();
  } else if (s == state::kErrorFunction) {
    st.msState = state::kFormActive;
    context.dialogs.MessageBox(p_.model.texts.msDialog, BoxButtons::kOk, BoxIcon::kExclamation);
    Send("y" + settings.eos);
  } else if (s == state::kRecovery) {
    // Recovery only restores the previous state; nothing is sent.
    st.msState = st.msStatePrevious;
  } else if (s == state::kAppOffOk) {
    context.dialogs.MessageBox(kLoggedOffCleanlyBox, BoxButtons::kOk, BoxIcon::kNone);
    actions_.Unload();
  } else if (s == state::kAppOffError) {
    st.msState = state::kFormActive;
    if (context.dialogs.MessageBox(kUnfinishedBusinessBox, BoxButtons::kYesNo,
                                   BoxIcon::kExclamation) == BoxAnswer::kNo) {
      actions_.Unload();
    }
  }
  return true;
}

void ScreenConversation::SendActionCode() {
  ScreenModel& m = p_.model;
  const std::string& eos = p_.shell.Context().settings.eos;
  const std::int32_t last = p_.focus.lastSentEntry;
  ControlRecord& sent = Entry(last);
  const std::int32_t row = LongOf(sent.tag);
  // Below 2 in column 1 of the action's subActions row means a single value: it is sent alone, and
  // the form goes back to active.
  if (m.subActions.Get(ActionOf(sent), 1) < 2) {
    m.states.msState = state::kFormActive;
    m.items.miFormItem = row;
    Send(OneLine(ValueOf(sent)) + eos);
    return;
  }
  m.states.msState = state::kFormEntryRows;
  // The rows end at the last sent entry. For example, last 7 and a field attribute of 3 give a
  // first row of 5, so entries 5, 6 and 7 go out one per pass. Earlier rows whose value is empty
  // become a single space; the last row is left as it is.
  entryRowFirst_ = last - LongOf(m.entrySpec.Get(row, attr::kField)) + 1;
  for (std::int32_t k = entryRowFirst_; k <= last - 1; ++k) {
    ControlRecord& control = Entry(k);
    if (ValueOf(control).empty()) control.caption = " ";
  }
  entryRowNext_ = entryRowFirst_;
  ControlRecord& first = Entry(entryRowNext_);
  m.items.miFormItem = LongOf(first.tag);
  Send(OneLine(ValueOf(first)) + eos);
}

void ScreenConversation::SendEntryRow() {
  ScreenModel& m = p_.model;
  ++entryRowNext_;
  const std::int32_t last = p_.focus.lastSentEntry;
  const std::int32_t rows = m.subActions.Get(ActionOf(Entry(last)), 1);
  // The test is true when the next row is first + rows - 1. For example, with first 5 and rows 3,
  // the passes send 6 and then 7; at 7, 7 - 3 + 1 = 5, so the state returns to active, msState2
  // becomes kRowsEnd, and miFormItem takes the last entry's row.
  if (entryRowNext_ - rows + 1 == entryRowFirst_) {
    m.states.msState = state::kFormActive;
    m.states.msState2 = state::kRowsEnd;
    m.items.miFormItem = LongOf(Entry(last).tag);
  } else {
    m.items.miFormItem = LongOf(Entry(entryRowNext_).tag);
  }
  Send(OneLine(ValueOf(Entry(entryRowNext_))) + p_.shell.Context().settings.eos);
}

void ScreenConversation::GridEscape() {
  ScreenModel& m = p_.model;
  FormControls& c = p_.controls;
  actions_.GridActionsDraw();
  m.gridCursor.editRow = 1;
  m.gridCursor.editCol = 0;
  GridModel& grid = m.grid;
  grid.scrollBars = 2;
  grid.SetCol(0);
  grid.SetRow(1);
  grid.SetTopRow(1);
  const std::int32_t gridEntry = LongOf(grid.tag);
  ControlRecord& control = Entry(gridEntry);
  control.caption.clear();
  // The grid's own entry control is parked off screen, empty and enabled, and it takes the focus
  // in place of the grid.
  control.left = -9999;  // off the screen
  control.enabled = true;
  control.backColour = QBColor(11);
  p_.focus.focusEntry = gridEntry;
  for (std::int32_t k = 1; k <= gridEntry - 1; ++k) {
    ControlRecord& entry = Entry(k);
    // Entry controls before the grid are enabled only where their entry type, read as a number, is
    // not negative.
    entry.enabled = Val(m.entrySpec.Get(LongOf(entry.tag), attr::kEntryType)) >= 0;
    entry.backColour = QBColor(15);
  }
  for (ControlRecord& button : c.gridRow) button.visible = true;
  c.fnFile.enabled = true;
  c.fnFile.caption = "&File";
  c.fnExit.enabled = false;
  c.fnExit.caption = "E&xit";
  m.gridArea.mnGridRows = 0;
  p_.focus.gridConfirmSkip = true;
  if (p_.focus.formActive) {
    p_.window.FocusEntryControl(gridEntry);
  } else {
    // When the form is not active, the focus cannot be set yet, so it is left to be set when the
    // form activates.
    p_.focus.focusOnActivate = 1;
  }
  m.states.msState2 = state::kGridEscape;
  m.states.msState = state::kFormActive;
}

void ScreenConversation::RenumberGridRows() {
  GridModel& grid = p_.model.grid;
  // Inserting or removing a row shifts every row below it, so column 0 is rewritten from the
  // current row to the last; row i reads i.
  for (std::int32_t i = grid.Row(); i <= grid.Rows() - 1; ++i)
    grid.SetTextMatrix(i, 0, std::to_string(i));
}

bool ScreenConversation::GridStep() {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  GridModel& grid = m.grid;
  FormControls& c = p_.controls;
  // A condition left by a yes/no box or a sent CR is cleared. An external change first redraws the
  // data-entry layout and lets events run.
  if (st.msState2 == state::kMsgBoxYesNo || st.msState2 == state::kMsgBoxCrSent) {
    st.msState2.clear();
  } else if (st.msState2 == state::kExternalChange) {
    actions_.FunctionDraw();
    p_.ProcessEventsOnce();
    p_.focus.gridConfirmSkip = true;
    st.msState2.clear();
  }
  if (st.msState == state::kGridInsertRow) {
    grid.AddItem("", grid.Row());
    ++m.gridArea.mnGridRows;
    grid.SetCellAlignment(kAlignRightCentre);
    RenumberGridRows();
    // On GuiPlus, the insert ends here; otherwise the row buttons hide, and the pass goes on as an
    // update of the new row.
    if (m.layout.mbGuiPlus) {
      // The row is in: the common end frees the keyboard, which nothing else would.
      st.msState = state::kFormActive;
      return true;
    }
    for (ControlRecord& button : c.gridRow) button.visible = false;
    st.msState = state::kGridUpdateRow;
  } else if (st.msState == state::kGridDeleteRow) {
    grid.RemoveItem(grid.Row());
    --m.gridArea.mnGridRows;
    grid.SetCellAlignment(kAlignRightCentre);
    RenumberGridRows();
    st.msState = state::kFormActive;
    p_.shell.SetAwaitingReply(false);
    // Returning false skips the common end; only the awaiting-reply flag is cleared, and the busy
    // pointer and the focus flags stay as they were.
    return false;
  } else if (st.msState == state::kGridVertical || st.msState == state::kGridHorizontal) {
    st.msState = Confirmed(st.msState.name());
  } else if (st.msState == state::kGridUpdateRow) {
    for (ControlRecord& button : c.gridRow) button.visible = false;
  }
  actions_.GridActionsDraw();
  if (st.msState == state::kGridUpdateRowEnd) {
    st.msState = state::kFormActive;
    grid.scrollBars = 2;
    grid.SetCol(0);
    ControlRecord& control = Entry(LongOf(grid.tag));
    control.caption.clear();
    double offset = grid.RowHeight(0);
    // The offset is the header row's height plus the heights of the rows from TopRow up to the
    // current row. For example, TopRow 1 and Row 3 give h0 + h1 + h2, which puts the control on
    // the current row's top edge.
    for (std::int32_t r = grid.TopRow(); r < grid.Row(); ++r) offset += grid.RowHeight(r);
    control.top = grid.top + offset;
    control.left = grid.left;
    control.width = 2 * p_.shell.Context().cellWidth;
    grid.SetColSel(grid.Cols() - 1);
    for (ControlRecord& button : c.gridRow) button.visible = true;
  }
  return true;
}

void ScreenConversation::MessageBoxError() {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  ShellContext& context = p_.shell.Context();
  st.msState2 = state::kMsgBoxCrSent;
  p_.focus.lastSentRefused = true;
  const std::string& dialog = m.texts.msDialog;
  context.dialogs.MessageBox(dialog, BoxButtons::kOk, BoxIcon::kExclamation);
  // The test ignores case. On a match, a second, critical box quotes the message, and the
  // emergency exit runs before any reply is sent.
  if (FindNoCase(dialog, "software condition") != std::string::npos) {
    context.dialogs.MessageBox(std::string(kServerStopBox) + "\r\n\r\n\"" + dialog + "\"",
                               BoxButtons::kOk, BoxIcon::kCritical);
    p_.shell.EmergencyExit();
    return;
  }
  if (IsOneOf(st.msStatePrevious,
              {state::kGridInsertRow, state::kFormSendActionCode, state::kGridDeleteRow})) {
    st.msState = state::kFormActive;
  } else if (st.msFormState == state::kNomNew || st.msFormState == state::kUpdate) {
    // The refused value is forgotten, so that the entry goes out again once corrected; a
    // screen whose entry controls are not laid out has none to forget.
    const std::int32_t focus = p_.focus.focusEntry;
    const bool laidOut =
        focus >= 0 && focus < static_cast<std::int32_t>(p_.controls.entries.size());
    // Column 4 of the focused entry's row is emptied only when the state before was not a grid
    // state. The focus then goes back to the entry that was sent.
    if (!st.msStatePrevious.IsGrid() && laidOut) m.entrySpec.Set(LongOf(Entry(focus).tag), 4, "");
    p_.focus.focusEntry = p_.focus.lastSentEntry;
    st.msState = st.msStatePrevious;
  } else {
    st.msState = st.msStatePrevious;
  }
  Send(context.settings.eos);
  // On a menu, the selection focus is set after the reply has gone.
  if (st.msFormState == state::kMenu) p_.window.FocusAltSelect(false);
}

void ScreenConversation::MessageBoxYesNo() {
  ScreenStates& st = p_.model.states;
  ShellContext& context = p_.shell.Context();
  const ClientSettings& settings = context.settings;
  if (st.msFormState == state::kNomNew || st.msFormState == state::kUpdate) actions_.FunctionDraw();
  ++yesNoCount_;
  // This runs before msState2 is set, so msStatePrevious takes the condition left by the pass
  // before. On a second box in a row, that condition is "MSGBOX_YESNO".
  RestoreAfterBox();
  st.msState2 = state::kMsgBoxYesNo;
  const BoxAnswer answer =
      context.dialogs.MessageBox(p_.model.texts.msDialog, BoxButtons::kYesNo, BoxIcon::kQuestion);
  // A second box in a row is answered without the end of send.
  const std::string end = yesNoCount_ < 2 ? settings.eos : std::string();
  if (answer == BoxAnswer::kYes) {
    // Only on the first box in a row, and only when the pending data is exactly the quit command
    // plus the end of send, does Yes mark msState2 as kQuit.
    if (yesNoCount_ < 2 && context.dataToSend == settings.quitCommand + settings.eos)
      st.msState2 = state::kQuit;
    Send("Y" + end);
  } else {
    Send("N" + end);
  }
}

// The state before the box comes back (the dispatcher kept it in msStatePrevious), and the
// pending condition moves into msStatePrevious: after two yes/no boxes in a row it reads
// "MSGBOX_YESNO", which tells the entry handlers to let the next validation pass.
void ScreenConversation::RestoreAfterBox() {
  ScreenStates& st = p_.model.states;
  // The order matters: msState must read msStatePrevious before that field is overwritten with
  // msState2.
  st.msState = st.msStatePrevious;
  st.msStatePrevious = st.msState2;
}

void ScreenConversation::Draw() {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  const State& kind = st.msFormState;
  // A menu or a new data-entry screen is a screen of its own; a refresh or an update
  // redraws the one the guards were set on.
  if (kind == state::kMenu || kind == state::kFunction) st.ForgetEntryGuards();
  if (kind == state::kMenu) {
    if (st.msState2 == state::kPopup) {
      // The popups of the menu before go: none is left open out of reach.
      actions_.PopupsClear();
      actions_.OpenPopup(1);
      st.msState2.clear();
    } else {
      actions_.MenuDraw();
    }
  } else if (kind == state::kFunction || kind == state::kRefresh) {
    // The popups are cleared only when some are open.
    if (m.mnPopups > 0) actions_.PopupsClear();
    actions_.FunctionDraw();
    st.msState2.clear();
  } else if (IsOneOf(kind, {state::kUpdate, state::kNomNew, state::kNominate})) {
    actions_.FunctionDraw();
    st.msState2.clear();
  }
}

void ScreenConversation::CommonEnd() {
  p_.shell.SetAwaitingReply(false);
  p_.focus.gridConfirmSkip = false;
  p_.focus.focusByProgram = false;
  p_.shell.SetBusyPointer(false);
}

}  // namespace orvik::client
