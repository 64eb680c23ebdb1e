// Filling audio clips and converting them between their encodings.
#include "audio/audio_clip.h"

#include "audio/companding.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace audio {

namespace {

template <typename Out, typename In, typename Convert>
Out* convertAll(In const* in, std::uint32_t count, Convert convert)
{
    Out* out = new Out[count == 0 ? 1 : count];
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = convert(in[i]);
    return out;
}

} // namespace

// The clip's record. The lock guards filling and making forms; the count, encoding and rate change
// only while filling, which no reader may overlap.
struct AudioClip::Data {
    // One form of the samples: an owned array published through an atomic pointer, so that a reader
    // that finds it made needs no lock and sees the whole array (acquire pairs with the maker's
    // release).
    template <typename T> class Form {
    public:
        Form() = default;
        ~Form() { reset(); }
        Form(Form const&) = delete;
        Form& operator=(Form const&) = delete;

        T const* get() const { return m_samples.load(std::memory_order_acquire); }
        // Takes ownership of a new array of the clip's sample count and publishes it.
        void publish(T* samples) { delete[] m_samples.exchange(samples, std::memory_order_acq_rel); }
        void reset() { publish(nullptr); }

    private:
        std::atomic<T*> m_samples{nullptr};
    };

    Encoding encoding = Encoding::PCM6;
    std::uint32_t count = 0;
    int rate = 0;
    Form<std::int16_t> raw;
    Form<std::uint8_t> mulaw;
    Form<std::uint8_t> alaw;
    std::recursive_mutex lock;

    std::int16_t const* makeRaw();
    std::uint8_t const* makeMLAW();
    std::uint8_t const* makeALAW();
};

std::int16_t const* AudioClip::Data::makeRaw()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (std::int16_t const* existing = raw.get())
        return existing;
    if (std::uint8_t const* codes = mulaw.get())
        raw.publish(convertAll<std::int16_t>(codes, count, MuLaw_Decode));
    else if (std::uint8_t const* acodes = alaw.get())
        raw.publish(convertAll<std::int16_t>(acodes, count, ALaw_Decode));
    return raw.get();
}

std::uint8_t const* AudioClip::Data::makeMLAW()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (std::uint8_t const* existing = mulaw.get())
        return existing;
    // From A-law the linear form is made first and kept: the path is always through linear values.
    if (std::int16_t const* samples = makeRaw())
        mulaw.publish(convertAll<std::uint8_t>(samples, count, MuLaw_Encode));
    return mulaw.get();
}

std::uint8_t const* AudioClip::Data::makeALAW()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (std::uint8_t const* existing = alaw.get())
        return existing;
    if (std::int16_t const* samples = makeRaw())
        alaw.publish(convertAll<std::uint8_t>(samples, count, ALaw_Encode));
    return alaw.get();
}

AudioClip::AudioClip() : m_data(std::make_unique<Data>()) {}

AudioClip::AudioClip(Encoding encoding, void const* data, unsigned int size, int rate) : AudioClip()
{
    from(encoding, data, size, rate);
}

AudioClip::~AudioClip() = default;

void AudioClip::from(Encoding encoding, void const* data, unsigned int size, int rate)
{
    Data& clip = *m_data;
    std::lock_guard<std::recursive_mutex> guard(clip.lock);
    clip.raw.reset();
    clip.mulaw.reset();
    clip.alaw.reset();
    clip.encoding = encoding;
    clip.rate = rate;
    clip.count = 0;
    unsigned const resolution = getResolution(encoding);
    if (data == nullptr || resolution == 0)
        return;
    clip.count = size / resolution;
    std::size_t const bytes = std::size_t{clip.count} * resolution;
    if (encoding == Encoding::PCM6) {
        auto* samples = new std::int16_t[clip.count == 0 ? 1 : clip.count];
        std::memcpy(samples, data, bytes);
        clip.raw.publish(samples);
        return;
    }
    auto* codes = new std::uint8_t[clip.count == 0 ? 1 : clip.count];
    std::memcpy(codes, data, bytes);
    (encoding == Encoding::MLAW ? clip.mulaw : clip.alaw).publish(codes);
}

std::int16_t const* AudioClip::getRaw() const
{
    std::int16_t const* existing = m_data->raw.get();
    return existing ? existing : m_data->makeRaw();
}

std::uint8_t const* AudioClip::getMLAW() const
{
    std::uint8_t const* existing = m_data->mulaw.get();
    return existing ? existing : m_data->makeMLAW();
}

std::uint8_t const* AudioClip::getALAW() const
{
    std::uint8_t const* existing = m_data->alaw.get();
    return existing ? existing : m_data->makeALAW();
}

std::uint32_t AudioClip::size() const
{
    return m_data->count;
}

int AudioClip::getRate() const
{
    return m_data->rate;
}

unsigned AudioClip::getResolution() const
{
    return m_data->encoding == Encoding::PCM6 ? 2 : 1;
}

AudioClip::Encoding AudioClip::getEncoding() const
{
    return m_data->encoding;
}

unsigned AudioClip::getResolution(Encoding encoding)
{
    switch (encoding) {
    case Encoding::PCM6:
        return 2;
    case Encoding::MLAW:
    case Encoding::ALAW:
        return 1;
    }
    return 0;
}

char const* AudioClip::getFormatString(Encoding encoding)
{
    switch (encoding) {
    case Encoding::PCM6:
        return "PCM6";
    case Encoding::MLAW:
        return "MLAW";
    case Encoding::ALAW:
        return "ALAW";
    }
    return "";
}

std::optional<AudioClip::Encoding> AudioClip::parseFormat(char const* text)
{
    if (text == nullptr)
        return std::nullopt;
    // strncmp stops at the text's end, so a text shorter than four characters is never read past.
    for (Encoding encoding : {Encoding::ALAW, Encoding::MLAW, Encoding::PCM6}) {
        if (std::strncmp(text, getFormatString(encoding), 4) == 0)
            return encoding;
    }
    return std::nullopt;
}

} // namespace audio
