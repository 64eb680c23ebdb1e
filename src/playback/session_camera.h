// dvrSessionCamera: the entity that stands for one camera in a playback session, named by the
// camera's object name and the host id of the recorder that owns it.
#pragma once

#include "objects/entity.h"
#include "records/record_source.h"
#include "playback/session_camera_services.h"
#include "runtime/mutex.h"

#include <utility>

class dvrNotifier;

// A member of a session's group "cameras". Its id (camera object name @ host id) identifies the
// camera on every recorder and client that mirrors the session. It finds the camera object the id
// means, on this recorder or through the client device of the recorder the host id names, binds it
// without owning it (dvr::SessionCameraServices) and answers its device, channel and record source.
// Unbound, a name made only of decimal digits that reads as a signed 64-bit number stands for the
// device in its upper and the channel in its lower 32 bits; any other name for device and channel -1.
//
// Raises DVR_NOTIFY_VIEW_CAMERAS (no data) when the bound camera changes, and DVR_NOTIFY_DESTROYED.
// Held through dvrSharedObject handles by its group. Any thread: the binding is guarded by a
// read/write lock; the camera lookups run before it is taken, and the camera's destruction notice,
// on the destroying thread, clears the binding under it without a notification.
class dvrSessionCamera : public dvrEntity {
public:
    // Builds the entity unbound, then tries to bind (updateSource).
    dvrSessionCamera(dvrEntityPath const& path, bool initialized);
    ~dvrSessionCamera() override;

    // Looks the camera up and binds it; a change of the bound camera notifies.
    void updateSource();
    // updateSource while unbound.
    void checkCamera();
    // The object name of the bound camera; empty while unbound (binds nothing).
    dvr::UString getCameraName() const;
    // The bound camera's record source; the local store while unbound.
    dvrRecordSource getRecordSource() const;
    // The bound camera's ids, else those of the number-name. Each binds first while unbound.
    int getChannel();
    int getDeviceID();
    int getRecordChannel();
    int getRecordDeviceID();

    using dvrEntity::receiveNotify;
    // Forgets the bound camera when it announces its destruction.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    // One fact of the bound camera (binding first while unbound), else the device (device set) or the
    // channel of the number-name.
    int answer(int dvr::SessionCameraServices::CameraFacts::*field, bool device);
    // Device (first) and channel the name stands for.
    std::pair<int, int> numberName() const;

    mutable dvrMutex m_lock{false};
    dvrNotifier* m_camera = nullptr; // guarded by m_lock; not owned
};
