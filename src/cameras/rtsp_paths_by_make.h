// rtspPathsByMake: the typical RTSP stream paths of common camera makes, offered as choices of a
// camera's stream path setting.
#pragma once

#include "text/ustring.h"

class dvrSettingSet;

// Adds one choice per (make, path) pair of the fixed table to the named setting, which must exist:
// labelled "<make>: <path>", with the pair's position as integer value and the bare path (exactly as
// listed, no leading "/", nothing encoded) as text value. The choices only fill in the text; any other
// path may be typed. Called once per camera construction; adds the choices again on a second call.
void rtspPathsByMake(dvrSettingSet& settings, dvr::UString const& name);
