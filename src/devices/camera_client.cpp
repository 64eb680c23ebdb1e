// The remote recorder's camera, as far as the core uses it.
#include "devices/camera_client.h"

#include "devices/device_client.h"
#include "objects/setting_set.h"

dvrCamera_client::dvrCamera_client(dvrCore* core, dvrDevice_client* link) : dvrObject(core), dvrCamera(core, link)
{
    getSettingSet()->addHidden(dvr::US("original"), DVR_VALUE_STRING);
    captureRecord().createdByDevice = 1;
    // The remote recorder records its own cameras; this one only shows them.
    setPassive(true);
    setRecordingAllowed(false);
}

dvrCamera_client::~dvrCamera_client()
{
    deinit();
}

dvr::UString dvrCamera_client::getType() const
{
    return dvr::US("client");
}
