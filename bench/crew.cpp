/*
 * Runs a fixed crew of threads that each set up once and then wait for rounds. One mutex guards
 * all shared state, and one condition variable signals every change. Round raises round_ and sets
 * busy_ to the thread count; each thread runs the work without the lock and counts itself
 * finished, and the last one wakes Round. The destructor sets ending_, so each thread tears down
 * and is joined. `work` must outlive its round, which holds because Round waits for every thread.
 */
#include "bench/crew.h"

#include <chrono>

namespace orvik::bench {

Crew::Crew(int n, Work setUp, Work tearDown) {
  std::unique_lock lock(mutex_);
  busy_ = n;
  for (int i = 0; i < n; ++i)
    threads_.emplace_back([this, i, setUp, tearDown] { Serve(i, setUp, tearDown); });
  changed_.wait(lock, [this] { return busy_ == 0; });
}

Crew::~Crew() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Crew::Finished(bool ok) {
  if (!ok) failed_ = true;
  if (--busy_ == 0) changed_.notify_all();
}

void Crew::Serve(int i, const Work& setUp, const Work& tearDown) {
  const bool ready = setUp(i);
  std::unique_lock lock(mutex_);
  Finished(ready);
  for (long seen = 0;;) {
    // `seen` keeps a thread from running the same round twice if it wakes again before the next
    // one.
    changed_.wait(lock, [&] { return ending_ || round_ != seen; });
    if (ending_) break;
    seen = round_;
    const Work& work = *work_;
    lock.unlock();
    const bool ok = work(i);
    lock.lock();
    Finished(ok);
  }
  lock.unlock();
  tearDown(i);
}

double Crew::Round(const Work& work) {
  std::unique_lock lock(mutex_);
  failed_ = false;
  work_ = &work;
  busy_ = static_cast<int>(threads_.size());
  ++round_;
  const auto start = std::chrono::steady_clock::now();
  changed_.notify_all();
  changed_.wait(lock, [this] { return busy_ == 0; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed_ ? -1 : seconds;
}

}  // namespace orvik::bench
