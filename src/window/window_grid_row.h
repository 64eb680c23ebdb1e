// WindowGridRow: one row of a grid as a form submits it.
#pragma once

#include "text/ustring.h"

#include <vector>

// The texts of the row's cells, in column order. A plain value.
struct WindowGridRow {
    std::vector<dvr::UString> cells;
};
