// What a program costs to start and end, as a user feels it at every catalogued verb, every
// login program and every short program: an empty program, from its verb typed to the prompt
// after it, run by one session alone and by each of 10 and 50 sessions at once, in each script
// language. The three cases run in the same rounds, in an order drawn at random each round,
// on sessions logged in once for the whole benchmark: a run at N sessions is set against a
// run alone of the same minute on the same machine. Reported: the median run of each case,
// the ratios of the runs at 10 and 50 to the run alone (over all rounds, and the lowest and
// highest of a round), and the processor time and page faults a run costs this process.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/counter_reporter.h"
#include "bench/relay_client.h"
#include "bench/together.h"
#include "engine/script/script_host.h"

namespace {

using orvik::bench::BenchHome;
using orvik::bench::MinorFaults;
using orvik::bench::Ms;
using orvik::bench::Percentile;
using orvik::bench::ProcessorSeconds;
using orvik::bench::ServerThread;
using orvik::bench::Settle;
using orvik::bench::SteadyClock;
using orvik::bench::Terminal;
using orvik::bench::Together;

constexpr int kMostSessions = 50;
constexpr int kCrowds[] = {1, 10, kMostSessions};
constexpr int kRounds = 5;

// A language's empty program, and the verb the catalog runs it by.
struct Language {
  const char* name;  // as the catalog names it
  const char* verb;
  const char* file;
  const char* text;
};

constexpr Language kLanguages[] = {
    {"JScript", "JSNOOP", "noop.js", "function NOOP() {}\n"},
    {"Perl", "PLNOOP", "noop.pl", "sub NOOP {}\n"},
    {"PHP", "PHPNOOP", "noop.php", "<?php\nfunction NOOP() {}\n"},
};

// The runs each session makes in a case: a case at 50 sessions is many runs already.
int RunsPerSession(int sessions) { return sessions == 1 ? 30 : sessions == 10 ? 8 : 4; }

struct Store {
  std::unique_ptr<BenchHome> home;
  std::unique_ptr<ServerThread> relay;
};

std::unique_ptr<Store> MakeStore() {
  std::vector<orvik::CatalogEntry> catalog;
  for (const Language& l : kLanguages)
    catalog.push_back({"", l.verb, l.name, std::string(l.file) + " NOOP"});
  auto s = std::make_unique<Store>();
  s->home = std::make_unique<BenchHome>("JET", std::move(catalog));
  for (const Language& l : kLanguages) std::ofstream(s->home->home() + "/" + l.file) << l.text;
  const std::string path = s->home->home();
  s->relay = std::make_unique<ServerThread>(
      [path](std::uint16_t* port) { return orvik::bench::MakeRelay(path, port); });
  return s;
}

// kMostSessions sessions logged in through the relay and moved to the benchmark's account.
class Sessions {
 public:
  explicit Sessions(const Store& s) {
    for (int i = 0; i < kMostSessions; ++i) {
      auto t = std::make_unique<Terminal>(s.relay->Port());
      if (!t->LogIn(s.home->user(), BenchHome::password())) return;
      t->Send("LOGTO " + s.home->account() + "\r");
      if (!t->ReadUntil("\r\n:")) return;
      terminals_.push_back(std::move(t));
    }
  }
  bool ok() const { return terminals_.size() == kMostSessions; }

  // The first `n` sessions each run `verb` `runs` times in turn; every run's milliseconds go
  // to `times`. False when a run failed (its screen in `failure`).
  bool Case(int n, int runs, const std::string& verb, std::vector<double>* times,
            std::string* failure) {
    std::vector<std::vector<double>> each(static_cast<std::size_t>(n));
    std::mutex mutex;
    const double seconds = Together(n, [&](int i) {
      Terminal& t = *terminals_[static_cast<std::size_t>(i)];
      for (int r = 0; r < runs; ++r) {
        const SteadyClock::time_point start = SteadyClock::now();
        t.Send(verb + "\r");
        // The prompt after the run; a failure shows its number in brackets before it.
        std::string seen;
        if (!t.ReadUntil(":", nullptr, &seen) || seen.find('[') != std::string::npos) {
          std::lock_guard lock(mutex);
          *failure = seen;
          return false;
        }
        each[static_cast<std::size_t>(i)].push_back(Ms(SteadyClock::now() - start));
      }
      return true;
    });
    for (const auto& e : each) times->insert(times->end(), e.begin(), e.end());
    return seconds >= 0;
  }

