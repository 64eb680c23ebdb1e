// A camera's audio recording: one chunk of samples per call, its level in the camera's band, and the
// chunk into the recording store.
#include "devices/audio_recording.h"

#include "audio/audio_clip.h"
#include "audio/microphone.h"
#include "devices/camera.h"
#include "objects/setting_set.h"
#include "store/file_system.h"
#include "store/running_store.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using dvr::US;

constexpr int s_audioPushRetries = 100;
// Both the upper end of the level scale and the level at which a chunk is recorded.
constexpr int s_loudest = 4;

// Twice the smallest power of two that is at least rate; 2 for a rate of 1 or less.
std::uint64_t chunkSamples(int rate)
{
    std::uint64_t power = 1;
    // The signed test comes first: a negative rate cast to unsigned would be a huge bound the
    // doubling could never reach.
    while (rate > 1 && power < static_cast<std::uint64_t>(rate))
        power <<= 1;
    return power * 2;
}

// Lets the unique_ptr in spectrumOf free the FFT state on every way out.
struct FftConfigDeleter {
    void operator()(kiss_fftr_state* config) const { kiss_fftr_free(config); }
};

// The magnitude of each bin below half the clip's length, paired with its bin number; empty for a
// clip with fewer than two samples or no linear form.
std::vector<std::pair<float, int>> spectrumOf(audio::AudioClip const& clip)
{
    std::uint32_t const count = clip.size() & ~std::uint32_t{1}; // the real FFT takes an even length
    std::int16_t const* const raw = clip.getRaw();
    std::vector<std::pair<float, int>> spectrum;
    if (count < 2 || raw == nullptr)
        return spectrum;
    // The first 0 asks for the forward transform; the null pointers make kiss_fftr_alloc allocate
    // the state itself.
    std::unique_ptr<kiss_fftr_state, FftConfigDeleter> const config(
        kiss_fftr_alloc(static_cast<int>(count), 0, nullptr, nullptr));
    if (!config)
        return spectrum;
    std::vector<kiss_fft_scalar> samples(raw, raw + count);
    // A real FFT of count samples writes count / 2 + 1 bins; the loop below leaves out the last,
    // at half the rate.
    std::vector<kiss_fft_cpx> bins(count / 2 + 1);
    kiss_fftr(config.get(), samples.data(), bins.data());
    spectrum.reserve(count / 2);
    for (std::uint32_t i = 0; i < count / 2; ++i)
        spectrum.emplace_back(std::sqrt(bins[i].r * bins[i].r + bins[i].i * bins[i].i), static_cast<int>(i));
    return spectrum;
}

// The level 0..4 of the band low..high (Hz) of the spectrum of a clip of `samples` at `rate`.
int bandLevel(std::vector<std::pair<float, int>> const& spectrum, std::uint64_t samples, int rate, int low, int high,
              float sensitivity)
{
    if (rate <= 0 || low < 0 || high < 0)
        return 0;
    // Bin = Hz * samples / rate, rounded down. With 16384 samples at 8000 per second, 300 Hz is
    // bin 614, and 5000 Hz would be bin 10240 but is cut to the spectrum's 8192.
    std::uint64_t const lo = std::min<std::uint64_t>(std::uint64_t(low) * samples / unsigned(rate), spectrum.size());
    std::uint64_t const hi = std::min<std::uint64_t>(std::uint64_t(high) * samples / unsigned(rate), spectrum.size());
    // Also catches an empty spectrum, and keeps the division by hi - lo below from dividing by
    // zero.
    if (lo >= hi)
        return 0;
    std::vector<std::pair<float, int>> band(spectrum.begin() + std::ptrdiff_t(lo), spectrum.begin() + std::ptrdiff_t(hi));
    double const sum = dvrCameraAudio::measureAudioBand(std::move(band), sensitivity);
    double const level = std::log(sum / double(hi - lo));
    // Written as a negation so that NaN gives 0 as well; a sum of 0 has the logarithm minus
    // infinity and ends here too.
    if (!(level >= 0))
        return 0;
    // Cut before the cast, since a value too large for int must not be converted. A mean of 10
    // gives ln 10 = 2.3, level 2; level 4 needs a mean of about 54.6.
    if (level > s_loudest)
        return s_loudest;
    return static_cast<int>(level);
}

} // namespace

void performAudioRecording(dvrCamera* camera, audio::Microphone* microphone, dvrSettingSet const* settings, bool force)
{
    if (camera == nullptr || microphone == nullptr)
        return;
    int const rate = microphone->getSampleRate();
    std::uint64_t const samples = chunkSamples(rate);
    unsigned const resolution = microphone->getResolution();
    int const offset = settings != nullptr && settings->has(US("audio_offset")) ? settings->getI(US("audio_offset")) : 0;
    // Tested before reading, so a short supply stays in the microphone for a later call.
    if (resolution == 0 || microphone->numSamplesAvailable() < samples)
        return;

    auto const bytes = static_cast<unsigned>(samples * resolution);
    std::vector<unsigned char> payload(bytes);
    audio::SampleIdx first{};
    // first receives the index of the chunk's first sample, from which the frame's time is taken
    // below.
    microphone->getNextSamples(payload.data(), bytes, &first);

    audio::AudioClip::Encoding const encoding = microphone->getEncoding();
    dvrFileQueueData frame;
    frame.head.flags = dvrImageHeader::AUDIO_FRAME | dvrImageHeader::KEY;
    frame.head.width = static_cast<std::uint32_t>(rate);
    frame.head.height = resolution * 8;
    char const* const format = audio::AudioClip::getFormatString(encoding);
    // Copies no terminating zero and at most as many characters as codec holds.
    std::copy_n(format, std::min<std::size_t>(std::strlen(format), frame.head.codec.size()), frame.head.codec.begin());
    frame.camera = dvrCameraID(camera->getDeviceID(), camera->getChannel()).createIdOfType(dvr::AUDIO, force ? 1 : 0);
    // A positive offset moves the sound earlier in the recording, a negative one later.
    frame.time = microphone->getTime(first) - dvrTime::convertMillis(offset);
    frame.head.length = bytes;

    dvrSettingSet& own = *camera->getSettingSet();
    auto const sensitivity = static_cast<float>(own.getI(US("audio_sens")));
    int const high = own.getI(US("audio_highfreq"));
    int const low = own.getI(US("audio_lowfreq"));

    audio::AudioClip const clip(encoding, payload.data(), bytes, rate);
    std::vector<std::pair<float, int>> const spectrum = spectrumOf(clip);
    int level = bandLevel(spectrum, clip.size(), clip.getRate(), low, high, sensitivity);
    bool record = level == s_loudest;
    // The setting is a whole number, so this means 0 or less: the measured level is replaced by
    // the loudest and each chunk is recorded.
    if (sensitivity < 0.01f) {
        level = s_loudest;
        record = true;
    }
    // Published before the store is looked up, so the level is updated whether or not the chunk is
    // kept.
    own.setI(US("audio_detected"), level);
    camera->audio().setAudioSpectrum(spectrum);

    // The samples have already been taken from the microphone, so a chunk not pushed here is not
    // offered again.
    if (dvrFileSystem* const store = dvr::runningStore(); store != nullptr && (record || force))
        store->tryPushFile(payload.data(), frame, s_audioPushRetries);
}
