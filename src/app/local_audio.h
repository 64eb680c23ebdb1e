// Local audio, keys and the local microphone: what the desktop edition does with the machine's own
// sound devices and keyboard. The daemon has none: each function forwards to the local audio service,
// which nothing in this build installs, and its stand-in does nothing.
#pragma once

#include "runtime/service.h"

#include <optional>

namespace audio {
class AudioClip;
class Speaker;

// Called by camera speaker objects when they attach to and detach from a camera: nothing.
void registerSpeaker(Speaker* speaker);
void unregisterSpeaker(Speaker* speaker);
} // namespace audio

namespace dvr {

// The machine's own sound devices and keyboard, as a desktop edition provides them. A program may
// lack it, and the daemon does: nothing installs it, and the stand-in plays, captures and reserves
// nothing and sees no key pressed. When one is installed, the functions below pass their arguments
// on and return its results. Threads: those of the callers.
class LocalAudio {
public:
    static constexpr char serviceName[] = "local audio and keys";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    static LocalAudio& standIn();

    virtual void outputAudio(int device, int channel, audio::AudioClip const& clip, int volume) = 0;
    virtual void toggleInputAudio(bool on) = 0;
    virtual bool captureSpeakMic(audio::AudioClip* clip) = 0;
    virtual void stopAllAudioOutput() = 0;
    virtual int reserveAudioSource() = 0;
    virtual bool getKeyState(int key) = 0;

protected:
    ~LocalAudio() = default;
};

} // namespace dvr

// The last local-input-audio state asked for while no local audio was installed; empty at start.
// A plain process-wide variable, read and written without locking.
extern std::optional<bool> inputAudioDelayedToggle;

// Plays camera audio locally: nothing.
void outputAudio(int device, int channel, audio::AudioClip const& clip, int volume);
// Stores on in inputAudioDelayedToggle (without local audio).
void toggleInputAudio(bool on);
// No local microphone to capture from: false.
bool captureSpeakMic(audio::AudioClip* clip);
void stopAllAudioOutput();
// No local audio output: -1.
int reserveAudioSource();
// No keyboard: false for every key.
bool getKeyState(int key);

// The sampling rate of the local microphone (samples per second): the integer setting
// "localmic_rate" of the first device of type "localmic", 8000 without one.
int getLocalMicSamplingRate();
