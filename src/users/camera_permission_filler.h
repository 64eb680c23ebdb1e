// CameraPermissionFiller: the cameras a permission group can be given.
#pragma once

#include "objects/setting.h"

// Offers the core's cameras, in the core's order, as (label, object name) choices for the permitted
// cameras of a group. Cameras of linked remote recorders are offered only while the recorder-protocol
// server device allows connection forwarding. Stateless; one instance serves every group; any thread
// may fill.
class CameraPermissionFiller : public dvr::OptionFiller {
public:
    // The shared filler, made on first use.
    static CameraPermissionFiller const& instance();

    void fill(dvr::ChoiceList& choices) const override;
};
