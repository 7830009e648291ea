// The screen form's side of the conversation with the engine: five state registers and the
// names every part of the client gives them.
//
// Plain data of one screen form, used on the GUI thread. The readers of the engine's
// transmissions set the states, the form's state machine acts on them, the input handlers
// set them again. The names are typed; their texts ("FORM_ACTIVE", "MSGBOX_ERROR", ...) are
// what the traffic monitor shows. "MSGBOX_" is followed by whatever TYPE a message-box tag
// gave ("ERROR", "INFO", "YESNO", or any other word, which the state keeps).

#ifndef ORVIK_CLIENT_CORE_SCREEN_SCREEN_STATES_H_
#define ORVIK_CLIENT_CORE_SCREEN_SCREEN_STATES_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace orvik::client {

// Every name a register takes: one set for all five, which hand values to each other (the
// state to return to takes the conversation's, or the pending condition's).
enum class StateName : std::uint8_t {
  kNone,  // ""
  // the conversation (msState)
  kTerminal,  // also the kind of screen
  kFormActive,
  kFormSendActionCode,
  kFormEntryRows,
  kFormEntryErrorCorrection,
  kGridUpdateRow,
  kGridUpdateRowEnd,
  kGridInsertRow,
  kGridDeleteRow,
  kGridVertical,
  kGridHorizontal,
  kGridVerticalConfirm,
  kGridHorizontalConfirm,
  kGridAddOn,
  kGridEscape,  // also a pending condition
  kMsgBoxError,
  kMsgBoxInfo,
  kMsgBoxYesNo,  // also a pending condition
  kMsgBoxOther,  // "MSGBOX_" and a type of no name above
  kErrorFunction,
  kRecovery,
  kAppOffRequested,
  kAppOffOk,
  kAppOffError,
  kSearch,  // also the kind of screen
  kMenu,    // also the kind of screen
  // the kind of screen on show (msFormState)
  kFunction,
  kFunctionOpen,
  kRefresh,
  kUpdate,
  kNominate,
  kNomNew,
  // pending conditions beside the conversation (msState2)
  kRowsEnd,
  kQuit,
  kMsgBoxCrSent,
  kExternalChange,
  kPopup,
  kPopupFocus,
  kAppPassword,  // at an application's password prompt
};

namespace state {
using enum StateName;
}  // namespace state

// The state a grid's vertical or horizontal move takes once the engine has confirmed it.
constexpr StateName Confirmed(StateName move) {
  return move == StateName::kGridVertical ? StateName::kGridVerticalConfirm
                                          : StateName::kGridHorizontalConfirm;
}

// The text of a name, as the monitor shows it ("" for none; "MSGBOX_" for kMsgBoxOther).
std::string_view NameText(StateName name);

// The value of one register.
class State {
 public:
  State() = default;
  State(StateName name) : name_(name) {}  // NOLINT: a register takes a name as it stands

  // "MSGBOX_" and the TYPE of a message-box tag.
  static State MessageBox(std::string_view type);

  StateName name() const { return name_; }
  bool empty() const { return name_ == StateName::kNone; }
  void clear() { *this = State(); }
  // As the monitor shows it.
  std::string Text() const;

  // A state of the conversation about a form's entries ("FORM_..."), of a grid ("GRID_...")
  // or of a message box ("MSGBOX_...", of the given type when one is given).
  bool IsForm() const;
  bool IsGrid() const;
  bool IsMessageBox() const;
  bool IsMessageBox(std::string_view type) const;

  friend bool operator==(const State& a, const State& b) {
    return a.name_ == b.name_ && a.boxType_ == b.boxType_;
  }
  friend bool operator==(const State& s, StateName name) { return s.name_ == name; }
  friend std::ostream& operator<<(std::ostream& out, const State& s) { return out << s.Text(); }

 private:
  StateName name_ = StateName::kNone;
  std::string boxType_;  // kMsgBoxOther only
};

// Every name the conversation takes besides none and the message boxes of other types.
inline constexpr std::array<StateName, 25> kConversationStates = {
    state::kTerminal,
    state::kFormActive,
    state::kFormSendActionCode,
    state::kFormEntryRows,
    state::kFormEntryErrorCorrection,
    state::kGridUpdateRow,
    state::kGridUpdateRowEnd,
    state::kGridInsertRow,
    state::kGridDeleteRow,
    state::kGridVertical,
    state::kGridHorizontal,
    state::kGridVerticalConfirm,
    state::kGridHorizontalConfirm,
    state::kGridAddOn,
    state::kGridEscape,
    state::kErrorFunction,
    state::kRecovery,
    state::kAppOffRequested,
    state::kAppOffOk,
    state::kAppOffError,
    state::kSearch,
    state::kMenu,
    state::kMsgBoxError,
    state::kMsgBoxInfo,
    state::kMsgBoxYesNo,
};

// Every kind of screen besides none.
inline constexpr std::array<StateName, 9> kScreenKinds = {
    state::kTerminal, state::kMenu,     state::kFunction, state::kFunctionOpen, state::kRefresh,
    state::kUpdate,   state::kNominate, state::kNomNew,   state::kSearch,
};

// Every pending condition besides none.
inline constexpr std::array<StateName, 9> kSecondaryStates = {
    state::kRowsEnd,      state::kQuit,           state::kMsgBoxYesNo,
    state::kMsgBoxCrSent, state::kExternalChange, state::kPopup,
    state::kPopupFocus,   state::kGridEscape,     state::kAppPassword,
};

struct ScreenStates {
  State msState;          // the conversation state
  State msStatePrevious;  // the state to return to
  State msState2;         // a pending condition beside msState
  State msFormState;      // the kind of screen on show
  State msFormStatePrevious;

  // msStatePrevious "SEARCH" or "MSGBOX_YESNO" lets the screen's next validation pass
  // without sending: the pick list or the box already answered for the entry. Either
  // belongs to the screen it was shown on; a screen drawn anew must not inherit it, or its
  // first edits would go nowhere.
  void ForgetEntryGuards() {
    if (msStatePrevious == state::kSearch || msStatePrevious == state::kMsgBoxYesNo)
      msStatePrevious.clear();
  }
};

}  // namespace orvik::client

#endif  // ORVIK_CLIENT_CORE_SCREEN_SCREEN_STATES_H_
