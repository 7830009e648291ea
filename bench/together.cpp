/*
 * Reads this process's processor time and minor page faults from getrusage; Settle polls the
 * processor time to wait until background work has stopped.
 */
#include "bench/together.h"

#include <sys/resource.h>

namespace orvik::bench {

double ProcessorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt);
}

void Settle() {
  for (int i = 0; i < 30; ++i) {
    const double before = ProcessorSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Less than 10 ms of processor time during a 100 ms sleep counts as idle; after 30 rounds,
    // about three seconds, it gives up.
    if (ProcessorSeconds() - before < 0.01) return;
  }
}

}  // namespace orvik::bench
