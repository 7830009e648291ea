/*
 * Take reuses a kept engine of the same kind or makes one; Give keeps up to kMostKept that Reset
 * cleans.
 */
#include "engine/script/script_pool.h"

namespace orvik {

std::unique_ptr<ScriptHost> ScriptPool::Take(const std::string& language) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (!ScriptHost::SameEngine((*it)->Language(), language)) continue;
    std::unique_ptr<ScriptHost> host = std::move(*it);
    kept_.erase(it);
    host->Reuse(language);
    return host;
  }
  std::unique_ptr<ScriptHost> host = ScriptHost::Create(language);
  setUp_(*host);
  // Only after a program has ended is the clean state taken, sparing a first program's engine.
  if (given_) host->MarkClean();
  return host;
}

void ScriptPool::Give(std::unique_ptr<ScriptHost> host) {
  given_ = true;
  if (host && kept_.size() < kMostKept && host->Reset()) kept_.push_back(std::move(host));
}

}  // namespace orvik
