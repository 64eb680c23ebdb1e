// dvrEntityGroupInterface: the untyped side of an entity group, what the tree uses without the type.
#pragma once

#include "objects/entity.h"
#include "objects/entity_member.h"

#include <boost/optional/optional.hpp>

#include <memory>
#include <vector>

// A member of an entity that holds child entities, each under its id. The entity tree and the entity
// manager reach groups through this base (code that meets a node tells a group from other nodes by
// it); dvrEntityGroup<T> implements it for one element type.
class dvrEntityGroupInterface : public dvrEntityMember {
public:
    using dvrEntityMember::dvrEntityMember;

    // The element with id, initialised or not, visible or not; an empty handle when there is none.
    virtual dvrSharedObject<dvrEntity> getGenericMember(dvrEntityId const& id) const = 0;

    // Creates an element with createChild and adds it. With a name the id is the name with the host
    // part (none when host is absent or empty); without one it is the lowest free number counted from
    // 1 with that host part. Answers the element held under the id afterwards: the new one, or the one
    // that already had the id (the new one is then dropped unseen). When created is given it is set to
    // whether the answer is the element this call created.
    virtual dvrSharedObject<dvrEntity> add(boost::optional<dvr::UString> const& name,
                                           boost::optional<dvr::UString> const& host, bool initialized,
                                           bool* created = nullptr) = 0;

    // Puts the elements (made by createChild, added to no group yet) into the group with one change
    // of its map, in order; each is registered with and announced as add of the element alone would
    // do it. Answers, at the same position as each element, the element held under its id afterwards:
    // the element itself when it joined, else the one that already had the id (also an earlier
    // element of the same call); an empty handle for an empty element or one of another type. Cost:
    // one copy of the map for the whole call, where adding one by one copies it for each element.
    virtual std::vector<dvrSharedObject<dvrEntity>>
    addAllGeneric(std::vector<dvrSharedObject<dvrEntity>> const& elements) = 0;

    // Takes the element with id out and answers it. Without force only an element that answers 1
    // (changeable) from permissions for the calling login is taken. An empty handle when there is no
    // such element or it stays.
    virtual dvrSharedObject<dvrEntity> remove(dvrEntityId const& id, bool force) = 0;

    // Takes every element out.
    virtual void clear() = 0;

    // A new element at this group's path plus id, with the given initialised state, not added to the
    // group: the caller owns it.
    virtual std::unique_ptr<dvrEntity> createChild(dvrEntityId const& id, bool initialized) const = 0;
};
