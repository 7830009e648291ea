#include <high/high.h>
#include <vector>
