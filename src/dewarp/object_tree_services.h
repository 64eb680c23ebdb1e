// dvr::DewarperObjectTree: what the dewarpers ask of the core's object tree above them: list the
// objects, find one by name. They make and remove objects with console commands (dvr::CoreServices).
#pragma once

#include "objects/object.h"
#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <vector>

namespace dvr {

// Implemented by the core over its object list and console, installed by start-up; tests install a
// fake. Any thread may call it.
class DewarperObjectTree {
public:
    static constexpr char serviceName[] = "object tree of the dewarpers";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Holds no objects.
    static DewarperObjectTree& standIn();

    // The objects of the tree, in the core's order; a snapshot.
    virtual std::vector<dvrSharedObject<dvrObject>> objects() = 0;
    // The object of that name; empty when there is none.
    virtual dvrSharedObject<dvrObject> object(UString const& name) = 0;

protected:
    ~DewarperObjectTree() = default;
};

inline DewarperObjectTree& dewarperObjectTree()
{
    return service<DewarperObjectTree>();
}

} // namespace dvr
