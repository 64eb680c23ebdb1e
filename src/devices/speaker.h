// audio::Speaker: the loudspeaker of a camera, which plays the clips the camera is given.
#pragma once

#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/weak_shared_object.h"

#include <mutex>

class dvrCamera;

namespace audio {

class AudioClip;

// Gives one camera a voice. Attached to a camera, the speaker receives every clip played to that
// camera (the camera's audio clip signal, raised for instance when a peer sends "speakaudio") and
// hands it to its kind's output, doSpeak. Each kind is a subclass; the camera or whoever made the
// speaker owns it.
//
// Threads: attach and detach on any thread; clips arrive on the thread that raises the camera's
// signal, and doSpeak runs there. The camera handle has its own lock; a strong handle taken from it
// keeps the camera for the length of one clip. A subclass calls stopSpeaking first in its destructor,
// so that no clip reaches its doSpeak while its own parts go.
//
// FIXME: the speaker objects add the local microphone buffer through which each spoken clip is
// recorded as the camera's audio track 1, the speak slot that follows the camera's speak-audio
// switch, "speakfromstartup", attaching by parent ("addparent"), resetting the camera's
// "audiosupport" on detach, the network speakers' address settings and the registered speaker types.
class Speaker : public dvrObject {
public:
    ~Speaker() override;

    // Attaches to the camera: it shows its audio settings ("audiosupport" 1, set directly without a
    // set command) and from now on its clips come here. A camera attached before no longer is.
    void attach(dvrSharedObject<dvrCamera> const& camera);
    // Forgets the camera and stops receiving its clips; nothing when none is attached.
    void detach();
    // Plays the clip on the calling thread whatever the camera's speak-audio switch says: nothing
    // without a live camera, or while the camera is disabled.
    void forceSpeak(AudioClip const& clip);

protected:
    Speaker();
    // Ends the delivery of clips, waiting for one in flight. Not from inside doSpeak.
    void stopSpeaking();
    // The kind's output of one clip, for the attached camera.
    virtual void doSpeak(AudioClip const& clip) = 0;

private:
    std::mutex m_cameraLock; // guards m_camera
    dvrWeakSharedObject<dvrCamera> m_camera;
    dvr::MemberSlot<Speaker, AudioClip const&> m_forceSlot{this, &Speaker::forceSpeak};
};

} // namespace audio
