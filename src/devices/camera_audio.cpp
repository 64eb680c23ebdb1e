// The camera's audio state: its microphones, the process-wide exclusive audio output, the
// speak-audio switch and the audio spectrum left by the audio recording.
#include "devices/camera_audio.h"

#include "audio/local_audio.h"
#include "audio/microphone.h"
#include "devices/camera.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// 32.768 seconds at 8000 samples per second.
constexpr unsigned int microphoneSamples = 0x40000;
constexpr int microphoneRate = 8000;

std::mutex s_exclusiveLock;
// Empty when no camera plays exclusively. An identity rather than a pointer, so it may outlast the
// camera object, and objects with the same record identity all count as the holder.
std::optional<dvrCameraID> s_exclusiveHolder; // guarded by s_exclusiveLock

} // namespace

// Carries no argument: a listener learns the new state by asking getExclusiveAudio.
dvr::Signal<> dvrCamera::s_exclusiveAudioChangeSignal;

dvrCameraAudio::dvrCameraAudio(dvrCamera& camera) : m_camera(camera) {}

// Defined here because destroying the unique_ptr members needs the complete Microphone type, which
// the header only declares.
dvrCameraAudio::~dvrCameraAudio() = default;

audio::Microphone* dvrCameraAudio::getMicrophone()
{
    return microphone(m_microphone);
}

audio::Microphone* dvrCameraAudio::getLiveMicrophone()
{
    return microphone(m_liveMicrophone);
}

audio::Microphone* dvrCameraAudio::microphone(std::unique_ptr<audio::Microphone>& slot)
{
    // Held through creation and connection, so two first callers get the same microphone,
    // connected once. The mutex is not recursive: a createMicrophone override must not ask this
    // object for a microphone.
    std::lock_guard<std::mutex> const locker(m_microphoneLock);
    // When creation gave nothing the slot stays empty, null is returned and the next call tries
    // again.
    if (!slot) {
        slot = m_camera.createMicrophone();
        if (slot)
            m_camera.m_audioSampleSignal.connect(slot->slot());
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

bool dvrCameraAudio::getExclusiveAudio() const
{
    // Asked before locking, because it calls virtual methods that may take the camera's own lock.
    dvrCameraID const self = m_camera.getRecordID();
    std::lock_guard<std::mutex> const locker(s_exclusiveLock);
    return s_exclusiveHolder.has_value() && *s_exclusiveHolder == self;
}

void dvrCameraAudio::toggleExclusiveAudio()
{
    dvr::localAudio().stopAllAudioOutput();
    dvrCameraID const self = m_camera.getRecordID();
    {
        std::lock_guard<std::mutex> const locker(s_exclusiveLock);
        // If A holds the output and B toggles, B takes it over; when B toggles again, nobody holds
        // it.
        if (s_exclusiveHolder.has_value() && *s_exclusiveHolder == self)
            s_exclusiveHolder.reset();
        else
            s_exclusiveHolder = self;
    }
    // Raised after the lock is released, since a listener calling getExclusiveAudio on this thread
    // would otherwise deadlock.
    dvrCamera::s_exclusiveAudioChangeSignal.signal();
}

void dvrCameraAudio::toggleSpeakAudio()
{
    bool const on = !m_speakAudio.load();
    // Stored before the signal, which passes no value, so listeners read the new state.
    m_speakAudio.store(on);
    m_camera.m_speakAudioSignal.signal();
    dvr::localAudio().toggleInputAudio(on);
}

void dvrCameraAudio::setAudioSpectrum(std::vector<std::pair<float, int>> const& spectrum)
{
    std::lock_guard<std::mutex> const locker(m_spectrumLock);
    m_audioSpectrum = spectrum;
}

std::vector<std::pair<float, int>> dvrCameraAudio::getAudioSpectrum() const
{
    std::lock_guard<std::mutex> const locker(m_spectrumLock);
    return m_audioSpectrum;
}

float dvrCameraAudio::measureAudioBand(std::vector<std::pair<float, int>> spectrum, float sensitivity)
{
    // Only the magnitudes are compared: pairs of equal magnitude keep no particular order, which
    // cannot change the sum.
    std::sort(spectrum.begin(), spectrum.end(),
              [](std::pair<float, int> const& a, std::pair<float, int> const& b) { return a.first > b.first; });
    // Summed in double: a few hundred single-precision additions would drift by more than 0.01.
    double measure = 0;
    // Magnitudes 9, 4 and 1 with a sensitivity of 1.5 have the roots 3, 2 and 1 and give 5. A root
    // equal to the sensitivity does not count, and an empty spectrum gives 0.
    for (auto const& entry : spectrum) {
        float const root = std::sqrt(entry.first);
        if (root > sensitivity)
            measure += root;
    }
    return static_cast<float>(measure);
}
