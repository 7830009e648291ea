/*
 * Turns each KEY=value pair of a settings text into a field of ClientSettings. SettingsParse hands
 * every pair ScanPairs finds to AssignKey, which tries the boolean table, then the text table,
 * then the keys with their own conversion, then the cursor and Alt key slots; a VbError from any
 * conversion leaves that field unchanged. Function keys are checked apart, after AssignKey, for
 * every pair. Key definitions read settings.eos, devMsg and monitor as they stand when the pair is
 * reached, so the order of pairs in the text decides what they use.
 */
#include "client/core/settings/settings_parse.h"

#include <cmath>
#include <limits>
#include <string>

#include "client/core/markup/pair_scanner.h"
#include "client/core/settings/key_definitions.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/functions/variant.h"
#include "engine/functions/vb_error.h"

namespace orvik::client {
namespace {

// Maps a settings key to the bool member it sets; TRUECOLOR and TRUECOLOUR both write trueColor.
struct BoolKey {
  std::string_view key;
  bool ClientSettings::*field;
};

constexpr BoolKey kBoolKeys[] = {
    {"ORVIKENGINE", &ClientSettings::orvikEngine}, {"MONITOR", &ClientSettings::monitor},
    {"DEVMSG", &ClientSettings::devMsg},           {"TRUECOLOR", &ClientSettings::trueColor},
    {"TRUECOLOUR", &ClientSettings::trueColor},    {"DECLAREGUI", &ClientSettings::declareGui},
    {"VORTEL", &ClientSettings::vortel},
};

struct TextKey {
  std::string_view key;
  std::string ClientSettings::*field;
  bool upperCase;
};

// PAGEMODEL and GRIDPAGEMODEL write the same field, so whichever comes later in the text wins.
constexpr TextKey kTextKeys[] = {
    {"GUIMODE", &ClientSettings::displayMode, true},
    {"APPPASSWORDPROMPT", &ClientSettings::appPasswordPrompt, false},
    {"APPPASSWORDERROR", &ClientSettings::appPasswordError, false},
    {"SEARCHTEXTANY", &ClientSettings::searchTextAny, false},
    {"SEARCHCUSTOM", &ClientSettings::searchCustom, false},
    {"SEARCHCUSTOMCAPTION", &ClientSettings::searchCustomCaption, false},
    {"QUITCOMMAND", &ClientSettings::quitCommand, false},
    {"EXITCOMMAND", &ClientSettings::exitCommand, false},
    {"APPOFF", &ClientSettings::appOff, false},
    {"APPOFFRESPONSE", &ClientSettings::appOffResponse, false},
    {"RXDELIMITER", &ClientSettings::rxDelimiter, false},
    {"RXDELIMTERM", &ClientSettings::rxDelimTerm, false},
    {"GUIPLUSDELIMITER", &ClientSettings::guiPlusDelimiter, false},
    {"EOS", &ClientSettings::eos, false},
    {"PAGEMODEL", &ClientSettings::pageModel, true},
    {"GRIDPAGEMODEL", &ClientSettings::pageModel, true},
    {"CHECK", &ClientSettings::check, false},
};

// Either outlet may be an empty std::function, so each is tested before it is called; a DEVMSG or
// MONITOR pair later in the text does not reach warnings already given.
void Warn(const std::string& warning, const ClientSettings& settings, const ShellOutlets& outlets) {
  if (settings.devMsg && outlets.box) outlets.box("DEV WARNING, " + warning);
  if (settings.monitor && outlets.log) outlets.log("WARNING, " + warning);
}

std::string KeyDefinitionFor(const std::string& value, const std::string& key,
                             const ClientSettings& settings, const ShellOutlets& outlets) {
  // The EOS used is whatever settings.eos holds now, default or set by an earlier pair.
  KeyDefinition parsed = KeyDefParse(value, key, settings.eos);
  if (parsed.warning) Warn(*parsed.warning, settings, outlets);
  return std::move(parsed.slot);
}

// A single-precision number, as the platform converts text to one.
float ToSingle(const std::string& value) {
  // No number gives a type mismatch and a magnitude beyond the float range an overflow, e.g.
  // "1e39"; SettingsParse catches both, so the old value stays.
  const std::optional<double> number = ParseNumber(value);
  if (!number) throw VbError(vberr::kTypeMismatch);
  if (std::fabs(*number) > std::numeric_limits<float>::max()) throw VbError(vberr::kOverflow);
  return static_cast<float>(*number);
}

// The setting the key itself names (function keys are looked at apart).
void AssignKey(const std::string& key, const std::string& value, ClientSettings& settings,
               const ShellOutlets& outlets) {
  for (const BoolKey& k : kBoolKeys) {
    if (k.key == key) {
      // A value ToBoolean cannot read throws VbError, caught by SettingsParse.
      settings.*k.field = Variant(value).ToBoolean();
      return;
    }
  }
  for (const TextKey& k : kTextKeys) {
    if (k.key == key) {
      settings.*k.field = k.upperCase ? UpperCase(value) : value;
      return;
    }
  }
  if (key == "PATHHOME") {
    settings.pathHome = FolderWithSlash(value);
  } else if (key == "TIMEOUT") {
    settings.timeout = ToSingle(value);
  } else if (key == "DIALOGLINE") {
    // Val takes the leading number and ToLong rounds it, so "12.7abc" gives 13.
    settings.dialogLine = Variant(Val(value)).ToLong();
  } else if (const std::optional<KeySlotKey> slot = KeySlotOf(key)) {
    std::string definition = KeyDefinitionFor(value, key, settings, outlets);
    // The Alt prefix is added even to an emptied slot, so "{NULL}" for an Alt key stores
    // kAltPrefix alone.
    if (slot->alt) definition.insert(0, kAltPrefix);
    settings.keyDefinitions[slot->slot] = std::move(definition);
  }
}

}  // namespace

void SettingsParse(std::string_view text, ClientSettings& settings, const ShellOutlets& outlets) {
  ScanPairs(text, settings.tagSeparator, [&](const std::string& key, const std::string& value) {
    // Only AssignKey is guarded: a failed conversion still lets the function-key check below run
    // for the same pair.
    try {
      AssignKey(key, value, settings, outlets);
    } catch (const VbError&) {
      // The value does not convert: the setting keeps its value.
    }
    // FunctionKeyNumber gives 1 to 12, so the index is 0 to 11; F12 writes functionKeys[11].
    if (const std::optional<int> n = FunctionKeyNumber(key)) {
      settings.keyDefinitions.functionKeys[static_cast<std::size_t>(*n - 1)] =
          KeyDefinitionFor(value, key, settings, outlets);
    }
  });
}

}  // namespace orvik::client
