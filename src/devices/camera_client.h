// dvrCamera_client: a camera of a remote recorder, reached through a link device.
#pragma once

#include "devices/camera.h"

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
};
