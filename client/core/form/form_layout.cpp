/*
 * Draws a data-entry screen from the rows of the entry spec table. FunctionDraw clears the
 * previous screen when a new one starts (Reset), places each changed row by its type (ItemPass)
 * and closes any grid columns. It then runs the first state transition, loads any grid fill and
 * runs EntryProgress. Last come the navigation history and the second transition. Each statement
 * that may raise a VbError goes through Step, which reports the error and, once the third error is
 * reached, refuses every later statement, so the draw ends early. errors_, gridColumnPlaced_ and
 * firstOpen_ carry state between these steps within one draw.
 */
#include "client/core/form/form_layout.h"

#include <cmath>

#include "client/core/base/colours.h"
#include "client/core/entry/entry_controls.h"
#include "client/core/grid/grid_layout.h"
#include "client/core/markup/markup.h"
#include "client/core/receive/grid_fill.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

constexpr const char* kDrawErrorRepeat =
    "Additional problem of repeating error, maybe stuck in a loop.  \r\nNow on repeat no. ";
constexpr const char* kDrawErrorRepeatEnd =
    ".  If repeat no. gets up to 3, this program will do an escape which may result in an "
    "incomplete screen display.";
constexpr const char* kDrawErrorDeveloper =
    "\r\n\r\nADDITIONAL INFO FOR DEVELOPERS: OrvikLink is temporarily delaying a probable crash "
    "to give you a chance to look at the direct monitor window (SHIFT+F12).";
// The count at which the draw gives up: the third error's Step returns false, and no later Step
// runs its statement.
constexpr int kLastError = 3;

}  // namespace

// A position beyond the style list yields a reference to one static empty string, so callers need
// not check the list's size.
const std::string& FunctionLayout::Style(std::size_t position) const {
  static const std::string kNone;
  const StyleFields& fields = p_.model.items.styleFields;
  return position < fields.size() ? fields[position] : kNone;
}

// Each error raises errors_ and shows a message. The first error's message has the number and
// description, and later ones have the repeat text with the count. Example: on the first error
// errors_ becomes 1 and Step returns true, so the draw continues; on the third, errors_ becomes 3
// and Step returns false.
bool FunctionLayout::Step(const std::function<void()>& statement) {
  if (errors_ >= kLastError) return false;
  try {
    statement();
    return true;
  } catch (const VbError& e) {
    ++errors_;
    ShellContext& context = p_.shell.Context();
    std::string text = errors_ == 1 ? "ERROR: " + std::to_string(e.number()) + ", " +
                                          e.description() + "\r\n\r\n" + kDrawErrorFirst
                                    : std::string(kDrawErrorRepeat) + std::to_string(errors_) +
                                          kDrawErrorRepeatEnd;
    if (context.settings.devMsg) text += kDrawErrorDeveloper;
    context.dialogs.MessageBox(text, BoxButtons::kOk, BoxIcon::kExclamation);
    return errors_ < kLastError;
  }
}

// errors_ starts at zero for each draw, so limits reached on an earlier screen do not carry over.
void FunctionLayout::FunctionDraw() {
  ScreenStates& st = p_.model.states;
  errors_ = 0;
  p_.focus.focusByProgram = true;
  const bool newScreen = st.msFormState == state::kFunction || st.msFormState == state::kRefresh;
  // Only a Function or Refresh screen is new and gets Reset; an Update screen just gets the File
  // caption back as "&File" if EntryProgress had changed it to "OK".
  if (!newScreen) {
    if (st.msFormState == state::kUpdate && p_.controls.fnFile.caption != "&File")
      p_.controls.fnFile.caption = "&File";
  } else {
    Reset();
  }
  // Reset's own Steps may already have used up the errors.
  if (errors_ >= kLastError) return;
  gridColumnPlaced_ = false;
  ItemPass();
  if (errors_ >= kLastError) return;
  // gridColumnPlaced_ is set whenever ItemPass met a grid column row, even one whose placing
  // failed.
  if (gridColumnPlaced_ && !Step([&] { CloseGridColumns(p_); })) return;
  // The grid entry's text boxes beyond those this screen handed out stay hidden.
  if (st.msFormState == state::kFunction) {
    for (std::int32_t k = 0; k <= p_.model.items.lastEntryNumber; ++k) {
      if (HasEntryControl(p_.controls, k)) EntryControl(p_.controls, k).tabIndex = k;
    }
  }
  // This must run before EntryProgress, which chooses buttons and focus from the transitioned
  // state (FunctionOpen, Update or NomNew).
  FirstTransition();
  if (!p_.model.items.gridFillText.empty() &&
      !Step([&] { GridFillLoad(p_.model, p_.shell.Context()); }))
    return;
  p_.focus.focusByProgram = false;
  if (!Step([&] { EntryProgress(); })) return;
  if (st.msState2 == state::kMsgBoxCrSent) st.msState2.clear();
  // Whatever focus request EntryProgress left is dropped here, so it never carries over to the
  // next draw.
  p_.model.items.focusRequest = false;
  if (!st.msState.IsGrid()) st.msState = state::kFormActive;
  s_.navBusy = true;
  if (!Step([&] { NavigationHistory(); })) return;
  // This runs after NavigationHistory, so the history still sees FunctionOpen rather than Update.
  SecondTransition();
  // The previous state is recorded after both transitions. A new screen therefore leaves Nominate
  // or Update as the previous state for the next draw.
  st.msFormStatePrevious = st.msFormState;
  p_.model.layout.msProgramPrevious = p_.model.layout.msPickProgram;
  p_.window.ControlsChanged();
  p_.ProcessEventsOnce();
  s_.navBusy = false;
  // newFormStarted, set by Reset, lasts only for this draw, so DoneMarks skips marking on a
  // screen's first draw only.
  s_.newFormStarted = false;
}

