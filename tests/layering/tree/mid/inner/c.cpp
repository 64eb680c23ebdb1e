#include "mid/inner/c.h"
#include "mid/b.h"
