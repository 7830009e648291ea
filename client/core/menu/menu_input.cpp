/*
 * Turns the user's clicks, keys and button presses on a menu screen into requests sent through the
 * shell, and keeps the highlight, focus entry and selection box text in step with them. An item
 * label reaches its EntrySpec row through the number in its tag (RowOf), and only a row of type
 * "C" is a choice (IsChoice). Request sets the awaiting mark before sending, and the item, OK,
 * Start, history and navigation handlers return at once while it is set; cancel, exit and quit
 * instead end the wait and drop what was typed ahead. Handlers call ControlsChanged after changing
 * records so the widgets mirror them.
 */
#include "client/core/menu/menu_input.h"

#include "client/core/markup/markup.h"
#include "client/core/screen/entry_attributes.h"
#include "client/core/screen/typed_text.h"
#include "client/core/settings/style_values.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

// What KeyPress returns when it has taken the character itself, so the focused control receives
// nothing.
constexpr std::int32_t kConsumed = 0;

}  // namespace

// A tag outside 1..kEntryRows gives 0, so a label with no usable row never indexes EntrySpec; tag
// "7" gives row 7.
std::int32_t MenuInput::RowOf(std::int32_t label) const {
  const ControlRecord* item = p_.controls.menu.Item(label);
  if (item == nullptr) return 0;
  const std::int32_t row = LongOf(item->tag);
  return row >= 1 && row <= kEntryRows ? row : 0;
}

bool MenuInput::IsChoice(std::int32_t label) const {
  const std::int32_t row = RowOf(label);
  return row != 0 && p_.model.entrySpec.Get(row, attr::kType) == "C";
}

// The mark is set first so the other handlers' guards already refuse a second request; the
// settings' end marker follows the text.
void MenuInput::Request(const std::string& text) {
  p_.shell.SetAwaitingReply(true);
  p_.shell.Send(text + p_.shell.Context().settings.eos);
}

void MenuInput::ItemClick(std::int32_t label) {
  // A second click before the answer would be taken as the next screen's input.
  if (p_.shell.AwaitingReply()) return;
  const ControlRecord* item = p_.controls.menu.Item(label);
  if (item == nullptr) return;
  // A label whose tag reads as 0 stands for no row: a click on it only moves the focus to the
  // selection box.
  if (LongOf(item->tag) == 0) {
    p_.window.FocusAltSelect(false);
    return;
  }
  if (!IsChoice(label)) return;
  // The box is emptied so that a code typed there does not stay behind the one sent, which is the
  // row's Action attribute.
  p_.controls.menu.altSelect.caption.clear();
  Request(p_.model.entrySpec.Get(RowOf(label), attr::kAction));
  p_.window.ControlsChanged();
}

void MenuInput::ItemHover(std::int32_t label) {
  if (!IsChoice(label)) return;
  MenuControls& menu = p_.controls.menu;
  // At most one item stays highlighted: every item loses its background before the hovered one
  // takes style field 13's colour.
  for (ControlRecord& item : menu.items) item.opaque = false;
  // IsChoice was true only if Item(label) exists, so the pointer is not null here.
  ControlRecord& item = *menu.Item(label);
  item.opaque = true;
  item.backColour = StyleColour(p_.model.items.styleFields[13]);
  // The hovered item becomes the focus entry, which Enter on an empty box picks.
  p_.focus.focusEntry = label;
  if (p_.focus.altSelectByKey) {
    menu.altSelect.caption.clear();
    p_.focus.altSelectByKey = false;
  }
  p_.window.ControlsChanged();
}

void MenuInput::BackgroundHover() {
  // Only on a menu, and only when the box holds a code Tab put there.
  if (p_.model.states.msFormState != state::kMenu || !p_.focus.altSelectByKey) return;
  p_.controls.menu.altSelect.caption.clear();
  p_.focus.altSelectByKey = false;
  p_.window.ControlsChanged();
}

bool MenuInput::Tab(std::int32_t shift) {
  if (p_.model.states.msFormState != state::kMenu) return false;
  const std::int32_t n = p_.menu.menuLabelCount;
  std::int32_t k = p_.focus.focusEntry;
  if (shift == 0 || shift == 1) {
    // At most one round: a menu without a choice keeps its highlight.
    for (std::int32_t step = 0; step < n; ++step) {
      // The walk wraps round the labels 1..n; with n = 5, Tab from 5 reaches 1 and Shift+Tab from
      // 1 reaches 5.
      k = shift == 1 ? (k - 1 < 1 ? n : k - 1) : (k + 1 > n ? 1 : k + 1);
      if (IsChoice(k)) break;
    }
  }
  if (!IsChoice(k)) return true;
  ItemHover(k);
  p_.controls.menu.altSelect.caption =
      std::string(TrimBlanks(p_.model.entrySpec.Get(RowOf(k), attr::kAction)));
  p_.window.FocusAltSelect(true);
  p_.focus.altSelectByKey = true;
  p_.window.ControlsChanged();
  return true;
}

