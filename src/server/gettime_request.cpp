// The server time request of the protocol: the connection's playback view time, at the client's pace.
#include "server/gettime_request.h"

#include "objects/core_services.h"

namespace {

dvr::ServerRequestAdder const getTimeAdder("gettime", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_gettime(connection, text);
});

} // namespace

dvrServerRequest_gettime::dvrServerRequest_gettime(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    // FIXME: observe the connection's view for DVR_NOTIFY_VIEW_TIME once the connection has one.
    m_time = viewTime();
}

dvrServerRequest_gettime::~dvrServerRequest_gettime()
{
    detachNotifiers();
    resumeIfPending();
}

std::string dvrServerRequest_gettime::formatTime(dvrTime const& time)
{
    return std::to_string(time.secs()) + " " + std::to_string(time.ms_part());
}

void dvrServerRequest_gettime::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_VIEW_TIME)
        return;
    std::optional<dvrTime> const now = viewTime();
    {
        std::lock_guard lock(m_lock);
        if (now && (!m_time || now->toMilliSeconds() != m_time->toMilliSeconds())) {
            m_time = now;
            m_timeChanged = true;
        }
    }
    if (viewPlays()) {
        pauseSeeker();
        m_resumePending = true;
    }
}

void dvrServerRequest_gettime::process()
{
    resetReply();
    if (dvr::loginHasRights(dvr::US("c_rec"))) {
        std::lock_guard lock(m_lock);
        if (m_timeChanged && m_time) {
            m_timeChanged = false;
            std::string const text = formatTime(*m_time);
            appendReply(std::string_view(text.c_str(), text.size() + 1));
        } else {
            hasResponse = false;
        }
    }
    resumeIfPending();
}

void dvrServerRequest_gettime::resumeIfPending()
{
    if (m_resumePending.exchange(false))
        resumeSeeker();
}

// FIXME: the four below read and drive the connection's playback view once the connection has one.
std::optional<dvrTime> dvrServerRequest_gettime::viewTime() const
{
    return std::nullopt;
}

bool dvrServerRequest_gettime::viewPlays() const
{
    return false;
}

void dvrServerRequest_gettime::pauseSeeker() {}

void dvrServerRequest_gettime::resumeSeeker() {}
