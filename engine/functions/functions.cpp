/*
 * Builds Functions objects with the locale's date order or a fixed one.
 */
#include "engine/functions/functions.h"

#include "engine/functions/date_order.h"

namespace orvik {

Functions::Functions() : monthFirst_(DateOrderProbe()) {}

Functions::Functions(bool monthFirst) : monthFirst_(monthFirst) {}

}  // namespace orvik
