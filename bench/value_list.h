// A list of `values` values of eight characters ("K0000000", "K0000001", ...) between value
// marks, 9 x values - 1 bytes: the list the dynamic-array benchmarks work on, directly and
// through a script.

#ifndef ORVIK_BENCH_VALUE_LIST_H_
#define ORVIK_BENCH_VALUE_LIST_H_

#include <cstdio>
#include <string>

#include "engine/functions/functions.h"

namespace orvik::bench {

inline std::string MakeValueList(int values) {
  std::string s;
  s.reserve(static_cast<std::size_t>(values) * 9);
  for (int i = 0; i < values; ++i) {
    if (i > 0) s.push_back(orvik::kValueMark);
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07d", i);
    s += buf;
  }
  return s;
}

}  // namespace orvik::bench

#endif  // ORVIK_BENCH_VALUE_LIST_H_
