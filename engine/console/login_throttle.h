// Logins counted by where they come from and by the name they are for, across connections.
//
// A session paces its own logins, but a guesser who opens many connections, or hangs up and
// connects again, would start afresh on each. The relay gives every session the pace of its
// client's source (SourceOf) instead: a login first stands in its source's line, then, once
// that lets it go, in the line of the name it is for (login_pace.h).
//
// A source is an IPv4 address, the first 64 bits of an IPv6 one (every host is given a whole
// /64, and could guess from a new address each time), and this machine as a whole: a local
// user can bind any address of 127.0.0.0/8, or any other the machine has, and would start a
// fresh line with each. An office behind one address logs in side by side, never more than
// LoginSchedule::kSideBySide at once; from its first refusal on, guesses sent on forty
// connections at once are checked one after the other, ever more slowly.
//
// A name's line slows guesses at one name down whatever sources they come from, but never
// holds longer than kNameHoldMost: its owner, who cannot help the guessers' refusals, waits
// seconds, not the guessers' half minutes. A login from a source with no refusal remembered
// joins a name's line ahead of those from sources with one, so that he does not stand behind
// the guessers either. A source or name is forgotten once it has no login in line and no
// refusal remembered.
//
// Thread-safe: each session joins, looks and is answered from its own thread; the wakes of
// the logins in line are called after the lines' lock is let go.

#ifndef ORVIK_ENGINE_CONSOLE_LOGIN_THROTTLE_H_
#define ORVIK_ENGINE_CONSOLE_LOGIN_THROTTLE_H_

#include <QHostAddress>
#include <QList>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/functions/event_wait.h"
#include "engine/session/login_pace.h"

namespace orvik::console {

// The lines of logins of many keys (sources, or names), each a LoginSchedule.
class LoginLines {
 public:
  using Ticket = LoginSchedule::Ticket;
  // Keys remembered at most; the longest quiet ones are forgotten first.
  static constexpr std::size_t kMaxKeys = 4096;

  explicit LoginLines(LoginHolds holds = {}) : holds_(holds) {}

  void SetHolds(LoginHolds holds);
  struct Counts {
    int refused = 0;
    int waiting = 0;  // for their turn or their answer
  };
  // The logins of `key` as counted at `now`.
  Counts CountsOf(const std::string& key, SteadyClock::time_point now = SteadyClock::now()) const;

  Ticket Join(const std::string& key, SteadyClock::time_point now, LoginWake wake,
              bool ahead = false);
  LoginStanding Look(const std::string& key, Ticket ticket, SteadyClock::time_point now);
  void Checked(const std::string& key, Ticket ticket, bool refused, SteadyClock::time_point now);

 private:
  void Forget(SteadyClock::time_point now);
  // Runs `step` on the schedule of `key` under the lock, then the wakes it owes.
  template <typename Step>
  auto OnSchedule(const std::string& key, SteadyClock::time_point now, Step step);

  mutable std::mutex mutex_;
  LoginHolds holds_;
  std::map<std::string, LoginSchedule> schedules_;
};

class LoginThrottle : public std::enable_shared_from_this<LoginThrottle> {
 public:
  static constexpr std::chrono::minutes kForgetAfter = LoginSchedule::kRemembered;
  static constexpr std::chrono::milliseconds kNameHoldMost{5000};
  // The source every address of this machine counts as.
  static constexpr std::string_view kThisMachine = "this machine";
  // Characters of a name that count: a typed line may be 64 KiB, and thousands of names are
  // remembered.
  static constexpr std::size_t kNameLength = 128;

  static std::shared_ptr<LoginThrottle> Make() {
    return std::shared_ptr<LoginThrottle>(new LoginThrottle);
  }

  // What counts as one address: the whole of an IPv4 address (an IPv4-mapped one too), the
  // first 64 bits of an IPv6 one.
  static std::string AddressOf(const QHostAddress& address);
  // What counts as one source of logins: its address, or kThisMachine for a loopback address
  // or one of `own` (this machine's addresses).
  static std::string SourceOf(const QHostAddress& address, const QList<QHostAddress>& own);
  // The line a login for `user` joins: the name as the users table matches it.
  static std::string NameOf(std::string_view user);

  // How long logins wait behind each other (a second doubling up to 30 unless set); in a
  // name's line no longer than kNameHoldMost.
  void SetHolds(LoginHolds holds);
  // The pace of the logins from `source`, for one session of that source to keep.
  std::shared_ptr<LoginPace> PaceOf(const std::string& source);

  LoginLines& Sources() { return sources_; }
  const LoginLines& Sources() const { return sources_; }
  LoginLines& Names() { return names_; }
  const LoginLines& Names() const { return names_; }

 private:
  LoginThrottle() { SetHolds({}); }

  LoginLines sources_;
  LoginLines names_;
};

}  // namespace orvik::console

#endif  // ORVIK_ENGINE_CONSOLE_LOGIN_THROTTLE_H_
