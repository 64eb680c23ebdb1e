// dvrCamera: the base of every camera object the core lists.
#pragma once

#include "core/capturing_device.h"
#include "objects/object.h"

#include <atomic>

class dvrDevice;

// A camera: one video input of a device, a network camera that is its own device, a camera of a
// remote recorder or of an opened backup. Its identity and settings are those of dvrObject.
//
// FIXME: the camera core replaces this with the full base class (capture records, pictures, user
// recording, domes, analytics, the text overlay settings); until then it holds only what the core's
// camera container uses.
//
// dvrObject and dvr::CapturingDevice are virtual bases (see dvrDevice); a derived class's
// constructor names dvrObject(core) itself. Shared through dvrSharedObject handles; any thread.
class dvrCamera : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // device: the owning device, not owned; null for a camera without a device. It must outlive the
    // camera (a device keeps its cameras' owner alive by owning it).
    dvrCamera(dvrCore* core, dvrDevice* device);
    ~dvrCamera() override = default;

    // The owning device; null for a camera without one.
    dvrDevice* getDevice() { return m_device; }
    dvrDevice const* getDevice() const { return m_device; }

    // Selects the camera's input channel; true when accepted, and the channel is then remembered. The
    // base accepts every channel; device classes with fixed inputs refuse the ones they lack and pass
    // the others on to the base.
    virtual bool selectChannel(int channel);
    // The channel last accepted; -1 before any.
    int getSelectedChannel() const { return m_channel.load(); }

private:
    dvrDevice* const m_device;
    std::atomic<int> m_channel = -1;
};
