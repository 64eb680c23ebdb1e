// dvr::DewarperObjectTree: what the dewarpers ask of the core's object tree above them: run a console
// command, list the objects, find one by name.
#pragma once

#include "objects/object.h"
#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <vector>

class dvrCommand;

namespace dvr {

// Implemented by the core over its object list and console, installed by start-up; tests install a
// fake. Any thread may call it.
class DewarperObjectTree {
public:
    static constexpr char serviceName[] = "object tree of the dewarpers";
    // FIXME: the core does not install it yet; until it does, dewarpers cannot be made, found or
    // cloned by target in the daemon and the stand-in answers as an empty tree.
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Runs nothing and holds no objects.
    static DewarperObjectTree& standIn();

    // Runs a console command ("add" with a type key and a name, "del" with a name) at once on the
    // calling thread.
    virtual void runCommand(dvrCommand const& command) = 0;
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
