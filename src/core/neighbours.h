// The services that the core uses of the areas built on top of it: events, rules, the application
// object with its watchdog and logging, and the capture hold of the devices. Each is a settable
// function here, connected by its area at start-up.
#pragma once

#include "runtime/request_handler.h"

class dvrCommand;

namespace dvr::neighbours {

// dvr::Event::postEvent for a console "event" line (at least 4 parameters): builds one event from
// the command and posts it on the process-wide event signal. Connected by the events area; until
// then the line goes nowhere.
using PostEventFunction = void (*)(dvrCommand const& command);
void connectPostEvent(PostEventFunction function);
void postEvent(dvrCommand const& command);

// dvrRuleSet::Create on the process-wide rule set g_ruleset: reads an "addrule" or "addrulenode" line
// into it. Connected by the rules area while the rule set exists; until then the line goes nowhere.
using CreateRuleFunction = void (*)(dvrCommand const& command);
void connectCreateRule(CreateRuleFunction function);
void createRule(dvrCommand const& command);

// stopOkThread: stops the watchdog thread. Connected by the application object; until then nothing
// happens.
using StopOkThreadFunction = void (*)();
void connectStopOkThread(StopOkThreadFunction function);
void stopOkThread();

// Deletes the daemon interface object g_inter when it exists and clears the pointer, which ends the
// main loop. Answers whether there was an object to delete. Connected by the application object;
// until then there is no interface object and the answer is false.
using DeleteInterfaceFunction = bool (*)();
void connectDeleteInterface(DeleteInterfaceFunction function);
bool deleteInterface();

// dvr::CapturingDevice::requestGlobalCaptureStop: while any copy of the handle lives, no device
// captures. Connected by the device model; until then the handle is empty (there is nothing that
// could capture).
using RequestGlobalCaptureStopFunction = RequestHandle (*)();
void connectRequestGlobalCaptureStop(RequestGlobalCaptureStopFunction function);
RequestHandle requestGlobalCaptureStop();

// The logging set-up of the application object: directLogToStderr makes standard error the log
// target and closes the log file; setupLogging (re)opens the log file for appending and makes it the
// target. Connected together by the application object; until then both do nothing, and the log file,
// if any other code keeps one open, stays as it is.
using LoggingFunction = void (*)();
void connectLogging(LoggingFunction directLogToStderr, LoggingFunction setupLogging);
void directLogToStderr();
void setupLogging();

} // namespace dvr::neighbours
