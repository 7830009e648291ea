/*
 * Parses the key definitions of a settings text. A key name maps either to a function-key number
 * or to a key slot with an Alt flag. A definition's value becomes the text the key sends, or a
 * warning. KeyDefParse appends the end-of-send text unless a {NOCR} marker cuts the text short,
 * and {NULL} and {CANCEL} leave the key with no definition.
 */
#include "client/core/settings/key_definitions.h"

#include "engine/functions/numbers.h"
#include "engine/functions/text.h"

namespace orvik::client {
namespace {

constexpr std::string_view kNoCr = "{NOCR}";

struct KeyName {
  std::string_view key;
  KeySlot slot;
  bool alt;
};

// Several names share one slot: the short and long names set the plain definition, and the ALT+
// names set the one used while Alt is held. KEYESC has no Alt form.
constexpr KeyName kKeyNames[] = {
    {"UKEY", KeySlot::kUp, false},
    {"KEYUP", KeySlot::kUp, false},
    {"ALT+KEYUP", KeySlot::kUp, true},
    {"DKEY", KeySlot::kDown, false},
    {"KEYDOWN", KeySlot::kDown, false},
    {"ALT+KEYDOWN", KeySlot::kDown, true},
    {"LKEY", KeySlot::kLeft, false},
    {"KEYLEFT", KeySlot::kLeft, false},
    {"ALT+KEYLEFT", KeySlot::kLeft, true},
    {"RKEY", KeySlot::kRight, false},
    {"KEYRIGHT", KeySlot::kRight, false},
    {"ALT+KEYRIGHT", KeySlot::kRight, true},
    {"KEYESC", KeySlot::kEsc, false},
    {"KEYPAGEUP", KeySlot::kPageUp, false},
    {"ALT+KEYPAGEUP", KeySlot::kPageUp, true},
    {"KEYPAGEDOWN", KeySlot::kPageDown, false},
    {"ALT+KEYPAGEDOWN", KeySlot::kPageDown, true},
    {"KEYHOME", KeySlot::kHome, false},
    {"ALT+KEYHOME", KeySlot::kHome, true},
    {"KEYEND", KeySlot::kEnd, false},
    {"ALT+KEYEND", KeySlot::kEnd, true},
};

// The last occurrence of the marker, without regard to case.
std::size_t FindLastNoCr(std::string_view value) {
  std::size_t last = std::string_view::npos;
  // Each search starts one past the previous find, so the loop ends on the last marker in the
  // value.
  for (std::size_t at = FindNoCase(value, kNoCr); at != std::string_view::npos;
       at = FindNoCase(value, kNoCr, at + 1)) {
    last = at;
  }
  return last;
}

}  // namespace

KeyDefinition KeyDefParse(std::string_view value, std::string_view key, std::string_view eos) {
  // These two are compared exactly, so a lower-case "{null}" falls through and is handled as text
  // to send.
  if (value == "{NULL}" || value == "{CANCEL}") return {};
  const std::size_t noCr = FindLastNoCr(value);
  // Only the text before the last marker is sent, without EOS, and anything after it is dropped:
  // "AB{NOCR}C" gives "AB".
  if (noCr != std::string_view::npos && noCr > 0) return {std::string(value.substr(0, noCr)), {}};
  if (noCr == std::string_view::npos) return {std::string(value) + std::string(eos), {}};
  // Here the last marker stands at the very start, as in "{NOCR}" or "{nocr}X", so there is
  // nothing to send. The key is left empty and the warning says so.
  std::string warning = "Bad Key definition: " + std::string(value) +
                        "\r\nContains \"No Carriage Return\" specification but with nothing "
                        "else.  " +
                        std::string(key) + " is therefore inactive";
  return {"", std::move(warning)};
}

std::optional<KeySlotKey> KeySlotOf(std::string_view key) {
  for (const KeyName& name : kKeyNames) {
    if (name.key == key) return KeySlotKey{name.slot, name.alt};
  }
  return std::nullopt;
}

std::optional<int> FunctionKeyNumber(std::string_view key) {
  if (key.empty() || key[0] != 'F') return std::nullopt;
  // The number is rounded half to even before the 1 to 12 check: 12.5 rounds to 12, while 0.5
  // rounds to 0 and names no key.
  const double n = RoundHalfEven(Val(key.substr(1)));
  if (n >= 1 && n <= 12) return static_cast<int>(n);
  return std::nullopt;
}

}  // namespace orvik::client
