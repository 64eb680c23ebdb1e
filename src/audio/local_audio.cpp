// The stand-in of the local audio service: what a program without sound devices does.
#include "audio/local_audio.h"

std::optional<bool> inputAudioDelayedToggle;

namespace dvr {

namespace {

class LocalAudioStandIn final : public LocalAudio {
public:
    void outputAudio(int, int, audio::AudioClip const&, int) override {}
    void toggleInputAudio(bool on) override { inputAudioDelayedToggle = on; }
    bool captureSpeakMic(audio::AudioClip*) override { return false; }
    void stopAllAudioOutput() override {}
    int reserveAudioSource() override { return -1; }
    bool getKeyState(int) override { return false; }
};

LocalAudioStandIn s_localAudioStandIn;
ServiceRegistration const s_localAudioRegistration = ServiceRegistration::of<LocalAudio>();

} // namespace

LocalAudio& LocalAudio::standIn()
{
    return s_localAudioStandIn;
}

} // namespace dvr
