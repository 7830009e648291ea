/*
 * Puts each login through two lines of waiting: first the line of the source it comes from, then,
 * once that line lets it go, the line of the name it is for. SourcePace keeps one session's logins
 * by their source ticket, and each ticket goes through Join, then Look until it may be checked,
 * then Checked. LoginLines keeps one LoginSchedule per key under one mutex and runs every step
 * through OnSchedule, which calls the wakes the step owes only after the lock is let go. The
 * static helpers turn an address or a typed name into the key of its line.
 */
#include "engine/console/login_throttle.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/functions/text.h"

namespace orvik::console {
namespace {

// One session's logins: each through its source's line, then through its name's. Called from
// that session's thread only.
class SourcePace : public LoginPace {
 public:
  SourcePace(std::shared_ptr<LoginThrottle> throttle, std::string source)
      : throttle_(std::move(throttle)), source_(std::move(source)) {}
  Ticket Join(SteadyClock::time_point now, std::string_view user, LoginWake wake) override {
    // Only the source's line is joined here; the name's line waits until the source lets the login
    // go.
    const Ticket ticket = throttle_->Sources().Join(source_, now, wake);
    logins_[ticket] = {
        .name = LoginThrottle::NameOf(user), .wake = std::move(wake), .nameTicket = {}};
    return ticket;
  }
  LoginStanding Look(Ticket ticket, SteadyClock::time_point now) override {
    const auto it = logins_.find(ticket);
    // A ticket no longer known, because Checked already took it, is let through.
    if (it == logins_.end()) return {.mayCheck = true, .expected = std::nullopt};
    Login& login = it->second;
    // The name's line is joined once, on the first look that the source allows, and not again on
    // later looks.
    if (!login.nameTicket) {
      const LoginStanding standing = throttle_->Sources().Look(source_, ticket, now);
      if (!standing.mayCheck) return standing;
      // A source with no refusal remembered joins the name's line ahead of sources with one.
      const bool clean = throttle_->Sources().CountsOf(source_, now).refused == 0;
      login.nameTicket = throttle_->Names().Join(login.name, now, login.wake, clean);
    }
    return throttle_->Names().Look(login.name, *login.nameTicket, now);
  }
  void Checked(Ticket ticket, Outcome outcome, SteadyClock::time_point now) override {
    const bool refused = outcome == Outcome::kRefused;
    // The name's line is told only if the login reached it; the source's line is told in every
    // case.
    if (const auto login = logins_.extract(ticket); login && login.mapped().nameTicket)
      throttle_->Names().Checked(login.mapped().name, *login.mapped().nameTicket, refused, now);
    throttle_->Sources().Checked(source_, ticket, refused, now);
  }

 private:
  struct Login {
    std::string name;
    LoginWake wake;
    std::optional<Ticket> nameTicket;  // once its source has let it go
  };

  std::shared_ptr<LoginThrottle> throttle_;
  std::string source_;
  std::map<Ticket, Login> logins_;
};

// The address in its IPv4 form when it has one.
QHostAddress Plain(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4) : address;
}

}  // namespace

std::string LoginThrottle::AddressOf(const QHostAddress& address) {
  const QHostAddress plain = Plain(address);
  if (plain.protocol() == QAbstractSocket::IPv4Protocol) return plain.toString().toStdString();
  Q_IPV6ADDR bytes = address.toIPv6Address();
  // Keeps the first 8 bytes, the /64 prefix: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
  for (int i = 8; i < 16; ++i) bytes[i] = 0;
  return QHostAddress(bytes).toString().toStdString() + "/64";
}

std::string LoginThrottle::SourceOf(const QHostAddress& address, const QList<QHostAddress>& own) {
  const QHostAddress plain = Plain(address);
  // Compared without an interface's scope: a peer's link-local address carries its own.
  const auto same = [&plain](const QHostAddress& mine) {
    const QHostAddress other = Plain(mine);
    if (other.protocol() != plain.protocol()) return false;
    if (plain.protocol() == QAbstractSocket::IPv4Protocol)
      return other.toIPv4Address() == plain.toIPv4Address();
    const Q_IPV6ADDR a = plain.toIPv6Address();
    const Q_IPV6ADDR b = other.toIPv6Address();
    return std::equal(std::begin(a.c), std::end(a.c), std::begin(b.c));
  };
  // A loopback address, or any address this machine has, all fall in one line.
  if (plain.isLoopback() || std::ranges::any_of(own, same)) return std::string(kThisMachine);
  return AddressOf(address);
}

