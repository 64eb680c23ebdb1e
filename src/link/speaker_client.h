// audio::Speaker_client: the loudspeaker of a camera of a remote recorder.
#pragma once

#include "devices/speaker.h"

class dvrCamera_client;

namespace audio {

// Forwards every clip played to a camera of a remote recorder to that recorder, which plays it through
// its own speakers of the camera: one "speakaudio <remote name> MLAW <length> <base64>" line over the
// camera's link, the clip in mu-law whatever its own encoding (the receiver takes 8000 Hz). Made,
// attached and owned by the camera (dvrCamera_client::doInit); not in the object tree and never
// saved. A camera without a link sends nothing. Threads: those of audio::Speaker.
class Speaker_client : public Speaker {
public:
    explicit Speaker_client(dvrCamera_client* camera);
    ~Speaker_client() override;

    dvr::UString getType() const override { return dvr::US("speaker_client"); }

protected:
    void doSpeak(AudioClip const& clip) override;

private:
    dvrCamera_client* const m_camera; // the owner
};

} // namespace audio
