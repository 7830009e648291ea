/*
 * Turns focus moves, edits and button clicks on a data-entry screen into text sent to the engine
 * through the shell. Leaving an entry only marks it pending in FormFocus and records it in
 * EntryState. The next entry's got-focus, or FnFile, then sends it through TxtTX. TxtTX compares
 * the control's value with the row's stored value and writes any change back. It then sends an
 * action code, the value, or a GUIPLUS-framed value, depending on the screen states. Busy sends
 * set the shell's awaiting flag, which holds back clicks, filing and the non-GUIPLUS sends.
 */
#include "client/core/entry/entry_transmit.h"

#include <chrono>

#include "client/core/base/string_works.h"
#include "client/core/entry/entry_controls.h"
#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "client/core/search/search_list.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Engine output polled at this step while the File button waits.
constexpr auto kFileWaitStep = std::chrono::milliseconds(20);

}  // namespace

bool EntryTransmit::IsGridEntry(std::int32_t entry) const {
  // The match is on the exact decimal text, so a tag of "07" matches no entry.
  return p_.model.grid.tag == std::to_string(entry);
}

void EntryTransmit::EntryValidate(std::int32_t row) {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  FormFocus& focus = p_.focus;
  const std::int32_t n = LongOf(m.entrySpec.Get(row, attr::kEntry));
  // Cleared first, so every early return below leaves nothing pending.
  focus.transmitPending = false;
  if (focus.focusByProgram || st.msState2 == state::kPopupFocus) return;
  if (st.msState2 == state::kMsgBoxCrSent && st.msFormState != state::kUpdate) return;
  // An escape from the grid is used up by the grid entry's own validation: both the state and the
  // skip flag are reset.
  if (st.msState2 == state::kGridEscape && IsGridEntry(n)) {
    st.msState2.clear();
    focus.gridConfirmSkip = false;
    return;
  }
  if (focus.gridConfirmSkip) {
    focus.gridConfirmSkip = false;
    return;
  }
  if (st.msState == state::kSearch || st.msStatePrevious == state::kSearch ||
      st.msStatePrevious == state::kMsgBoxYesNo) {
    // The guard lets one validation pass, the one the pick list or the box stood for; kept,
    // it would swallow every edit after it.
    st.ForgetEntryGuards();
    focus.transmitPending = false;
    return;
  }
  // This is the only place an entry becomes pending; TxtTX later reads pendingEntry to know what
  // to send.
  focus.transmitPending = true;
  s_.pendingEntry = n;
}

void EntryTransmit::EntryGotFocus(std::int32_t row) {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  FormFocus& focus = p_.focus;
  if (st.msFormState == state::kFunctionOpen || focus.focusByProgram || st.msState2 == state::kQuit)
    return;
  const std::int32_t n = LongOf(m.entrySpec.Get(row, attr::kEntry));
  if (!HasEntryControl(p_.controls, n)) return;
  // The previous entry goes out before pendingEntry is overwritten, because TxtTX reads
  // pendingEntry.
  if (focus.transmitPending) TxtTX();
  s_.pendingEntry = n;
  // Outside these two states the only work is to enforce the grid: in a grid state, moving off a
  // visible grid entry pulls the focus back to it.
  if (st.msState != state::kFormActive && st.msState != state::kFormSendActionCode) {
    const std::int32_t gridEntry = LongOf(m.grid.tag);
    if (!st.msState.IsGrid() || n == gridEntry || focus.gridConfirmSkip ||
        !HasEntryControl(p_.controls, gridEntry) || !EntryControl(p_.controls, gridEntry).visible)
      return;
    if (st.msState2 == state::kPopupFocus) {
      st.msState2.clear();
    } else if (st.msState2 != state::kMsgBoxCrSent) {
      p_.shell.Context().dialogs.MessageBox(kCompleteGridRowBox, BoxButtons::kOk,
                                            BoxIcon::kExclamation);
    }
    focus.focusByProgram = true;
    // A form that is not active cannot take the focus, so the grid entry is kept for activation
    // and focusByProgram stays set.
    if (!focus.formActive) {
      focus.focusOnActivate = gridEntry;
      return;
    }
    p_.window.FocusEntryControl(gridEntry);
    // The pump runs while focusByProgram is still set, so the handlers this move fires return
    // early.
    p_.ProcessEventsOnce();
    focus.focusByProgram = false;
    return;
  }
  focus.focusEntry = n;
  // Whole-text selection and the grid's own cell entry belong to the widgets and the grid.
  ControlRecord& control = EntryControl(p_.controls, n);
  control.selectAll = true;
  FormControls& c = p_.controls;
  if (m.entrySpec.Get(row, attr::kType) == item::kGrid && gridEntryFocused) gridEntryFocused();
  // The first grid-row button's visibility decides whether all of them are hidden.
  if (m.entrySpec.Get(row, attr::kType) != item::kGrid && c.gridRow[0].visible) {
    for (ControlRecord& button : c.gridRow) button.visible = false;
  }
}

