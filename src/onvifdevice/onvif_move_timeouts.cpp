// The stops that end continuous PTZ moves after their time-out.
#include "onvifdevice/onvif_move_timeouts.h"

#include <wx/log.h>

#include <exception>
#include <vector>

namespace dvr {

ONVIFMoveTimeouts::~ONVIFMoveTimeouts()
{
    {
        std::lock_guard const lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ONVIFMoveTimeouts::schedule(UString const& camera, std::chrono::milliseconds delay)
{
    {
        std::lock_guard const lock(m_lock);
        if (m_ending)
            return;
        m_deadlines[camera] = Clock::now() + delay;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void ONVIFMoveTimeouts::cancel(UString const& camera)
{
    std::lock_guard const lock(m_lock);
    m_deadlines.erase(camera);
}

std::size_t ONVIFMoveTimeouts::pending() const
{
    std::lock_guard const lock(m_lock);
    return m_deadlines.size();
}

void ONVIFMoveTimeouts::run()
{
    std::unique_lock lock(m_lock);
    while (!m_ending) {
        if (m_deadlines.empty()) {
            m_changed.wait(lock);
            continue;
        }
        Clock::time_point next = Clock::time_point::max();
        for (auto const& [camera, deadline] : m_deadlines)
            next = std::min(next, deadline);
        if (Clock::now() < next) {
            m_changed.wait_until(lock, next);
            continue;
        }
        std::vector<UString> due;
        Clock::time_point const now = Clock::now();
        for (auto it = m_deadlines.begin(); it != m_deadlines.end();) {
            if (it->second <= now) {
                due.push_back(it->first);
                it = m_deadlines.erase(it);
            } else {
                ++it;
            }
        }
        // The stops go to the dome without the lock, so that requests may schedule meanwhile.
        lock.unlock();
        for (UString const& camera : due) {
            try {
                m_stop(camera);
            } catch (std::exception const& error) {
                wxLogError("ONVIF move stop of %s failed: %s", camera.getWX(), error.what());
            } catch (...) {
                wxLogError("ONVIF move stop of %s failed", camera.getWX());
            }
        }
        lock.lock();
    }
}

} // namespace dvr
