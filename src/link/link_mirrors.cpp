// dvr::LinkMirrors: the error list and shared session mirrors of a recorder link.
#include "link/link_mirrors.h"

#include "objects/entity_link.h"

#include <utility>

using dvr::US;

namespace dvr {

LinkMirrors::LinkMirrors(dvrEntityLinkDevice& link) : m_link(link)
{
}

LinkMirrors::~LinkMirrors() = default;

void LinkMirrors::updateErrors(bool enabled)
{
    // A mirror that ends cancels its request: outside the lock.
    std::shared_ptr<dvrEntitySynchronizer_client> ended;
    std::lock_guard lock(m_lock);
    if (!enabled)
        ended = std::exchange(m_errors, nullptr);
    else if (!m_errors)
        m_errors = std::make_shared<dvrEntitySynchronizer_client>(&m_link, dvrEntityPath(US("errors")),
                                                                  dvrEntityPath(US("errors")), false, boost::none);
}

void LinkMirrors::updateSession(int session)
{
    std::shared_ptr<dvrEntitySynchronizer_client> ended;
    std::lock_guard lock(m_lock);
    if (session == 0) {
        ended = std::exchange(m_sessionMirror, nullptr);
        m_session = 0;
        return;
    }
    if (m_sessionMirror && m_session == session)
        return;
    // A shared session is edited on both sides: local additions are sent too.
    dvrEntityPath const path(UString::format(US("sessions/%d"), session));
    ended = std::exchange(m_sessionMirror,
                          std::make_shared<dvrEntitySynchronizer_client>(&m_link, path, path, true, boost::none));
    m_session = session;
}

} // namespace dvr