void EntryTransmit::SendValue(const std::string& text, bool busy) {
  if (busy) {
    p_.shell.SetAwaitingReply(true);
    p_.shell.SetBusyPointer(true);
  }
  p_.focus.lastSentRefused = false;
  p_.shell.Send(text);
}

void EntryTransmit::TxtTX() {
  ScreenModel& m = p_.model;
  ScreenStates& st = m.states;
  FormFocus& focus = p_.focus;
  const ClientSettings& settings = p_.shell.Context().settings;
  EntrySpecTable& spec = m.entrySpec;
  // Cleared at the start, so an early return drops the pending send unless a branch below sets it
  // again.
  focus.transmitPending = false;
  const std::int32_t entry = s_.pendingEntry;
  if (entry > m.items.lastEntryNumber || !HasEntryControl(p_.controls, entry)) return;
  ControlRecord& control = EntryControl(p_.controls, entry);
  const std::int32_t r = LongOf(control.tag);
  std::string v = ControlValue(control);
  const std::string type = spec.Get(r, attr::kType);
  const bool gridEntry = type == item::kGrid;
  // Grid entries follow the grid type; other entries follow the screen's GUIPLUS flag.
  const bool guiPlus = gridEntry ? m.layout.msGridType == "GUIPLUS" : m.layout.mbGuiPlus;
  const std::string stored = spec.Get(r, attr::kValue);
  const std::string& sep = settings.guiPlusDelimiter;
  const std::string& rx = settings.rxDelimiter;
  // An empty delimiter never counts as held, so an empty setting cannot split a value.
  const auto holds = [](const std::string& text, const std::string& what) {
    return !what.empty() && text.find(what) != std::string::npos;
  };
  std::string current;
  bool changed = false;
  if (type == item::kCommand) {
    current = v;
  } else if (type == item::kCombo) {
    // With "+", a stored "B+A+B+C" compares "B"; choosing "A" stores "A+A+B+C", keeping the list.
    if (holds(stored, sep)) {
      current = std::string(TextBefore(stored, sep));
      changed = current != v;
      if (changed) spec.Set(r, attr::kValue, v + sep + std::string(TextAfter(stored, sep)));
    } else if (holds(stored, rx)) {
      current = std::string(TextBefore(stored, rx));
      changed = current != v;
      // The narrative stays behind RXDELIMITER, where it came from: behind GUIPLUSDELIMITER
      // the next transmission would read it back as a list.
      if (changed) spec.Set(r, attr::kValue, v + rx + std::string(TextAfter(stored, rx)));
    } else {
      current = stored;
      changed = current != v;
      if (changed) spec.Set(r, attr::kValue, v);
    }
  } else {
    // Only the text before RXDELIMITER is compared, but a change overwrites the whole stored value
    // with v.
    current = holds(stored, rx) ? std::string(TextBefore(stored, rx)) : stored;
    changed = current != v;
    if (changed) spec.Set(r, attr::kValue, v);
    // The row stores "0" or "1" first; a setting of "Y+N" with "+" then sends "Y" for ticked and
    // "N" for unticked. Other values go as they are.
    if (type == item::kCheck && !settings.check.empty()) {
      if (v == "1") {
        v = std::string(TextBefore(settings.check, sep));
      } else if (v == "0") {
        v = std::string(TextAfter(settings.check, sep));
      }
    }
  }
  const std::string& eos = settings.eos;
  if (!guiPlus) {
    // A non-GUIPLUS send waits for its answer: while one is awaited the entry stays pending
    // (File or the next focus move sends it), so a handler that fires twice sends once.
    const bool awaiting = p_.shell.AwaitingReply();
    // In update state the row's action code is sent, not the value, and only for a changed entry
    // of positive entry type.
    if (st.msState == state::kFormActive && st.msFormState == state::kUpdate) {
      if (!(Val(spec.Get(r, attr::kEntryType)) > 0 && changed)) return;
      // With an open item and no Enter, a stored value of the change mark plus v is the engine's
      // own value, so it is not echoed back.
      if (!m.items.openType.empty() && !s_.enterPressed && current == std::string(kChangeMark) + v)
        return;
      if (awaiting) {
        focus.transmitPending = true;
        return;
      }
      focus.lastSentEntry = entry;
      m.items.miFormItem = r;
      st.msState = state::kFormSendActionCode;
      SendValue(std::string(TrimBlanks(spec.Get(r, attr::kAction))) + eos, true);
    } else if (st.msFormState == state::kNominate || st.msFormState == state::kNomNew) {
      if (awaiting) {
        focus.transmitPending = true;
        return;
      }
      focus.lastSentEntry = entry;
      m.items.miFormItem = r;
      SendValue(OneLine(v) + eos, true);
    } else if (st.msState == state::kFormEntryErrorCorrection && entry == focus.lastSentEntry) {
      st.msState = st.msStatePrevious;
      m.items.miFormItem = r;
      SendValue(OneLine(v) + eos, true);
    }
    return;
  }
  // An unchanged entry is still sent when it is the open item's numbered entry and Enter was
  // pressed; an "ACK" open item sends it empty.
  bool forced = false;
  if (!m.items.openType.empty() && !changed && !gridEntry &&
      LongOf(spec.Get(r, attr::kEntry)) == m.items.openCount)
    forced = true;
  if (!changed && !forced) return;
  if (forced && !s_.enterPressed) return;
  if (forced && m.items.openType == "ACK") v.clear();
  const bool nominate = st.msFormState == state::kNominate || st.msFormState == state::kNomNew;
  if (!(nominate || (!gridEntry && Val(spec.Get(r, attr::kEntryType)) > 0) ||
        (gridEntry && !control.locked)))
    return;
  focus.lastSentEntry = entry;
  m.items.miFormItem = r;
  // GUIPLUS sends are not busy: neither the awaiting flag nor the pointer changes.
  SendValue(GuiPlusTx(entry, OneLine(v) + eos), false);
}

