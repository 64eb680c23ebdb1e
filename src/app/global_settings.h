// The schema of the recorder-wide settings: every global setting with its group, control, flags,
// limits, choices, dependency and default.
#pragma once

#include "serial/serial_port.h"

#include <vector>

class dvrSettingSet;

// Declares the whole global settings schema into set, in the order editors list it and the settings
// file writes it: the licence-plate settings first, then the program, mail, serial-port, export,
// storage and hidden system settings, the interface and login settings with dual authorisation, and
// the recording retention. The serial ports are those known now (dvr::SerialPort::getList). Does not
// clear set first: call it once per set.
//
// On a set without owner (the process's global settings) the announced defaults run their "set"
// commands through the console at once; on a set with an owner (the mirror of a remote recorder's
// settings) they go to that owner. The core must exist for the user choices of dual authorisation
// (without it those choices are empty). Runs on the calling thread and takes no lock of its own.
void initGlobalSettingSet(dvrSettingSet& set);

namespace dvr {

// initGlobalSettingSet with the given serial ports in place of the list of the machine.
void initGlobalSettingSet(dvrSettingSet& set, std::vector<SerialPort::Info> const& serialPorts);

} // namespace dvr
