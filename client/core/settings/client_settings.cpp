/*
 * Builds the home folders from one given folder: the engine home as given, PATHHOME with a
 * trailing slash.
 */
#include "client/core/settings/client_settings.h"

#include <utility>

namespace orvik::client {

std::string FolderWithSlash(std::string folder) {
  // "a" becomes "a/", while "a/" stays as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

ClientSettings::ClientSettings(std::string homeFolder)
    : engineHome(homeFolder), pathHome(FolderWithSlash(std::move(homeFolder))) {}

}  // namespace orvik::client
