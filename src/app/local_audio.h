// Local audio, keys and the local microphone: what the desktop edition does with the machine's own
// sound devices and keyboard. The daemon has none: each function forwards to a hook that nothing in
// this build installs, and falls back to doing nothing.
#pragma once

#include <optional>

namespace audio {
class AudioClip;
class Speaker;

// Called by camera speaker objects when they attach to and detach from a camera: nothing.
void registerSpeaker(Speaker* speaker);
void unregisterSpeaker(Speaker* speaker);
} // namespace audio

// The hooks, null at start. When one is set, its function passes its arguments on and returns the
// hook's result. Plain process-wide variables, read and written without locking.
extern void (*impl_outputAudio)(int, int, audio::AudioClip const&, int);
extern void (*impl_toggleInputAudio)(bool);
extern bool (*impl_captureSpeakMic)(audio::AudioClip*);
extern void (*impl_stopAllAudioOutput)();
extern int (*impl_reserveAudioSource)();
extern bool (*impl_getKeyState)(int);

// The last local-input-audio state asked for while no input hook was installed; empty at start.
extern std::optional<bool> inputAudioDelayedToggle;

// Plays camera audio locally: nothing.
void outputAudio(int device, int channel, audio::AudioClip const& clip, int volume);
// Stores on in inputAudioDelayedToggle.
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
