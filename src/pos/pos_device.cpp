// The cash register.
#include "pos/pos_device.h"

// Both methods hold the lock for one whole-list copy, so a reader gets either the old links or the
// new ones, never a mixture.
std::vector<dvrWeakSharedObject<dvrCamera>> POSDevice::cameras() const
{
    std::lock_guard lock(m_lock);
    return m_cameras;
}

void POSDevice::setCameras(std::vector<dvrWeakSharedObject<dvrCamera>> const& cameras)
{
    std::lock_guard lock(m_lock);
    m_cameras = cameras;
}
