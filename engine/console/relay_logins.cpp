// The logins a session tries, heard from its port: what the log says of them, with the
// refusals and waits of their source as the login throttle counts them, and the accepted
// login handed on to the per-user share.

#include "engine/console/login_throttle.h"
#include "engine/console/relay_server.h"

namespace orvik::console {
namespace {

// A name a client typed, fit for a log line: control characters (the 8-bit ones too, which
// an operator's terminal may obey) cannot forge lines or drive the terminal.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 64));
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || (u >= 127 && u < 160)) c = '?';
  }
  return out;
}

}  // namespace

void RelayServer::HearLogins(int slot, PortHost* h, const std::string& peer,
                             const std::string& source) {
  // Heard even after the session ended: the last refused login is what ended it.
  connect(h, &PortHost::loginTried, this,
          [this, slot, h, peer, source](const QByteArray& user, bool accepted) {
            const std::string name = Printable(user.toStdString());
            Log("slot " + std::to_string(slot) + " (" + peer + "): " +
                (accepted ? "login by " + name : "login refused for " + name + LoginsOf(source)));
            if (accepted && Serves(slot, h))
              OnLogin(slot, name, LoginThrottle::NameOf(user.toStdString()));
          });
  // The wait counts against the time to log in: a login that waited would otherwise hold its
  // slot for as long as the guessers before it made it wait.
  connect(h, &PortHost::loginWaits, this,
          [this, slot, peer, source](const QByteArray& user, qint64 ms) {
            const std::chrono::milliseconds wait(ms);
            Log("slot " + std::to_string(slot) + " (" + peer + "): login for " +
                Printable(user.toStdString()) + " waits " +
                std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) + " s" +
                LoginsOf(source));
          });
}

std::string RelayServer::LoginsOf(const std::string& source) const {
  const LoginLines::Counts counts = throttle_->Sources().CountsOf(source);
  return " (" + std::to_string(counts.refused) + " refused and " + std::to_string(counts.waiting) +
         " waiting from " + source + ")";
}

}  // namespace orvik::console
