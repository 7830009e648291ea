#include "engine/console/relay_memory.h"

#include <QTcpSocket>

namespace orvik::console {

void RelayServer::OutOfMemory(int slot) {
  // The console's memory ran short while it served this slot (another session may have taken
  // it): this slot's session ends, which gives back what it held, and the others go on.
  try {
    LogSlot(slot, "the console ran short of memory");
    Release(slot, "the console ran short of memory");
  } catch (const std::bad_alloc&) {
    Slot& s = At(slot);
    if (s.socket) {
      s.socket->disconnect(this);
      s.socket->abort();
      s.socket->deleteLater();
      s.socket = nullptr;
    }
    if (s.host) s.host->Interrupt();
  }
}

void AbortConnectionOf(QObject* receiver) {
  for (QObject* o = receiver; o != nullptr; o = o->parent()) {
    if (auto* socket = qobject_cast<QAbstractSocket*>(o)) {
      try {
        socket->abort();
      } catch (const std::bad_alloc&) {
        // Its descriptor is closed before anyone is told: nothing is read from it again.
      }
      return;
    }
  }
}

}  // namespace orvik::console