void FunctionLayout::Reset() {
  ScreenModel& m = p_.model;
  FormControls& c = p_.controls;
  ShellContext& context = p_.shell.Context();
  const double cellWidth = context.cellWidth;
  const double cellHeight = p_.shell.CellHeight();
  m.items.lastEntryNumber = 0;
  p_.focus.focusEntry = 0;
  m.gridCursor.editRow = m.gridCursor.editCol = 0;
  s_.lastHighlighted = -1;
  s_.focusedEntry = -1;
  // Read by DoneMarks, which marks nothing while it is true.
  s_.newFormStarted = true;
  // Every entry control of the screen before goes: element 0 stays, hidden, and is no
  // entry of this screen until one is numbered 0.
  for (ControlRecord& control : c.entries) control.visible = false;
  c.entries.resize(1);
  c.entries[0].kind = ControlKind::kTextBox;
  c.entries[0].tag.clear();
  // Only a Function screen sets the window. A BOX screen's geometry is given in cells and
  // multiplied by the cell width and height; any other screen is maximized.
  if (m.states.msFormState == state::kFunction) {
    Step([&] { c.backColour = LongOf(Val(Style(5))); });
    p_.surface.SetCursor(0, 0, 0, 0, false);  // the terminal's cursor
    if (m.layout.msFormScreen == "BOX") {
      p_.window.SetBoxGeometry(m.layout.mnBoxLeft * cellWidth, m.layout.mnBoxTop * cellHeight,
                               m.layout.mnBoxWidth * cellWidth, m.layout.mnBoxHeight * cellHeight);
    } else {
      p_.window.SetMaximized();
    }
  }
  s_.descLabelIndex.assign(31, 0);
  m.items.textEntriesUsed = 0;
  s_.commandUsed = s_.comboUsed = s_.checkUsed = 0;
  for (ControlRecord& label : c.menu.narratives) label.visible = false;
  s_.descLabelsLoaded = 0;
  m.grid.visible = false;
  Step([&] { GridReset(p_); });
  // The colour is set again after GridReset, and the surface is cleared with it.
  Step([&] { c.backColour = LongOf(Val(Style(5))); });
  // A new back colour clears what the terminal or the menu drew on the form.
  p_.surface.Clear(c.backColour);
  c.picture.clear();
  p_.window.ClearBackgroundPicture();
  p_.ProcessEventsOnce();
  MenuControls& menu = c.menu;
  menu.header.visible = menu.altPanel.visible = false;
  menu.header.enabled = menu.altPanel.enabled = false;
  for (ControlRecord& title : c.titles) title.visible = false;
  // The buttons sit 1.3 cell heights down when the auto header is done, otherwise at the top.
  PlaceFunctionButtons(m.items.autoHeaderDone ? std::round(cellHeight * 1.3) : 0);
  for (ControlRecord& header : c.formHeader) {
    header.visible = false;
    header.opaque = true;
    Step([&] { header.backColour = LongOf(Val(Style(4))); });
    header.foreColour = QBColor(15);
  }
  for (ControlRecord& label : menu.items) label.visible = false;
  p_.ProcessEventsOnce();
  // The background picture in 7 x 5 tiles, each a little larger than its step.
  const double stepX = 76 * cellWidth / 6;
  const double stepY = 25 * cellHeight / 4;
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 4; ++j)
      p_.window.PaintBackgroundTile(i * stepX, j * stepY, 80 * cellWidth / 6, 26 * cellHeight / 4);
  }
  m.states.msState2.clear();
}

