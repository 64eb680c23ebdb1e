// dvrCamera_client: a camera of a remote recorder, reached through a link device.
#pragma once

#include "devices/camera.h"
#include "runtime/tls.h"

#include <atomic>

class dvrDevice_client;

// One camera of the recorder at the other end of a link (dvrDevice_client). Its text setting
// "original" holds the camera's name on that recorder. The link makes these cameras itself, so the
// capture record carries the created-by-device mark and the settings file does not write them.
//
// FIXME: the recorder protocol client completes this class (live view and playback over the link);
// until then it is the listed camera with its name on the remote recorder.
class dvrCamera_client : public dvrCamera {
public:
    // link: the owning link device, not owned; may be null for a camera not yet attached.
    dvrCamera_client(dvrCore* core, dvrDevice_client* link);
    ~dvrCamera_client() override;

    dvr::UString getType() const override;

    // ---- what the link's camera list sets (defined in device_client_mirror.cpp) ----
    // Per thread: whether changes to a client camera are forwarded to the remote recorder (true until
    // changed), and whether the thread is applying settings received from it (false until changed).
    static dvr::TLS<bool> s_redirect;
    static dvr::TLS<bool> s_receivingSettings;
    // Where the remote recorder indexes this camera's recordings; 0 and 0 until the list says.
    int getRecordDeviceID() const override { return m_recordDeviceID.load(); }
    int getRecordChannel() const override { return m_recordChannel.load(); }
    void setRecordDeviceID(int device) { m_recordDeviceID.store(device); }
    void setRecordChannel(int channel) { m_recordChannel.store(channel); }

private:
    std::atomic<int> m_recordDeviceID{0};
    std::atomic<int> m_recordChannel{0};
};
