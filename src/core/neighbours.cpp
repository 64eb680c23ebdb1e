// The connection points of the services that areas above the core provide.
#include "core/neighbours.h"

#include <atomic>

namespace dvr::neighbours {

namespace {

// Function pointers, so that connecting on one thread and calling on others needs no lock.
std::atomic<PostEventFunction> g_postEvent{nullptr};
std::atomic<CreateRuleFunction> g_createRule{nullptr};
std::atomic<StopOkThreadFunction> g_stopOkThread{nullptr};
std::atomic<DeleteInterfaceFunction> g_deleteInterface{nullptr};
std::atomic<RequestGlobalCaptureStopFunction> g_requestGlobalCaptureStop{nullptr};
std::atomic<LoggingFunction> g_directLogToStderr{nullptr};
std::atomic<LoggingFunction> g_setupLogging{nullptr};

} // namespace

void connectPostEvent(PostEventFunction function)
{
    g_postEvent.store(function);
}

void postEvent(dvrCommand const& command)
{
    if (PostEventFunction const function = g_postEvent.load())
        function(command);
}

void connectCreateRule(CreateRuleFunction function)
{
    g_createRule.store(function);
}

void createRule(dvrCommand const& command)
{
    if (CreateRuleFunction const function = g_createRule.load())
        function(command);
}

void connectStopOkThread(StopOkThreadFunction function)
{
    g_stopOkThread.store(function);
}

void stopOkThread()
{
    if (StopOkThreadFunction const function = g_stopOkThread.load())
        function();
}

void connectDeleteInterface(DeleteInterfaceFunction function)
{
    g_deleteInterface.store(function);
}

bool deleteInterface()
{
    DeleteInterfaceFunction const function = g_deleteInterface.load();
    return function != nullptr && function();
}

void connectRequestGlobalCaptureStop(RequestGlobalCaptureStopFunction function)
{
    g_requestGlobalCaptureStop.store(function);
}

RequestHandle requestGlobalCaptureStop()
{
    if (RequestGlobalCaptureStopFunction const function = g_requestGlobalCaptureStop.load())
        return function();
    return RequestHandle();
}

void connectLogging(LoggingFunction directLogToStderr, LoggingFunction setupLogging)
{
    g_directLogToStderr.store(directLogToStderr);
    g_setupLogging.store(setupLogging);
}

void directLogToStderr()
{
    if (LoggingFunction const function = g_directLogToStderr.load())
        function();
}

void setupLogging()
{
    if (LoggingFunction const function = g_setupLogging.load())
        function();
}

} // namespace dvr::neighbours
