// The numbers of the attributes of an EntrySpec row (screen_model.h), named by what they hold.
// Most items keep the same things at the same places; the form header and a grid's columns
// keep other things at some of them, which have names of their own.

#ifndef ORVIK_CLIENT_CORE_SCREEN_ENTRY_ATTRIBUTES_H_
#define ORVIK_CLIENT_CORE_SCREEN_ENTRY_ATTRIBUTES_H_

#include <cstdint>
#include <string_view>

namespace orvik::client::attr {

inline constexpr std::int32_t kType = 1;       // the item's type word ("TEXTBOX", "GRID", "/TX")
inline constexpr std::int32_t kAction = 2;     // the action code; a popup's slot
inline constexpr std::int32_t kEntryType = 3;  // ETYPE, signed; "FIXED" on a label
inline constexpr std::int32_t kValue = 4;      // value, caption, list or label text
inline constexpr std::int32_t kTop = 5;        // the line
inline constexpr std::int32_t kLeft = 6;       // the column
inline constexpr std::int32_t kWidth = 7;
inline constexpr std::int32_t kHeight = 8;
inline constexpr std::int32_t kField = 9;   // the field within its action code
inline constexpr std::int32_t kEntry = 10;  // the entry number, or a label's number
inline constexpr std::int32_t kMaxLength = 11;
inline constexpr std::int32_t kChanged = 12;  // "Y" when the last transmission wrote the row

// The form header's row.
inline constexpr std::int32_t kHeaderLine1 = 4;
inline constexpr std::int32_t kHeaderLine2 = 5;
inline constexpr std::int32_t kHeaderLine3 = 6;
// A grid column's row.
inline constexpr std::int32_t kColumnTitle = 4;
inline constexpr std::int32_t kColumnAlign = 5;
inline constexpr std::int32_t kColumnNumber = 9;
// A menu's rows, of the menu's own type codes (H, C, COLUMN, FORMHEADER, A, L).
inline constexpr std::int32_t kMenuHeaderLine1 = 2;
inline constexpr std::int32_t kMenuHeaderLine2 = 3;
inline constexpr std::int32_t kMenuHeaderLine3 = 4;
inline constexpr std::int32_t kMenuProgram = 3;  // of a choice (C)

}  // namespace orvik::client::attr

namespace orvik::client {

// The type words of attribute kType.
namespace item {
inline constexpr std::string_view kTextBox = "TEXTBOX";
inline constexpr std::string_view kCombo = "COMBO";
inline constexpr std::string_view kCheck = "CHECK";
inline constexpr std::string_view kCommand = "COMMAND";
inline constexpr std::string_view kTrigger = "TRIGGER";  // drawn as a text box
inline constexpr std::string_view kLabel = "LABEL";
inline constexpr std::string_view kGrid = "GRID";
inline constexpr std::string_view kGridColumn = "GRIDCOL";
inline constexpr std::string_view kFormHeader = "FORMHEADER";
inline constexpr std::string_view kDoPopup = "DO_POPUP";
inline constexpr std::string_view kEnd = "/TX";  // the row after the last item
}  // namespace item
}  // namespace orvik::client

#endif  // ORVIK_CLIENT_CORE_SCREEN_ENTRY_ATTRIBUTES_H_
