// The item members against the same work done by hand with the datastore's own client and
// prepared statements, on the embedded store and on MariaDB (the private test server), in
// the same run on the same tables. Wall-clock time: every write reaches the disk, every
// MariaDB call the network.
//
// Files of 1,000, 10,000 and 100,000 items of 10 attributes show how the cost of an item
// grows with its file; a file of items of 1,000 attributes shows wide items. Every write
// writes bytes that differ from what the item held.
//
// On the embedded store, one session's work in long runs (10,000 reads of small items, then
// durable writes, each on the disk before the next) and ten sessions writing at once, each
// against the same work by hand (a prepared statement, the same durability), in blocks taken
// in turn: what a program that reads or writes a file through feels of the engine's own path.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/crew.h"
#include "bench/ratio_reporter.h"
#include "bench/sync_counter.h"
#include "engine/functions/text.h"

namespace {

using orvik::Variant;
using orvik::bench::BenchHome;
using orvik::bench::Columns;
using orvik::bench::Crew;
using orvik::bench::HandStore;
using orvik::bench::Id;
using orvik::bench::SyncCounter;
using orvik::bench::Table;

constexpr char kMark = orvik::kAttributeMark;

// An item of 10 attributes as an order file holds it; `stamp` changes the bytes.
Columns Order(int k, long stamp) {
  const std::string n = std::to_string(k), s = std::to_string(stamp);
  return {"Customer " + n,
          "12 High Street\xFDTown " + n,
          std::to_string(19000 + k % 3000),
          "OPEN",
          "P" + n + std::string("\xFDP").append(std::to_string(k + 1)) +
              std::string("\xFDP").append(std::to_string(k + 2)),
          std::to_string(k % 17 + 1) + std::string("\xFD").append(std::to_string(k % 5 + 1)) +
              "\xFD" + "1",
          std::to_string(1250 + k % 977) +
              std::string("\xFD").append(std::to_string(399 + stamp % 1000)) + "\xFD" + "2500",
          s,
          "note for order " + n + " " + s,
          "A"};
}

// An item of 1,000 attributes, a value each.
Columns Wide(int k, long stamp) {
  Columns out;
  out.reserve(1000);
  for (int a = 1; a <= 1000; ++a) {
    std::string value(1, 'v');
    value += std::to_string(a);
    value.push_back('.');
    value += std::to_string(a == 1 ? stamp : k);
    out.push_back(std::move(value));
  }
  return out;
}

std::string Joined(const Columns& c) {
  std::string out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i) out.push_back(kMark);
    out += c[i];
  }
  return out;
}

struct File {
  std::string label;  // "1k", "10k", "100k", "wide"
  Table table;
  int count;
  bool wide;
  Columns Make(int k, long stamp) const { return wide ? Wide(k, stamp) : Order(k, stamp); }
};

// One datastore's home, hand-written store and files, made before any benchmark runs.
struct Store {
  std::unique_ptr<BenchHome> home;
  std::unique_ptr<HandStore> hand;
  std::vector<File> files;
  // Small items, for one session's long runs (embedded store only; empty name elsewhere).
  Table small{"", {}};
};

constexpr int kSmallItems = 10000;

// A small item of three attributes; `stamp` changes the bytes.
Columns Small(int k, long stamp) {
  return {"Name " + std::to_string(k), std::to_string(stamp), "A"};
}

Store MakeStore(const std::string& dataStore) {
  Store s;
  s.home = std::make_unique<BenchHome>(dataStore);
  s.hand = HandStore::Open(*s.home);
  Columns aColumns;
  for (int c = 1; c <= 10; ++c) aColumns.push_back(std::string("A").append(std::to_string(c)));
  for (const auto& [label, count] : {std::pair{"1k", 1000}, {"10k", 10000}, {"100k", 100000}}) {
    std::string table = "grow";
    table += label;
    s.files.push_back({label, {table, aColumns}, count, false});
  }
  s.files.push_back({"wide", {"wide", {"ITEM"}}, 1000, true});
  for (const File& f : s.files) {
    s.home->CreateFile(f.table.name, f.wide ? 0 : 10);
    s.hand->Load(f.table, f.count, [&](int k) {
      const Columns c = f.Make(k, 0);
      return f.wide ? Columns{Joined(c)} : c;
    });
  }
  if (dataStore == "JET") {
    s.small = {"small", {"A1", "A2", "A3"}};
    s.home->CreateFile(s.small.name, 3);
    s.hand->Load(s.small, kSmallItems, [](int k) { return Small(k, 0); });
  }
  // Every item read once before anything is measured: the first benchmark should not pay
  // for a cold cache, nor for the server still writing back what the load wrote.
  for (const File& f : s.files) {
    for (int k = 0; k < f.count; ++k) benchmark::DoNotOptimize(s.hand->Read(f.table, Id(k)));
  }
  return s;
}

