// WindowCallChannel: hands call requests to the attached page.
#include "window/window_call_channel.h"

void WindowCallChannel::attach(WindowCallSink* sink)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_sink = sink;
}

bool WindowCallChannel::post(WebCallRequestEvent const& request)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    if (m_sink == nullptr)
        return false;
    // The mutex is held and not recursive, so a sink must not call attach or post on this channel
    // from queueCall.
    m_sink->queueCall(request);
    return true;
}
