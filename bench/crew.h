// Threads that keep what each was given to work with for the whole run (a port must stay on
// the thread that made it) and work in rounds, all starting together.

#ifndef ORVIK_BENCH_CREW_H_
#define ORVIK_BENCH_CREW_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvik::bench {

class Crew {
 public:
  // What thread `i` does; false when it failed.
  using Work = std::function<bool(int i)>;

  // `n` threads, each running `setUp(i)` first and `tearDown(i)` when the crew ends, on its own
  // thread. Returns once every thread has set up.
  Crew(int n, Work setUp, Work tearDown);
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Whether every thread set up.
  bool ok() const { return !failed_; }
  // Runs `work(i)` on every thread at once: the seconds from the start to the end of the last,
  // or -1 when any of them failed.
  double Round(const Work& work);

 private:
  void Serve(int i, const Work& setUp, const Work& tearDown);
  // Counts a thread's end of its part; the caller holds the mutex.
  void Finished(bool ok);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
  const Work* work_ = nullptr;
  long round_ = 0;
  int busy_ = 0;
  bool failed_ = false;
  bool ending_ = false;
};

}  // namespace orvik::bench

#endif  // ORVIK_BENCH_CREW_H_
