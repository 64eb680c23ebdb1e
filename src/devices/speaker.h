// audio::Speaker: the loudspeaker of a camera, which plays the clips the camera is given.
#pragma once

#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/weak_shared_object.h"

#include "audio/microphone.h"
#include "audio/sample_idx.h"

#include <memory>
#include <mutex>

class dvrCamera;

namespace audio {

class AudioClip;

// Gives one camera a voice. Placed under a camera (its parent), the speaker receives every clip played
// to that camera (the camera's audio clip signal, raised for instance when a peer sends "speakaudio"),
// records it as the camera's audio track 1 through a microphone buffer of its own, and hands it to its
// kind's output, doSpeak. Each kind is a subclass, registered by type key.
//
// Threads: attach and detach on any thread; clips arrive on the thread that raises the camera's
// signal, and recording and doSpeak run there, one clip at a time (a second clip waits for the first).
// The camera handle has its own lock; a strong handle taken from it keeps the camera for the length
// of one clip. A subclass calls stopSpeaking first in its destructor, so that no clip reaches its
// doSpeak while its own parts go.
class Speaker : public dvrObject {
public:
    ~Speaker() override;

    // Attaches to the camera: it shows its audio settings ("audiosupport" 1, set directly without a
    // set command), a speaker with "speakfromstartup" switches the camera's speak-audio on, and from
    // now on the camera's clips come here. A camera attached before no longer sends its clips.
    void attach(dvrSharedObject<dvrCamera> const& camera);
    // Stops the clips and forgets the camera; a live camera that does not set up its own audio
    // ("setupaudio" 0) hides its audio settings again ("audiosupport" 0, with its set command).
    void detach();
    // A camera parent is attached; another parent changes nothing.
    void onSetParent(dvrSharedObject<dvrObject> parent) override;
    // Plays the clip only while the camera's speak-audio switch is on.
    void speak(AudioClip const& clip);
    // Records and plays the clip on the calling thread whatever the switch says: nothing without a
    // live camera, or while the camera is disabled.
    void forceSpeak(AudioClip const& clip);

    // The rate of the machine's own microphone (the "localmic" device's "localmic_rate"), 8000
    // without one: the rate of the buffer spoken clips are recorded through.
    static int localMicSamplingRate();

protected:
    Speaker();
    // Ends the delivery of clips, waiting for one in flight. Not from inside doSpeak.
    void stopSpeaking();
    // The kind's output of one clip, for the attached camera.
    virtual void doSpeak(AudioClip const& clip) = 0;

private:
    void record(dvrCamera& camera, AudioClip const& clip);

    std::mutex m_cameraLock; // guards m_camera
    dvrWeakSharedObject<dvrCamera> m_camera;
    // Held for a whole clip: the microphone buffer and its write position belong to one clip at a time.
    std::mutex m_speakLock;
    std::unique_ptr<Microphone> m_microphone; // guarded by m_speakLock
    SampleIdx m_writePosition;                // guarded by m_speakLock
    bool m_positionValid = false;             // guarded by m_speakLock
    dvr::MemberSlot<Speaker, AudioClip const&> m_speakSlot{this, &Speaker::speak};
    dvr::MemberSlot<Speaker, AudioClip const&> m_forceSlot{this, &Speaker::forceSpeak};
};

// A speaker with an address of its own: "host", "user" and "password", each copied from the camera
// it is placed under while it is empty.
class Speaker_network : public Speaker {
public:
    void onSetParent(dvrSharedObject<dvrObject> parent) override;

protected:
    Speaker_network();
};

} // namespace audio

// A speaker that only records what is spoken ("speaker_null"); with "speakfromstartup" it switches its
// camera's speak-audio on when it is attached.
class Speaker_null : public audio::Speaker {
public:
    Speaker_null();
    ~Speaker_null() override;
    dvr::UString getType() const override { return dvr::US("speaker_null"); }

protected:
    void doSpeak(audio::AudioClip const& clip) override;
};
