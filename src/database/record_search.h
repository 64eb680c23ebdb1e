// The record search of playback, which the SQL layer's search queries take; kept under this name for
// the SQL layer's includers.
#pragma once

#include "records/record_search.h"
