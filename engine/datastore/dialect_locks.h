// A dialect's locks (dialect.h): the statements that take, look for and free the item locks
// in the locks table, alone or joined to the read or write of the item, and the marks by
// which a server tells other sessions that a session lives.

#ifndef ORVIK_ENGINE_DATASTORE_DIALECT_LOCKS_H_
#define ORVIK_ENGINE_DATASTORE_DIALECT_LOCKS_H_

#include <string>
#include <string_view>

#include "engine/datastore/driver.h"

namespace orvik {

class LockStatements {
 public:
  virtual ~LockStatements() = default;

  // --- Lock rows ------------------------------------------------------------------------

  // Whether the statements below exist on this datastore (they are not empty).
  virtual bool CombinesLocksWithItems() const { return false; }
  // Where the driver runs transactions (Driver::RunsTransactions), the item locks, in a table
  // beside the items on the same connection, are taken and freed in the transactions that
  // read and write the items: a write refused changes nothing, and a lock goes with the write
  // that ends it.
  //
  // One statement that frees this session's lock of an item in `locksTable` and runs `write`,
  // then commits; where `opensTransaction`, it opens its transaction first, else it goes on
  // with the one open (the read that took the lock left it open: Driver::Defer). Its
  // parameters: the lock's key and this session's holder name, then those of `write`. A lock
  // no longer this session's (judged gone meanwhile) refuses it with dberr::kLockedByAnother,
  // and nothing is written; any failure leaves the transaction for the caller to roll back.
  // Empty where the datastore cannot run such statements.
  virtual std::string WriteHoldingLock(std::string_view write, std::string_view locksTable,
                                       bool opensTransaction) const {
    (void)write;
    (void)locksTable;
    (void)opensTransaction;
    return {};
  }
  // One statement that opens a transaction, takes this session's lock of an item in
  // `locksTable` (that nobody holds), runs `write`, frees the lock and commits; or empty
  // (where WriteHoldingLock is). Its parameters: the lock's key and this session's holder
  // name, those of `write`, the key and the holder again. A lock row there already refuses it
  // as a duplicate key (dberr::kIntegrity), one another transaction holds as
  // dberr::kConflict, and nothing is written; the transaction stays open for the caller to
  // roll back.
  virtual std::string WriteClaimingLock(std::string_view write, std::string_view locksTable) const {
    (void)write;
    (void)locksTable;
    return {};
  }
  // One statement that opens a transaction, runs `write` without waiting for a row another
  // transaction holds, and commits unless a lock row of the item is in `locksTable`; or empty
  // (where WriteHoldingLock is). Its parameters: those of `write`, then the lock's key. A lock
  // row there refuses it with dberr::kLockedByAnother, one another transaction holds (not yet
  // committed), or a written row one holds, with dberr::kConflict; the transaction stays open
  // for the caller to roll back. The write comes first: from the moment the statement finds
  // no lock row, it holds the written rows until it commits, and a read for update that reads
  // by WaitingRead after taking its lock waits for that commit. It is sound only where every
  // read that follows the taking of a lock, and every write check, reads so.
  virtual bool WritesUnlessLocked() const { return false; }
  virtual std::string WriteUnlessLocked(std::string_view write, std::string_view locksTable) const {
    (void)write;
    (void)locksTable;
    return {};
  }
  // The query `read`, made to wait for a write of the rows it reads that another transaction
  // has in progress, and to read what that write committed (where WriteUnlessLocked is).
  virtual std::string WaitingRead(std::string_view read) const { return std::string(read); }
  // One statement that opens a transaction, takes this session's lock of an item in
  // `locksTable` and runs `read`, then commits where `commit`; or empty (where
  // WriteHoldingLock is). Its parameters: the lock's key and this session's holder name, then
  // those of `read`. A lock row there already refuses it as a duplicate key
  // (dberr::kIntegrity), one that another transaction holds as dberr::kConflict, and nothing
  // is read; the transaction stays open for the caller to end.
  virtual std::string TakeThenRead(std::string_view read, std::string_view locksTable,
                                   bool commit) const {
    (void)read;
    (void)locksTable;
    (void)commit;
    return {};
  }
  // The statement that takes a lock (parameters: key, holder) and the one that looks for its
  // holder (parameter: key; rows: A0, UserInst). In `transactional` use, neither waits for a
  // lock another transaction holds open, not yet committed: both fail at once with
  // dberr::kConflict, and the item counts as locked.
  virtual std::string LockTakeSql(std::string_view locksTable, bool transactional) const;
  virtual std::string LockLookSql(std::string_view locksTable, bool transactional) const;
  // The statement `sql` on `driver`, made to fail at once with dberr::kConflict where it would
  // wait for a row another session's transaction holds open (a lock row not yet committed).
  virtual std::string NoWait(const Driver&, std::string_view sql) const { return std::string(sql); }
  // The statement that frees one lock (parameters: key, holder), made NoWait: a row another
  // session's transaction holds is that session's, and a release must not wait for it.
  std::string LockFreeSql(const Driver& driver, std::string_view locksTable) const {
    return NoWait(driver,
                  "DELETE FROM " + std::string(locksTable) + " WHERE A0 = ? AND UserInst = ?");
  }
  // A lock key (the table part, character 255, the id) as the locks table keeps it.
  virtual std::string StoredLockKey(std::string key) const { return key; }

  // --- Session marks --------------------------------------------------------------------

  // Servers mark each connection of a logged-in session, so that other sessions can tell
  // whether its item locks are stale (lock_holders.h).
  virtual bool MarksSessions() const { return false; }
  // The expression of whether the mark of the user instance `userInst` (an expression) is
  // taken on the server the statement runs on: not NULL while it is.
  virtual std::string SessionMarkUsed(std::string_view userInst) const {
    (void)userInst;
    return "NULL";
  }
  // Takes the mark of `userInst` on `dm`, waiting up to `waitSeconds` for a mark its
  // previous connection still holds; whether it was taken.
  virtual bool TakeSessionMark(Driver& dm, const std::string& userInst, int waitSeconds) const;
  // Whether the mark of `userInst` is free, that is the session is gone.
  virtual bool SessionMarkFree(Driver& dm, const std::string& userInst) const;

 protected:
  LockStatements() = default;
  // The first column of the only row of a query with one parameter; none without a row.
  static DbValue Scalar(Driver& d, const std::string& sql, const std::string& param);
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_DATASTORE_DIALECT_LOCKS_H_
