/*
 * Turns steady-clock durations into milliseconds, and takes percentiles by rounding to the nearest
 * rank of a sorted copy.
 */
#include "bench/stats.h"

#include <algorithm>

namespace orvik::bench {

double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // For p = 0.9 over 11 values, 0.9 x 10 + 0.5 = 9.5, which truncates to index 9.
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace orvik::bench
