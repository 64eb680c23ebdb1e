// dvrCamera: the base of every camera object the core lists.
#pragma once

#include "devices/capturing_device.h"
#include "objects/object.h"
#include "tools/time.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class dvrCommand;
class dvrDevice;

// A camera: one video input of a device, a network camera that is its own device, a camera of a
// remote recorder or of an opened backup. Its identity and settings are those of dvrObject; its
// setting set has the type word "camera" and declares "number" (the camera's number within its
// site), "host" (the address of a network camera), the hidden "user_recording" (1 while recording on
// a user's request; not saved) and the text overlay "visualtextevent", "visualtexteventtime",
// "visualtexteventhilight", "visualtexteventcoords" (not saved).
//
// FIXME: the camera core replaces this with the full base class (capture settings and thread,
// pictures, domes, analytics, drawing of the text overlay, "disabled"); until then it holds only what
// the core uses, and capture starts and stops through the bases of dvr::CapturingDevice.
//
// dvrObject and dvr::CapturingDevice are virtual bases (see dvrDevice); a derived class's
// constructor names dvrObject(core) itself. Shared through dvrSharedObject handles; any thread.
class dvrCamera : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // The camera's fixed capture record (not its settings).
    struct CaptureRecord {
        // The camera's input number on its device; -1 until a channel was selected.
        std::int32_t input = -1;
        // The device number of the camera's identity: for a camera that is its own device, the "ID"
        // it was given; -1 before.
        std::int32_t device = -1;
        // 1 for cameras that their device made on its own (a remote recorder's cameras); the
        // settings file does not write them.
        std::uint8_t createdByDevice = 0;
    };

    // A picture of the camera as packed 24-bit RGB, rows top down. Not valid (isOk false) when the
    // camera has no picture.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb; // width * height * 3 bytes
        bool isOk() const
        {
            return width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3;
        }
    };

    // device: the owning device, not owned; null for a camera without a device. It must outlive the
    // camera (a device keeps its cameras' owner alive by owning it).
    dvrCamera(dvrCore* core, dvrDevice* device);
    ~dvrCamera() override = default;

    // The owning device: the one given to the constructor, else the camera itself when it is its own
    // device (a network camera); null for a camera without one.
    dvrDevice* getDevice();
    dvrDevice const* getDevice() const;

    // Selects the camera's input channel; true when accepted, and the channel is then remembered as
    // the selected channel and the capture record's input. The base accepts every channel; device
    // classes with fixed inputs refuse the ones they lack and pass the others on to the base.
    virtual bool selectChannel(int channel);
    // The channel last accepted; -1 before any.
    int getSelectedChannel() const { return m_channel.load(); }

    // The media source id of the camera's video: the device's numeric id (for a camera that is its
    // own device, the device number of its identity; -1 without a device) and the selected channel.
    virtual int getDeviceID() const;
    virtual int getChannel() const;

    CaptureRecord getSettings() const;
    // Sets the device number of the camera's identity; the device base calls it when a camera that is
    // its own device receives a new "ID".
    void setIdentityDevice(int device);

    // The current picture; the base has none.
    virtual Picture getShowableImage() const { return Picture(); }

    // Records on a user's request until now plus the seconds (an end already set later is kept) and
    // sets "user_recording" to 1. stopUserRecord ends it and sets "user_recording" to 0.
    virtual void startUserRecord(int seconds);
    virtual void stopUserRecord();
    // The end of the user recording; none while not recording on request.
    bool getUserRecordEnd(dvrTime& end) const;

    // Carries out a console "dome" line (param[0] the camera, param[1] the dome command word, the
    // rest its arguments) on the camera's dome. Preset and patrol commands (a command word containing
    // "preset" or "patrol") need "c_preset", every other command "c_ptz"; false when the login lacks
    // the right. FIXME: the dome protocols drive the dome; until then an allowed command is accepted
    // and nothing moves.
    virtual bool handleDomeCommand(dvrCommand const& command);

protected:
    CaptureRecord& captureRecord() { return m_record; }

private:
    dvrDevice* const m_device;
    std::atomic<int> m_channel = -1;
    mutable std::mutex m_lock; // guards m_record and the user recording end
    CaptureRecord m_record;
    bool m_userRecording = false;
    dvrTime m_userRecordEnd;
};
