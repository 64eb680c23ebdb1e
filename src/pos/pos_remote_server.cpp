// The proxies of a remote recorder's point-of-sale feeds and the protocol versions.
#include "pos/pos_remote_server.h"

#include "devices/device_services.h"
#include "link/device_client.h"
#include "link/remote_pos_servers.h"
#include "objects/setting_set.h"
#include "pos/pos_remote_manager.h"

#include <utility>

namespace {

// A proxy belongs to the core that devices made for links belong to.
dvrCore* proxyCore()
{
    return dvr::deviceServices().core();
}

// The proxy class for a feed kind.
template <typename Proxy>
class ProxyKind : public dvr::RemotePosServerKind {
public:
    dvrSharedObject<dvrDevice> make(dvrDevice_client& link, dvr::UString const& serverId) const override
    {
        return dvrSharedObject<dvrDevice>(new Proxy(&link, serverId));
    }
};

// Defined ahead of the adders that refer to them: static objects in one source file are built from
// top to bottom, so each kind is complete when it is registered.
ProxyKind<POSTavoRemoteServer> const s_tavoProxies;
ProxyKind<POSSimpleRemoteServer> const s_simpleProxies;

dvr::RemotePosServerKindAdder const s_tavoKind("gorabposserver", s_tavoProxies);
dvr::RemotePosServerKindAdder const s_simpleKind("genericposserver", s_simpleProxies);
// Both plain-receipt type keys share one kind object, so a feed of either key gets a
// POSSimpleRemoteServer.
dvr::RemotePosServerKindAdder const s_simpleKind2("genericposserver2", s_simpleProxies);

} // namespace

POSRemoteServer::POSRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName,
                                 dvrSharedObject<POSAbstractManager> manager)
    : dvrObject(proxyCore()), POSAbstractServer(proxyCore(), std::move(manager)),
      m_remoteServerName(std::move(remoteServerName)), m_client(client)
{
    getSettingSet()->setNoSave(true);
    // Observing starts once m_client is set, so an end notice finds the pointer it has to clear. A
    // null link is accepted; client() then answers null from the start.
    if (client != nullptr)
        client->addObserver(this, DVR_NOTIFY_DESTROYED);
}

// Runs after the derived destructor's deinit() and before m_clientLock and m_client are destroyed,
// which receiveNotify() uses.
POSRemoteServer::~POSRemoteServer()
{
    // No end notice of the link reaches the proxy while it goes.
    detachNotifiers();
}

dvrDevice_client* POSRemoteServer::client() const
{
    std::lock_guard lock(m_clientLock);
    return m_client;
}

void POSRemoteServer::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED || notifier == nullptr)
        return;
    std::lock_guard lock(m_clientLock);
    // Only addresses are compared, and the ending link is not called. The cast gives the link's
    // notifier base, the same form in which the notice names its sender; a notice from another
    // sender leaves the link in place.
    if (notifier == static_cast<dvrNotifier*>(m_client))
        m_client = nullptr;
}

// The match is exact, so "2" or "2.0.1" gives 0, and toString(0) gives the empty text, not the
// original one.
int POSRemoteServer::toVersion(dvr::UString const& text)
{
    if (text == dvr::US("1.0"))
        return 1;
    if (text == dvr::US("2.0"))
        return 2;
    return 0;
}

dvr::UString POSRemoteServer::toString(int version)
{
    switch (version) {
    case 1:
        return dvr::US("1.0");
    case 2:
        return dvr::US("2.0");
    default:
        return {};
    }
}

// dvrObject is a virtual base, so the most derived class constructs it; the same initializer in
// POSRemoteServer is ignored when this class is built.
POSTavoRemoteServer::POSTavoRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName)
    : dvrObject(proxyCore()),
      POSRemoteServer(client, std::move(remoteServerName),
                      dvrSharedObject<POSAbstractManager>(new POSRemoteManager))
{
}

POSTavoRemoteServer::~POSTavoRemoteServer()
{
    // Called while the object is still of this class, so a virtual call made during the shutdown,
    // such as getType(), still resolves here; from the base destructor it would not.
    deinit();
}

// Differs from the full-receipt proxy in its manager, whose canRemoveDevice() answers true.
POSSimpleRemoteServer::POSSimpleRemoteServer(dvrDevice_client* client, dvr::UString remoteServerName)
    : dvrObject(proxyCore()),
      POSRemoteServer(client, std::move(remoteServerName),
                      dvrSharedObject<POSAbstractManager>(new POSSimpleRemoteManager))
{
}

POSSimpleRemoteServer::~POSSimpleRemoteServer()
{
    deinit();
}
