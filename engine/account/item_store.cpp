// The item operations programs call: reads and writes of whole items and single attributes,
// with the lock test and the optimistic write check.

#include "engine/account/item_store.h"

#include <optional>

#include "engine/datastore/file_variable.h"
#include "engine/datastore/layout.h"
#include "engine/functions/vb_error.h"

namespace orvik {

ItemStore::WritePlace::WritePlace(AccountConnection& connection, const std::string& account,
                                  const std::string& file, const std::string* written)
    : driver(connection.ConnectionFor(account)),
      away(connection.SwitchTo(
          *driver, account,
          connection.dialect().names().WritesSwitchAccount() && account != connection.Account())),
      name(written ? *written : connection.dialect().names().WrittenTableName(account, file)) {}

Status ItemStore::Read(Variant& out, const Variant& fileVariable, const Variant& itemId,
                       std::optional<std::int32_t> attribute, LockTest lock, bool keepCopy) {
  // The texts as they stand where they are texts, as a program's are.
  std::string fvHeld, idHeld;
  const std::string& fv =
      fileVariable.IsString() ? fileVariable.StringRef() : (fvHeld = fileVariable.ToString());
  const std::string& id = itemId.IsString() ? itemId.StringRef() : (idHeld = itemId.ToString());
  const std::string_view tablePart = TablePartOf(fv);
  std::string text;
  Status read;
  bool done = false;
  if (lock == LockTest::kTake && !attribute && locks_.CombinesWithItems()) {
    // The lock and the read as one statement, a round trip to a server where they took two;
    // a lock row there already (whosever it is) is looked at below.
    read = ReadItemRaw(text, fv, id, &done);
  }
  if (!done) {
    if (lock != LockTest::kNone) {
      if (Status locked = locks_.Lock(std::string(tablePart), id, lock == LockTest::kTake, nullptr);
          !locked.ok()) {
        out = Variant(std::string());
        return locked;
      }
    }
    // A lock just taken: a write of the item another session has in progress, begun before
    // the lock was, is waited for.
    const bool waiting = lock == LockTest::kTake;
    read = attribute ? ReadAttributeRaw(text, fv, id, *attribute, waiting)
                     : ReadItemRaw(text, fv, id, nullptr, waiting);
  }
  if (keepCopy) {
    if (read.ok()) {
      readCopies_[std::string(tablePart)] = ReadCopy{id, text, fv};
    } else {
      readCopies_.erase(std::string(tablePart));
    }
  } else if (read.ok() && !readCopies_.empty()) {
    readCopies_.erase(std::string(tablePart));
  }
  out = Variant(read.ok() ? std::move(text) : std::string());
  return read;
}

Status ItemStore::Write(const std::string& fileVariable, const std::string& id, bool keepLock,
                        const std::function<Status()>& write,
                        const WriteReleasing& writeReleasing) {
  const std::string tablePart(TablePartOf(fileVariable));
  const std::string key = LockTable::Key(tablePart, id);
  const bool transactional = locks_.Transactional();
  // The first way that fits:
  //  - a plain write (its lock not kept, no copy to check it against) of an item this port
  //    did not lock, where the locks are transactional: ClaimingWrite;
  //  - a plain write of an item this port locked, where the locks combine with the items:
  //    ReleasingWrite;
  //  - where the locks are transactional: TransactionalWrite;
  //  - otherwise: LockedWrite.
  // A way of one statement that meets a lock row it cannot judge ("[920]") hands the write on
  // to the next; ReleasingWrite only where the locks are not transactional.
  if (transactional && !keepLock && writeReleasing && !locks_.Took(key) &&
      !CopyKept(tablePart, id)) {
    if (std::optional<Status> written = ClaimingWrite(key, writeReleasing)) return *written;
  }
  if (!keepLock && writeReleasing && locks_.Took(key) && !CopyKept(tablePart, id) &&
      locks_.CombinesWithItems()) {
    if (std::optional<Status> written = ReleasingWrite(key, transactional, writeReleasing))
      return *written;
  }
  if (transactional) return TransactionalWrite(tablePart, id, keepLock, write);
  return LockedWrite(tablePart, id, keepLock, write);
}

std::optional<Status> ItemStore::ClaimingWrite(const std::string& key,
                                               const WriteReleasing& writeReleasing) {
  // A round trip to a server where the lock, the write and the release took three. A lock row
  // there already (whosever it is) is the next way's to look at.
  Status written = writeReleasing(key, true);
  if (written.Is(dberr::kLockedByAnother)) return std::nullopt;
  return written;
}

std::optional<Status> ItemStore::ReleasingWrite(const std::string& key, bool transactional,
                                                const WriteReleasing& writeReleasing) {
  // The end of a read for update, a change and this write: a round trip to a server where the
  // write, its look at the lock and the release took three.
  Status written;
  try {
    written = writeReleasing(key, false);
  } catch (...) {
    locks_.ReleaseKey(key);
    throw;
  }
  // A lock no longer this port's refuses the write in a transaction; otherwise it is looked
  // at as the next way looks at any write's, which also frees the lock of a holder that is
  // gone.
  if (!transactional && written.Is(dberr::kLockedByAnother)) return std::nullopt;
  if (!written.ok() && !written.Is(dberr::kLockedByAnother)) locks_.ReleaseKey(key);
  return written;
}

Status ItemStore::TransactionalWrite(const std::string& tablePart, const std::string& id,
                                     bool keepLock, const std::function<Status()>& write) {
  const std::string key = LockTable::Key(tablePart, id);
  // A lock this port took must still be its own when the write comes.
  const bool held = locks_.Took(key);
  // Each try of the transaction checks against the copy as the read kept it.
  std::optional<ReadCopy> copy;
  if (const auto it = readCopies_.find(tablePart); it != readCopies_.end() && it->second.id == id)
    copy = it->second;
  bool wasOwn = false;
  Status written;
  try {
    written = locks_.InTransaction(key, [&]() -> Status {
      if (copy) readCopies_[tablePart] = *copy;
      if (Status claimed = locks_.Claim(tablePart, id, held, &wasOwn); !claimed.ok())
        return claimed;
      Status outcome = copy ? CheckUnchanged(tablePart, id) : Status::Ok();
      if (outcome.ok()) outcome = write();
      if (outcome.ok() && !keepLock) locks_.Drop(key);
      return outcome;
    });
  } catch (...) {
    if (!keepLock && (held || wasOwn)) locks_.ReleaseKey(key);
    throw;
  }
  if (written.ok()) {
    if (keepLock) {
      locks_.Remember(key);
    } else {
      locks_.Forget(key);
    }
  } else if (!keepLock) {
    // A plain write ends this session's hold on the item, whatever became of the write.
    if (held || wasOwn) locks_.ReleaseKey(key);
  } else if (!held) {
    locks_.Forget(key);
  }
  return written;
}

Status ItemStore::LockedWrite(const std::string& tablePart, const std::string& id, bool keepLock,
                              const std::function<Status()>& write) {
  std::string handBack;
  if (Status locked = locks_.Lock(tablePart, id, keepLock, keepLock ? nullptr : &handBack);
      !locked.ok())
    return locked;
  // A plain write ends this session's hold on the item, whatever became of the write: a
  // statement that fails (and goes to the caller as its error) frees the lock too.
  Status written;
  try {
    written = CheckedWrite(tablePart, id, write);
  } catch (...) {
    if (!handBack.empty()) locks_.ReleaseKey(handBack);
    throw;
  }
  if (!handBack.empty()) locks_.ReleaseKey(handBack);
  return written;
}

Status ItemStore::WriteItem(std::string_view item, std::string_view fileVariable,
                            std::string_view itemId, bool keepLock) {
  const std::string fv(fileVariable), id(itemId);
  return Write(
      fv, id, keepLock, [&] { return WriteItemRaw(item, fv, id); },
      [&](const std::string& key, bool claim) { return WriteItemRaw(item, fv, id, &key, claim); });
}

Status ItemStore::WriteAttribute(std::string_view value, std::string_view fileVariable,
                                 std::string_view itemId, std::int32_t attribute, bool keepLock) {
  const std::string fv(fileVariable), id(itemId);
  return Write(fv, id, keepLock, [&] { return WriteAttributeRaw(value, fv, id, attribute); });
}

Status ItemStore::Delete(const std::string& fvText, const std::string& id) {
  return Write(fvText, id, false, [&] {
    const FileVariable fv = FileVariable::Parse(fvText);
    std::string account, file;
    if (!fv.Split(&account, &file)) {
      throw VbError(dberr::kBadName, "Invalid file name \"" + fv.tablePart + "\"");
    }
    const WritePlace place(account_, account, file);
    // The item the datastore would find under the id may be another one.
    if (TwinStored(*place.driver, place.name, id)) return Status::Refused();
    const NameRules::KeyMatch key = account_.dialect().names().KeyEquals(id);
    const std::int64_t n =
        place.driver->Execute("DELETE FROM " + place.name + " WHERE " + key.condition,
                              std::span<const DbValue>(&key.param, 1));
    return n != 0 ? Status::Ok() : Status::Refused();
  });
}

Status ItemStore::Release(const Variant& fileVariable, const Variant& itemId) {
  try {
    const std::string file(
        TablePartOf(fileVariable.IsEmpty() ? std::string() : fileVariable.ToString()));
    const std::string id = itemId.IsEmpty() ? std::string() : itemId.ToString();
    return locks_.Release(file, id);
  } catch (...) {
    return Status::OfCurrentException();
  }
}

bool ItemStore::CopyKept(const std::string& tablePart, const std::string& id) const {
  const auto it = readCopies_.find(tablePart);
  return it != readCopies_.end() && it->second.id == id;
}

Status ItemStore::CheckUnchanged(const std::string& tablePart, const std::string& id) {
  const auto it = readCopies_.find(tablePart);
  if (it == readCopies_.end() || it->second.id != id) return Status::Ok();
  const Status changed =
      Status::Error(dberr::kChangedMeanwhile,
                    "TRANSACTION FAILED, another user has changed your record, please try again");
  std::string current;
  // Read back the way the copy was read, numeric attributes included, after any write of the
  // item in progress.
  if (const Status read = ReadItemRaw(current, it->second.fileVariable, id, nullptr, true);
      !read.ok()) {
    if (read.Is(dberr::kItemMissing)) {
      // Deleted by another session: that is a change too.
      readCopies_.erase(it);
      return changed;
    }
    return Status::Error(dberr::kConnectionLost,
                         "TRANSACTION FAILED, lost connection to datastore.");
  }
  const bool same = current == it->second.item;
  readCopies_.erase(it);
  return same ? Status::Ok() : changed;
}

Status ItemStore::CheckedWrite(const std::string& tablePart, const std::string& id,
                               const std::function<Status()>& write) {
  const auto copy = readCopies_.find(tablePart);
  if (copy == readCopies_.end() || copy->second.id != id) return write();
  // The check and the write must not let another session's write in between: hold the
  // item's lock row while they run (taking it for the moment when this session does not
  // hold it yet).
  std::string handBack;
  if (Status locked = locks_.Lock(tablePart, id, false, &handBack); !locked.ok()) return locked;
  const bool alreadyHeld = !handBack.empty();
  if (!alreadyHeld) {
    if (Status locked = locks_.Lock(tablePart, id, true, nullptr); !locked.ok()) return locked;
  }
  Status written;
  try {
    written = CheckUnchanged(tablePart, id);
    if (written.ok()) written = write();
  } catch (...) {
    if (!alreadyHeld) locks_.ReleaseKey(LockTable::Key(tablePart, id));
    throw;
  }
  if (!alreadyHeld) locks_.ReleaseKey(LockTable::Key(tablePart, id));
  return written;
}

}  // namespace orvik
