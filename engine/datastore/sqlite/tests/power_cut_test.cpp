#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/datastore/sqlite/sqlite_driver.h"
#include "engine/datastore/sqlite/tests/driver_home_test.h"
#include "engine/datastore/sqlite/tests/shim_vfs.h"
#include "engine/functions/vb_error.h"

namespace orvik::sqlite_detail {
namespace {

namespace fs = std::filesystem;

// The disk as a power cut would leave it: each file as it stood when its last finished sync
// began. A sync takes a while, as on a real disk, so that commits are seen to wait for it.
// Files are never cut short here: the log is cut short only after a checkpoint, which this
// test's few writes never reach.
class SyncedDisk : public ShimVfs {
 public:
  // Writes every file as the disk holds it into `folder`, under its own name.
  void Cut(const fs::path& folder) {
    fs::create_directories(folder);
    std::lock_guard lock(mutex_);
    for (const auto& [name, image] : images_) {
      std::ofstream(folder / fs::path(name).filename(), std::ios::binary) << image.synced;
    }
  }

 private:
  struct Image {
    std::string written, synced;
    std::uint64_t writes = 0, syncedWrites = 0;
  };

  void* Opened(const char* name, int) override {
    if (name == nullptr) return nullptr;
    std::lock_guard lock(mutex_);
    const auto [it, made] = images_.try_emplace(name);
    if (made) {
      std::ifstream in(name, std::ios::binary);
      it->second.written.assign(std::istreambuf_iterator<char>(in), {});
      it->second.synced = it->second.written;
    }
    return &it->second;
  }
  void Deleted(const char* name) override {
    std::lock_guard lock(mutex_);
    if (auto it = images_.find(name); it != images_.end()) it->second = Image{};
  }
  int Write(sqlite3_file* f, void* tag, const void* data, int n, sqlite3_int64 at) override {
    if (auto* image = static_cast<Image*>(tag)) {
      std::lock_guard lock(mutex_);
      const auto end = static_cast<std::size_t>(at) + static_cast<std::size_t>(n);
      if (image->written.size() < end) image->written.resize(end);
      std::memcpy(image->written.data() + at, data, static_cast<std::size_t>(n));
      ++image->writes;
    }
    return Real(f)->xWrite(f, data, n, at);
  }
  int Sync(sqlite3_file* f, void* tag, int flags) override {
    auto* image = static_cast<Image*>(tag);
    if (image == nullptr) return Real(f)->xSync(f, flags);
    std::string copy;
    std::uint64_t writes;
    {
      std::lock_guard lock(mutex_);
      copy = image->written;
      writes = image->writes;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int rc = Real(f)->xSync(f, flags);
    std::lock_guard lock(mutex_);
    // Two syncs of one file may end out of order; the later image stands.
    if (rc == SQLITE_OK && writes > image->syncedWrites) {
      image->synced = std::move(copy);
      image->syncedWrites = writes;
    }
    return rc;
  }

  std::mutex mutex_;
  std::map<std::string, Image> images_;
};

class PowerCutTest : public DriverHomeTest {
 protected:
  // The item's value in the account recovered from `folder` by plain SQLite; -1 if none.
  long Recovered(const fs::path& folder) {
    sqlite3* db = nullptr;
    long value = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2((folder / "demo.db").c_str(), &db, SQLITE_OPEN_READWRITE,
                        disk_->real()->zName) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT v FROM items WHERE k = 'X'", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = static_cast<long>(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
  }

  std::unique_ptr<SyncedDisk> disk_ = std::make_unique<SyncedDisk>();
};

// One session writes an item again and again, each time with a higher value, while another
// reads it in turn through its reading connection, its main one, and inside a transaction
// of its own that holds the write lock. Every value the reader was shown is still there
// when the power fails right after: no session sees a commit that is not yet on the disk.
TEST_F(PowerCutTest, WhatAnotherSessionReadOutlivesThePowerCut) {
  SqliteDriver::CreateAccount(home_, "demo");
  auto writer = Connected();
  writer->Execute("CREATE TABLE items (k TEXT PRIMARY KEY, v INTEGER)");
  writer->Execute("INSERT INTO items VALUES ('X', 0)");
  std::jthread writing([&](std::stop_token stop) {
    try {
      for (long v = 1; !stop.stop_requested(); ++v) {
        const DbValue value[] = {std::to_string(v)};
        writer->Execute("UPDATE items SET v = ? WHERE k = 'X'", value);
      }
    } catch (const VbError& e) {
      ADD_FAILURE() << e.what();
    }
  });
  auto reader = Connected();
  std::vector<std::pair<long, fs::path>> cuts;  // what had been read, and the disk then
  long seen = 0;
  for (int read = 0; cuts.size() < 10 && read < 1000000; ++read) {
    const char* sql = "SELECT v FROM items WHERE k = 'X'";
    if (read % 3 == 2) reader->Execute("BEGIN IMMEDIATE");
    auto row = read % 3 == 0 ? reader->Query(sql) : reader->Lookup(sql);
    ASSERT_TRUE(row->Next());
    if (const long value = std::stol(row->Row()[0].value_or("-1")); value > seen) {
      seen = value;
      cuts.emplace_back(seen, fs::path(home_) / ("cut" + std::to_string(cuts.size())));
      disk_->Cut(cuts.back().second);
    }
    if (read % 3 == 2) reader->Execute("COMMIT");
  }
  writing.request_stop();
  writing.join();
  ASSERT_EQ(cuts.size(), 10u);
  for (const auto& [read, folder] : cuts)
    EXPECT_GE(Recovered(folder), read) << "read before the cut into " << folder;
}

}  // namespace
}  // namespace orvik::sqlite_detail
