// Every key of OrvikEngine.ini, described once: the section and key it is found by (both
// without regard to case), the kind of value it holds, what it is when missing, and whether
// a first set-up writes it. The engine's reader, the set-up and the console's settings window
// all take their keys from here, so that they can never disagree on a default.

#ifndef ORVIK_ENGINE_SETTINGS_SETTING_KEYS_H_
#define ORVIK_ENGINE_SETTINGS_SETTING_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvik {

class IniFile;

enum class SettingType {
  kText,
  kWhole,      // a whole number
  kMebibytes,  // a whole number of MiB; 0 lifts the bound
};

struct SettingKey {
  std::string_view section;
  std::string_view key;
  SettingType type;
  std::string_view fallback;
  bool writtenAtSetUp = false;

  // One key: found by its section and its name.
  constexpr bool operator==(const SettingKey& other) const {
    return section == other.section && key == other.key;
  }
};

namespace setting {
inline constexpr SettingKey kDataStore{"Global", "DataStore", SettingType::kText, "JET", true};
inline constexpr SettingKey kTcpPorts{"Global", "TCPPorts", SettingType::kWhole, "5"};
inline constexpr SettingKey kTcpPortStart{"Global", "TCPPortStart", SettingType::kWhole, "23"};
// Read and held by the console's settings window, never used or written.
inline constexpr SettingKey kTcpPortsVisible{"Global", "TCPPortsVisible", SettingType::kText, "1"};
// Shares of the console's slots, in per cent (slot_deadlines.h); empty: the console's own.
inline constexpr SettingKey kLoginSlotsPercent{"Global", "LoginSlotsPercent", SettingType::kWhole,
                                               ""};
inline constexpr SettingKey kUserSlotsPercent{"Global", "UserSlotsPercent", SettingType::kWhole,
                                              ""};
inline constexpr SettingKey kMySqlServer{"MySQL", "Server", SettingType::kText, "127.0.0.1", true};
inline constexpr SettingKey kMySqlPort{"MySQL", "Port", SettingType::kText, "3306", true};
inline constexpr SettingKey kMySqlPipes{"MySQL", "Pipes", SettingType::kWhole, "0", true};
inline constexpr SettingKey kSessionLease{"MySQL", "SessionLease", SettingType::kWhole, "60"};
inline constexpr SettingKey kMsSqlServer{"MSSQL", "Server", SettingType::kText, "127.0.0.1", true};
inline constexpr SettingKey kSharedDictionaryMB{"Limits", "SharedDictionaryMB",
                                                SettingType::kMebibytes, "16"};
inline constexpr SettingKey kAnswerRowMB{"Limits", "AnswerRowMB", SettingType::kMebibytes, "16"};
inline constexpr SettingKey kTypedSeconds{"Limits", "TypedSeconds", SettingType::kWhole, "10"};
inline constexpr SettingKey kTypedRows{"Limits", "TypedRows", SettingType::kWhole, "100000"};
inline constexpr SettingKey kTypedLogMB{"Limits", "TypedLogMB", SettingType::kMebibytes, "256"};
}  // namespace setting

// Every key above, in the order a first set-up writes them.
std::span<const SettingKey> SettingKeys();

// The value of `key` in `ini`, or its fallback when the file, section or key is missing.
std::string ReadSetting(const IniFile& ini, const SettingKey& key);

// The fallback of a whole-number key, as a number: what the engine's settings start from.
constexpr std::int64_t WholeDefault(const SettingKey& key) {
  std::int64_t n = 0;
  for (char c : key.fallback) n = n * 10 + (c - '0');
  return n;
}
constexpr std::size_t MebibytesDefault(const SettingKey& key) {
  return static_cast<std::size_t>(WholeDefault(key)) << 20;
}

}  // namespace orvik

#endif  // ORVIK_ENGINE_SETTINGS_SETTING_KEYS_H_