std::string EntryTransmit::GuiPlusTx(std::int32_t entry, const std::string& text) {
  return ::orvik::client::GuiPlusTx(p_.model, RowOfEntry(p_.controls, entry),
                                    p_.shell.Context().settings.guiPlusDelimiter, text);
}

void EntryTransmit::FocusMoved(std::int32_t entry) {
  // focusedEntry is replaced before validation runs, so a re-entrant call already sees the new
  // focus.
  const std::int32_t before = s_.focusedEntry;
  s_.focusedEntry = entry;
  try {
    if (before >= 0 && before != entry && HasEntryControl(p_.controls, before)) {
      ControlRecord& left = EntryControl(p_.controls, before);
      EntryValidate(LongOf(left.tag));
      if (left.kind == ControlKind::kCheckBox) left.backColour = s_.savedCheckBackColour;
    }
    if (entry >= 0 && entry != before && HasEntryControl(p_.controls, entry)) {
      ControlRecord& control = EntryControl(p_.controls, entry);
      EntryGotFocus(LongOf(control.tag));
      if (control.kind == ControlKind::kCheckBox) {
        s_.savedCheckBackColour = control.backColour;
        // A check box keeps its colour in EntryState while it is drawn dark blue, and gets it back
        // on leaving.
        control.backColour = Rgb(0, 0, 127);
      }
    }
  } catch (const VbError&) {
    // A control whose row is not a number ends its handler quietly.
  }
  // Reached after the catch as well, so the window updates even when a handler ended on VbError.
  p_.window.ControlsChanged();
}

