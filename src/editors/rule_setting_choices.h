// The choices of a Setting condition of a rule: the settings of a set that it may watch, and the
// select of the owners of an owner type.
#pragma once

#include "window/window_select.h"

#include <vector>

class WindowElement;
class dvrSettingSet;

// The settings of the set that a Setting condition may watch, in the set's order: not real-time ones
// (flag 0x40), no group entries or read-only texts, none without name or label, and none of the
// display settings "fp_label", "camwinaspect", "fp_camdisplay", "pltopic0", "pltopic1".
std::vector<WindowSelect::Choice> settingSetNamesChoices(dvrSettingSet const& set);

// The select of the owners of a Setting condition's owner type: the global settings' names for
// "global", the devices, cameras or users for those types (the owner id normalised to the object's
// name); null for any other type.
WindowSelect* selectForOwnerType(WindowElement* parent, dvr::UString const& id, dvr::UString const& type,
                                 dvr::UString* ownerId);
