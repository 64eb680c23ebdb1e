// dvr::coreRuleServices: the core's answers to the rules engine: console lines and the running
// system that conditions read.
#pragma once

namespace dvr {

class RuleServices;

// The process-wide implementation, for start-up to install. Every answer is about the process's core,
// g_core: without a core nothing runs, nothing is permitted to a login without the system flag and
// nothing is found. Stateless; any thread.
//
// Connects plate-recognition nodes to the core's event signal; runs a rule's line under the rights of
// the login that stored it (the user account of that object name; the system for an empty one),
// checked by the console's mayRun at that moment, and checks a line being stored by the same mayRun
// under the storing login; reads settings of the global settings, cameras, devices and users,
// digital inputs of I/O devices, software buttons and counters, analytics results of the entity
// manager, the motion grids of cameras, and camera object names. Watches the video signal of
// capture boards' inputs, the stream state of cameras and the state of recorder links, this
// recorder's unresolved recording errors among the system errors, and the key state of the local
// keyboard service (none in the daemon).
// FIXME: vehicles in an area and the permits of named gates answer false (none) until the plate
// subsystem offers them; answers() tells the rules so.
RuleServices& coreRuleServices();

} // namespace dvr
