// The change output of the entity tree: watching a subtree and turning its changes into rows.
#include "objects/entity_synchronizer_output.h"

#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/entity_serializer.h"
#include "objects/property_interface.h"
#include "tools/serializable_parameters.h"

#include <wx/log.h>

#include <sstream>

namespace {

// For its scope, the thread's login is a detached copy: of the peer's login without the system flag,
// or of the thread's own with it.
class PeerLogin {
public:
    explicit PeerLogin(boost::optional<dvr::LoginState> const& user) : m_saved(dvr::LoginState::current())
    {
        dvr::LoginState& current = dvr::LoginState::current();
        dvr::LoginState copy = user ? user->createDetachedCopy() : current.createDetachedCopy();
        copy.forceAdminMode = !user;
        current = copy;
    }
    ~PeerLogin() { dvr::LoginState::current() = m_saved; }
    PeerLogin(PeerLogin const&) = delete;
    PeerLogin& operator=(PeerLogin const&) = delete;

private:
    dvr::LoginState const m_saved;
};

// The permissions of the entity that owns the property at path; hidden when it cannot be found.
int ownerPermissions(dvrEntityPath const& propertyPath)
{
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return DVR_ENTITY_HIDDEN;
    dvrSharedObject<dvrEntity> holder;
    dvrEntityNode const* const owner = manager->findChild(propertyPath.getParent(), holder);
    return owner == nullptr ? DVR_ENTITY_HIDDEN : owner->permissions();
}

// Whether the change is one the row parser is applying on this thread for rows that came through
// the peer's host.
bool isEcho(dvrEntityEvent const& change, boost::optional<dvr::UString> const& peer)
{
    return peer && change == *dvr::g_currentEntityEvent && dvr::g_visitedHosts->count(*peer) != 0;
}

} // namespace

dvrEntitySynchronizerOutput::dvrEntitySynchronizerOutput(dvrEntityPath const& localPrefix,
                                                         dvrEntityPath const& remotePrefix, bool sendAdditions,
                                                         boost::optional<dvr::LoginState> const& user)
    : m_localPrefix(localPrefix), m_remotePrefix(remotePrefix), m_sendAdditions(sendAdditions), m_user(user)
{
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return;
    dvrSharedObject<dvrEntity> holder;
    dvrEntityNode* node = manager->findChild(m_localPrefix, holder);
    if (node == nullptr) {
        manager->add(m_localPrefix, true);
        node = manager->findChild(m_localPrefix, holder);
    }
    if (node == nullptr)
        return;
    {
        dvrMutexLocker const own(m_lock);
        m_watched = node;
    }
    // Registered outside the own lock: a delivery holds the node's locks and then takes the own lock.
    for (dvrNotifyFlag const flag :
         {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED, DVR_NOTIFY_DESTROYED})
        node->addObserver(this, flag);
}

dvrEntitySynchronizerOutput::~dvrEntitySynchronizerOutput()
{
    detachNotifiers();
}

void dvrEntitySynchronizerOutput::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag == DVR_NOTIFY_DESTROYED) {
        wxLogMessage("Entity destroyed, detaching from %s", isClientLink() ? "client" : "server");
        dvrMutexLocker const lock(m_lock);
        if (m_watched != nullptr && notifier == static_cast<dvrNotifier*>(m_watched))
            m_watched = nullptr;
        return;
    }
    if (flag != DVR_NOTIFY_CHILD_ADDED && flag != DVR_NOTIFY_CHILD_REMOVED && flag != DVR_NOTIFY_PROPERTY_UPDATED)
        return;
    {
        // A stopped output keeps its registrations until it is destroyed and ignores what they bring.
        dvrReadOnlyMutexLocker const lock(m_lock);
        if (m_watched == nullptr)
            return;
    }
    if (auto const* const node = dynamic_cast<dvrEntityNode const*>(data))
        sendChange(flag, *node);
}

void dvrEntitySynchronizerOutput::sendChange(dvrNotifyFlag flag, dvrEntityNode const& node)
{
    // A property change tells of a property, an addition or removal of an entity; nothing else is sent.
    auto const* const property = dynamic_cast<dvrPropertyInterface const*>(&node);
    auto const* const entity = dynamic_cast<dvrEntity const*>(&node);
    if (flag == DVR_NOTIFY_PROPERTY_UPDATED ? property == nullptr : entity == nullptr)
        return;

    PeerLogin const login(m_user);
    if (node.permissions() == DVR_ENTITY_HIDDEN)
        return;
    // A property's own answer is always 1: its owning entity decides.
    if (property != nullptr && ownerPermissions(node.getPath()) == DVR_ENTITY_HIDDEN)
        return;

    std::ostringstream text;
    if (m_writeHeader) {
        dvr::SerializableStringVector hosts(dvrEntityId::getLocalHostId());
        for (dvr::UString const& host : *dvr::g_visitedHosts)
            hosts.push_back(host);
        dvr::SerializableParameters header;
        header.emplace("visitedhosts", hosts);
        text << '@' << header.serialize() << '\n';
    }
    boost::optional<dvr::UString> const peer = getRemoteId();

    if (property != nullptr) {
        dvr::UString const value = property->serialize();
        if (isEcho(dvrEntityEvent{node.getPath(), value}, peer))
            return;
        text << '=' << node.getPath().getPathText().getUTF8() << '=' << value.getURL() << '\n';
        sendData(text.str().c_str(), node.getPath().getPathText());
        return;
    }

    if (entity->getPath().getPathText() == m_localPrefix.getPathText()) {
        stop();
        return;
    }
    if (flag == DVR_NOTIFY_CHILD_ADDED && !m_sendAdditions)
        return;
    dvr::UString const prefix = flag == DVR_NOTIFY_CHILD_ADDED ? "+" : "-";
    if (isEcho(dvrEntityEvent{entity->getPath(), prefix}, peer))
        return;
    dvrEntitySerializer serializer(text, prefix, "=", "\n", m_localPrefix, m_remotePrefix);
    if (flag == DVR_NOTIFY_CHILD_ADDED)
        entity->for_each(serializer);
    else
        serializer.process(*entity);
    sendData(text.str().c_str(), dvr::UString());
}

void dvrEntitySynchronizerOutput::stop()
{
    wxLogMessage("Entity synchronizer (%s) stopped", isClientLink() ? "client" : "server");
    // Only forgets the node: removing the registrations here would wait, under the own lock, for a
    // delivery that may itself be waiting for that lock (the node's destruction notice).
    dvrMutexLocker const lock(m_lock);
    m_watched = nullptr;
}