// Spreads the items an iteration touches over the whole file.
int Pick(long i, int count) { return static_cast<int>((i * 7919) % count); }

double Sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), middle, v.end());
  return *middle;
}

// Reads the item for update, changes its first attribute and writes it (which frees the
// lock): what a program does to change an item.
bool LockCycle(BenchHome& home, const std::string& fv, const std::string& id) {
  static long stamp = 1;
  Variant item;
  if (!home.port().RReadU(item, Variant(fv), Variant(id))) return false;
  std::string text = item.ToString();
  text.replace(0, text.find(kMark), std::string("Customer ").append(std::to_string(++stamp)));
  return home.port().WWrite(text, fv, id);
}

// The same item written with new bytes and no lock of its own.
bool Rewrite(BenchHome& home, const std::string& fv, int k) {
  static long stamp = 1;
  return home.port().WWrite(Joined(Order(k, ++stamp)), fv, Id(k));
}

using Micros = std::chrono::duration<double, std::micro>;

// Times `first(i)` and `second(i)` (the engine's member and the hand-written statements, or
// two members) in turn, on the same item in the same iteration, which goes first drawn at
// random: a disk shared with other programs makes
// a durable write's time swing by whole factors from one second to the next, and runs apart
// would read that as the cost of one side (a pair once swung from 0.64 to 1.39 between runs).
// The log is written back into the database every thousand writes, a few milliseconds that
// alternation would put on the same side of every pair. Reports each side's mean and median
// under its name, and the ratios of the first to the second; on the embedded store the disk
// syncs of each side too. The two give false, with a message, when they fail.
template <typename First, typename Second>
void InTurn(benchmark::State& state, First first, Second second,
            const std::string& firstName = "engine", const std::string& secondName = "hand") {
  using Clock = std::chrono::steady_clock;
  std::vector<double> engineTimes, handTimes;
  long engineSyncs = 0, handSyncs = 0, i = 0;
  std::minstd_rand coin(2718);
  for (auto _ : state) {
    const bool engineFirst = (coin() & 1) != 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool engineNow = (turn == 0) == engineFirst;
      std::string failure;
      const long syncsBefore = SyncCounter::Syncs();
      const Clock::time_point t0 = Clock::now();
      const bool ok = engineNow ? first(i, &failure) : second(i, &failure);
      (engineNow ? engineTimes : handTimes).push_back(Micros(Clock::now() - t0).count());
      (engineNow ? engineSyncs : handSyncs) += SyncCounter::Syncs() - syncsBefore;
      if (!ok) state.SkipWithError(failure.c_str());
    }
    ++i;
  }
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  const double engineMean = Sum(engineTimes) / n, handMean = Sum(handTimes) / n;
  const double engineMedian = Median(engineTimes), handMedian = Median(handTimes);
  state.counters[firstName + "_us"] = engineMean;
  state.counters[secondName + "_us"] = handMean;
  state.counters[firstName + "_med_us"] = engineMedian;
  state.counters[secondName + "_med_us"] = handMedian;
  state.counters[firstName + "_syncs"] = engineSyncs / n;
  state.counters[secondName + "_syncs"] = handSyncs / n;
  state.counters["ratio"] = handMean > 0 ? engineMean / handMean : 0;
  state.counters["median_ratio"] = handMedian > 0 ? engineMedian / handMedian : 0;
}