void EntryTransmit::EntryEdited(std::int32_t entry, const std::string& text) {
  if (!HasEntryControl(p_.controls, entry)) return;
  ControlRecord& control = EntryControl(p_.controls, entry);
  if (control.kind == ControlKind::kCheckBox) {
    control.value = LongOf(text);
    return;
  }
  control.caption = text;
  if (control.kind == ControlKind::kTextBox) {
    // Editing removes the done green, except on a terminal screen: a grid entry turns cyan, any
    // other white.
    if (p_.model.states.msState != state::kTerminal && control.backColour == kDoneGreen)
      control.backColour = IsGridEntry(entry) ? Rgb(0, 255, 255) : kEntryWhite;
  } else if (control.kind == ControlKind::kComboBox) {
    if (s_.DescLabel(entry) > 0) p_.controls.menu.Narrative(s_.DescLabel(entry)).visible = false;
  }
  p_.window.ControlsChanged();
}

std::int32_t EntryTransmit::NextOpenEntry(std::int32_t from) {
  // Walks forward from `from` with wraparound and never picks 0. If nothing is open, it ends one
  // past `from`: from 4 with last 5 gives 5.
  const std::int32_t last = p_.model.items.lastEntryNumber;
  std::int32_t k = from;
  for (std::int32_t step = 0; step <= last; ++step) {
    k = k + 1 > last ? 1 : k + 1;
    if (HasEntryControl(p_.controls, k)) {
      const ControlRecord& control = EntryControl(p_.controls, k);
      if (control.enabled && control.visible) break;
    }
  }
  return k;
}

void EntryTransmit::CommandClick(std::int32_t entry) {
  // A second click before the engine answered the first is not a second command.
  if (p_.shell.AwaitingReply() || !HasEntryControl(p_.controls, entry)) return;
  ControlRecord& button = EntryControl(p_.controls, entry);
  const std::int32_t r = LongOf(button.tag);
  const EntrySpecTable& spec = p_.model.entrySpec;
  const ClientSettings& settings = p_.shell.Context().settings;
  s_.pendingEntry = entry;
  p_.focus.lastSentEntry = entry;
  // Any earlier pending value is dropped without being sent.
  p_.focus.transmitPending = false;
  p_.focus.focusEntry = NextOpenEntry(entry);
  std::string text;
  // With "+", action "A9", field "3" and caption "OK", the text is "A9+3+OK" plus eos; a field Val
  // reads as 0 or less is left out.
  if (p_.model.layout.mbGuiPlus) {
    text = spec.Get(r, attr::kAction) + settings.guiPlusDelimiter;
    if (Val(spec.Get(r, attr::kField)) > 0)
      text += spec.Get(r, attr::kField) + settings.guiPlusDelimiter;
    text += button.caption + settings.eos;
  } else {
    text = spec.Get(r, attr::kAction) + settings.eos;
  }
  SendValue(text, true);
}

void EntryTransmit::FnFile() {
  if (p_.shell.AwaitingReply()) return;
  // Pumping first lets a queued focus move reach FocusMoved and mark its entry pending before the
  // check.
  p_.ProcessEventsOnce();
  if (p_.focus.transmitPending) TxtTX();
  if (p_.controls.fnFile.caption == "OK") return;
  ShellContext& context = p_.shell.Context();
  const ScreenStates& st = p_.model.states;
  // Except on terminal screens, filing waits for the active state with no rows end, for at most
  // 1.7 times the time-out: 10 seconds allows 17.
  if (st.msState != state::kTerminal) {
    EventPump& pump = p_.shell.Pump();
    const SteadyClock::time_point deadline = DeadlineAfter(context.settings.timeout * 1.7, pump);
    // The port thread answers meanwhile; the poll loop runs inside this wait.
    while (st.msState2 == state::kRowsEnd || st.msState != state::kFormActive) {
      if (pump.Now() >= deadline) {
        context.dialogs.MessageBox(kFilingRefusedBox, BoxButtons::kOk, BoxIcon::kExclamation);
        return;
      }
      // Each step is capped at 20 ms and never passes the deadline, so the states are checked
      // again often.
      pump.ProcessEventsUntil(std::min(deadline, pump.Now() + kFileWaitStep));
    }
  }
  // Sent without the busy flag, so filing leaves AwaitingReply unset.
  p_.shell.Send("F" + context.settings.eos);
}

void EntryTransmit::FnScreenPrint() {
  if (p_.shell.AwaitingReply()) return;
  if (printForm) printForm();
}

}  // namespace orvik::client