 private:
  std::vector<std::unique_ptr<Terminal>> terminals_;
};

std::unique_ptr<Store> gStore;

void ProgramStart(benchmark::State& state, const Language& language) {
  std::vector<double> times[std::size(kCrowds)], cpu[std::size(kCrowds)],
      faults[std::size(kCrowds)];
  std::vector<double> roundRatios[std::size(kCrowds)];
  std::minstd_rand order(2718);
  for (auto _ : state) {
    Settle();
    Sessions sessions(*gStore);
    if (!sessions.ok()) {
      state.SkipWithError("the sessions could not log in");
      return;
    }
    // A first run of each session, untimed: what a session's first program meets once.
    std::vector<double> warm;
    std::string failure;
    if (!sessions.Case(kMostSessions, 1, language.verb, &warm, &failure)) {
      state.SkipWithError(("a run failed: " + failure).c_str());
      return;
    }
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::size_t> cases{0, 1, 2};
      std::shuffle(cases.begin(), cases.end(), order);
      double median[std::size(kCrowds)] = {};
      for (const std::size_t c : cases) {
        const int n = kCrowds[c], runs = RunsPerSession(n);
        std::vector<double> these;
        const double cpu0 = ProcessorSeconds(), faults0 = MinorFaults();
        if (!sessions.Case(n, runs, language.verb, &these, &failure)) {
          state.SkipWithError(("a run failed: " + failure).c_str());
          return;
        }
        const double total = static_cast<double>(n) * runs;
        cpu[c].push_back(1000 * (ProcessorSeconds() - cpu0) / total);
        faults[c].push_back((MinorFaults() - faults0) / total);
        median[c] = Percentile(these, 0.5);
        times[c].insert(times[c].end(), these.begin(), these.end());
      }
      for (std::size_t c = 1; c < std::size(kCrowds); ++c)
        roundRatios[c].push_back(median[0] > 0 ? median[c] / median[0] : 0);
    }
  }
  const double alone = Percentile(times[0], 0.5);
  for (std::size_t c = 0; c < std::size(kCrowds); ++c) {
    const std::string n = std::to_string(kCrowds[c]);
    const double ms = Percentile(times[c], 0.5);
    state.counters["ms_" + n] = ms;
    state.counters["cpu_ms_" + n] = Percentile(cpu[c], 0.5);
    state.counters["faults_" + n] = Percentile(faults[c], 0.5);
    if (c == 0) continue;
    state.counters["ratio_" + n] = alone > 0 ? ms / alone : 0;
    state.counters["ratio_" + n + "_low"] =
        *std::min_element(roundRatios[c].begin(), roundRatios[c].end());
    state.counters["ratio_" + n + "_high"] =
        *std::max_element(roundRatios[c].begin(), roundRatios[c].end());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  gStore = MakeStore();
  std::vector<const Language*> languages;
  for (const Language& l : kLanguages) {
    try {
      orvik::ScriptHost::RequireEngine(l.name);
    } catch (...) {
      std::fprintf(stderr, "bench_program_start: no engine for %s here, left out\n", l.name);
      continue;
    }
    languages.push_back(&l);
    benchmark::RegisterBenchmark((std::string("JET/ProgramStart/") + l.name).c_str(),
                                 [&l](benchmark::State& st) { ProgramStart(st, l); })
        ->Iterations(1)
        ->UseRealTime();
  }
  orvik::bench::CounterReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);

  std::printf(
      "\nan empty program from its verb to the prompt after it, one session alone against each "
      "of N sessions at once (medians of %d interleaved rounds):\n",
      kRounds);
  for (const Language* l : languages) {
    const std::string name = std::string("JET/ProgramStart/") + l->name;
    if (r.Get(name, "ms_1") < 0) continue;  // left out by a filter
    std::printf("  %-7s alone %.2f ms (processor %.2f ms, %.0f page faults a run)\n", l->name,
                r.Get(name, "ms_1"), r.Get(name, "cpu_ms_1"), r.Get(name, "faults_1"));
    for (int n : {10, kMostSessions}) {
      const std::string k = std::to_string(n);
      std::printf(
          "  %-7s %2d at once %.2f ms: ratio %.2f (rounds %.2f-%.2f), processor %.2f ms and %.0f "
          "page faults a run\n",
          l->name, n, r.Get(name, "ms_" + k), r.Get(name, "ratio_" + k),
          r.Get(name, "ratio_" + k + "_low"), r.Get(name, "ratio_" + k + "_high"),
          r.Get(name, "cpu_ms_" + k), r.Get(name, "faults_" + k));
    }
  }
  benchmark::Shutdown();
  gStore.reset();
  return 0;
}
