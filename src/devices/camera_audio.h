// dvrCameraAudio: a camera's microphones, its speak-audio switch, the last audio spectrum and the one
// process-wide exclusive audio output.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class dvrCamera;

namespace audio {
class Microphone;
} // namespace audio

// The audio state of one camera, owned by it (dvrCamera forwards its audio methods here) and living
// as long as it. Any thread. Locks: m_microphoneLock guards the two microphone slots and is never held
// while a signal is raised; m_spectrumLock guards the spectrum; one process-wide lock guards the
// holder of the exclusive output. The signals themselves are the camera's (dvrCamera::m_audio*Signal).
class dvrCameraAudio {
public:
    explicit dvrCameraAudio(dvrCamera& camera);
    ~dvrCameraAudio();
    dvrCameraAudio(dvrCameraAudio const&) = delete;
    dvrCameraAudio& operator=(dvrCameraAudio const&) = delete;

    // The recording microphone and the live-listening microphone, each made on first use through the
    // camera's createMicrophone and then fed by its audio sample signal.
    audio::Microphone* getMicrophone();
    audio::Microphone* getLiveMicrophone();

    // The one camera of the process whose audio plays exclusively, by record identity. toggle stops
    // all local audio output, gives the output to this camera or takes it away when this camera
    // holds it, and raises dvrCamera::s_exclusiveAudioChangeSignal once, after the holder changed.
    bool getExclusiveAudio() const;
    void toggleExclusiveAudio();

    // The switch that routes the operator's voice to the camera's loudspeaker; false at first. Every
    // toggle tells the local audio input and raises the camera's speak-audio signal on the toggling
    // thread.
    bool getSpeakAudio() const { return m_speakAudio.load(); }
    void toggleSpeakAudio();

    // The last spectrum of the audio recording: (magnitude, frequency bin index) per bin, in bin order.
    // Written by the capture thread, read by display code.
    void setAudioSpectrum(std::vector<std::pair<float, int>> const& spectrum);
    std::vector<std::pair<float, int>> getAudioSpectrum() const;
    // The sound measure of a band of the spectrum: the pairs in descending magnitude, adding up the
    // square roots of the magnitudes whose square root is above sensitivity.
    static float measureAudioBand(std::vector<std::pair<float, int>> spectrum, float sensitivity);

private:
    // The microphone in slot, made and connected on first use.
    audio::Microphone* microphone(std::unique_ptr<audio::Microphone>& slot);

    dvrCamera& m_camera;
    std::mutex m_microphoneLock;
    std::unique_ptr<audio::Microphone> m_microphone;     // guarded by m_microphoneLock
    std::unique_ptr<audio::Microphone> m_liveMicrophone; // guarded by m_microphoneLock
    std::atomic<bool> m_speakAudio = false;
    mutable std::mutex m_spectrumLock;
    std::vector<std::pair<float, int>> m_audioSpectrum; // guarded by m_spectrumLock
};
