// The outlets of the settings' warnings, joined to the client's message boxes and its
// monitor's log (either may be absent).

#ifndef ORVIK_CLIENT_CORE_MONITOR_WARNING_OUTLETS_H_
#define ORVIK_CLIENT_CORE_MONITOR_WARNING_OUTLETS_H_

#include "client/core/monitor/dialogs.h"
#include "client/core/monitor/monitor_log.h"
#include "client/core/settings/settings_parse.h"

namespace orvik::client {

inline ShellOutlets WarningOutlets(Dialogs* dialogs, MonitorLog* monitor) {
  ShellOutlets outlets;
  if (dialogs != nullptr) {
    outlets.box = [dialogs](const std::string& text) {
      dialogs->MessageBox(text, BoxButtons::kOk, BoxIcon::kNone);
    };
  }
  if (monitor != nullptr) {
    outlets.log = [monitor](const std::string& text) {
      monitor->Monitor(text, MonitorKind::kDirect);
    };
  }
  return outlets;
}

}  // namespace orvik::client

#endif  // ORVIK_CLIENT_CORE_MONITOR_WARNING_OUTLETS_H_
