// dvrEntityCleaner: removes every entity of one recorder from the entity tree.
#pragma once

#include "objects/entity_processor.h"
#include "text/ustring.h"

class dvrEntity;

// A processor that, run over the whole tree with the root's for_each, removes every entity whose id
// carries the given host id, whatever its permissions. Run when a recorder link ends, with the host
// id of the recorder on the other side, so that the entities mirrored from it disappear. Properties,
// groups and entities of other hosts (or of none) stay. Removing during the walk is safe: groups walk
// snapshots, and the subtree of a removed entity is still visited.
//
// The caller holds the entity manager's mutex for reading during the walk. Used on one thread.
class dvrEntityCleaner : public dvrEntityProcessor {
public:
    // manager is the root of the tree (the entity manager); host is copied.
    dvrEntityCleaner(dvrEntity& manager, dvr::UString const& host);

    void process(dvrEntityNode const& node) override;

private:
    dvrEntity& m_manager;
    dvr::UString const m_host;
};
