#include "low/low.h"  // [see
#include"high/high.h"
