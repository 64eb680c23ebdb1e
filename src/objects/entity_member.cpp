// Members of entities: their paths and their registration with the owner.
#include "objects/entity_member.h"

#include "objects/entity.h"

#include <wx/debug.h>

namespace {

dvrEntityPath memberPath(dvrEntity const* owner, dvr::UString const& name)
{
    dvrEntityId const id(name, dvr::UString());
    if (owner == nullptr)
        return dvrEntityPath().getChild(id);
    return owner->getPath().getChild(id);
}

} // namespace

dvrEntityMember::dvrEntityMember(dvrEntity* owner, dvr::UString const& name) : dvrEntityNode(memberPath(owner, name))
{
    wxASSERT_MSG(owner != nullptr, "an entity member needs its owner");
    if (owner != nullptr)
        registerWithOwner(owner);
}

void dvrEntityMember::registerWithOwner(dvrEntity* owner)
{
    if (owner == nullptr)
        return;
    owner->m_members[getPath()] = this;
    addObserver(owner, DVR_NOTIFY_CHILD_ADDED);
    addObserver(owner, DVR_NOTIFY_CHILD_REMOVED);
    addObserver(owner, DVR_NOTIFY_PROPERTY_UPDATED);
}
