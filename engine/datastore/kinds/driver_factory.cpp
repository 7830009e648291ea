/*
 * Makes a new driver for the kind a DataStore setting names, or nullptr for none.
 */
#include "engine/datastore/kinds/driver_factory.h"

#include "engine/datastore/kinds/datastore_kinds.h"

namespace orvik {

std::unique_ptr<Driver> MakeDriver(std::string_view dataStore) {
  const DatastoreKind* kind = FindDatastoreKind(dataStore);
  return kind ? kind->makeDriver() : nullptr;
}

}  // namespace orvik
