// The daemon's local audio, keys and microphone: forwarding to a service nobody installs.
#include "app/local_audio.h"

#include "devices/speaker.h"

namespace audio {

void registerSpeaker(Speaker*)
{
}

void unregisterSpeaker(Speaker*)
{
}

} // namespace audio

void outputAudio(int source, int speed, audio::AudioClip const& clip, int rate)
{
    dvr::service<dvr::LocalAudio>().outputAudio(source, speed, clip, rate);
}

void toggleInputAudio(bool on)
{
    dvr::service<dvr::LocalAudio>().toggleInputAudio(on);
}

bool captureSpeakMic(audio::AudioClip* clip)
{
    return dvr::service<dvr::LocalAudio>().captureSpeakMic(clip);
}

void stopAllAudioOutput()
{
    dvr::service<dvr::LocalAudio>().stopAllAudioOutput();
}

int reserveAudioSource()
{
    return dvr::service<dvr::LocalAudio>().reserveAudioSource();
}

bool getKeyState(int key)
{
    return dvr::service<dvr::LocalAudio>().getKeyState(key);
}

int getLocalMicSamplingRate()
{
    return audio::Speaker::localMicSamplingRate();
}
