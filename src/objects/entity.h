// dvrEntity: a node of the entity tree that owns named members (properties and groups).
#pragma once

#include "objects/entity_node.h"
#include "runtime/shared_object.h"

#include <atomic>
#include <map>

class dvrEntityMember;
class dvrPropertyInterface;

// An entity: the root of the tree, a system error, a playback session, an analytics response. Its
// members, properties and groups, are data members of the subclass that declares them; each registers
// itself here in its constructor, and the entity observes it for DVR_NOTIFY_CHILD_ADDED,
// DVR_NOTIFY_CHILD_REMOVED and DVR_NOTIFY_PROPERTY_UPDATED, which carries every change below it upward.
// The members map is filled while the subclass is built and never changes afterwards, so it needs no
// lock.
//
// Life: built not initialised (only the root is built initialised), added to its group, filled
// through its properties and then initialised (init), which its group announces as an addition.
// An entity that is not initialised is skipped by walks and its additions and removals are not passed
// up. The read-only mark, set once by a link that mirrors a read-only entity, is never cleared.
//
// Entities of groups are owned by shared handles; any thread may use one. The flags are atomic.
class dvrEntity : public dvrEntityNode {
public:
    dvrEntity(dvrEntityPath const& path, bool initialized);

    // Raises DVR_NOTIFY_DESTROYED while the path is intact, then detaches its observers. The members
    // are gone by then: they are destroyed with the subclass.
    ~dvrEntity() override;

    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    bool isReadOnly() const { return m_readOnly.load(std::memory_order_acquire); }

    // Marks the entity initialised and raises DVR_NOTIFY_ENTITY_INIT without data, once; on an
    // initialised entity it does nothing.
    void init();

    // Marks the entity read-only for good. Raises nothing.
    void setReadOnly();

    // 2 when read-only, otherwise 1. Subclasses add their rights checks.
    int permissions() const override;

    // Asks every member that is a group to remove all its entities (DVR_NOTIFY_CHILD_REMOVED for each).
    // Properties keep their values.
    void clear();

    // The member under id, or null. Of two members built with the same name the later one is found.
    dvrEntityMember* getMember(dvrEntityId const& id) const;

    // The node at path at or below this entity, or null: this entity for its own path, a member, an
    // entity of a group, or a member of such an entity, at any depth. Null for a path outside this
    // subtree, a missing member, a step below a property, or a group without such an entity.
    //
    // holder keeps alive the group entity the result is or belongs to (the result itself when it is
    // an entity of a group, its owner when it is a member of one); it is left empty when the result is
    // this entity's own member, and untouched when the result is this entity or null.
    dvrEntityNode* findChild(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder);

    // The property at path, for a change made on behalf of a user or a peer: null when there is no
    // property there, or when its owning entity does not answer 1 (changeable) from permissions for
    // the calling login. holder keeps the owning entity alive as findChild does.
    dvrPropertyInterface* findChangeableProperty(dvrEntityPath const& path, dvrSharedObject<dvrEntity>& holder);

    // Visits this entity, then its visible members in id order (properties first, then the groups,
    // each asked again whether it is visible when its turn comes).
    void for_each(dvrEntityProcessor& processor) const override;

private:
    friend class dvrEntityMember;

    std::atomic<bool> m_initialized;
    std::atomic<bool> m_readOnly{false};
    std::map<dvrEntityId, dvrEntityMember*> m_members; // not owned: parts of the subclass
};
