// The keys of OrvikEngine.ini that a port is made with (its Home reads them and hands them
// on). The console writes the same file; a changed setting reaches only ports made after the
// change.

#ifndef ORVIK_ENGINE_SETTINGS_ENGINE_SETTINGS_H_
#define ORVIK_ENGINE_SETTINGS_ENGINE_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/settings/setting_keys.h"

namespace orvik {

inline constexpr const char* kEngineSettingsFile = "OrvikEngine.ini";

struct EngineSettings {
  std::string dataStore{setting::kDataStore.fallback};  // trimmed and upper-cased
  std::string mySqlServer{setting::kMySqlServer.fallback};
  std::string msSqlServer{setting::kMsSqlServer.fallback};
  std::string mySqlPort{setting::kMySqlPort.fallback};
  std::string myOdbcOption = "16386";  // "24578" when the server is reached by pipes
  // Seconds after which a server session that no longer renews its row of the sessions
  // table counts as gone, with its locks (2 to 3600).
  int sessionLease = static_cast<int>(WholeDefault(setting::kSessionLease));

  // What one session may hold or do (section Limits), so that no user can take the memory
  // or the disk the others need. 0 for a count or a size means no bound.
  // Keys and values a session's shared dictionary keeps (SWRITE, a program's XCommon).
  std::size_t sharedDictionaryBytes = MebibytesDefault(setting::kSharedDictionaryMB);
  // The largest row of a query's answer a session reads, or a value it stores.
  std::size_t answerRowBytes = MebibytesDefault(setting::kAnswerRowMB);
  // A statement typed at the prompt: how long it may run (it holds the account's write turn
  // that long at most when it writes), how many rows it may write, and by how much it may
  // grow the embedded store's log on the disk.
  int typedSeconds = static_cast<int>(WholeDefault(setting::kTypedSeconds));
  std::int64_t typedRows = WholeDefault(setting::kTypedRows);
  std::size_t typedLogBytes = MebibytesDefault(setting::kTypedLogMB);
};

// Reads the keys, in the engine's order, from OrvikEngine.ini in `home`.
EngineSettings ReadEngineSettings(const std::string& home);

}  // namespace orvik

#endif  // ORVIK_ENGINE_SETTINGS_ENGINE_SETTINGS_H_