std::int32_t MenuInput::KeyPress(std::int32_t key) {
  ControlRecord& altSelect = p_.controls.menu.altSelect;
  // Printable characters typed after the box lost the focus are appended to its caption, and the
  // focus goes back to it.
  if (key >= 32 && key <= 255 && p_.focus.transmitPending) {
    // Typing goes on in the selection box the user left, which takes no mark there either.
    if (TypedCharacterOf(static_cast<std::uint32_t>(key)) == TypedCharacter::kRefused) {
      TellMarksRefused(p_.shell.Context());
      return kConsumed;
    }
    altSelect.caption += static_cast<char>(key);
    p_.window.FocusAltSelect(false);
    p_.window.ControlsChanged();
    key = kConsumed;
  }
  if (key >= '0' && key <= '9') {
    p_.focus.altSelectByKey = false;
    if (ControlRecord* item = p_.controls.menu.Item(p_.focus.focusEntry)) item->opaque = false;
    // A digit drops the old highlight and makes the number in the box's caption the focus entry.
    p_.focus.focusEntry = LongOf(Val(altSelect.caption));
    p_.window.ControlsChanged();
  }
  return key;
}

void MenuInput::AltSelectEdited(const std::string& text) {
  p_.controls.menu.altSelect.caption = text;
}

void MenuInput::AltSelectFocus(bool got) {
  // KeyPress routes typing back into the box while transmitPending holds.
  p_.focus.transmitPending = !got;
  p_.focus.altSelectPending = !got;
}

void MenuInput::AltOk() {
  // A second press on the code just sent is none.
  if (p_.shell.AwaitingReply()) return;
  ControlRecord& altSelect = p_.controls.menu.altSelect;
  const std::string text(TrimBlanks(altSelect.caption));
  // "sa" in any case flips the second-codes switch instead of being sent.
  if (LowerCase(text) == "sa") {
    ControlRecord& showCodes = p_.controls.menu.showCodes;
    ShowCodesClicked(showCodes.value == 0 ? 1 : 0);
    return;
  }
  if (text.empty()) {
    // Enter on an empty box picks the highlighted item, which no one chose ahead: a second
    // Enter on a code sent, held while its answer was awaited, picks nothing.
    if (p_.shell.KeyTypedAhead()) return;
    ItemClick(p_.focus.focusEntry);
    return;
  }
  // Other text is sent trimmed, then the box is emptied.
  Request(text);
  altSelect.caption.clear();
  p_.window.ControlsChanged();
}

void MenuInput::AltCancel() {
  if (p_.shell.AwaitingReply()) {
    CancelWait();
    return;
  }
  // The state is set before the log-off command goes out.
  p_.model.states.msState = state::kAppOffRequested;
  Request(p_.shell.Context().settings.appOff);
}

// Start, Back and Forward wait for the screen they asked for like every other request: a
// second press meanwhile would move the history again for a screen that never came.
void MenuInput::AltStart() {
  if (p_.shell.AwaitingReply()) return;
  const std::string code(NavigationCode(p_.history.StartEntry()));
  p_.controls.menu.altSelect.caption = code;
  Request(code);
  p_.window.ControlsChanged();
}

void MenuInput::Back() { HistoryStep(&ProgramHistory::Back); }

void MenuInput::Forward() { HistoryStep(&ProgramHistory::Forward); }

// `move` is Back or Forward of ProgramHistory; when it gives no entry nothing is sent, but the
// controls are still refreshed.
void MenuInput::HistoryStep(HistoryMove move) {
  if (p_.shell.AwaitingReply()) return;
  MenuControls& menu = p_.controls.menu;
  if (const auto entry = (p_.history.*move)(menu.back, menu.forward))
    Request(std::string(NavigationCode(*entry)));
  p_.window.ControlsChanged();
}

void MenuInput::NavigateChosen(const std::string& entry) {
  // The draw sets this mark while it fills the list, so the first choice event after a draw is
  // swallowed and the mark reset.
  if (p_.menu.suppressNavigateClick) {
    p_.menu.suppressNavigateClick = false;
    return;
  }
  if (p_.shell.AwaitingReply()) return;
  p_.controls.menu.navigate.caption = entry;
  const std::string code(NavigationCode(entry));
  // An entry starting with "M" in any case is sent as its code; any other goes with "do " before
  // it.
  Request(UpperCase(entry).starts_with('M') ? code : "do " + code);
}

void MenuInput::ShowCodesClicked(std::int32_t value) {
  p_.controls.menu.showCodes.value = value;
  // On any other form the value is only stored, for the next menu drawn.
  if (p_.model.states.msFormState == state::kMenu) redraw_();
  p_.window.ControlsChanged();
}

void MenuInput::CancelWait() {
  p_.shell.SetAwaitingReply(false);
  p_.shell.DropTypedAhead();
}

void MenuInput::FnExit() {
  if (p_.shell.AwaitingReply()) {
    CancelWait();
    return;
  }
  const ClientSettings& settings = p_.shell.Context().settings;
  // Exit and quit are sent directly, not through Request, so no reply is awaited for them.
  p_.shell.Send(settings.exitCommand + settings.eos);
}

void MenuInput::FnQuit() {
  if (p_.shell.AwaitingReply()) {
    CancelWait();
    return;
  }
  p_.focus.transmitPending = false;
  const ClientSettings& settings = p_.shell.Context().settings;
  p_.shell.Send(settings.quitCommand + settings.eos);
}

}  // namespace orvik::client
