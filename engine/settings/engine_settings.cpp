#include "engine/settings/engine_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/functions/text.h"
#include "engine/settings/ini_file.h"

namespace orvik {
namespace {

// A whole number within the bounds, or the default for anything else.
std::int64_t Whole(std::string_view text, std::int64_t fallback, std::int64_t least,
                   std::int64_t most) {
  text = TrimBlanks(text);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return fallback;
  return std::clamp(value, least, most);
}

// A bound of section Limits: a whole number up to `most` (0 lifts the bound), or the
// default for anything else. A slip of the pen never lifts a bound: a negative number keeps
// the default.
std::int64_t Limit(const IniFile& ini, const SettingKey& key, std::int64_t most) {
  const std::int64_t value = Whole(ini.Read(key.section, key.key, ""), -1, -1, most);
  return value < 0 ? WholeDefault(key) : value;
}

// A bound given in MiB.
std::size_t Mebibytes(const IniFile& ini, const SettingKey& key) {
  return static_cast<std::size_t>(Limit(ini, key, std::int64_t{1} << 20)) << 20;
}

}  // namespace

EngineSettings ReadEngineSettings(const std::string& home) {
  const IniFile ini(home + "/" + kEngineSettingsFile);
  EngineSettings s;
  s.dataStore = UpperCase(TrimBlanks(ReadSetting(ini, setting::kDataStore)));
  s.mySqlServer = ReadSetting(ini, setting::kMySqlServer);
  s.msSqlServer = ReadSetting(ini, setting::kMsSqlServer);
  s.mySqlPort = ReadSetting(ini, setting::kMySqlPort);
  s.myOdbcOption = ReadSetting(ini, setting::kMySqlPipes) == "1" ? "24578" : "16386";
  s.sessionLease = static_cast<int>(Whole(ReadSetting(ini, setting::kSessionLease),
                                          WholeDefault(setting::kSessionLease), 2, 3600));
  s.sharedDictionaryBytes = Mebibytes(ini, setting::kSharedDictionaryMB);
  s.answerRowBytes = Mebibytes(ini, setting::kAnswerRowMB);
  s.typedSeconds = static_cast<int>(Limit(ini, setting::kTypedSeconds, 86400));
  s.typedRows = Limit(ini, setting::kTypedRows, INT64_MAX);
  s.typedLogBytes = Mebibytes(ini, setting::kTypedLogMB);
  return s;
}

}  // namespace orvik
