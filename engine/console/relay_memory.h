// Work for one slot, done so that memory running short meanwhile ends that slot's session
// rather than the console (RelayServer::OutOfMemory). For the relay's own files only.

#ifndef ORVIK_ENGINE_CONSOLE_RELAY_MEMORY_H_
#define ORVIK_ENGINE_CONSOLE_RELAY_MEMORY_H_

#include <new>

#include "engine/console/relay_server.h"

namespace orvik::console {

template <typename F>
void RelayServer::ForSlot(int slot, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    OutOfMemory(slot);
  }
}

}  // namespace orvik::console

#endif  // ORVIK_ENGINE_CONSOLE_RELAY_MEMORY_H_
