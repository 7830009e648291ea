// Commits to one database file in this process made durable together, and kept from the
// process's other sessions until they are.
//
// Each write must be on the disk before the session is told it is done. SQLite, left to
// itself, syncs its log inside every commit while it holds the file's one write lock, so
// writers of the file queue behind each other's syncs: a sync costs a millisecond or more on
// a real disk, and ten sessions write no faster than one. Connections that write therefore
// commit without SQLite's sync (synchronous=NORMAL, which still syncs at every checkpoint and
// when the log starts over), and sync the log here after the write lock is free: while one
// sync runs, the commits that end meanwhile wait for the next, and that one sync makes them
// all durable at once. A commit is answered only after a sync begun after it has ended.
//
// Until that sync has ended, though, the commit is in the log and so in every snapshot begun
// since: a session that read it could show a user, or write elsewhere, what a power cut then
// takes back. So each commit is claimed here as it is made, from inside the commit (before
// any snapshot can hold it), and settled once it is over; a connection that begins a
// snapshot notes the last claim, and before it shows a row of that snapshot, or at the
// latest when its statement or write transaction ends, waits until every commit claimed up
// to there is on the disk, running the sync itself when no one else does. Snapshots wait
// only while some commit is not yet on the disk. Commits of other processes are not claimed
// here: a snapshot may hold one of those before its process has synced it.
//
// Thread-safe.

#ifndef ORVIK_ENGINE_DATASTORE_SQLITE_LOG_SYNCS_H_
#define ORVIK_ENGINE_DATASTORE_SQLITE_LOG_SYNCS_H_

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace orvik::sqlite_detail {

class LogSyncs {
 public:
  // The syncs of the database file `file`, shared by every connection of this process to
  // it. nullptr when the file cannot be looked at.
  static std::shared_ptr<LogSyncs> Of(const std::filesystem::path& file);

  // Numbers a commit that is about to be made. Every claim is settled, once.
  std::uint64_t Claim();
  // The commit claimed as `claim` is over, made or not; `wrote` when it may have changed the
  // file, which then takes a sync.
  void Settle(std::uint64_t claim, bool wrote);
  // The last claim made: a snapshot begun before this is read holds no commit claimed after.
  std::uint64_t LastClaim() const { return claims_.load(); }

  // Returns once every commit claimed up to `claim` is settled and, when it wrote, on the
  // disk: SQLITE_OK, or the error of the sync that failed. Syncs the log `db` reads for its
  // main database when a commit waited for is settled and no sync runs.
  int AwaitDurable(sqlite3* db, std::uint64_t claim);

 private:
  // Sets durable_ from the claims still waited for.
  void Advance();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<std::uint64_t> claims_{0};
  // Every claim up to this is settled, and on the disk when it wrote. Read without the
  // mutex, so that snapshots taken while nothing waits cost no lock.
  std::atomic<std::uint64_t> durable_{0};
  std::vector<std::uint64_t> open_;      // claimed, not settled
  std::vector<std::uint64_t> unsynced_;  // settled, wrote, no sync under way covers them
  std::vector<std::uint64_t> syncing_;   // what the sync under way covers
  bool syncRuns_ = false;
};

}  // namespace orvik::sqlite_detail

#endif  // ORVIK_ENGINE_DATASTORE_SQLITE_LOG_SYNCS_H_
