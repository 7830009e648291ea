/*
 * Gathers every key into one list and reads a single key through IniFile::Read, using that key's
 * own fallback.
 */
#include "engine/settings/setting_keys.h"

#include "engine/settings/ini_file.h"

namespace orvik {

std::span<const SettingKey> SettingKeys() {
  // Declaring the array static makes the returned span point at storage that lasts for the whole
  // program.
  static constexpr SettingKey kAll[] = {
      setting::kDataStore,       setting::kTcpPorts,          setting::kTcpPortStart,
      setting::kTcpPortsVisible, setting::kLoginSlotsPercent, setting::kUserSlotsPercent,
      setting::kMySqlServer,     setting::kMySqlPort,         setting::kMySqlPipes,
      setting::kSessionLease,    setting::kMsSqlServer,       setting::kSharedDictionaryMB,
      setting::kAnswerRowMB,     setting::kTypedSeconds,      setting::kTypedRows,
      setting::kTypedLogMB,
  };
  return kAll;
}

std::string ReadSetting(const IniFile& ini, const SettingKey& key) {
  return ini.Read(key.section, key.key, key.fallback);
}

}  // namespace orvik
