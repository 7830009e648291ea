/*
 * Reads the engine's settings file into a SettingsEditor and writes back only what changed. Load
 * fills two copies of each key, the held text and the control value, and derives the datastore
 * option index and the pipes check box from their text. Save checks the port count and listening
 * port, asks before a count above kConfirmTcpPortsAbove, then writes the changed keys one by one
 * through the replaceable writer_, stopping at the first rejected value or failed write. Store
 * keeps held_ in step with what was written, so a failed key is tried again on the next save.
 */
#include "engine/console/console_settings.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/datastore/kinds/datastore_kinds.h"
#include "engine/functions/numbers.h"
#include "engine/functions/text.h"
#include "engine/settings/engine_settings.h"
#include "engine/settings/ini_file.h"

namespace orvik::console {
namespace {

constexpr std::string_view kCrLf = "\r\n";

constexpr std::string_view kBadPortCount =
    "Invalid Value: Number of Ports needs to be an integer between 1 and 50 with values above "
    "20 not recommended except on high-spec machines running Linux.";
constexpr std::string_view kManyPortsWarning =
    "WARNING: More than 20 Ports may produce errors under heavy load.  You can push it further "
    "if you are on a high-spec Linux machine ";
constexpr std::string_view kManyPortsQuestion = "Do you still want to continue ... ?";
constexpr std::string_view kBadListenPort =
    "Invalid Value: TCP/IP port needs to be an integer between 1 and 65535";
constexpr std::string_view kSaved = "Settings Saved";

std::string WholeText(double n) { return std::to_string(static_cast<long long>(n)); }

// The setting of an option button; none selected keeps the embedded store, the default.
std::string DataStoreName(int option) {
  // An option outside the table, such as kNoDataStore (-1), falls back to kEmbeddedStore; option 1
  // gives the name of the second kind in the table.
  const std::span<const DatastoreKind> kinds = DatastoreKinds();
  if (option < 0 || static_cast<std::size_t>(option) >= kinds.size())
    return std::string(kEmbeddedStore);
  return std::string(kinds[option].name);
}

// The check box's value for a "Pipes" text: a whole number 0 to 2, anything else clear.
int PipesValue(std::string_view text) {
  const std::optional<double> n = ParseNumber(text);
  if (!n) return 0;
  // The number is rounded before the range test, so only results 0, 1 or 2 keep their value; 3 or
  // -1 give 0, the clear state.
  const double v = RoundHalfEven(*n);
  return v >= 0 && v <= 2 ? static_cast<int>(v) : 0;
}

// A share in per cent as the settings file has it; `fallback` when it is no number.
int Percent(std::string_view text, int fallback) {
  const std::optional<double> n = ParseNumber(TrimBlanks(text));
  if (!n) return fallback;
  // Rounded, then clamped, so 0 becomes 1 and 150 becomes 100; the fallback itself is returned
  // without clamping.
  return static_cast<int>(std::clamp(RoundHalfEven(*n), 1.0, 100.0));
}

}  // namespace

std::string SettingsPath(const std::string& home) {
  std::string path = home;
  // A separator is added only when missing, so "a" and "a/" give the same path; an empty home
  // gives a path at the root.
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path + kEngineSettingsFile;
}

bool WriteSetting(const std::string& iniPath, const SettingKey& key, std::string_view value,
                  std::string* error) {
  // A line break would end the entry and start another: the file would say something else.
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    if (error) *error = "a value cannot hold a line break";
    return false;
  }
  // A fresh IniFile is constructed for each key, so every key is its own write.
  return IniFile(iniPath).Write(key.section, key.key, value, error);
}

double WholeNumber(std::string_view text) { return RoundHalfEven(Val(text)); }

SlotShares ReadSlotShares(const std::string& iniPath) {
  // The default-constructed SlotShares supplies the fallback for each key that is missing or no
  // number.
  const SlotShares defaults;
  const IniFile ini(iniPath);
  return {
      .loggingIn = Percent(ReadSetting(ini, setting::kLoginSlotsPercent), defaults.loggingIn),
      .perUser = Percent(ReadSetting(ini, setting::kUserSlotsPercent), defaults.perUser),
  };
}

SettingsEditor::SettingsEditor(std::string iniPath) : iniPath_(std::move(iniPath)) {
  // The lambda captures this, so it always writes to iniPath_ of this editor object.
  writer_ = [this](const SettingKey& key, std::string_view value, std::string* error) {
    return WriteSetting(iniPath_, key, value, error);
  };
}

