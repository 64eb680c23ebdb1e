// Tests of the camera's audio state: microphones per camera fed by its sample signal, the one
// exclusive audio output shared by all cameras, the speak-audio switch and the band measure of an
// audio spectrum.
#include "devices/camera.h"

#include "audio/local_audio.h"
#include "audio/microphone.h"
#include "devices/camera_settings.h"
#include "image/image_settings.h"
#include "image/tests/picture_settings.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <vector>

namespace {

// A camera with just enough to be built: an identity and a type. It names dvrObject in its
// initialisers because that is a virtual base, which the most derived class must construct itself.
class AudioCamera : public dvrCamera {
public:
    explicit AudioCamera(int device) : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setIdentityDevice(device);
        selectChannel(0);
    }
    dvr::UString getType() const override { return dvr::US("audiocamera"); }
};

// Stands for a program without global settings, so the cameras under test have to manage with
// null.
class NoCameraSettingsForAudio : public dvr::CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// Counts the emissions of a signal without arguments while it is connected.
class EmissionCounter : public dvr::Slot<> {
public:
    // The counter keeps a reference to the signal and uses it again in its destructor, so the
    // signal must outlive the counter.
    explicit EmissionCounter(dvr::Signal<>& signal) : m_signal(signal) { signal.connect(*this); }
    // Disconnecting here matters most for a static signal, which lives on after the test and would
    // otherwise call a counter that is gone.
    ~EmissionCounter() override { m_signal.disconnect(*this, dvr::WaitMode::Wait); }
    void receiveSignal() override { ++count; }
    int count = 0;

private:
    dvr::Signal<>& m_signal;
};

// The services come before the cameras, so they are installed when the cameras are built and
// removed only after both are destroyed. The cameras differ by device id, 1 and 2, on the same
// channel 0.
struct AudioFixture {
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> imageSettings;
    dvr::Installed<dvr::CameraSettings, NoCameraSettingsForAudio> cameraSettings;
    objects_fixture::InstalledCoreServices<> core;
    AudioCamera first{1};
    AudioCamera second{2};
};

} // namespace

