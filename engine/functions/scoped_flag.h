// A flag raised for as long as a scope lasts, and put back as it was when the scope ends,
// however it ends: "reconnecting", "dispatching" and the like, which a throw must not leave up.

#ifndef ORVIK_ENGINE_FUNCTIONS_SCOPED_FLAG_H_
#define ORVIK_ENGINE_FUNCTIONS_SCOPED_FLAG_H_

#include <utility>

namespace orvik {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
  ~ScopedFlag() { flag_ = was_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_FUNCTIONS_SCOPED_FLAG_H_
