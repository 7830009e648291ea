/*
 * Loads and saves the per-user connection values through a QSettings store in INI form, and turns
 * the stored texts into the host, port and time-out the monitor connects with. Each load or save
 * opens its own store, keeps its keys under the Connection section and passes texts as Latin-1.
 */
#include "client/core/settings/connection_settings.h"

#include <QSettings>
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/core/markup/markup.h"
#include "engine/functions/numbers.h"

namespace orvik::client {
namespace {

constexpr const char* kApplication = "OrvikLink";
constexpr const char* kSection = "Connection";

// The user's store, in INI form so that it is the same file on every platform.
QSettings UserStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
}

// An absent key gives the caller's default; a present value is converted to Latin-1, so characters
// outside Latin-1 are not kept as they were.
std::string Read(QSettings& store, const char* key, const std::string& fallback) {
  const QVariant value = store.value(QString(kSection) + "/" + key);
  if (!value.isValid()) return fallback;
  return value.toString().toLatin1().toStdString();
}

void Write(QSettings& store, const char* key, const std::string& text) {
  store.setValue(QString(kSection) + "/" + key,
                 QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

ConnectionValues LoadConnectionValues() {
  QSettings store = UserStore();
  const ConnectionValues defaults;
  return {Read(store, "Server", defaults.server), Read(store, "Port", defaults.port),
          Read(store, "TimeOut", defaults.timeOut)};
}

bool SaveConnectionValues(const ConnectionValues& values) {
  QSettings store = UserStore();
  Write(store, "Server", values.server);
  Write(store, "Port", values.port);
  Write(store, "TimeOut", values.timeOut);
  // The values are written out here rather than later, so that status() can report a write that
  // failed.
  store.sync();
  return store.status() == QSettings::NoError;
}

ConnectionTarget ConnectionTargetOf(const ConnectionValues& values) {
  // Converting a number past the float's range is undefined: it is held to the range.
  constexpr double kMost = std::numeric_limits<float>::max();
  // A time-out that is NaN becomes 0 seconds; one past the float's range is held to the float's
  // largest value of the same sign.
  const double timeOut = Val(values.timeOut);
  return {values.server, LongOf(Val(values.port)),
          static_cast<float>(std::isnan(timeOut) ? 0 : std::clamp(timeOut, -kMost, kMost))};
}

}  // namespace orvik::client