// All five buttons share one top, a width of 8% of the scale width and a height of 1.2 cells.
// Example: a width of 1000 gives buttons 80 wide, with Exit at 880, Quit at 800, File at 720, Sc
// Pr at 640 and Search at 560. Search is placed even when hidden.
void FunctionLayout::PlaceFunctionButtons(double top) {
  FormControls& c = p_.controls;
  const ClientSettings& settings = p_.shell.Context().settings;
  const double width = p_.surface.ScaleWidth();
  const double buttonWidth = width * 0.08;
  const double height = p_.shell.CellHeight() * 1.2;
  for (ControlRecord* button : {&c.fnExit, &c.fnQuit, &c.fnFile, &c.fnScreenPrint, &c.fnSearch}) {
    button->top = top;
    button->width = buttonWidth;
    button->height = height;
    button->kind = ControlKind::kButton;
  }
  c.fnScreenPrint.visible = true;
  c.fnScreenPrint.caption = "Sc &Pr(F11)";
  c.fnSearch.visible = !settings.searchTextAny.empty() || !settings.searchCustom.empty();
  c.fnSearch.caption = "&Search";
  c.fnFile.visible = true;
  c.fnFile.enabled = false;
  // A caption already set is kept.
  if (c.fnFile.caption.empty()) c.fnFile.caption = "&File";
  c.fnQuit.visible = true;
  c.fnQuit.enabled = false;
  c.fnQuit.caption = "&Quit";
  c.fnExit.visible = true;
  c.fnExit.enabled = true;
  // Exit starts as the cancel button; EntryProgress moves cancel to Quit when the screen opens.
  c.fnExit.isCancel = true;
  c.fnQuitIsCancel = false;
  c.fnExit.caption = "E&xit";
  // Right to left, with no gap.
  c.fnExit.left = width - 1.5 * buttonWidth;
  c.fnQuit.left = c.fnExit.left - buttonWidth;
  c.fnFile.left = c.fnQuit.left - buttonWidth;
  c.fnScreenPrint.left = c.fnFile.left - buttonWidth;
  c.fnSearch.left = c.fnScreenPrint.left - buttonWidth;
}

// A row not marked changed ("Y") counts as IGNORE and is skipped, and so an unchanged END row does
// not stop the pass. Only the first changed END row ends it.
void FunctionLayout::ItemPass() {
  EntrySpecTable& spec = p_.model.entrySpec;
  for (std::int32_t row = 1; row <= kEntryRows; ++row) {
    const std::string type =
        spec.Get(row, attr::kChanged) == "Y" ? spec.Get(row, attr::kType) : "IGNORE";
    if (type == item::kEnd) break;
    bool go = true;
    if (type == item::kLabel) {
      go = Step([&] { PlaceLabel(row); });
    } else if (type == item::kTextBox || type == item::kCommand || type == item::kCombo || type == item::kCheck) {
      go = Step([&] { PlaceEntry(row); });
    } else if (type == item::kFormHeader) {
      go = Step([&] { PlaceFormHeader(row); });
    } else if (type == item::kGrid) {
      go = Step([&] { PlaceGrid(p_, s_, row); });
    } else if (type == item::kGridColumn) {
      go = Step([&] { PlaceGridColumn(p_, row); });
      gridColumnPlaced_ = true;
    } else if (type == item::kDoPopup) {
      go = Step([&] {
        const std::int32_t slot = LongOf(Val(spec.Get(row, attr::kAction)));
        p_.model.popups.Get(slot);  // a slot outside 1..5 is subscript error 9
        openPopup_(slot);
      });
    }
    // A false Step means the error limit is reached, so the rest of the rows are left unplaced.
    if (!go) return;
  }
}

// With an action code, Function or Refresh becomes FunctionOpen with Function recorded as
// previous, and any other state becomes Update. Without one, and with no external change, Update
// or Nominate becomes NomNew.
void FunctionLayout::FirstTransition() {
  ScreenStates& st = p_.model.states;
  const State kind = st.msFormState;
  if (p_.model.items.mbActionCode) {
    if (kind == state::kFunction || kind == state::kRefresh) {
      st.msFormState = state::kFunctionOpen;
      st.msFormStatePrevious = state::kFunction;
    } else {
      st.msFormState = state::kUpdate;
      st.msFormStatePrevious = kind;
    }
  } else if (st.msState2 != state::kExternalChange &&
             (kind == state::kUpdate || kind == state::kNominate)) {
    // After a message box's carriage return on an Update screen, the draw counts as newly started,
    // so DoneMarks marks nothing.
    if (kind == state::kUpdate && st.msState2 == state::kMsgBoxCrSent) s_.newFormStarted = true;
    st.msFormState = state::kNomNew;
    st.msFormStatePrevious = kind;
  }
}

// Example: a new screen with an action code goes Function, FunctionOpen, Update; one without goes
// Function, Nominate.
void FunctionLayout::SecondTransition() {
  ScreenStates& st = p_.model.states;
  if (st.msFormState == state::kFunctionOpen) {
    st.msFormState = state::kUpdate;
  } else if (st.msFormState == state::kFunction || st.msFormState == state::kRefresh) {
    st.msFormState = state::kNominate;
  }
}

}  // namespace orvik::client