std::string LoginThrottle::NameOf(std::string_view user) {
  // A server matches a name with trailing blanks, and without regard to case.
  return LowerCase(TrimBlanks(user).substr(0, kNameLength));
}

void LoginThrottle::SetHolds(LoginHolds holds) {
  sources_.SetHolds(holds);
  // A name's holds are capped: a most of 30 s becomes 5 s, while a first of 1 s stays 1 s.
  names_.SetHolds(
      {.first = std::min(holds.first, kNameHoldMost), .most = std::min(holds.most, kNameHoldMost)});
}

std::shared_ptr<LoginPace> LoginThrottle::PaceOf(const std::string& source) {
  // shared_from_this needs the throttle to be owned by a shared_ptr, which the private constructor
  // and Make ensure; each pace shares that ownership.
  return std::make_shared<SourcePace>(shared_from_this(), source);
}

void LoginLines::SetHolds(LoginHolds holds) {
  std::lock_guard lock(mutex_);
  holds_ = holds;
}

LoginLines::Counts LoginLines::CountsOf(const std::string& key, SteadyClock::time_point now) const {
  std::lock_guard lock(mutex_);
  const auto it = schedules_.find(key);
  // A key with no schedule counts as zero refused and zero waiting.
  if (it == schedules_.end()) return {};
  return {.refused = it->second.Refused(now), .waiting = it->second.Waiting()};
}

template <typename Step>
auto LoginLines::OnSchedule(const std::string& key, SteadyClock::time_point now, Step step) {
  std::vector<LoginWake> wakes;
  const auto done = [&] {
    std::lock_guard lock(mutex_);
    // Pruning comes first, so schedules_[key] may add a new key and stay within kMaxKeys.
    Forget(now);
    LoginSchedule& schedule = schedules_[key];
    const auto result = step(schedule);
    wakes = schedule.TakeWakes();
    return result;
  }();
  // A wake takes its session's own lock: never while holding this one.
  for (const LoginWake& wake : wakes) wake();
  return done;
}

LoginLines::Ticket LoginLines::Join(const std::string& key, SteadyClock::time_point now,
                                    LoginWake wake, bool ahead) {
  return OnSchedule(key, now, [&](LoginSchedule& schedule) {
    return schedule.Join(now, holds_, std::move(wake), ahead);
  });
}

LoginStanding LoginLines::Look(const std::string& key, Ticket ticket, SteadyClock::time_point now) {
  return OnSchedule(key, now,
                    [&](LoginSchedule& schedule) { return schedule.Look(ticket, now, holds_); });
}

void LoginLines::Checked(const std::string& key, Ticket ticket, bool refused,
                         SteadyClock::time_point now) {
  OnSchedule(key, now, [&](LoginSchedule& schedule) {
    schedule.Checked(ticket, refused, now, holds_);
    // The result is only there to give OnSchedule a value to return.
    return true;
  });
}

void LoginLines::Forget(SteadyClock::time_point now) {
  std::erase_if(schedules_, [now](const auto& entry) {
    return entry.second.Waiting() == 0 && entry.second.Refused(now) == 0;
  });
  // Crowded: the longest quiet key goes, one with a login waiting only when all have.
  while (schedules_.size() >= kMaxKeys) {
    schedules_.erase(
        std::min_element(schedules_.begin(), schedules_.end(), [](const auto& a, const auto& b) {
          return std::tuple(a.second.Waiting() > 0, a.second.LastSeen()) <
                 std::tuple(b.second.Waiting() > 0, b.second.LastSeen());
        }));
  }
}

}  // namespace orvik::console
