// Removing the entities of one recorder.
#include "objects/entity_cleaner.h"

#include "objects/entity_group_interface.h"

dvrEntityCleaner::dvrEntityCleaner(dvrEntity& manager, dvr::UString const& host) : m_manager(manager), m_host(host)
{
}

void dvrEntityCleaner::process(dvrEntityNode const& node)
{
    auto const* entity = dynamic_cast<dvrEntity const*>(&node);
    if (entity == nullptr || entity->getPath().getHost() != m_host)
        return;
    // Removed as the manager removes by path: through the group at the parent path, forced.
    dvrEntityPath const& path = entity->getPath();
    dvrSharedObject<dvrEntity> holder;
    if (auto* const group = dynamic_cast<dvrEntityGroupInterface*>(m_manager.findChild(path.getParent(), holder)))
        group->remove(path, true);
}
