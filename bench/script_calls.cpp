// The dynamic-array members called from a JavaScript program against the same calls made
// directly, on value lists of 1 KB, 90 KB and 1 MB: what a program pays beyond the library's
// own work for reaching it from a script. Each iteration makes a batch of calls each way, in
// an order drawn at random, and the ratio is the script's time over the library's.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/value_list.h"
#include "engine/functions/functions.h"
#include "engine/script/script_host.h"

namespace {

using orvik::Functions;
using orvik::ScriptHost;
using orvik::Variant;

using orvik::bench::MakeValueList;

// One member's call, as the script writes it and as C++ makes it. In the script `list` is
// the list, `last` its number of values, `mid` half that, `find` the last value, `pos` a
// reference and `vm` the value mark; `chain` starts as the list and takes each result.
struct Call {
  const char* name;
  const char* script;
  std::function<void(Functions&, const std::string& list, std::string& chain, int values)> direct;
};

const std::vector<Call>& Calls() {
  static const std::vector<Call> calls = {
      {"Extract", "Extract(list, 1, last)",
       [](Functions& f, const std::string& list, std::string&, int n) {
         benchmark::DoNotOptimize(f.Extract(list, 1, n));
       }},
      {"RReplace", "RReplace(list, 1, mid, 'new')",
       [](Functions& f, const std::string& list, std::string&, int n) {
         benchmark::DoNotOptimize(f.RReplace(list, 1, n / 2, Variant("new")));
       }},
      // The program's own list replaced call after call: each result is the next argument.
      {"RReplaceChain", "chain = RReplace(chain, 1, mid, 'new')",
       [](Functions& f, const std::string&, std::string& chain, int n) {
         chain = f.RReplace(chain, 1, n / 2, Variant("new"));
       }},
      {"Insert", "Insert(list, 1, mid, 'new')",
       [](Functions& f, const std::string& list, std::string&, int n) {
         benchmark::DoNotOptimize(f.Insert(list, 1, n / 2, Variant("new")));
       }},
      {"Dylete", "Dylete(list, 1, mid)",
       [](Functions& f, const std::string& list, std::string&, int n) {
         benchmark::DoNotOptimize(f.Dylete(list, 1, Variant(n / 2)));
       }},
      {"Locate", "Locate(find, '', list, 1, pos)",
       [](Functions& f, const std::string& list, std::string&, int n) {
         char find[16];
         std::snprintf(find, sizeof find, "K%07d", n - 1);
         Variant d[] = {Variant(1), Variant()};
         benchmark::DoNotOptimize(f.Locate(find, "", list, d));
       }},
      {"DCount", "DCount(list, vm)",
       [](Functions& f, const std::string& list, std::string&, int) {
         benchmark::DoNotOptimize(f.DCount(list, "\xFD"));
       }},
      {"Field", "Field(list, vm, last)",
       [](Functions& f, const std::string& list, std::string&, int n) {
         benchmark::DoNotOptimize(f.Field(list, "\xFD", n));
       }},
  };
  return calls;
}

// Each call's loop as a procedure of its own ("Run_Extract" ...), so that the script does
// nothing per call beyond the call itself.
std::string ScriptText() {
  std::string code =
      "var list, chain, last, mid, find, pos = Ref(0), vm = String.fromCharCode(253);\n"
      "function SetList(l, n, f) {\n"
      "  list = chain = l.value; last = n.value; mid = last >> 1; find = f.value;\n"
      "}\n";
  for (const Call& c : Calls()) {
    code += std::string("function Run_") + c.name +
            "(count) {\n"
            "  var n = count.value, x;\n"
            "  for (var i = 0; i < n; ++i) x = " +
            c.script +
            ";\n"
            "  return typeof x;\n"
            "}\n";
  }
  return code;
}

// A script host with the library as the port hands it to programs (its members global
// names), holding one list.
struct Program {
  std::shared_ptr<Functions> fns = std::make_shared<Functions>(true);
  std::unique_ptr<ScriptHost> host = ScriptHost::Create("JScript");

  explicit Program(const std::string& list, int values) {
    host->AddObject("OvEngFns", fns, true);
    host->AddCode(ScriptText());
    char find[16];
    std::snprintf(find, sizeof find, "K%07d", values - 1);
    Variant args[] = {Variant(list), Variant(values), Variant(find)};
    host->Run("SetList", args);
  }
};

using Micros = std::chrono::duration<double, std::micro>;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void CrossingCase(benchmark::State& state, const Call& call, int values) {
  const std::string list = MakeValueList(values);
  Program program(list, values);
  Functions direct(true);
  std::string chain = list;
  // A millisecond or more of the library's work a batch, beside which the script host's own
  // start of a procedure is small.
  const int batch = std::max(50, static_cast<int>(20'000'000 / list.size()));
  Variant count[] = {Variant(batch)};
  const std::string procedure = std::string("Run_") + call.name;

  using Clock = std::chrono::steady_clock;
  std::vector<double> libraryTimes, scriptTimes;
  std::minstd_rand coin(2718);
  for (auto _ : state) {
    const bool scriptFirst = (coin() & 1) != 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool scriptNow = (turn == 0) == scriptFirst;
      const Clock::time_point t0 = Clock::now();
      if (scriptNow) {
        count[0] = Variant(batch);
        program.host->Run(procedure, count);
      } else {
        for (int i = 0; i < batch; ++i) call.direct(direct, list, chain, values);
      }
      (scriptNow ? scriptTimes : libraryTimes).push_back(Micros(Clock::now() - t0).count() / batch);
    }
  }
  if (state.iterations() == 0) return;
  const auto mean = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  };
  const double library = mean(libraryTimes), script = mean(scriptTimes);
  const double libraryMedian = Median(libraryTimes), scriptMedian = Median(scriptTimes);
  state.counters["lib_us"] = library;
  state.counters["script_us"] = script;
  state.counters["lib_med_us"] = libraryMedian;
  state.counters["script_med_us"] = scriptMedian;
  state.counters["ratio"] = library > 0 ? script / library : 0;
  state.counters["median_ratio"] = libraryMedian > 0 ? scriptMedian / libraryMedian : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::pair<const char*, int> sizes[] = {{"1KB", 114}, {"90KB", 10000}, {"1MB", 116508}};
  for (const auto& [label, values] : sizes) {
    for (const Call& call : Calls()) {
      const std::string name = std::string("BM_Script/") + call.name + "/" + label;
      benchmark::RegisterBenchmark(name.c_str(), [&call, values = values](benchmark::State& s) {
        CrossingCase(s, call, values);
      })->MinTime(0.3);
    }
  }
  return orvik::bench::RunWithRatios(argc, argv, {});
}
