// The closing steps of a data-entry draw: which entries are open, which is marked done and
// which gets the focus, what the function buttons offer, and the navigation history.

#include <utility>

#include "client/core/base/colours.h"
#include "client/core/entry/entry_controls.h"
#include "client/core/form/form_layout.h"
#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "engine/functions/numbers.h"

namespace orvik::client {

// The type is read from the spec row that the entry's control maps to.
std::int32_t FunctionLayout::EntryType(std::int32_t entry) {
  return LongOf(p_.model.entrySpec.Get(RowOfEntry(p_.controls, entry), attr::kEntryType));
}

// An entry counts only when its row's type is non-negative and its field attribute is below 80.
bool FunctionLayout::Enterable(std::int32_t entry) {
  const std::int32_t row = RowOfEntry(p_.controls, entry);
  return Val(p_.model.entrySpec.Get(row, attr::kEntryType)) >= 0 &&
         Val(p_.model.entrySpec.Get(row, attr::kField)) < 80;
}

void FunctionLayout::EntryProgress() {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  FormControls& c = p_.controls;
  FormFocus& focus = p_.focus;
  // After a message box's carriage return, the entry last sent is recoloured. It becomes the entry
  // to focus unless a focus request already named one.
  if (st.msState2 == state::kMsgBoxCrSent) {
    if (HasEntryControl(c, focus.lastSentEntry))
      EntryControl(c, focus.lastSentEntry).backColour = QBColor(14);
    if (!m.items.focusRequest) m.items.miEntryNew = focus.lastSentEntry;
  }
  const bool open = st.msFormState == state::kUpdate || st.msFormState == state::kFunctionOpen;
  if (open) {
    // On opening, or when staying in Update, Exit is disabled and stops being the cancel button,
    // while Quit takes over cancel and File is enabled.
    if (st.msFormState == state::kFunctionOpen || st.msFormStatePrevious == state::kUpdate) {
      c.fnExit.enabled = false;
      c.fnExit.isCancel = false;
      c.fnQuit.enabled = true;
      c.fnQuitIsCancel = true;
      c.fnFile.enabled = true;
      c.fnFile.caption = "&File";
    }
    StepOpen();
  }
  // Only the first draw in NomNew relabels File as OK.
  if (st.msFormState == state::kNomNew && st.msFormStatePrevious != state::kNomNew) {
    c.fnQuit.enabled = true;
    c.fnFile.enabled = true;
    c.fnFile.caption = "OK";
    c.fnExit.enabled = false;
  }
  DoneMarks();
  // The open states focus through the open range; a new or NomNew screen focuses miEntryNew. Other
  // states move no focus.
  if (open) {
    FocusOpenScreen();
  } else if (st.msFormState == state::kFunction || st.msFormState == state::kRefresh ||
             st.msFormState == state::kNomNew) {
    FocusNewScreen();
  }
}

// openCount is the highest entry open to input. Example: last 5, openCount 2, last sent 2, entry 3
// without a control and entry 4 enterable: openCount becomes 4, miEntryNew becomes 4 and focus is
// requested.
void FunctionLayout::StepOpen() {
  ScreenModel& m = p_.model;
  ItemParserState& items = m.items;
  ScreenStates& st = m.states;
  const std::int32_t last = items.lastEntryNumber;
  // Only in FunctionOpen are all entries disabled first, so entries beyond openCount stay disabled
  // after the enabling loop.
  const auto disableAll = [&] {
    if (st.msFormState != state::kFunctionOpen) return;
    for (std::int32_t k = 0; k <= last; ++k) {
      if (HasEntryControl(p_.controls, k)) EntryControl(p_.controls, k).enabled = false;
    }
  };
  if (items.openType.empty()) {
    items.openCount = last;
  } else if (items.focusRequest) {
    disableAll();
    if (items.miEntryNew > items.openCount) items.openCount = items.miEntryNew;
  } else if (p_.focus.lastSentEntry == last) {
    items.openType.clear();
  } else if (p_.focus.lastSentEntry >= items.openCount) {
    disableAll();
    bool found = false;
    while (items.openCount < last) {
      ++items.openCount;
      if (HasEntryControl(p_.controls, items.openCount) && Enterable(items.openCount)) {
        found = true;
        break;
      }
    }
    if (found) {
      items.miEntryNew = items.openCount;
      items.focusRequest = true;
    } else {
      items.openCount = last;
    }
  }
  firstOpenFound_ = false;
  firstOpen_ = 0;
  for (std::int32_t k = 1; k <= items.openCount && k <= last; ++k) {
    if (!HasEntryControl(p_.controls, k)) continue;
    ControlRecord& control = EntryControl(p_.controls, k);
    // Both the entry's own row and the row its tag names must have a non-negative type. firstOpen_
    // stays 0 when no entry is enabled.
    control.enabled =
        EntryType(k) >= 0 && Val(m.entrySpec.Get(LongOf(control.tag), attr::kEntryType)) >= 0;
    if (control.enabled && !firstOpenFound_) {
      firstOpenFound_ = true;
      firstOpen_ = k;
    }
  }
  // Coming back from NomNew to a screen already started, every entry gets its plain colour, and
  // with lastHighlighted at -1 DoneMarks has no earlier mark to undo.
  if (st.msFormStatePrevious == state::kNomNew && !s_.newFormStarted) {
    for (std::int32_t k = 1; k <= last; ++k) {
      if (!HasEntryControl(p_.controls, k)) continue;
      ControlRecord& control = EntryControl(p_.controls, k);
      control.backColour = PlainColour(control);
    }
    s_.lastHighlighted = -1;
  }
  // Update right after Nominate: the entry that had focus is disabled and focus moves to the first
  // open entry.
  if (st.msFormState == state::kUpdate && st.msFormStatePrevious == state::kNominate) {
    if (HasEntryControl(p_.controls, p_.focus.focusEntry))
      EntryControl(p_.controls, p_.focus.focusEntry).enabled = false;
    p_.focus.focusEntry = firstOpen_;
  }
}

// Only a value the engine took is marked done: none on a screen just begun, where the entry
// last transmitted belongs to the screen before, and not one the engine refused.
void FunctionLayout::DoneMarks() {
  // Style field 2 chooses the mode. STEP keeps one mark, moving it, while TRAIL leaves each
  // earlier mark in place.
  const std::string& mode = Style(2);
  if (mode != "STEP" && mode != "TRAIL") return;
  if (s_.newFormStarted || p_.focus.lastSentRefused) return;
  FormControls& c = p_.controls;
  if (mode == "STEP" && s_.lastHighlighted >= 0 && HasEntryControl(c, s_.lastHighlighted)) {
    ControlRecord& before = EntryControl(c, s_.lastHighlighted);
    before.backColour = PlainColour(before);
  }
  const std::int32_t current = p_.focus.lastSentEntry;
  if (!HasEntryControl(c, current)) return;
  EntryControl(c, current).backColour = kDoneGreen;
  s_.lastHighlighted = current;
}

void FunctionLayout::FocusOpenScreen() {
  ScreenModel& m = p_.model;
  FormFocus& focus = p_.focus;
  ItemParserState& items = m.items;
  // The requested entry is the GUIPLUS grid itself, so the grid's cell takes the focus and the
  // request is left for FunctionDraw to clear.
  if (m.layout.mbGuiPlus && items.focusRequest && LongOf(m.grid.tag) == items.miEntryNew) {
    focus.focusEntry = items.miEntryNew;
    if (gridCellEnter) gridCellEnter();
    return;
  }
  // At a grid row's end the pending request is kept rather than applied.
  if (m.states.msState != state::kGridUpdateRowEnd && items.focusRequest) {
    focus.focusEntry = items.miEntryNew;
    items.focusRequest = false;
  }
  if (!IsScreenEntry(p_.controls, focus.focusEntry)) return;
  EntryControl(p_.controls, focus.focusEntry).visible = true;
  p_.window.ControlsChanged();
  GiveFocus(focus.focusEntry);
}

// The keyboard goes to the entry whenever the screen is drawn: a window that is active
// already gets no activation that would bring it later, and one that is not takes it to the
// entry when it becomes active.
void FunctionLayout::GiveFocus(std::int32_t entry) {
  // The flag is restored to its earlier value, not cleared, so a caller that had already set it
  // keeps it.
  const bool was = std::exchange(p_.focus.focusByProgram, true);
  p_.window.FocusEntryControl(entry);
  p_.focus.focusByProgram = was;
  if (!p_.focus.formActive) p_.focus.focusOnActivate = entry;
}

void FunctionLayout::FocusNewScreen() {
  ScreenModel& m = p_.model;
  FormFocus& focus = p_.focus;
  const std::int32_t target = m.items.miEntryNew;
  // focusEntry is set even when the target is no screen entry.
  focus.focusEntry = target;
  if (!IsScreenEntry(p_.controls, target)) return;
  if (m.layout.mbGuiPlus && m.items.focusRequest && LongOf(m.grid.tag) == target) {
    if (gridCellEnter) gridCellEnter();
  } else {
    focus.focusByProgram = true;
    ControlRecord& control = EntryControl(p_.controls, target);
    control.enabled = true;
    control.visible = true;
    p_.window.ControlsChanged();
    focus.focusByProgram = false;
  }
  // No keyboard focus is given after an external change.
  if (m.states.msState2 != state::kExternalChange) GiveFocus(target);
  // On a Function or Refresh screen the focused entry counts as last sent, which later draws use
  // as the starting point of the open range and the done marks.
  if (m.states.msFormState == state::kFunction || m.states.msFormState == state::kRefresh)
    focus.lastSentEntry = focus.focusEntry;
}

void FunctionLayout::NavigationHistory() {
  const ScreenStates& st = p_.model.states;
  // Only a new screen, or an opened one that is not a subform, is recorded, under the header
  // caption and the pick program.
  if (!(st.msFormState == state::kFunction ||
        (st.msFormState == state::kFunctionOpen && !isSubform_())))
    return;
  const std::string text = p_.controls.formHeader[1].caption + ", " + p_.model.layout.msPickProgram;
  MenuControls& menu = p_.controls.menu;
  p_.history.ScreenShown(text, menu.navigate, menu.back, menu.forward);
}

}  // namespace orvik::client
