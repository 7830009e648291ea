// Work on many threads at once, as sessions load the console, and what this process spent
// on it: the engine's sessions and the plain threads of a benchmark run in it alike.

#ifndef ORVIK_BENCH_TOGETHER_H_
#define ORVIK_BENCH_TOGETHER_H_

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "bench/stats.h"

namespace orvik::bench {

// Runs `work(i)` on `n` threads that start together; the seconds from the start to the end
// of the last, or -1 when any work failed.
template <typename Work>
double Together(int n, Work work) {
  std::latch ready(n), go(1);
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      ready.count_down();
      go.wait();
      if (!work(i)) failed = true;
    });
  }
  ready.wait();
  const SteadyClock::time_point start = SteadyClock::now();
  go.count_down();
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  return failed ? -1 : seconds;
}

// The processor time this process has used so far, in seconds.
double ProcessorSeconds();
// The page faults this process has taken so far: memory given back to the system and taken
// again shows here, and in the processor time above.
double MinorFaults();
// Waits until what the case before left behind (sessions ending, their ports and programs
// being taken down) has finished: this process idle for a tenth of a second, or three seconds.
void Settle();

}  // namespace orvik::bench

#endif  // ORVIK_BENCH_TOGETHER_H_
