/*
 * Maps each state name to the text the monitor shows, and derives the State tests from those
 * texts. A message-box state is built from a tag's TYPE by matching it against the texts of the
 * three named boxes. Any other type is kept in boxType_, so that Text and the typed test can give
 * it back.
 */
#include "client/core/screen/screen_states.h"

namespace orvik::client {

// Every enumerator has a case; the return after the switch covers a value outside them.
std::string_view NameText(StateName name) {
  switch (name) {
    case StateName::kNone:
      return "";
    case StateName::kTerminal:
      return "TERMINAL";
    case StateName::kFormActive:
      return "FORM_ACTIVE";
    case StateName::kFormSendActionCode:
      return "FORM_SEND_ACTIONCODE";
    case StateName::kFormEntryRows:
      return "FORM_ENTRY_ROWS";
    case StateName::kFormEntryErrorCorrection:
      return "FORM_ENTRY_ERROR_CORRECTION";
    case StateName::kGridUpdateRow:
      return "GRID_UPDATE_ROW";
    case StateName::kGridUpdateRowEnd:
      return "GRID_UPDATE_ROW_END";
    case StateName::kGridInsertRow:
      return "GRID_INSERT_ROW";
    case StateName::kGridDeleteRow:
      return "GRID_DELETE_ROW";
    case StateName::kGridVertical:
      return "GRID_VERTICAL";
    case StateName::kGridHorizontal:
      return "GRID_HORIZONTAL";
    case StateName::kGridVerticalConfirm:
      return "GRID_VERTICAL_CONFIRM";
    case StateName::kGridHorizontalConfirm:
      return "GRID_HORIZONTAL_CONFIRM";
    case StateName::kGridAddOn:
      return "GRID_ADDON";
    case StateName::kGridEscape:
      return "GRID_ESCAPE";
    case StateName::kMsgBoxError:
      return "MSGBOX_ERROR";
    case StateName::kMsgBoxInfo:
      return "MSGBOX_INFO";
    case StateName::kMsgBoxYesNo:
      return "MSGBOX_YESNO";
    case StateName::kMsgBoxOther:
      return "MSGBOX_";
    case StateName::kErrorFunction:
      return "ERROR_FUNCTION";
    case StateName::kRecovery:
      return "RECOVERY";
    case StateName::kAppOffRequested:
      return "APPOFF_REQUESTED";
    case StateName::kAppOffOk:
      return "APPOFF_OK";
    case StateName::kAppOffError:
      return "APPOFF_ERROR";
    case StateName::kSearch:
      return "SEARCH";
    case StateName::kMenu:
      return "MENU";
    case StateName::kFunction:
      return "FUNCTION";
    case StateName::kFunctionOpen:
      return "FUNCTION_OPEN";
    case StateName::kRefresh:
      return "REFRESH";
    case StateName::kUpdate:
      return "UPDATE";
    case StateName::kNominate:
      return "NOMINATE";
    case StateName::kNomNew:
      return "NOM_NEW";
    case StateName::kRowsEnd:
      return "ROWS_END";
    case StateName::kQuit:
      return "QUIT";
    case StateName::kMsgBoxCrSent:
      return "MSGBOX_CR_SENT";
    case StateName::kExternalChange:
      return "EXTERNAL_CHANGE";
    case StateName::kPopup:
      return "POPUP";
    case StateName::kPopupFocus:
      return "POPUP_FOCUS";
    case StateName::kAppPassword:
      return "APPPASSWORD";
  }
  return "";
}

State State::MessageBox(std::string_view type) {
  for (StateName known : {state::kMsgBoxError, state::kMsgBoxInfo, state::kMsgBoxYesNo}) {
    // substr(7) drops "MSGBOX_", so "YESNO" finds kMsgBoxYesNo; the match is exact, so "yesno"
    // becomes kMsgBoxOther.
    if (NameText(known).substr(7) == type) return State(known);
  }
  // Example: "WARN" gives kMsgBoxOther with boxType_ "WARN", whose Text is "MSGBOX_WARN"; it
  // equals another State only if that state's type matches too.
  State other(state::kMsgBoxOther);
  other.boxType_ = std::string(type);
  return other;
}

// Only MessageBox fills boxType_, so every other name's text comes straight from NameText.
std::string State::Text() const { return std::string(NameText(name_)) + boxType_; }

// By the texts, as the conversation's rules read them: a name a pending condition lent the
// state to return to counts by its text too ("MSGBOX_CR_SENT").
bool State::IsForm() const { return NameText(name_).starts_with("FORM"); }

bool State::IsGrid() const { return NameText(name_).starts_with("GRID"); }

// The prefix also covers kMsgBoxOther, whose own text is exactly "MSGBOX_".
bool State::IsMessageBox() const { return NameText(name_).starts_with("MSGBOX_"); }

// Compares what follows the prefix: "MSGBOX_WARN" matches "WARN", and the pending condition
// "MSGBOX_CR_SENT" matches "CR_SENT".
bool State::IsMessageBox(std::string_view type) const {
  return IsMessageBox() && Text().substr(7) == type;
}

}  // namespace orvik::client
