// dvrEntityNode: the abstract node of the entity tree, which passes the changes below it upward.
#pragma once

#include "objects/entity_path.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"

#include <boost/noncopyable.hpp>

#include <atomic>

class dvrEntityProcessor;

// The base of every node of the entity tree: entities, properties and groups. A node is addressed by
// its path, fixed at construction, raises the notifications about itself (it is itself their data)
// and observes the nodes just below it. No node points to its parent: the upward links are these
// observer registrations, and each node passes on what comes from below (receiveNotify), so every
// change reaches the root on the thread that made it.
//
// Notification flags of the tree: DVR_NOTIFY_CHILD_ADDED (18), DVR_NOTIFY_CHILD_REMOVED (19) and
// DVR_NOTIFY_PROPERTY_UPDATED (20) with the node concerned as data travel up; DVR_NOTIFY_DESTROYED
// (0), DVR_NOTIFY_MASTER_CHANGED (21) and DVR_NOTIFY_ENTITY_INIT (22) carry no data and stay where
// they are raised.
//
// Nodes are owned by their entity (members) or by shared handles (entities of groups); any thread
// may use one. The path never changes; the master flag is atomic.
class dvrEntityNode : public dvrNotifier, public dvrObserver, public dvrNotifyData, private boost::noncopyable {
public:
    // Master is true at first. Raises nothing.
    explicit dvrEntityNode(dvrEntityPath const& path);
    ~dvrEntityNode() override;

    dvrEntityPath const& getPath() const { return m_path; }

    // Whether this recorder's copy of the node is authoritative. A link that mirrors the node from
    // another recorder clears it while the link is up.
    bool isMaster() const { return m_master.load(std::memory_order_acquire); }

    // Stores the flag and raises DVR_NOTIFY_MASTER_CHANGED without data when it changes; setting the
    // value it already has does nothing.
    void setMaster(bool master);

    // Drives processor over this node and everything below it that the calling login may see.
    virtual void for_each(dvrEntityProcessor& processor) const = 0;

    // Passes DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED and DVR_NOTIFY_PROPERTY_UPDATED on to
    // this node's observers when their data is a node below this node's path, unless that node is an
    // entity that is not initialised yet. Everything else (no data, data that is not a node or lies
    // outside the subtree, other flags) stops here.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // For the calling thread's login: 0 hidden (walks skip the node and its subtree), 1 visible and
    // changeable, 2 visible and read-only. A plain node answers 1.
    virtual int permissions() const;

private:
    dvrEntityPath const m_path;
    std::atomic<bool> m_master{true};
};

// The permission values of dvrEntityNode::permissions.
enum : int {
    DVR_ENTITY_HIDDEN = 0,
    DVR_ENTITY_CHANGEABLE = 1,
    DVR_ENTITY_READ_ONLY = 2,
};