void Register(Store& s, orvik::bench::RatioPairs& pairs) {
  const std::string ds = s.home->dataStore();
  BenchHome& home = *s.home;
  HandStore& hand = *s.hand;
  // Three runs each, compared by their medians: a disk shared with other programs makes
  // single runs of durable writes vary by half.
  const auto add = [&](const std::string& name, auto body, double seconds = 0.6) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->UseRealTime()
        ->MinTime(seconds)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  };
  const auto failed = [&home](std::string* why) {
    *why = home.port().ErrorDetail();
    return false;
  };
  for (const File& f : s.files) {
    const std::string fv = home.FileVariable(f.table.name);
    add(ds + "/RRead/" + f.label, [&home, &hand, &f, fv, failed](benchmark::State& state) {
      Variant item;
      InTurn(
          state,
          [&](long i, std::string* why) {
            const bool ok = home.port().RRead(item, Variant(fv), Variant(Id(Pick(i, f.count))));
            benchmark::DoNotOptimize(item);
            return ok || failed(why);
          },
          [&](long i, std::string*) {
            benchmark::DoNotOptimize(hand.Read(f.table, Id(Pick(i, f.count))));
            return true;
          });
    });
    // Writes: the engine looks at the item's lock, then writes; so does the hand.
    add(ds + "/WWrite/" + f.label, [&home, &hand, &f, fv, failed](benchmark::State& state) {
      static long stamp = 1;
      InTurn(
          state,
          [&](long i, std::string* why) {
            const int k = Pick(i, f.count);
            return home.port().WWrite(Joined(f.Make(k, ++stamp)), fv, Id(k)) || failed(why);
          },
          [&](long i, std::string*) {
            const int k = Pick(i, f.count);
            const std::string id = Id(k);
            const Columns c = f.Make(k, ++stamp);
            return hand.PlainWrite(f.table, id, f.wide ? Columns{Joined(c)} : c,
                                   orvik::bench::LockKey(fv, id), "hand*1");
          });
    });
  }
  // How the cost of an item grows with its file, on each side.
  for (const char* op : {"/RRead/", "/WWrite/"}) {
    for (const char* side : {"#engine_med_us", "#hand_med_us"})
      pairs.push_back({ds + op + "100k" + side, ds + op + "1k" + side});
  }

  // The lock cycle on the largest file: read for update, change an attribute, write.
  const File& big = s.files[2];
  const std::string fv = home.FileVariable(big.table.name);
  add(ds + "/LockCycle/100k", [&home, &hand, &big, fv, failed](benchmark::State& state) {
    static long stamp = 1;
    const std::string owner = "hand*1";
    InTurn(
        state,
        [&](long i, std::string* why) {
          return LockCycle(home, fv, Id(Pick(i, big.count))) || failed(why);
        },
        [&](long i, std::string*) {
          const std::string id = Id(Pick(i, big.count));
          const std::string key = orvik::bench::LockKey(fv, id);
          // The insert alone takes the lock: a held one would refuse it.
          hand.TakeLock(key, owner);
          const std::string item = hand.Read(big.table, id);
          Columns c;
          std::size_t from = 0;
          for (std::size_t at; (at = item.find(kMark, from)) != std::string::npos; from = at + 1)
            c.push_back(item.substr(from, at - from));
          c.push_back(item.substr(from));
          c[0] = std::string("Customer ").append(std::to_string(++stamp));
          benchmark::DoNotOptimize(hand.LockHolder(key));
          hand.Write(big.table, id, c);
          hand.DropLock(key, owner);
          return true;
        });
  });
  // The lock alone, taken with a read for update and given back without a write, and the
  // cycle, each beside a plain write of the same item.
  add(ds + "/TakeAndReleaseAgainstWWrite/100k", [&home, &big, fv, failed](benchmark::State& state) {
    Variant item;
    InTurn(
        state,
        [&](long i, std::string* why) {
          const std::string id = Id(Pick(i, big.count));
          return (home.port().RReadU(item, Variant(fv), Variant(id)) &&
                  home.port().Release(Variant(fv), Variant(id))) ||
                 failed(why);
        },
        [&](long i, std::string* why) { return Rewrite(home, fv, Pick(i, big.count)) || failed(why); },
        "lock", "write");
  });
  add(
      ds + "/LockCycleAgainstWWrite/100k",
      [&home, &big, fv, failed](benchmark::State& state) {
        InTurn(
            state,
            [&](long i, std::string* why) {
              return LockCycle(home, fv, Id(Pick(i, big.count))) || failed(why);
            },
            [&](long i, std::string* why) {
              return Rewrite(home, fv, Pick(i, big.count)) || failed(why);
            },
            "cycle", "write");
      },
      /*seconds=*/1.0);
}

