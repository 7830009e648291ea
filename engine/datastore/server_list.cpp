/*
 * Parses a comma-separated server list into host and port pairs. Each trimmed, non-empty entry is
 * read as host, host:port, [host]:port or a bare IPv6 address, with the port defaulting to
 * defaultPort, and a malformed entry throws. Shown writes an address back, putting brackets around
 * a host that contains a colon.
 */
#include "engine/datastore/server_list.h"

#include <charconv>

#include "engine/datastore/driver.h"
#include "engine/functions/text.h"
#include "engine/functions/vb_error.h"

namespace orvik {
namespace {

[[noreturn]] void BadEntry(std::string_view entry) {
  throw VbError(dberr::kUnspecified, "Invalid server \"" + std::string(entry) + "\"");
}

// The port must be all digits and in 1..65535, so "0", "70000", "8a", "+80" and an empty port all
// fail.
void CheckPort(std::string_view port, std::string_view entry) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 65535)
    BadEntry(entry);
}

// Callers pass only non-empty entries, which front() requires.
ServerAddress ParseEntry(std::string_view entry, std::string_view defaultPort) {
  ServerAddress a;
  std::string_view rest;
  // "[::1]:5432" gives host ::1 and port 5432; "[::1]" alone takes the default port.
  if (entry.front() == '[') {
    const std::size_t close = entry.find(']');
    if (close == std::string_view::npos || close == 1) BadEntry(entry);
    a.host = std::string(entry.substr(1, close - 1));
    rest = entry.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') BadEntry(entry);
  } else {
    const std::size_t colon = entry.find(':');
    // Two colons and no brackets: an IPv6 address alone.
    if (colon != std::string_view::npos && entry.find(':', colon + 1) != std::string_view::npos) {
      // "fe80::1" is taken whole as the host, so a port can follow an IPv6 address only inside
      // brackets.
      a.host = std::string(entry);
    } else {
      a.host = std::string(entry.substr(0, colon));
      // "db1:3306" gives host db1 and rest ":3306"; the colon is dropped when the port is taken.
      if (colon != std::string_view::npos) rest = entry.substr(colon);
    }
  }
  // An entry such as ":3306" leaves the host empty and is rejected.
  if (a.host.empty()) BadEntry(entry);
  if (!rest.empty()) {
    a.port = std::string(rest.substr(1));
    CheckPort(a.port, entry);
  } else {
    a.port = std::string(defaultPort);
  }
  return a;
}

}  // namespace

std::string ServerAddress::Shown() const {
  // Host ::1 with port 5432 is shown as "[::1]:5432".
  const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return port.empty() ? name : name + ":" + port;
}

std::vector<ServerAddress> ParseServerList(std::string_view servers,
                                           std::string_view defaultPort) {
  std::vector<ServerAddress> out;
  for (const std::string& part : SplitAt(servers, ',')) {
    const std::string_view entry = TrimBlanks(part);
    if (!entry.empty()) out.push_back(ParseEntry(entry, defaultPort));
  }
  return out;
}

}  // namespace orvik
