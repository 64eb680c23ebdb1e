// The daemon's local audio, keys and microphone: forwarding to hooks nobody installs.
#include "app/local_audio.h"

#include "objects/object.h"
#include "objects/setting_set.h"
#include "users/neighbours.h"

void (*impl_outputAudio)(int, int, audio::AudioClip const&, int) = nullptr;
void (*impl_toggleInputAudio)(bool) = nullptr;
bool (*impl_captureSpeakMic)(audio::AudioClip*) = nullptr;
void (*impl_stopAllAudioOutput)() = nullptr;
int (*impl_reserveAudioSource)() = nullptr;
bool (*impl_getKeyState)(int) = nullptr;

std::optional<bool> inputAudioDelayedToggle;

namespace audio {

void registerSpeaker(Speaker*)
{
}

void unregisterSpeaker(Speaker*)
{
}

} // namespace audio

void outputAudio(int device, int channel, audio::AudioClip const& clip, int volume)
{
    if (impl_outputAudio != nullptr)
        impl_outputAudio(device, channel, clip, volume);
}

void toggleInputAudio(bool on)
{
    if (impl_toggleInputAudio != nullptr)
        impl_toggleInputAudio(on);
    else
        inputAudioDelayedToggle = on;
}

bool captureSpeakMic(audio::AudioClip* clip)
{
    return impl_captureSpeakMic != nullptr && impl_captureSpeakMic(clip);
}

void stopAllAudioOutput()
{
    if (impl_stopAllAudioOutput != nullptr)
        impl_stopAllAudioOutput();
}

int reserveAudioSource()
{
    return impl_reserveAudioSource != nullptr ? impl_reserveAudioSource() : -1;
}

bool getKeyState(int key)
{
    return impl_getKeyState != nullptr && impl_getKeyState(key);
}

int getLocalMicSamplingRate()
{
    dvrSharedObject<dvrObject> const microphone = dvr::neighbours::coreDeviceByType("localmic");
    if (!microphone.isValid())
        return 8000;
    return microphone->getSettingSet()->getI(dvr::UString("localmic_rate"));
}
