// The camera's audio state: its microphones, the process-wide exclusive audio output, the
// speak-audio switch and the audio spectrum left by the audio recording.
#include "devices/camera.h"

#include "audio/local_audio.h"
#include "audio/microphone.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <cmath>

namespace {

// 32.768 seconds at 8000 samples per second.
constexpr unsigned int microphoneSamples = 0x40000;
constexpr int microphoneRate = 8000;

} // namespace

dvr::Signal<> dvrCamera::s_exclusiveAudioChangeSignal;
std::mutex dvrCamera::m_exclAudioMutex;
std::optional<dvrCameraID> dvrCamera::m_exclAudioOut;

audio::Microphone* dvrCamera::getMicrophone()
{
    return microphone(m_microphone);
}

audio::Microphone* dvrCamera::getLiveMicrophone()
{
    return microphone(m_liveMicrophone);
}

audio::Microphone* dvrCamera::microphone(std::unique_ptr<audio::Microphone>& slot)
{
    std::lock_guard<std::mutex> const locker(m_microphoneLock);
    if (!slot) {
        slot = createMicrophone();
        if (slot)
            m_audioSampleSignal.connect(slot->slot());
    }
    return slot.get();
}

std::unique_ptr<audio::Microphone> dvrCamera::createMicrophone() const
{
    return std::make_unique<audio::Microphone>(microphoneSamples, audio::AudioClip::Encoding::MLAW, microphoneRate);
}

bool dvrCamera::hasAudio() const
{
    return getSettingSet()->getI(dvr::US("audiosupport")) != 0;
}

bool dvrCamera::getExclusiveAudio() const
{
    dvrCameraID const self = getRecordID();
    std::lock_guard<std::mutex> const locker(m_exclAudioMutex);
    return m_exclAudioOut.has_value() && *m_exclAudioOut == self;
}

void dvrCamera::toggleExclusiveAudio()
{
    dvr::localAudio().stopAllAudioOutput();
    dvrCameraID const self = getRecordID();
    {
        std::lock_guard<std::mutex> const locker(m_exclAudioMutex);
        if (m_exclAudioOut.has_value() && *m_exclAudioOut == self)
            m_exclAudioOut.reset();
        else
            m_exclAudioOut = self;
    }
    s_exclusiveAudioChangeSignal.signal();
}

void dvrCamera::toggleSpeakAudio()
{
    bool const on = !m_speakAudio.load();
    m_speakAudio.store(on);
    m_speakAudioSignal.signal();
    dvr::localAudio().toggleInputAudio(on);
}

void dvrCamera::setAudioSpectrum(std::vector<std::pair<float, int>> const& spectrum)
{
    std::lock_guard<std::mutex> const locker(m_spectrumLock);
    m_audioSpectrum = spectrum;
}

std::vector<std::pair<float, int>> dvrCamera::getAudioSpectrum() const
{
    std::lock_guard<std::mutex> const locker(m_spectrumLock);
    return m_audioSpectrum;
}

float dvrCamera::measureAudioBand(std::vector<std::pair<float, int>> spectrum, float sensitivity)
{
    // Only the magnitudes are compared: pairs of equal magnitude keep no particular order, which
    // cannot change the sum.
    std::sort(spectrum.begin(), spectrum.end(),
              [](std::pair<float, int> const& a, std::pair<float, int> const& b) { return a.first > b.first; });
    // Summed in double: a few hundred single-precision additions would drift by more than 0.01.
    double measure = 0;
    for (auto const& entry : spectrum) {
        float const root = std::sqrt(entry.first);
        if (root > sensitivity)
            measure += root;
    }
    return static_cast<float>(measure);
}
