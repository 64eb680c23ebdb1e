// The entity tree's node: the master flag and the upward forwarding of changes.
#include "objects/entity_node.h"

#include "objects/entity.h"

dvrEntityNode::dvrEntityNode(dvrEntityPath const& path) : m_path(path)
{
}

dvrEntityNode::~dvrEntityNode()
{
    detachNotifiers();
}

void dvrEntityNode::setMaster(bool master)
{
    if (m_master.exchange(master, std::memory_order_acq_rel) == master)
        return;
    notify(DVR_NOTIFY_MASTER_CHANGED);
}

void dvrEntityNode::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrObserver::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_CHILD_ADDED && flag != DVR_NOTIFY_CHILD_REMOVED && flag != DVR_NOTIFY_PROPERTY_UPDATED)
        return;
    auto const* node = dynamic_cast<dvrEntityNode const*>(data);
    if (node == nullptr || !node->getPath().isChildOf(m_path))
        return;
    // Additions and removals of entities that are not initialised stay unseen; their group
    // announces them once they are.
    auto const* entity = dynamic_cast<dvrEntity const*>(node);
    if (entity != nullptr && !entity->isInitialized())
        return;
    notify(flag, data);
}

int dvrEntityNode::permissions() const
{
    return DVR_ENTITY_CHANGEABLE;
}
