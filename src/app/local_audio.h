// Local audio, keys and the local microphone: what the desktop edition does with the machine's own
// sound devices and keyboard. The daemon has none: each function forwards to the local audio service
// (audio/local_audio.h), which nothing in this build installs, and its stand-in does nothing.
#pragma once

#include "audio/local_audio.h"

namespace audio {
class AudioClip;
class Speaker;

// Called by camera speaker objects when they attach to and detach from a camera: nothing.
void registerSpeaker(Speaker* speaker);
void unregisterSpeaker(Speaker* speaker);
} // namespace audio

// Plays camera audio locally: nothing.
void outputAudio(int source, int speed, audio::AudioClip const& clip, int rate);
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
