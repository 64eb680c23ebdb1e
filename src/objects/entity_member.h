// dvrEntityMember: a named member (property or group) of one entity of the entity tree.
#pragma once

#include "objects/entity_node.h"

class dvrEntity;

// A node that is part of one owning entity: a data member of the entity's class, built in its
// constructor and destroyed with it. Its id is its name with no host part and its path the owner's
// path plus that id. It keeps no pointer to its owner: the owner finds it in its members map and
// observes it. The two kinds are properties (dvrPropertyInterface) and groups
// (dvrEntityGroupInterface).
class dvrEntityMember : public dvrEntityNode {
public:
    // Builds the member at the owner's path plus name and registers it with the owner. Should the
    // owner already have a member of that name, the owner finds the new one from then on.
    dvrEntityMember(dvrEntity* owner, dvr::UString const& name);

    // Enters this member into owner's members map under its id and makes owner observe it for flags
    // 18, 19 and 20. The constructor does this; nothing else needs to.
    void registerWithOwner(dvrEntity* owner);
};
