// The camera base class.
#include "core/camera.h"

// Stores the device pointer without owning it and remembers the selected channel.
dvrCamera::dvrCamera(dvrCore* core, dvrDevice* device) : dvrObject(core), m_device(device)
{
}

bool dvrCamera::selectChannel(int channel)
{
    m_channel = channel;
    return true;
}
