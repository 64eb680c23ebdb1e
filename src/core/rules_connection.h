// The connection of the console's "event", "addrule" and "addrulenode" lines to the events and rules.
#pragma once

namespace dvr {

// Connects the console's event hook to dvr::Event::postEvent and its rule hook to g_ruleset's Create
// (a line while no rule set exists goes nowhere). Done once at program load; calling it again
// restores the connection (tests that replace the hooks do).
void connectRulesAndEvents();

} // namespace dvr
