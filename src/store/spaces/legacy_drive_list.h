// The legacy drive list: the recording spaces as older versions kept them, in "vorelt.drv".
#pragma once

#include "text/ustring.h"

#include <utility>
#include <vector>

// Reads the legacy drive list; with an empty path "vorelt.drv" in the configuration folder. Split at
// blanks, tabs, carriage returns and line feeds, each token lower-cased; a token of exactly one letter
// a to z followed by another token gives (letter, that token read as a decimal integer, 0 when it is
// not a number: the page count of the space). Other tokens are skipped; a missing file gives an empty
// list.
std::vector<std::pair<char, int>> loadDrvSettings(dvr::UString const& path);
