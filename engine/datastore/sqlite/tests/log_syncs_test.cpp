#include "engine/datastore/sqlite/log_syncs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/datastore/sqlite/sqlite_driver.h"
#include "engine/datastore/sqlite/tests/driver_home_test.h"
#include "engine/datastore/sqlite/tests/shim_vfs.h"
#include "engine/functions/vb_error.h"

namespace orvik::sqlite_detail {
namespace {

// What reached the write-ahead logs of every database opened while the probe stands in
// front of the system's file layer: a number for each write, the last number each thread
// wrote, and the last write a finished sync was begun after.
struct LogProbe {
  std::atomic<std::uint64_t> writes{0};
  std::atomic<std::uint64_t> durable{0};
  std::atomic<int> syncs{0};
};
LogProbe probe;
thread_local std::uint64_t lastWrite = 0;

// Counts into the probe what SQLite writes to and syncs of its logs.
class ProbedLogs : public ShimVfs {
  void* Opened(const char*, int flags) override {
    return (flags & SQLITE_OPEN_WAL) != 0 ? this : nullptr;
  }
  int Write(sqlite3_file* f, void* log, const void* b, int n, sqlite3_int64 at) override {
    const int rc = Real(f)->xWrite(f, b, n, at);
    if (log != nullptr) lastWrite = ++probe.writes;
    return rc;
  }
  int Sync(sqlite3_file* f, void* log, int flags) override {
    const std::uint64_t before = probe.writes.load();
    const int rc = Real(f)->xSync(f, flags);
    if (rc == SQLITE_OK && log != nullptr) {
      ++probe.syncs;
      std::uint64_t seen = probe.durable.load();
      while (seen < before && !probe.durable.compare_exchange_weak(seen, before)) {
      }
    }
    return rc;
  }
};

class LogSyncsTest : public DriverHomeTest {
 protected:
  static void SetUpTestSuite() { probed_ = std::make_unique<ProbedLogs>(); }
  static void TearDownTestSuite() { probed_.reset(); }
  void SetUp() override {
    DriverHomeTest::SetUp();
    SqliteDriver::CreateAccount(home_, "demo");
  }
  // Whether everything this thread wrote to a log is covered by a finished sync.
  static bool OnTheDisk() { return probe.durable.load() >= lastWrite; }

  static inline std::unique_ptr<ProbedLogs> probed_;
};

// Sessions writing one account side by side are each answered only once what they wrote
// is on the disk: a plain write, a transaction at its COMMIT, a write read through a cursor.
// None of their writes is lost.
TEST_F(LogSyncsTest, EveryWriteIsOnTheDiskBeforeItIsAnswered) {
  Connected()->Execute("CREATE TABLE items (k TEXT PRIMARY KEY, v TEXT)");
  constexpr int kSessions = 8, kCycles = 30;
  std::atomic<int> early{0}, failures{0};
  const int syncsBefore = probe.syncs.load();
  std::vector<std::thread> sessions;
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([&, s] {
      try {
        auto driver = Connected();
        for (int i = 0; i < kCycles; ++i) {
          const std::string key = std::to_string(s) + "." + std::to_string(i);
          const DbValue row[] = {key, "v" + key};
          driver->Execute("INSERT INTO items VALUES (?, ?)", row);
          if (!OnTheDisk()) ++early;
          driver->Execute("BEGIN");
          driver->Execute("UPDATE items SET v = v || '+' WHERE k = ?", std::span(row, 1));
          const DbValue second[] = {key + "b", "w"};
          driver->Execute("INSERT INTO items VALUES (?, ?)", second);
          driver->Execute("COMMIT");
          if (!OnTheDisk()) ++early;
          auto cursor =
              driver->Query("DELETE FROM items WHERE k = ? RETURNING k", std::span(second, 1));
          while (cursor->Next()) {
          }
          if (!OnTheDisk()) ++early;
        }
      } catch (const VbError& e) {
        ADD_FAILURE() << e.what();
        ++failures;
      }
    });
  }
  for (std::thread& t : sessions) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(early, 0) << "writes answered before they were synced";
  EXPECT_GT(probe.syncs.load(), syncsBefore);
  auto rows = Connected()->Query("SELECT COUNT(*), SUM(v LIKE '%+') FROM items");
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Row()[0], std::to_string(kSessions * kCycles));
  EXPECT_EQ(rows->Row()[1], std::to_string(kSessions * kCycles));
}

// A transaction that ends without changing the account costs no sync, and neither does a
// read.
TEST_F(LogSyncsTest, NothingChangedNothingSynced) {
  auto driver = Connected();
  driver->Execute("CREATE TABLE items (k TEXT PRIMARY KEY, v TEXT)");
  const int syncs = probe.syncs.load();
  driver->Execute("BEGIN");
  driver->Execute("INSERT INTO items VALUES ('a', 'b')");
  driver->Execute("ROLLBACK");
  auto rows = driver->Query("SELECT COUNT(*) FROM items");
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Row()[0], "0");
  EXPECT_EQ(probe.syncs.load(), syncs);
  driver->Execute("INSERT INTO items VALUES ('a', 'b')");
  EXPECT_GT(probe.syncs.load(), syncs);
  EXPECT_TRUE(OnTheDisk());
}

}  // namespace
}  // namespace orvik::sqlite_detail
