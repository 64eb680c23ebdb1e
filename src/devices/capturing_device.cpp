// The initialised state shared by devices and cameras, and the process-wide capture hold.
#include "devices/capturing_device.h"

#include "runtime/request_handler.h"

namespace dvr {

namespace {

// Made on first use and never destroyed: handles may go after static destruction began.
RequestHandler<int>& captureHolds()
{
    static RequestHandler<int>* const s_holds = new RequestHandler<int>;
    return *s_holds;
}

} // namespace

RequestHandle CapturingDevice::requestGlobalCaptureStop()
{
    return captureHolds().request(nullptr);
}

unsigned CapturingDevice::globalCaptureHolds()
{
    return captureHolds().size();
}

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