// --- One session's long runs and ten writers (embedded store) -----------------------------

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Of the whole process: ten writers' threads, and whatever the engine runs for them.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Blocks of work by the engine and by hand, taken in turn (which goes first drawn at
// random): each block's microseconds a unit of work, wall-clock and processor (`cpu` tells
// whose), and the syncs a unit. Reports each side's medians, the ratio of the medians and
// the lowest and highest ratio of one round's pair.
struct Blocks {
  std::vector<double> engine, hand, engineCpu, handCpu, engineSyncs, handSyncs, ratios;

  // `block(engine)` does `units` units of work on one side; false when it failed.
  template <typename Block, typename Cpu>
  bool Run(int rounds, int units, unsigned seed, Block block, Cpu cpu) {
    std::minstd_rand coin(seed);
    for (int round = 0; round < rounds; ++round) {
      const bool engineFirst = (coin() & 1) != 0;
      double times[2] = {0, 0};
      for (int turn = 0; turn < 2; ++turn) {
        const bool engineNow = (turn == 0) == engineFirst;
        const long syncs = SyncCounter::Syncs();
        const double cpu0 = cpu();
        const auto t0 = std::chrono::steady_clock::now();
        if (!block(engineNow)) return false;
        const double us = Micros(std::chrono::steady_clock::now() - t0).count() / units;
        (engineNow ? engine : hand).push_back(us);
        (engineNow ? engineCpu : handCpu).push_back((cpu() - cpu0) * 1e6 / units);
        (engineNow ? engineSyncs : handSyncs)
            .push_back(static_cast<double>(SyncCounter::Syncs() - syncs) / units);
        times[engineNow ? 0 : 1] = us;
      }
      ratios.push_back(times[0] / times[1]);
    }
    return true;
  }

  void Report(benchmark::State& state) const {
    const double e = Median(engine), h = Median(hand);
    state.counters["engine_us"] = e;
    state.counters["hand_us"] = h;
    state.counters["engine_cpu_us"] = Median(engineCpu);
    state.counters["hand_cpu_us"] = Median(handCpu);
    state.counters["engine_syncs"] = Median(engineSyncs);
    state.counters["hand_syncs"] = Median(handSyncs);
    state.counters["median_ratio"] = h > 0 ? e / h : 0;
    state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
  }
};

constexpr int kWriters = 10;
constexpr int kWritesEach = 100;

