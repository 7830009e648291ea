// The script engines a session keeps from one of its programs to the next.
//
// Making an engine costs more than an empty program's whole run, and in a console of many
// sessions it costs all of them: each engine takes its heap and stacks from the system and
// gives them back, and every such change of the process's memory map stops every processor
// that runs one of the process's threads. A session keeps the engines of its last program
// instead, each made clean again (ScriptHost::Reset) when that program has ended; one that
// cannot be made clean goes, and the next program gets a new one. A pool belongs to one
// session and is used on its thread only: one session's engines are never another's.
//
// Taking an engine's clean state (ScriptHost::MarkClean) costs a few times what making it
// does, so a session's first program runs in an engine that is not kept, as every program
// did before engines were kept: many sessions run a single program (the login program) and
// never another.

#ifndef ORVIK_ENGINE_SCRIPT_SCRIPT_POOL_H_
#define ORVIK_ENGINE_SCRIPT_SCRIPT_POOL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/script_host.h"

namespace orvik {

class ScriptPool {
 public:
  // `setUp` adds the session's objects to a new engine.
  explicit ScriptPool(std::function<void(ScriptHost&)> setUp) : setUp_(std::move(setUp)) {}

  // A clean engine for `language`, set up: a kept one of the same engine, else a new one.
  // Raises what ScriptHost::Create and the set-up raise.
  std::unique_ptr<ScriptHost> Take(const std::string& language);
  // An engine whose program has ended, or never started: kept, made clean, when it can be and
  // the pool has room, else dropped.
  void Give(std::unique_ptr<ScriptHost> host);
  void Clear() { kept_.clear(); }

 private:
  // A program and one it calls in a language of its own; more are rare, and each engine kept
  // holds some hundreds of kilobytes for as long as the session lasts.
  static constexpr std::size_t kMostKept = 2;

  std::function<void(ScriptHost&)> setUp_;
  std::vector<std::unique_ptr<ScriptHost>> kept_;
  bool given_ = false;  // a program of the session has ended
};

}  // namespace orvik

#endif  // ORVIK_ENGINE_SCRIPT_SCRIPT_POOL_H_