SUITE(CameraAudio)
{
    TEST_FIXTURE(AudioFixture, EachCameraMakesItsTwoMicrophonesOnceAndFeedsThemFromItsSignal)
    {
        // Asking for a microphone is what makes it, so both are fetched before any samples are
        // signalled.
        audio::Microphone* const recording = first.audio().getMicrophone();
        audio::Microphone* const live = first.audio().getLiveMicrophone();
        REQUIRE CHECK(recording != nullptr && live != nullptr);
        CHECK(recording != live);
        CHECK(first.audio().getMicrophone() == recording);
        CHECK(first.audio().getLiveMicrophone() == live);
        // This also makes the second camera's microphone, so its empty count further down shows
        // that the samples went to the first camera alone.
        CHECK(second.audio().getMicrophone() != recording);

        // 262144 bytes at one byte per sample and 8000 samples per second hold about 32.8 s of
        // sound.
        CHECK_EQUAL(262144u, recording->getMaxSize());
        CHECK(recording->getEncoding() == audio::AudioClip::Encoding::MLAW);
        CHECK_EQUAL(8000, recording->getSampleRate());
        CHECK_EQUAL(1u, recording->getResolution());

        unsigned char const samples[160] = {};
        // One signal of 160 samples, 20 ms of sound, reaches both microphones in full; they do not
        // share it out between them.
        first.m_audioSampleSignal.signal(samples, sizeof samples, audio::SampleIdx(8000));
        CHECK_EQUAL(160u, recording->numSamplesAvailable());
        CHECK_EQUAL(160u, live->numSamplesAvailable());
        CHECK_EQUAL(0u, second.audio().getMicrophone()->numSamplesAvailable());
    }

    TEST_FIXTURE(AudioFixture, OneCameraAtATimeHoldsTheExclusiveOutput)
    {
        // The output belongs to the cameras in common, so this test relies on finding it free. Its
        // last step releases it again.
        CHECK(!first.audio().getExclusiveAudio() && !second.audio().getExclusiveAudio());
        EmissionCounter changes(dvrCamera::s_exclusiveAudioChangeSignal);
        struct Step {
            char const* name;
            AudioCamera* toggled;
            bool firstHolds;
            bool secondHolds;
        };
        // The steps build on each other, so their order counts. Toggling the holder frees the
        // output, while toggling the other camera moves it over at once, without a release in
        // between.
        Step const steps[] = {
            {"first takes the free output", &first, true, false},
            {"first gives it back", &first, false, false},
            {"first takes it again", &first, true, false},
            {"second takes it over", &second, false, true},
            {"first takes it back", &first, true, false},
            {"first releases it", &first, false, false},
        };
        int emissions = 0;
        for (Step const& step : steps) {
            step.toggled->audio().toggleExclusiveAudio();
            // Each toggle announces exactly one change. A takeover ends one hold and begins
            // another, yet it still counts once, so six steps give six emissions.
            ++emissions;
            CHECK_CASE_EQUAL(step.name, step.firstHolds, first.audio().getExclusiveAudio());
            CHECK_CASE_EQUAL(step.name, step.secondHolds, second.audio().getExclusiveAudio());
            CHECK_CASE_EQUAL(step.name, emissions, changes.count);
        }
    }

    TEST_FIXTURE(AudioFixture, SpeakAudioTogglesAndTellsTheLocalInput)
    {
        CHECK(!first.audio().getSpeakAudio());
        EmissionCounter changes(first.m_speakAudioSignal);
        first.audio().toggleSpeakAudio();
        CHECK(first.audio().getSpeakAudio());
        // The switch belongs to one camera, but this flag is global and has to follow it in both
        // directions. The second toggle also puts it back to false for later tests.
        CHECK(inputAudioDelayedToggle == true);
        CHECK(!second.audio().getSpeakAudio());
        first.audio().toggleSpeakAudio();
        CHECK(!first.audio().getSpeakAudio());
        CHECK(inputAudioDelayedToggle == false);
        CHECK_EQUAL(2, changes.count);
    }

    TEST_FIXTURE(AudioFixture, AudioSupportSettingSaysWhetherTheCameraHasAudio)
    {
        // A new camera reports no audio until the setting is switched on.
        CHECK(!first.hasAudio());
        first.getSettingSet()->setI(dvr::US("audiosupport"), 1);
        CHECK(first.hasAudio());
    }

    TEST_FIXTURE(AudioFixture, SpectrumIsStoredAndItsBandMeasuredAboveTheSensitivity)
    {
        // Each pair is a value and its bin number. The values rise as 0.2 * i * i, from 0 at bin 0
        // to 7920.2 at bin 199, so a mixed-up or shifted bin would change the measure.
        std::vector<std::pair<float, int>> spectrum;
        for (int i = 0; i < 200; ++i)
            spectrum.emplace_back(0.2F * static_cast<float>(i * i), i);
        first.audio().setAudioSpectrum(spectrum);
        CHECK(first.audio().getAudioSpectrum() == spectrum);

        struct Case {
            float sensitivity;
            float measure;
        };
        // The measure falls as the sensitivity number rises, from 8899.55 at 0 down to exactly 0
        // at 100.
        Case const cases[] = {{100, 0}, {50, 6119.67F}, {23, 8306.54F}, {0, 8899.55F}};
        // The measure is a static function of the spectrum passed in, so it does not depend on the
        // one stored above. Floats of this size are about 0.001 apart, which makes 0.01 a tight
        // but workable tolerance.
        for (Case const& c : cases)
            CHECK_CASE(c.sensitivity,
                       std::fabs(dvrCameraAudio::measureAudioBand(spectrum, c.sensitivity) - c.measure) < 0.01F);
    }
}
