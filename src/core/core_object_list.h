// dvrCoreObjectList: the core's list of configurable objects that are neither devices, cameras nor
// users, with the name index its lookups use.
#pragma once

#include "objects/name_index.h"
#include "objects/object.h"
#include "runtime/safe_container.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <vector>

// The object list (analytics objects, buttons, counters, speakers, dewarpers, maps...), in order of
// addition, owned by the core (dvrCore). Copy-on-write: readers on any thread walk a snapshot without
// a lock; writers (console commands on any thread) publish whole new vectors under the container's
// writers' lock, which is held for the change only: nothing is told and no other lock is taken under
// it. The name index serves lookups of the numbered snapshots (it has its own lock).
class dvrCoreObjectList {
public:
    using ObjectList = std::vector<dvrSharedObject<dvrObject>>;

    // Appends the object (no check for duplicates).
    void append(dvrSharedObject<dvrObject> const& object);
    // Takes the first object answering to the name out of the list together with its descendants;
    // false when none answers.
    bool removeNamed(dvr::UString const& name);
    // Takes the listed descendants of the object and the object itself, if listed, out of the list;
    // nothing changes when it has none.
    void removeDescendants(dvrObject const& object);
    // Takes this very object (not another of the same name) out of the list, then its descendants;
    // false when it is not listed.
    bool removeListed(dvrSharedObject<dvrObject> const& object);

    // A snapshot of the list.
    dvrSharedObject<ObjectList const> snapshot() const { return objects.get(); }
    // A new vector with the listed objects of that type key, in list order.
    dvrSharedObject<ObjectList const> ofType(dvr::UString const& typeKey) const;
    // The first listed object that answers to the name (UUID text or legacy name); empty for the empty
    // name or when none answers.
    dvrSharedObject<dvrObject> find(dvr::UString const& name) const;

private:
    dvr::SafeContainer<ObjectList> objects;
    dvrNameIndex objectNames; // find's index over the numbered snapshots of objects
};
