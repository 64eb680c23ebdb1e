// The initialised state shared by devices and cameras.
#include "devices/capturing_device.h"

namespace dvr {

bool CapturingDevice::init()
{
    if (!initialise())
        return false;
    m_initialised = true;
    return true;
}

void CapturingDevice::deinit()
{
    m_initialised = false;
    deinitialise();
}

} // namespace dvr
