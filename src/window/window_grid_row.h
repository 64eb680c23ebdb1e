// WindowGridRow (WindowGrid::Row): one row of a grid, as a window sets it, as the grid's update
// carries it to the browser and as a content's submit brings the selected rows back.
#pragma once

#include "text/ustring.h"

#include <map>

// A plain value. The cells by column id, in byte order of the ids; a row need not hold a cell for
// every column, and cells of ids that no column has are kept and sent as they are.
struct WindowGridRow {
    std::map<dvr::UString, dvr::UString> values;
    // Shown as not available (for instance a found camera that is configured already).
    bool disabled = false;
    // Shown as erroneous.
    bool error = false;

    bool operator==(WindowGridRow const&) const = default;
};
