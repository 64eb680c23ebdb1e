// System errors: their rights, and raising and resolving them by id.
#include "objects/error.h"

#include "objects/core_services.h"
#include "objects/entity_manager.h"
#include "objects/object.h"
#include "tools/time.h"

namespace dvr {

namespace {

// The manager to work with and, when it is the process-wide one, the read hold that keeps it.
class ManagerAccess {
public:
    explicit ManagerAccess(dvrEntityManager* given)
    {
        if (given != nullptr) {
            m_manager = given;
            return;
        }
        m_lock.lock(g_entityManagerMutex, false, true);
        m_manager = getEntityManager();
    }

    dvrEntityManager* get() const { return m_manager; }

private:
    dvrMutexLocker m_lock;
    dvrEntityManager* m_manager = nullptr;
};

dvrEntityId errorId(UString const& id)
{
    return dvrEntityId(id, dvrEntityId::getLocalHostId());
}

} // namespace

Error::Error(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized)
{
}

int Error::permissions() const
{
    if (!loginHasRights("c_viewsystemerrors"))
        return DVR_ENTITY_HIDDEN;
    if (dvrEntity::permissions() == DVR_ENTITY_READ_ONLY)
        return DVR_ENTITY_READ_ONLY;
    if (getPath().getHost() == dvrEntityId::getLocalHostId()) {
        UString const object = objectid.getValue();
        if (!object.empty() && !loginHasCamRights(object))
            return DVR_ENTITY_HIDDEN;
    }
    return loginHasRights("c_acksystemerrors") ? DVR_ENTITY_CHANGEABLE : DVR_ENTITY_READ_ONLY;
}

void systemError(UString const& id, UString const& description, UString const& details, dvrObject const* object,
                 dvrEntityManager* manager)
{
    ManagerAccess const access(manager);
    dvrEntityManager* const root = access.get();
    if (root == nullptr)
        return;

    dvrSharedObject<Error> fresh(new Error(root->errors.getPath().getChild(errorId(id)), false));
    dvrSharedObject<Error> const error = root->errors.add(fresh);
    if (!error)
        return;
    error->time.setValue(dvrTime::now().secs());
    error->description.setValue(description);
    error->details.setValue(details);
    // Tested and set under the property's lock; a change to false is the error reappearing.
    error->resolved.setValue(false);
    if (object != nullptr)
        error->objectid.setValue(object->getName());
    error->init();
}

void resolveSystemError(UString const& id, dvrEntityManager* manager)
{
    ManagerAccess const access(manager);
    dvrEntityManager* const root = access.get();
    if (root == nullptr)
        return;

    auto const snapshot = root->errors.getElements();
    auto const found = snapshot->find(errorId(id));
    if (found == snapshot->end() || !found->second)
        return;
    // setValue tests and sets under the property's lock and notifies only on a real change.
    found->second->resolved.setValue(true);
}

} // namespace dvr
