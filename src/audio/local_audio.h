// dvr::LocalAudio: the service of the machine's own sound devices and keyboard, which a desktop
// edition provides and the daemon lacks.
#pragma once

#include "runtime/service.h"

#include <optional>

namespace audio {
class AudioClip;
} // namespace audio

namespace dvr {

// The machine's own sound devices and keyboard, as a desktop edition provides them. A program may
// lack it, and the daemon does: nothing installs it, and the stand-in plays, captures and reserves
// nothing and sees no key pressed; it only remembers the last input state asked for in
// inputAudioDelayedToggle. Cameras reach it when they change the exclusive audio output or the
// speak-audio switch; the application's free functions (app/local_audio.h) forward to it.
// Threads: those of the callers.
class LocalAudio {
public:
    static constexpr char serviceName[] = "local audio and keys";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static LocalAudio& standIn();

    // Plays a clip on the local output: source is the reserved output source (plus the track), speed
    // the playback speed it is played at, rate the clip's samples per second.
    virtual void outputAudio(int source, int speed, audio::AudioClip const& clip, int rate) = 0;
    virtual void toggleInputAudio(bool on) = 0;
    virtual bool captureSpeakMic(audio::AudioClip* clip) = 0;
    virtual void stopAllAudioOutput() = 0;
    virtual int reserveAudioSource() = 0;
    virtual bool getKeyState(int key) = 0;

protected:
    ~LocalAudio() = default;
};

inline LocalAudio& localAudio()
{
    return service<LocalAudio>();
}

} // namespace dvr

// The last local-input-audio state asked for while no local audio was installed; empty at start.
// A plain process-wide variable, read and written without locking.
extern std::optional<bool> inputAudioDelayedToggle;
