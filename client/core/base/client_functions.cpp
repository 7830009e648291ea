/*
 * Builds the client's Functions object from the locale date-order probe, with RReplace safety off.
 */
#include "client/core/base/client_functions.h"

#include "engine/functions/date_order.h"

namespace orvik::client {

std::unique_ptr<Functions> MakeClientFunctions() {
  auto functions = std::make_unique<Functions>(DateOrderProbe());
  functions->SetRReplaceSafety(false);
  return functions;
}

}  // namespace orvik::client
