// dvr::CapturingDevice: the initialised/deinitialised state that devices and cameras share.
#pragma once

#include <atomic>

namespace dvr {

// The part of a device or camera that the core starts and stops. init runs the object's own
// initialisation (initialise) and, when it succeeds, marks the object initialised; deinit marks it
// deinitialised and runs its own stopping (deinitialise), which ends its pending capture requests.
//
// FIXME: the device model fills in the capture state: the process-wide capture hold, the capture
// requests and the re-evaluation of capturing when the state changes. Until then this is only the
// flag and the two hooks.
//
// Devices and cameras inherit it virtually, so a network camera that is its own device has one state.
// Any thread may call init and deinit; the flag is atomic, the hooks guard their own state.
class CapturingDevice {
public:
    CapturingDevice() = default;
    virtual ~CapturingDevice() = default;
    CapturingDevice(CapturingDevice const&) = delete;
    CapturingDevice& operator=(CapturingDevice const&) = delete;

    // Runs initialise; true and marked initialised when it succeeded, false and unchanged otherwise.
    bool init();
    // Marks the object deinitialised and runs deinitialise, also when it was never initialised.
    void deinit();
    bool isInitialised() const { return m_initialised.load(); }

protected:
    // The object's own start; true when it is ready. The base has nothing to start.
    virtual bool initialise() { return true; }
    // The object's own stop; must not fail. The base has nothing to stop.
    virtual void deinitialise() {}

private:
    std::atomic<bool> m_initialised = false;
};

} // namespace dvr
