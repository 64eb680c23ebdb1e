// The server time request of the protocol: the connection's playback view time, at the client's pace.
#include "server/gettime_request.h"

#include "objects/core_services.h"
#include "playback/view.h"
#include "server/server_thread.h"

#include <cstdint>

namespace {

dvr::ServerRequestAdder const getTimeAdder("gettime", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_gettime(connection, text);
});

} // namespace

dvrServerRequest_gettime::dvrServerRequest_gettime(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    sendsEmptyReplies = true;
    if (connection != nullptr)
        m_view = connection->getView();
    m_time = viewTime();
    if (m_view)
        m_view->addObserver(this, DVR_NOTIFY_VIEW_TIME);
}

dvrServerRequest_gettime::~dvrServerRequest_gettime()
{
    detachNotifiers();
    resumeIfPending();
}

std::string dvrServerRequest_gettime::formatTime(dvrTime const& time)
{
    // A time made of seconds and more than 999 ms counts the surplus as whole seconds.
    std::int64_t const ms = time.toMilliSeconds();
    std::int64_t seconds = ms / 1000;
    if (ms % 1000 < 0)
        --seconds;
    return std::to_string(seconds) + " " + std::to_string(ms - seconds * 1000);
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

std::optional<dvrTime> dvrServerRequest_gettime::viewTime() const
{
    if (!m_view)
        return std::nullopt;
    return m_view->getExactTime();
}

bool dvrServerRequest_gettime::viewPlays() const
{
    return m_view && m_view->getFps() != 0;
}

void dvrServerRequest_gettime::pauseSeeker()
{
    if (m_view)
        m_view->pauseSeeker();
}

void dvrServerRequest_gettime::resumeSeeker()
{
    if (m_view)
        m_view->resumeSeeker();
}
