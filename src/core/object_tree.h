// The free helpers of the core's object tree: the descendants of an object within a range of object
// handles, and the lookup of one setting by owner kind, owner id and setting name.
#pragma once

#include "objects/object.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <memory>
#include <set>

class dvrSetting;

// Adds to found the iterators of every element of [first, last) whose object descends from parent,
// following the objects' parent links (not child lists): the direct children, their children, and so
// on. Empty handles are skipped. An element already in found is not visited again, so a cycle of
// parent links ends the walk; parent itself is added only when it is its own descendant through such
// a cycle. Iterator dereferences to a dvrSharedObject of dvrObject (or of a class derived from it).
template <typename Iterator>
void findDescendants(dvrObject const& parent, Iterator first, Iterator last, std::set<Iterator>& found)
{
    for (Iterator element = first; element != last; ++element) {
        auto const& handle = *element;
        if (!handle)
            continue;
        dvrSharedObject<dvrObject> const elementParent = handle->getParent();
        if (elementParent.operator->() != &parent)
            continue;
        if (found.insert(element).second)
            findDescendants(*handle, first, last, found);
    }
}

// One setting of the global settings (kind "global", the id is not read) or of g_core's device,
// camera or user of that id (kinds "device", "camera", "user"); null for any other kind, without a
// core, when the owner does not exist or its set has no setting of that name. Objects of the core's
// object list are not reached this way.
std::shared_ptr<dvrSetting> findSetting(dvr::UString const& kind, dvr::UString const& id, dvr::UString const& name);
