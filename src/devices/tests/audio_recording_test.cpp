// Tests of a camera's audio recording: the chunk it takes, the level of its band, and the chunks
// written to a real recording store with their track, format and time.
#include "devices/audio_recording.h"
#include "devices/tests/camera_fixture.h"

#include "audio/audio_clip.h"
#include "audio/microphone.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "store/tests/index_fixture.h"
#include "testing/case_check.h"
#include "tools/image_headers.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using dvr::US;

constexpr double s_pi = 3.14159265358979323846;
// The first sample's index: at 8000 per second, 1,700,000,000 s after 1970.
constexpr std::int64_t s_firstIndex = std::int64_t{1'700'000'000} * 8000;

// count mu-law samples of four tones between 460 and 520 Hz, each of the amplitude (mu-law's scale
// ends at 8031), at the rate.
std::vector<unsigned char> tone(double amplitude, int rate, unsigned count)
{
    // The four sines add up, so with amplitude 2000 the sum stays within 4 * 2000 = 8000, just
    // below the 8031 where mu-law would clip. Amplitude 0 gives plain silence.
    std::vector<std::int16_t> linear(count);
    for (unsigned i = 0; i < count; ++i) {
        double sample = 0;
        for (double frequency : {460.0, 480.0, 500.0, 520.0})
            sample += amplitude * std::sin(2 * s_pi * frequency * i / rate);
        linear[i] = static_cast<std::int16_t>(sample);
    }
    // The clip takes its length in bytes, two per 16-bit sample, while the mu-law it hands back
    // has one byte per sample. The bytes are copied into the returned vector because the clip ends
    // with this function.
    audio::AudioClip const clip(audio::AudioClip::Encoding::PCM6, linear.data(), count * 2, rate);
    return {clip.getMLAW(), clip.getMLAW() + count};
}

// The services are declared before the camera so that they exist when it is built and outlive it,
// and the settings reference needs the camera to be there already.
struct AudioRecordingFixture {
    AudioRecordingFixture()
    {
        // Device 3 and channel 0 come back in the camera number of the stored rows.
        camera.setIdentityDevice(3);
        camera.selectChannel(0);
        globals.addHidden(US("audio_offset"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        // This offset in milliseconds is taken off a chunk's time, which is why the rows are
        // expected 500 ms before the first sample.
        globals.setIn(US("audio_offset"), 500);
    }

    // A microphone of the rate holding the samples from s_firstIndex on.
    static std::unique_ptr<audio::Microphone> filled(std::vector<unsigned char> const& samples, int rate)
    {
        auto microphone = std::make_unique<audio::Microphone>(0x40000, audio::AudioClip::Encoding::MLAW, rate);
        microphone->appendAudioBuffer(samples.data(), unsigned(samples.size()), audio::SampleIdx(s_firstIndex));
        return microphone;
    }

    camera_fixture::Services services;
    camera_fixture::PlainCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();
    dvrSettingSet globals;
};

SUITE(AudioRecording)
{
    TEST_FIXTURE(AudioRecordingFixture, AChunkIsTakenOnlyWhenWhole)
    {
        // At 8000 samples per second a whole chunk is 16384 samples, so 16383 is the longest input
        // that must be left alone.
        audio::Microphone microphone(0x40000, audio::AudioClip::Encoding::MLAW, 8000);
        std::vector<unsigned char> const samples = tone(2000, 8000, 16383);
        microphone.appendAudioBuffer(samples.data(), unsigned(samples.size()), audio::SampleIdx(s_firstIndex));
        // 9 lies outside the levels 0 to 4 that these tests expect, so it shows whether the call
        // wrote a level at all.
        settings.setIn(US("audio_detected"), 9);
        performAudioRecording(&camera, &microphone, &globals, false);
        CHECK_EQUAL(16383u, microphone.numSamplesAvailable());
        CHECK_EQUAL(9, settings.getI(US("audio_detected")));
        CHECK(camera.audio().getAudioSpectrum().empty());

        // 16383 + 101 = 16484 samples, so one chunk of 16384 is taken and 100 stay for the next.
        // The index continues where the first buffer ended, which leaves no gap in time.
        std::vector<unsigned char> const more(101, 0xFF);
        microphone.appendAudioBuffer(more.data(), unsigned(more.size()), audio::SampleIdx(s_firstIndex + 16383));
        performAudioRecording(&camera, &microphone, &globals, false);
        CHECK_EQUAL(100u, microphone.numSamplesAvailable());
        CHECK(settings.getI(US("audio_detected")) != 9);
        // The spectrum has half as many bins as the chunk has samples: 16384 / 2 = 8192.
        CHECK_EQUAL(8192u, camera.audio().getAudioSpectrum().size());
    }

    // Loud sound in the band is recorded on track 0, a forced chunk on track 1, whatever its level.
    TEST_FIXTURE(AudioRecordingFixture, TheBandsLevelDecidesWhatIsRecorded)
    {
        // The order of these declarations matters: the scope ends first, then the store, and the
        // folder that holds its files goes last.
        store_fixture::IndexFolder index;
        auto const storeOwner = index.smallStore();
        dvrFileSystem& store = *storeOwner;
        dvr::RunningStoreScope const scope(&store);

        // Level and track are separate results: forced silence still has level 0 but goes to track
        // 1. An empty band measures 0 however loud the sound is, and sensitivity 0 gives even
        // silence the top level 4.
        struct Case {
            char const* name;
            double amplitude; // of each tone
            int sensitivity;
            int low;
            int high;
            bool force;
            int level;
            int track; // -1: not recorded
        } const cases[] = {
            {"silence", 0, 100, 450, 540, false, 0, -1},
            {"silence, forced", 0, 100, 450, 540, true, 0, 1},
            {"loud tone in the band", 2000, 100, 450, 540, false, 4, 0},
            {"loud tone outside the band", 2000, 100, 2100, 2400, false, 0, -1},
            {"sensitivity 0 records silence", 0, 0, 450, 540, false, 4, 0},
            {"low equal to high: empty band", 2000, 100, 500, 500, false, 0, -1},
            {"low above high: empty band", 2000, 100, 540, 450, false, 0, -1},
        };
        // Collects the tracks of the recorded cases in the order they were written; the table
        // gives 1, 0, 0, so three rows are expected.
        std::vector<int> tracks;
        for (Case const& c : cases) {
            settings.setIn(US("audio_sens"), c.sensitivity);
            settings.setIn(US("audio_lowfreq"), c.low);
            settings.setIn(US("audio_highfreq"), c.high);
            // A fresh microphone per case starts at s_firstIndex again, so no samples carry over
            // and the stored chunks share one time.
            std::unique_ptr<audio::Microphone> const microphone = filled(tone(c.amplitude, 8000, 16384), 8000);
            performAudioRecording(&camera, microphone.get(), &globals, c.force);
            CHECK_CASE_EQUAL(c.name, c.level, settings.getI(US("audio_detected")));
            // The chunk is used up even when it is too quiet to be recorded; otherwise silence
            // would pile up in the microphone.
            CHECK_CASE_EQUAL(c.name, 0u, microphone->numSamplesAvailable());
            if (c.track >= 0)
                tracks.push_back(c.track);
        }
        // Writing is stopped before the index is read, so that the query sees the finished rows.
        store.stopFileWrite();

        std::vector<dvrDBRow> const rows =
            index.rows("SELECT flags, codec, camera, time_ms, bytes FROM Datum ORDER BY id");
        // The loop indexes both lists with the same i, so a differing count has to end the test
        // here.
        REQUIRE CHECK_EQUAL(tracks.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string const name = "row " + std::to_string(i);
            // The low half of the camera number has bit 30 set and the track from bit 8 on; the
            // device id sits above it from bit 32. For device 3 that is 13958643712 on track 0 and
            // 256 more on track 1.
            std::int32_t const channel = (1 << 30) | (tracks[i] << 8);
            CHECK_CASE_EQUAL(name, std::to_string((std::int64_t{3} << 32) + channel),
                             rows[i].get(US("camera")).getUTF8());
            CHECK_CASE_EQUAL(name, "MLAW", rows[i].get(US("codec")).getUTF8());
            CHECK_CASE_EQUAL(name, "16384", rows[i].get(US("bytes")).getUTF8());
            std::int64_t const flags = std::stoll(rows[i].get(US("flags")).getUTF8());
            CHECK_CASE(name, (flags & dvrImageHeader::AUDIO_FRAME) != 0 && (flags & dvrImageHeader::KEY) != 0);
            // The first index divided by 8000 is 1,700,000,000 s, so the row holds
            // 1,699,999,999,500 ms once the offset is taken off.
            CHECK_CASE_EQUAL(name, std::to_string(std::int64_t{1'700'000'000'000} - 500),
                             rows[i].get(US("time_ms")).getUTF8());
        }
    }

    // At 4000 samples per second half the rate is 2000 Hz: a band up to 3000 Hz ends at the last bin.
    TEST_FIXTURE(AudioRecordingFixture, ABandPastHalfTheRateEndsAtTheLastBin)
    {
        settings.setIn(US("audio_lowfreq"), 450);
        settings.setIn(US("audio_highfreq"), 3000);
        // At this rate 8192 samples make a whole chunk, which lasts 2.048 s just like 16384
        // samples at 8000. Its 4096 bins cover 2000 Hz, about 0.49 Hz each, so 3000 Hz would fall
        // near bin 6144, past the end.
        std::unique_ptr<audio::Microphone> const microphone = filled(tone(2000, 4000, 8192), 4000);
        // No global settings are passed here, so the call has to cope with a null pointer in their
        // place.
        performAudioRecording(&camera, microphone.get(), nullptr, false);
        CHECK_EQUAL(0u, microphone->numSamplesAvailable());
        int const level = settings.getI(US("audio_detected"));
        // Only a level above silence is asked for; the exact one is left open.
        CHECK(level >= 1 && level <= 4);
        CHECK_EQUAL(4096u, camera.audio().getAudioSpectrum().size());
    }
}

} // namespace
