// Entities: initialisation, read-only mark, lookup by path and the fixed walk order.
#include "objects/entity.h"

#include "objects/entity_group_interface.h"
#include "objects/entity_member.h"
#include "objects/entity_processor.h"
#include "objects/property_interface.h"

#include <vector>

dvrEntity::dvrEntity(dvrEntityPath const& path, bool initialized) : dvrEntityNode(path), m_initialized(initialized)
{
}

dvrEntity::~dvrEntity()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    detachNotifiers();
}

void dvrEntity::init()
{
    if (m_initialized.exchange(true, std::memory_order_acq_rel))
        return;
    notify(DVR_NOTIFY_ENTITY_INIT);
}

void dvrEntity::setReadOnly()
{
    m_readOnly.store(true, std::memory_order_release);
}

int dvrEntity::permissions() const
{
    return isReadOnly() ? DVR_ENTITY_READ_ONLY : DVR_ENTITY_CHANGEABLE;
}

void dvrEntity::clear()
{
    for (auto const& [id, member] : m_members) {
        if (auto* group = dynamic_cast<dvrEntityGroupInterface*>(member))
            group->clear();
    }
}

dvrEntityMember* dvrEntity::getMember(dvrEntityId const& id) const
{
    auto const found = m_members.find(id);
    return found == m_members.end() ? nullptr : found->second;
}

dvrEntityNode* dvrEntity::findChild(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder)
{
    if (path == getPath())
        return this;
    if (!path.isChildOf(getPath()))
        return nullptr;

    // One level per call: find the parent, then take the last step from it. The parent path is
    // shorter and still at or below this entity, so the recursion ends.
    dvrSharedObject<dvrEntity> parentHolder;
    dvrEntityNode* const parent = findChild(path.getParent(), parentHolder);
    if (parent == nullptr)
        return nullptr;

    if (parent == this || (parentHolder && parent == static_cast<dvrEntityNode*>(parentHolder.operator->()))) {
        auto* const entity = static_cast<dvrEntity*>(parent);
        holder = parentHolder;
        return entity->getMember(path);
    }
    if (auto* const group = dynamic_cast<dvrEntityGroupInterface*>(parent)) {
        holder = group->getGenericMember(path);
        return holder ? holder.operator->() : nullptr;
    }
    return nullptr;
}

dvrPropertyInterface* dvrEntity::findChangeableProperty(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder)
{
    dvrSharedObject<dvrEntity> ownerHolder;
    auto* const owner = dynamic_cast<dvrEntity*>(findChild(path.getParent(), ownerHolder));
    if (owner == nullptr)
        return nullptr;
    auto* const property = dynamic_cast<dvrPropertyInterface*>(owner->getMember(path));
    if (property == nullptr || owner->permissions() != DVR_ENTITY_CHANGEABLE)
        return nullptr;
    holder = ownerHolder;
    return property;
}

void dvrEntity::for_each(dvrEntityProcessor& processor) const
{
    processor.process(*this);
    std::vector<dvrEntityGroupInterface const*> groups;
    for (auto const& [id, member] : m_members) {
        if (member->permissions() == DVR_ENTITY_HIDDEN)
            continue;
        if (auto const* group = dynamic_cast<dvrEntityGroupInterface const*>(member))
            groups.push_back(group);
        else
            member->for_each(processor);
    }
    // Properties come first, groups after them, so an entity's rows precede its children's.
    for (auto const* group : groups) {
        if (group->permissions() != DVR_ENTITY_HIDDEN)
            group->for_each(processor);
    }
}
