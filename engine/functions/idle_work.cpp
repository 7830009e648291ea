#include "engine/functions/idle_work.h"

#include <utility>
#include <vector>

namespace orvik {
namespace {

std::vector<std::function<void()>>& Pending() {
  thread_local std::vector<std::function<void()>> pending;
  return pending;
}

}  // namespace

void WhenIdle(std::function<void()> work) { Pending().push_back(std::move(work)); }

void RunIdleWork() {
  if (Pending().empty()) return;
  std::vector<std::function<void()>> now = std::exchange(Pending(), {});
  for (const std::function<void()>& work : now) {
    try {
      work();
    } catch (...) {
      // What the work gives back is the next statement's to find undone.
    }
  }
}

}  // namespace orvik
