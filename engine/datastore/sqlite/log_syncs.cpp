#include "engine/datastore/sqlite/log_syncs.h"

#include <algorithm>
#include <utility>

#include "engine/datastore/sqlite/file_shared.h"

namespace orvik::sqlite_detail {

std::shared_ptr<LogSyncs> LogSyncs::Of(const std::filesystem::path& file) {
  return SharedByFile<LogSyncs>(file);
}

std::uint64_t LogSyncs::Claim() {
  std::lock_guard lock(mutex_);
  const std::uint64_t claim = ++claims_;
  open_.push_back(claim);
  return claim;
}

void LogSyncs::Settle(std::uint64_t claim, bool wrote) {
  bool advanced;
  {
    std::lock_guard lock(mutex_);
    std::erase(open_, claim);
    if (wrote) unsynced_.push_back(claim);
    const std::uint64_t before = durable_.load();
    Advance();
    advanced = durable_.load() != before;
  }
  // Waiters are woken when what they wait for may be there. A commit that wrote needs a sync,
  // which its own connection waits for and runs when none runs (GiveTurnWhenDone), and which
  // covers the others' commits settled before it: waking every waiter at each such commit
  // only to have them sleep again cost ten writers more processor time than their syncs.
  if (advanced) changed_.notify_all();
}

void LogSyncs::Advance() {
  std::uint64_t first = claims_.load() + 1;
  for (const auto* waited : {&open_, &unsynced_, &syncing_}) {
    for (const std::uint64_t claim : *waited) first = std::min(first, claim);
  }
  durable_.store(first - 1);
}

int LogSyncs::AwaitDurable(sqlite3* db, std::uint64_t claim) {
  if (durable_.load() >= claim) return SQLITE_OK;
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK ||
      log == nullptr)
    return SQLITE_IOERR_FSYNC;
  // A connection opens its log as it first reads: one that has not has neither read nor
  // written anything to wait for.
  if (log->pMethods == nullptr) return SQLITE_OK;
  std::unique_lock lock(mutex_);
  while (durable_.load() < claim) {
    const bool syncHelps =
        !syncRuns_ && std::ranges::any_of(unsynced_, [&](std::uint64_t c) { return c <= claim; });
    if (!syncHelps) {
      changed_.wait(lock);
      continue;
    }
    // A file's sync takes whatever any connection of any process wrote to it before, so
    // this one covers every commit settled so far.
    syncing_ = std::exchange(unsynced_, {});
    syncRuns_ = true;
    lock.unlock();
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    lock.lock();
    syncRuns_ = false;
    if (rc != SQLITE_OK) unsynced_.insert(unsynced_.end(), syncing_.begin(), syncing_.end());
    syncing_.clear();
    Advance();
    changed_.notify_all();
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

}  // namespace orvik::sqlite_detail
