// The relay's loop: it sleeps until the earliest of its slots' deadlines (SlotDeadlines) and
// meets those due, each for its slot; nothing else it does runs on a clock.

#include <algorithm>

#include "engine/console/relay_memory.h"
#include "engine/console/relay_server.h"
#include "engine/console/relay_socket.h"

namespace orvik::console {

void RelayServer::SetDeadline(int slot, Deadline kind, SteadyClock::time_point when) {
  if (stopping_) return;
  const auto before = deadlines_.Next();
  deadlines_.Set(slot, kind, when);
  if (!before || when < *before) Sleep();
}

void RelayServer::ClearDeadline(int slot, Deadline kind) {
  // The sleep may end early for a deadline no longer there: it finds nothing due, and sleeps
  // again until the next. Rearming on every clear would cost more than that rare wake.
  deadlines_.Clear(slot, kind);
}

void RelayServer::Sleep() {
  const auto next = deadlines_.Next();
  if (!next) {
    wake_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(*next - SteadyClock::now(), SteadyClock::duration::zero()));
  wake_.start(wait);
}

void RelayServer::OnWake() {
  while (const std::optional<SlotDeadlines::Due> due = deadlines_.PopDue(SteadyClock::now())) {
    ForSlot(due->slot, [&] { Meet(*due); });
  }
  if (!stopping_) Sleep();
}

void RelayServer::Meet(const SlotDeadlines::Due& due) {
  const int i = due.slot;
  if (StateOf(i) == SlotState::kFree) return;
  Slot& s = At(i);
  switch (due.kind) {
    case Deadline::kTakeOutput:
      OnOutput(i);
      break;
    case Deadline::kInputRetry:
      if (!s.socket) break;
      if (HungUp(s.socket)) {
        OnClientGone(i, s.socket);
      } else {
        OnReadyRead(i, s.socket);
      }
      break;
    case Deadline::kStall:
      Stalled(i);
      break;
    case Deadline::kLogin:
      LoginTimedOut(i);
      break;
    case Deadline::kInterrupt:
      // Asked, and still running: the program is stopped wherever it is.
      s.host->Interrupt();
      break;
    case Deadline::kCutOff:
      Release(i, "its program was cut off");
      break;
  }
}

}  // namespace orvik::console
