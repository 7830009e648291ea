/*
 * The kernel's boot id, first line; empty when the file can't be read.
 */
#include "engine/datastore/this_boot.h"

#include <fstream>

namespace orvik {

std::string ThisBoot() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

}  // namespace orvik