void SettingsEditor::Load() {
  const IniFile ini(iniPath_);
  const auto read = [&ini](const SettingKey& key) { return ReadSetting(ini, key); };
  held_.tcpPorts = read(setting::kTcpPorts);
  controls_.ports = held_.tcpPorts;
  held_.tcpPortStart = read(setting::kTcpPortStart);
  controls_.portStart = held_.tcpPortStart;
  held_.tcpPortsVisible = read(setting::kTcpPortsVisible);

  held_.dataStore = read(setting::kDataStore);
  // The stored name is trimmed and upper-cased before the lookup; its place in the kinds table
  // becomes the option index, and a name that is not found leaves no option selected
  // (kNoDataStore).
  const std::string store = UpperCase(TrimBlanks(held_.dataStore));
  const DatastoreKind* kind = FindDatastoreKind(store);
  controls_.dataStore =
      kind ? static_cast<int>(kind - DatastoreKinds().data()) : static_cast<int>(kNoDataStore);

  held_.mySqlServer = read(setting::kMySqlServer);
  controls_.mySqlServer = held_.mySqlServer;
  held_.mySqlPort = read(setting::kMySqlPort);
  controls_.mySqlPort = held_.mySqlPort;
  held_.msSqlServer = read(setting::kMsSqlServer);
  controls_.msSqlServer = held_.msSqlServer;
  held_.mySqlPipes = read(setting::kMySqlPipes);
  controls_.pipes = PipesValue(held_.mySqlPipes);
  // Sets mySqlPortEnabled from the loaded pipes value, just as a click on the check box would.
  PipesClicked();
}

void SettingsEditor::PipesClicked() { controls_.mySqlPortEnabled = controls_.pipes == 0; }

bool SettingsEditor::Store(std::string& held, const SettingKey& key, const std::string& value,
                           ConsoleDialogs& dialogs) {
  // The old held text is moved aside so that it can be put back if the write fails.
  std::string before = std::move(held);
  held = value;
  std::string error;
  if (writer_(key, value, &error)) return true;
  held = std::move(before);
  // When the writer gives no reason, "write failed" is shown in its place.
  dialogs.Message("ERROR: Settings could not be saved to " + iniPath_ + ": " +
                  (error.empty() ? std::string("write failed") : error));
  return false;
}

bool SettingsEditor::Save(bool& starting, ConsoleDialogs& dialogs) {
  // Every early return goes through this lambda, which clears `starting` and makes Save return
  // false.
  const auto stop = [&starting] {
    starting = false;
    return false;
  };

  const double n = WholeNumber(controls_.ports);
  // The negated test also rejects a NaN; a count of 21 to 50 passes but still needs a Yes to the
  // warning below.
  if (!(n >= 1 && n <= kMaxTcpPorts)) {
    dialogs.Message(std::string(kBadPortCount));
    return stop();
  }
  if (n > kConfirmTcpPortsAbove &&
      !dialogs.Confirm(std::string(kManyPortsWarning) + std::string(kCrLf) + std::string(kCrLf) +
                       std::string(kManyPortsQuestion))) {
    return stop();
  }
  // The rounded count is compared as text, so a held "7" with 7 in the box writes nothing, while a
  // held "07" would be rewritten as "7".
  if (const std::string text = WholeText(n); text != held_.tcpPorts) {
    if (!Store(held_.tcpPorts, setting::kTcpPorts, text, dialogs)) return stop();
  }

  const double p = WholeNumber(controls_.portStart);
  if (!(p >= 1 && p <= 65535)) {
    dialogs.Message(std::string(kBadListenPort));
    return stop();
  }
  // The change test uses the raw box text while the written value is the rounded one, so any edit
  // of the text writes the key, even one that rounds to the held port.
  if (controls_.portStart != held_.tcpPortStart) {
    if (!Store(held_.tcpPortStart, setting::kTcpPortStart, WholeText(p), dialogs)) return stop();
  }

  // Keys are written in this fixed order; a failure stops the save with the earlier keys already
  // in the file and the later ones unwritten.
  if (const std::string store = DataStoreName(controls_.dataStore); store != held_.dataStore) {
    if (!Store(held_.dataStore, setting::kDataStore, store, dialogs)) return stop();
  }
  if (controls_.mySqlServer != held_.mySqlServer) {
    if (!Store(held_.mySqlServer, setting::kMySqlServer, controls_.mySqlServer, dialogs)) return stop();
  }
  if (controls_.mySqlPort != held_.mySqlPort) {
    if (!Store(held_.mySqlPort, setting::kMySqlPort, controls_.mySqlPort, dialogs)) return stop();
  }
  // The pipes value is held as its decimal text, "0", "1" or "2".
  if (const std::string pipes = std::to_string(controls_.pipes); pipes != held_.mySqlPipes) {
    if (!Store(held_.mySqlPipes, setting::kMySqlPipes, pipes, dialogs)) return stop();
  }
  if (controls_.msSqlServer != held_.msSqlServer) {
    if (!Store(held_.msSqlServer, setting::kMsSqlServer, controls_.msSqlServer, dialogs)) return stop();
  }

  // The confirmation box appears only for a plain Save; a save that is the first step of a start
  // stays silent.
  if (!starting) dialogs.Message(std::string(kSaved));
  return true;
}

}  // namespace orvik::console
