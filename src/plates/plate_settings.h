// The global settings of licence-plate recognition.
#pragma once

class dvrSettingSet;

// Adds the group "anpr_label" with the plate settings to the global settings set; called before any
// other global setting is added.
void initANPRSettings(dvrSettingSet& settings);
