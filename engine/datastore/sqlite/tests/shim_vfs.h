// A file layer for tests, set before SQLite's default one for as long as it lives: every file
// is the default layer's own, but its writes and syncs pass through the test's
// overrides first, which pass them on with Real.

#ifndef ORVIK_ENGINE_DATASTORE_SQLITE_TESTS_SHIM_VFS_H_
#define ORVIK_ENGINE_DATASTORE_SQLITE_TESTS_SHIM_VFS_H_

#include <sqlite3.h>

#include <cstddef>

namespace orvik::sqlite_detail {

class ShimVfs {
 public:
  ShimVfs() : real_(sqlite3_vfs_find(nullptr)) {
    realSize_ = (real_->szOsFile + alignof(Extra) - 1) / alignof(Extra) * alignof(Extra);
    vfs_ = *real_;
    vfs_.zName = "orvik-test-shim";
    vfs_.szOsFile = static_cast<int>(realSize_ + sizeof(Extra));
    vfs_.pAppData = this;
    vfs_.xOpen = &ShimVfs::Open;
    vfs_.xDelete = &ShimVfs::Delete;
    sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
  }
  virtual ~ShimVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, /*makeDflt=*/1);
  }
  ShimVfs(const ShimVfs&) = delete;
  ShimVfs& operator=(const ShimVfs&) = delete;

  // The layer this one stands before: files opened through it bypass the shim.
  sqlite3_vfs* real() const { return real_; }

 protected:
  // What the file opened under `name` (null for SQLite's unnamed temporary files) with
  // `flags` is to the test: handed as `tag` to the calls on it below.
  virtual void* Opened(const char* /*name*/, int /*flags*/) { return nullptr; }
  virtual void Deleted(const char* /*name*/) {}
  virtual int Write(sqlite3_file* f, void* /*tag*/, const void* data, int n, sqlite3_int64 at) {
    return Real(f)->xWrite(f, data, n, at);
  }
  virtual int Sync(sqlite3_file* f, void* /*tag*/, int flags) { return Real(f)->xSync(f, flags); }

  static const sqlite3_io_methods* Real(sqlite3_file* f) { return Of(f).real; }

 private:
  // Kept behind the real layer's own file, which starts where SQLite's pointer points: its
  // methods take the file as theirs. Only the methods are ours.
  struct Extra {
    ShimVfs* shim;
    void* tag;
    const sqlite3_io_methods* real;
    sqlite3_io_methods methods;
  };
  static Extra& Of(sqlite3_file* f) {
    return *reinterpret_cast<Extra*>(reinterpret_cast<char*>(f) + realSize_);
  }

  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags,
                  int* outFlags) {
    auto* shim = static_cast<ShimVfs*>(vfs->pAppData);
    const int rc = shim->real_->xOpen(shim->real_, name, f, flags, outFlags);
    if (f->pMethods == nullptr) return rc;
    Extra& extra = Of(f);
    extra = {shim, rc == SQLITE_OK ? shim->Opened(name, flags) : nullptr, f->pMethods,
             *f->pMethods};
    extra.methods.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
      return Of(f).shim->Write(f, Of(f).tag, data, n, at);
    };
    extra.methods.xSync = [](sqlite3_file* f, int flags) {
      return Of(f).shim->Sync(f, Of(f).tag, flags);
    };
    f->pMethods = &extra.methods;
    return rc;
  }
  static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    auto* shim = static_cast<ShimVfs*>(vfs->pAppData);
    shim->Deleted(name);
    return shim->real_->xDelete(shim->real_, name, syncDir);
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_{};
  static inline std::size_t realSize_ = 0;
};

}  // namespace orvik::sqlite_detail

#endif  // ORVIK_ENGINE_DATASTORE_SQLITE_TESTS_SHIM_VFS_H_
