// The link of a remote recorder's object proxy: the mirroring request and the deletion on link loss.
#include "link/remote_proxy_link.h"

#include "devices/device_services.h"
#include "link/received_settings.h"
#include "objects/object.h"
#include "objects/response_handler.h"
#include "objects/setting.h"
#include "objects/setting_set.h"

#include <string>

dvrRemoteProxyLink::~dvrRemoteProxyLink()
{
    // The guard ends with the body, so the mutex is already unlocked when the members, m_mutex
    // among them, are destroyed.
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    m_responseHandler = dvrSharedObject<dvrResponseHandler>();
}

bool dvrRemoteProxyLink::isAcceptableRemoteId(dvr::UString const& remoteId)
{
    std::string const& bytes = remoteId.getUTF8();
    if (bytes.empty())
        return false;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // Without the cast, a platform with signed char would see the bytes from 0x80 up as
        // negative, and the test for 0x20 and below would refuse any id with a non-ASCII letter.
        auto const byte = static_cast<unsigned char>(bytes[index]);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
        // U+0080 to U+009F, the C1 controls (NEL among them), are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
        if (byte == 0xC2 && index + 1 < bytes.size() && static_cast<unsigned char>(bytes[index + 1]) <= 0x9F)
            return false;
    }
    return true;
}

bool dvrRemoteProxyLink::mayTakeFromPeer(dvrSettingSet const& settings, dvr::UString const& name, bool liveValues)
{
    // These names are refused before the general rule is asked, so liveValues cannot let them
    // through. A peer that changed "original" would make remoteId() return another object's id and
    // turn the next observe request towards it.
    for (char const* identity : {"uuid", "legacyname", "original", "identifier"})
        if (name == identity)
            return false;
    return dvr::mayTakeReceivedSetting(settings, name,
                                       liveValues ? dvr::ReceivedValues::Live : dvr::ReceivedValues::Saved);
}

void dvrRemoteProxyLink::bind(dvrDevice_client* link, dvrSharedObject<dvrResponseHandler> handler)
{
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    m_device = link;
    m_responseHandler = std::move(handler);
}

dvrDevice_client* dvrRemoteProxyLink::device() const
{
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    return m_device;
}

bool dvrRemoteProxyLink::remoteId(dvr::UString& id) const
{
    // id is overwritten even when the result is false, so a caller must not use it without
    // checking the result.
    id = m_proxy.getSettingSet()->getS(dvr::US("original"));
    return isAcceptableRemoteId(id);
}

void dvrRemoteProxyLink::setReceivingSettings(bool on, void* receiver)
{
    std::lock_guard<std::recursive_mutex> const lock(m_mutex);
    if (m_device == nullptr)
        return;
    if (!on) {
        m_receivers.erase(receiver);
        // m_requestId keeps its old number after the deletion. That is why a later call with on
        // set looks the number up in the link's table instead of taking a nonzero value for a
        // standing request.
        if (m_receivers.empty())
            m_device->deleteRequests(m_requestId);
        return;
    }
    dvr::UString original;
    if (!remoteId(original))
        return;
    dvr::UString const text = dvr::UString::format(dvr::US("observesettings %s"), original);
    bool standing = false;
    {
        // The request pointer is used only under the table's lock, and the comparison leaves just
        // a bool behind. With "observesettings gate" standing and "original" now "yard", the texts
        // differ, so the old request is deleted and a new one made.
        std::lock_guard<std::recursive_mutex> const requestsLock(m_device->getRequestsMutex());
        dvrDevice_client::Request const* const request = m_device->getRequest(m_requestId);
        standing = request != nullptr && request->text == text;
    }
    if (!standing) {
        m_device->deleteRequests(m_requestId);
        m_requestId = m_device->processRequest(m_responseHandler, text, 0, true);
    }
    // The receivers are a set of pointers: a party that asks twice counts once, and a single call
    // with on false removes it.
    if (m_requestId != 0)
        m_receivers.insert(receiver);
}

void dvrRemoteProxyLink::onNetworkStateChanged(dvrConnection::State state, void* receiver)
{
    if (state != dvrConnection::State::Disconnected && state != dvrConnection::State::LostDisconnected)
        return;
    // Only this receiver is withdrawn; the request itself goes when no other receiver is left. The
    // call takes and releases the mutex itself, so this method does not hold it while handing the
    // proxy to the core.
    setReceivingSettings(false, receiver);
    dvrCore* const core = dvr::deviceServices().core();
    dvrSharedObject<dvrObject> const self = dvrSharedObjectContent::getSharedObject<dvrObject>(&m_proxy);
    if (core != nullptr && self)
        dvr::deviceServices().deleteObjectLater(*core, self);
}
