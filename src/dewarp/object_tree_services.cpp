// The stand-in of the dewarpers' object tree: an empty tree.
#include "dewarp/object_tree_services.h"

namespace dvr {

namespace {

class EmptyTree final : public DewarperObjectTree {
public:
    std::vector<dvrSharedObject<dvrObject>> objects() override { return {}; }
    dvrSharedObject<dvrObject> object(UString const&) override { return {}; }
};

ServiceRegistration const s_objectTreeRegistration = ServiceRegistration::of<DewarperObjectTree>();

} // namespace

DewarperObjectTree& DewarperObjectTree::standIn()
{
    static EmptyTree tree;
    return tree;
}

} // namespace dvr
