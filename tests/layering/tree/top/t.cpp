#include "mid/b.h"
#include "unknown/z.h"
