// dvr::coreRuleServices: the core's answers to the rules engine: console lines and the running
// system that conditions read.
#pragma once

namespace dvr {

class RuleServices;

// The process-wide implementation, for start-up to install. Every answer is about the process's core,
// g_core: without a core nothing runs, nothing is permitted to a login without the system flag and
// nothing is found. Stateless; any thread.
//
// Connects plate-recognition nodes to the core's event signal; runs a line as the console's parseLine and checks it as the console's mayRun; reads settings of
// the global settings, cameras, devices and users, digital inputs of I/O devices, software buttons
// and counters, analytics results of the entity manager, and camera object names.
// FIXME: video signal loss, motion areas, the connection states of cameras and
// recorder links, recording errors, vehicles in an area, plate permits and key states answer false
// (none) until the subsystems that hold them offer them.
RuleServices& coreRuleServices();

} // namespace dvr
