#include "top/t.h"
#include "testing/temp_folder.h"
#include "low/a.h"
