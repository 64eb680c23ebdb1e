// The entity manager: operations by path, the console verbs of the tree and the text events of errors.
#include "objects/entity_manager.h"

#include "objects/entity_neighbours.h"
#include "objects/neighbours.h"
#include "objects/property_interface.h"
#include "runtime/login_state.h"
#include "tools/command.h"
#include "tools/time.h"

#include <wx/intl.h>

#include <optional>

dvrEntityManager* g_entityManager = nullptr;
dvrMutex g_entityManagerMutex(true);

namespace {

thread_local std::optional<dvrEntityManager*> t_managerOverride;

} // namespace

dvrEntityManager::dvrEntityManager()
    : dvrEntity(dvrEntityPath(), true), sessions(this, "sessions", &dvr::neighbours::makeSession)
{
}

dvrEntityManager::~dvrEntityManager()
{
    // The groups go before the root's own destruction notice; their notices need not reach this
    // object while its members are being torn down.
    detachNotifiers();
}

dvrSharedObject<dvrEntity> dvrEntityManager::add(dvrEntityPath const& path, bool init, bool* created)
{
    if (created != nullptr)
        *created = false;
    dvrSharedObject<dvrEntity> holder;
    dvrEntityGroupInterface* const group = findGroupOf(path, holder);
    if (group == nullptr)
        return dvrSharedObject<dvrEntity>();
    return group->add(path.getName(), path.getHost(), init, created);
}

dvrEntityGroupInterface* dvrEntityManager::findGroupOf(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder)
{
    // The element's id is rebuilt from the decoded name and host; a text that does not come back the
    // same (an empty or undecodable name, escapes not in the form ids are written in) would put the
    // element at another path than the one asked for.
    if (path.getName().empty() || dvrEntityId(path.getName(), path.getHost()) != path)
        return nullptr;
    return dynamic_cast<dvrEntityGroupInterface*>(findChild(path.getParent(), holder));
}

dvrSharedObject<dvrEntity> dvrEntityManager::remove(dvrEntityPath const& path, bool force)
{
    dvrSharedObject<dvrEntity> holder;
    auto* const group = dynamic_cast<dvrEntityGroupInterface*>(findChild(path.getParent(), holder));
    if (group == nullptr)
        return dvrSharedObject<dvrEntity>();
    return group->remove(path, force);
}

bool dvrEntityManager::setValue(dvrEntityPath const& path, dvr::UString const& text, dvrEntityAccess access)
{
    dvrSharedObject<dvrEntity> holder;
    dvrPropertyInterface* property = nullptr;
    if (access == dvrEntityAccess::checked)
        property = findChangeableProperty(path, holder);
    else
        property = dynamic_cast<dvrPropertyInterface*>(findChild(path, holder));
    if (property == nullptr)
        return false;
    property->deserialize(text);
    return true;
}

void dvrEntityManager::clear(dvrEntityPath const& path)
{
    dvrSharedObject<dvrEntity> holder;
    dvrEntityNode* const node = findChild(path, holder);
    if (auto* const entity = dynamic_cast<dvrEntity*>(node))
        entity->clear();
    else if (auto* const group = dynamic_cast<dvrEntityGroupInterface*>(node))
        group->clear();
}

void dvrEntityManager::handleCommand(dvrCommand const& command)
{
    if (command.command == "setproperty" && command.params == 2) {
        // A user's change must pass the rights of the owning entity; system code is trusted.
        dvrEntityAccess const access =
            dvr::LoginState::current().forceAdminMode ? dvrEntityAccess::trusted : dvrEntityAccess::checked;
        setValue(dvrEntityPath(command.param[0]), command.param[1], access);
    } else if (command.command == "addentity" && command.params == 1) {
        add(dvrEntityPath(command.param[0]), true);
    } else if (command.command == "removeentity" && command.params == 1) {
        remove(dvrEntityPath(command.param[0]), false);
    }
}

void dvrEntityManager::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrEntity::receiveNotify(notifier, flag, data);
    if (notifier == nullptr || notifier != static_cast<dvrNotifier*>(&errors))
        return;

    dvrSharedObject<dvr::Error> held; // keeps an error found in the group's map alive
    dvr::Error const* error = nullptr;
    wxString prefix;
    if (flag == DVR_NOTIFY_CHILD_ADDED || flag == DVR_NOTIFY_CHILD_REMOVED) {
        error = dynamic_cast<dvr::Error const*>(data);
        prefix = flag == DVR_NOTIFY_CHILD_ADDED ? wxGetTranslation("New error detected")
                                                : wxGetTranslation("Error acknowledged");
    } else if (flag == DVR_NOTIFY_PROPERTY_UPDATED) {
        auto const* const property = dynamic_cast<dvrProperty<bool> const*>(data);
        if (property == nullptr || property->getPath().getName() != "resolved")
            return;
        auto const snapshot = errors.getElements();
        auto const found = snapshot->find(dvrEntityId(property->getPath().getParent()));
        if (found != snapshot->end()) {
            held = found->second;
            error = held.operator->();
        }
        prefix = property->getValue() ? wxGetTranslation("Error resolved") : wxGetTranslation("Error reappeared");
    }
    if (error == nullptr || error->getPath().getHost() != dvrEntityId::getLocalHostId())
        return;

    dvr::UString const text =
        dvr::UString::format("%s: ", dvr::UString::fromWX(prefix)) + error->description.getValue();
    dvr::neighbours::pushTextEvent(dvrTime::now().secs(), text, error->details.getValue(), error->objectid.getValue());
}

namespace dvr {

dvrEntityManager* getEntityManager()
{
    if (t_managerOverride)
        return *t_managerOverride;
    return g_entityManager;
}

EntityManagerOverride::EntityManagerOverride(dvrEntityManager* manager)
    : m_hadPrevious(t_managerOverride.has_value()), m_previous(t_managerOverride.value_or(nullptr))
{
    t_managerOverride = manager;
}

EntityManagerOverride::~EntityManagerOverride()
{
    if (m_hadPrevious)
        t_managerOverride = m_previous;
    else
        t_managerOverride.reset();
}

} // namespace dvr
