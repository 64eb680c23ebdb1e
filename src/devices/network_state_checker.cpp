// Watching a camera's link and posting "Connection lost" when it stays down too long.
#include "devices/network_state_checker.h"

#include "devices/camera.h"
#include "objects/setting_set.h"
#include "rules/event.h"
#include "runtime/login_state.h"

#include <wx/intl.h>

// Measures on main-loop ticks how long a camera's link has been down and posts one event per
// outage once the limit is passed. A tick with the link up clears the outage and reads the limit
// afresh; the first tick with it down just notes the time, and later ones compare against it.
dvrNetworkStateChecker::~dvrNetworkStateChecker()
{
    detachNotifiers();
    m_camera = nullptr;
}

void dvrNetworkStateChecker::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    if (m_camera == nullptr || flag != DVR_NOTIFY_REFRESH)
        return;
    dvrSettingSet const& settings = *m_camera->getSettingSet();
    if (settings.getI(dvr::US("dcstolog")) != 1)
        return;
    std::int32_t const now = dvrTime::now().secs();
    if (m_camera->getStatus().streamState.get() == 1) {
        m_downSince = -1;
        m_reported = false;
        m_limit = settings.getI(dvr::US("dcstologtime"));
        return;
    }
    if (m_downSince == -1) {
        m_downSince = now;
        return;
    }
    // With a limit of 60 and the link down since second 100, second 160 stays quiet and 161 posts.
    if (m_reported || now - m_downSince <= m_limit)
        return;
    dvr::UString const text = dvr::UString::fromWX(wxGetTranslation("Connection lost"));
    auto* const event = new dvr::PlainTextEvent(now, text, text);
    event->setLink(m_camera->getName());
    {
        dvr::LoginState::SystemScope const system;
        dvr::Event::postEvent(dvrSharedObject<dvr::Event const>(event));
    }
    m_reported = true;
}
