#include "engine_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "ini_file.h"
#include "text.h"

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
std::int64_t Limit(const IniFile& ini, std::string_view key, std::int64_t fallback,
                   std::int64_t most) {
  const std::int64_t value = Whole(ini.Read("Limits", key, ""), -1, -1, most);
  return value < 0 ? fallback : value;
}

// A bound given in MiB.
std::size_t Mebibytes(const IniFile& ini, std::string_view key, std::size_t fallback) {
  return static_cast<std::size_t>(
             Limit(ini, key, static_cast<std::int64_t>(fallback >> 20), std::int64_t{1} << 20))
         << 20;
}

}  // namespace

EngineSettings ReadEngineSettings(const std::string& home) {
  const IniFile ini(home + "/" + kEngineSettingsFile);
  EngineSettings s;
  s.dataStore = UpperCase(TrimBlanks(ini.Read("Global", "DataStore", "JET")));
  s.mySqlServer = ini.Read("MySQL", "Server", "127.0.0.1");
  s.msSqlServer = ini.Read("MsSQL", "Server", "127.0.0.1");
  s.mySqlPort = ini.Read("MySQL", "Port", "3306");
  s.myOdbcOption = ini.Read("MySQL", "Pipes", "0") == "1" ? "24578" : "16386";
  s.sessionLease = static_cast<int>(Whole(ini.Read("MySQL", "SessionLease", "60"), 60, 2, 3600));
  s.sharedDictionaryBytes = Mebibytes(ini, "SharedDictionaryMB", s.sharedDictionaryBytes);
  s.answerRowBytes = Mebibytes(ini, "AnswerRowMB", s.answerRowBytes);
  s.typedSeconds = static_cast<int>(Limit(ini, "TypedSeconds", s.typedSeconds, 86400));
  s.typedRows = Limit(ini, "TypedRows", s.typedRows, INT64_MAX);
  s.typedLogBytes = Mebibytes(ini, "TypedLogMB", s.typedLogBytes);
  return s;
}

}  // namespace orvik
