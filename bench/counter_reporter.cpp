/*
 * Prints each run as the console reporter does and also keeps every run's counters by benchmark
 * name. Get returns the counter from the first name that begins with the prefix and has it, or -1.
 */
#include "bench/counter_reporter.h"

namespace orvik::bench {

void CounterReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    for (const auto& [name, counter] : r.counters)
      counters_[r.benchmark_name()][name] = counter.value;
  }
  ConsoleReporter::ReportRuns(runs);
}

double CounterReporter::Get(const std::string& prefix, const std::string& counter) const {
  for (const auto& [name, values] : counters_) {
    if (name.rfind(prefix, 0) != 0) continue;
    const auto it = values.find(counter);
    if (it != values.end()) return it->second;
  }
  return -1;
}

}  // namespace orvik::bench
