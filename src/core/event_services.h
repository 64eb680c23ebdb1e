// dvr::coreEventServices: the core's answers to the events: the global setting that decides how they
// are serialised, the cameras and devices that "event" console lines name, and the recording index.
#pragma once

namespace dvr {

class EventServices;

// The process-wide implementation, for start-up to install. Cameras and devices are those of the
// process's core, g_core (none without a core); the setting is read from the global settings of the
// global state; text event rows go to the running store while it writes. Stateless; any thread.
EventServices& coreEventServices();

} // namespace dvr