void RegisterOneSession(Store& s) {
  if (s.small.name.empty()) return;
  BenchHome& home = *s.home;
  HandStore& hand = *s.hand;
  const Table& small = s.small;
  const std::string fv = home.FileVariable(small.name);
  const std::string ds = home.dataStore();
  const auto failWith = [](benchmark::State& state, const std::string& why) {
    state.SkipWithError(why.c_str());
  };
  // 10,000 reads of small items, every item once a block.
  benchmark::RegisterBenchmark((ds + "/OneSession/RRead/10k").c_str(),
                               [&home, &hand, &small, fv, failWith](benchmark::State& state) {
                                 std::vector<std::string> ids;
                                 for (int k = 0; k < kSmallItems; ++k)
                                   ids.push_back(Id(Pick(k, kSmallItems)));
                                 const Variant file(fv);
                                 Blocks b;
                                 for (auto _ : state) {
                                   Variant item;
                                   const bool ok = b.Run(
                                       15, kSmallItems, 11,
                                       [&](bool engine) {
                                         for (const std::string& id : ids) {
                                           if (engine) {
                                             if (!home.port().RRead(item, file, Variant(id)))
                                               return false;
                                             benchmark::DoNotOptimize(item);
                                           } else {
                                             benchmark::DoNotOptimize(hand.Read(small, id));
                                           }
                                         }
                                         return true;
                                       },
                                       ThreadCpuSeconds);
                                   if (!ok) return failWith(state, home.port().ErrorDetail());
                                 }
                                 b.Report(state);
                               })
      ->Iterations(1)
      ->UseRealTime();
  // Durable writes, each on the disk before the next begins; nobody holds a lock.
  benchmark::RegisterBenchmark(
      (ds + "/OneSession/WWrite").c_str(),
      [&home, &hand, &small, fv, failWith](benchmark::State& state) {
        constexpr int kBlock = 300;
        long stamp = 1;
        Blocks b;
        for (auto _ : state) {
          const bool ok = b.Run(
              9, kBlock, 13,
              [&](bool engine) {
                for (int i = 0; i < kBlock; ++i) {
                  const int k = Pick(i + stamp, kSmallItems);
                  const Columns c = Small(k, ++stamp);
                  const bool written =
                      engine ? home.port().WWrite(Joined(c), fv, Id(k))
                             : hand.PlainWrite(small, Id(k), c, orvik::bench::LockKey(fv, Id(k)),
                                               "hand*1");
                  if (!written) return false;
                }
                return true;
              },
              ThreadCpuSeconds);
          if (!ok) return failWith(state, home.port().ErrorDetail());
        }
        b.Report(state);
      })
      ->Iterations(1)
      ->UseRealTime();
  // Ten sessions writing their own items at once, against ten threads of hand-written code
  // that take turns for their writes, as a program of threads sharing a file would (SQLite's
  // own wait for a busy file sleeps milliseconds at a time).
  benchmark::RegisterBenchmark(
      (ds + "/TenWriters/WWrite").c_str(),
      [&home, &small, fv, failWith](benchmark::State& state) {
        std::vector<std::shared_ptr<orvik::Port>> ports(kWriters);
        std::vector<std::unique_ptr<HandStore>> hands(kWriters);
        std::mutex turn;
        Crew engines(
            kWriters,
            [&](int i) {
              ports[i] = home.engine().MakePort();
              std::string login = "LOGIN " + home.user() + " " + BenchHome::password();
              std::string use = "USE " + home.account();
              return ports[i]->ExecutePS(login) == "OK" && ports[i]->ExecutePS(use) == "OK";
            },
            [&](int i) {
              ports[i].reset();
              return true;
            });
        Crew hand(
            kWriters,
            [&](int i) {
              hands[i] = HandStore::Open(home);
              return true;
            },
            [&](int i) {
              hands[i].reset();
              return true;
            });
        if (!engines.ok()) return failWith(state, "the sessions could not log in");
        std::atomic<long> stamp{1};
        std::string failure;
        std::mutex failureMutex;
        Blocks b;
        for (auto _ : state) {
          const bool ok = b.Run(
              9, kWriters * kWritesEach, 17,
              [&](bool engine) {
                return (engine ? engines : hand).Round([&](int i) {
                  for (int w = 0; w < kWritesEach; ++w) {
                    const int k = i * kWritesEach + w;
                    const Columns c = Small(k, ++stamp);
                    const std::string id = Id(k);
                    if (engine ? !ports[i]->WWrite(Joined(c), fv, id)
                               : !hands[i]->PlainWrite(small, id, c, orvik::bench::LockKey(fv, id),
                                                       "hand*" + std::to_string(i + 1), &turn)) {
                      std::lock_guard lock(failureMutex);
                      failure = engine ? ports[i]->ErrorDetail() : "the hand-written write failed";
                      return false;
                    }
                  }
                  return true;
                }) >= 0;
              },
              ProcessCpuSeconds);
          if (!ok) return failWith(state, failure);
        }
        b.Report(state);
      })
      ->Iterations(1)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  SyncCounter::Install();
  orvik::bench::RatioPairs pairs;
  std::vector<Store> stores;
  stores.push_back(MakeStore("JET"));
  if (BenchHome::ServerKnown()) {
    stores.push_back(MakeStore("MYSQL"));
  } else {
    std::fprintf(stderr,
                 "bench_items: ORVIK_MARIADB_TEST_DIR is not set, the MariaDB cases are left out "
                 "(make bench starts the private test server and sets it)\n");
  }
  for (Store& s : stores) {
    Register(s, pairs);
    RegisterOneSession(s);
  }
  return orvik::bench::RunWithRatios(argc, argv, pairs, orvik::bench::Clock::kWall);
}
