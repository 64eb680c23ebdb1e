// rtsp::Environment: what the parts of one RTSP server share: its event loop, the host's own
// address and the log of the server.
#pragma once

#include "rtsp/scheduler.h"

#include <string>

namespace rtsp {

class Environment {
public:
    explicit Environment(Scheduler& scheduler) : m_scheduler(scheduler) {}
    virtual ~Environment() = default;
    Environment(Environment const&) = delete;
    Environment& operator=(Environment const&) = delete;

    Scheduler& taskScheduler() { return m_scheduler; }

    // The host's own IPv4 address as text, the first of a non-loopback interface that is up, else
    // "127.0.0.1" when only the loopback interface is; empty when there is none (resultMsg says why).
    std::string ourIPAddress();
    std::string const& resultMsg() const { return m_result; }
    void setResultMsg(std::string text) { m_result = std::move(text); }

    // A line of the server's log, "[RTSP SERVER] " and the text.
    virtual void log(std::string const& text);

private:
    Scheduler& m_scheduler;
    std::string m_result;
};

} // namespace rtsp
