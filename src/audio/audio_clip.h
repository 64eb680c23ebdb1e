// audio::AudioClip: one block of mono audio that hands out its samples as linear words, mu-law or A-law.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace audio {

// One piece of mono audio, filled once from the bytes in which it arrived and readable in any of the
// three encodings the recorder stores. Each other form is made on its first request (through the
// companders of audio/companding.h, with no scaling between the laws' scales) and then kept until the
// clip is filled again.
//
// Owned by its maker, never copied. Any thread may read the forms: a form that exists is read without
// locking, making one takes the clip's lock, so concurrent first requests make it once. A clip must not
// be refilled while another thread reads its forms. Rates are in samples per second.
class AudioClip {
public:
    // The value is written into recorded audio frame headers as the four-letter name of
    // getFormatString, and numbered as below wherever it is stored as a number.
    enum class Encoding : std::int32_t {
        PCM6 = 0, // signed 16-bit words in host byte order, holding the laws' uniform values
        MLAW = 1, // mu-law codes
        ALAW = 2, // A-law codes
    };

    // An empty clip: no samples, no forms, encoding PCM6, rate 0.
    AudioClip();
    // An empty clip followed by from(encoding, data, size, rate).
    AudioClip(Encoding encoding, void const* data, unsigned int size, int rate);
    ~AudioClip();
    AudioClip(AudioClip const&) = delete;
    AudioClip& operator=(AudioClip const&) = delete;

    // Replaces the clip's samples with size bytes of data in the given encoding: PCM6 takes size / 2
    // samples (a trailing odd byte is ignored), MLAW and ALAW take size samples. Every form made
    // before is dropped. An encoding outside the three, or null data, leaves the clip with no
    // samples and no forms (the encoding and rate are stored all the same).
    void from(Encoding encoding, void const* data, unsigned int size, int rate);

    // The samples in linear, mu-law or A-law form, made on first request from the first existing form
    // in the order linear, mu-law, A-law; a conversion between the laws goes through the linear form,
    // which then stays. Null when the clip holds no form (never filled, or filled with an unknown
    // encoding or null data). The pointer stays valid until the clip is refilled or destroyed.
    std::int16_t const* getRaw() const;
    std::uint8_t const* getMLAW() const;
    std::uint8_t const* getALAW() const;

    // The number of samples, shared by every form.
    std::uint32_t size() const;
    int getRate() const;
    // Bytes per sample of the encoding the clip was filled in: 2 for PCM6, otherwise 1.
    unsigned getResolution() const;
    Encoding getEncoding() const;

    // Bytes per sample: 2 for PCM6, 1 for MLAW and ALAW, 0 for any other value.
    static unsigned getResolution(Encoding encoding);
    // "PCM6", "MLAW" or "ALAW"; the empty text for any other value.
    static char const* getFormatString(Encoding encoding);
    // The encoding whose name matches the first four characters of text; text need not end after
    // them. Empty for another name, for a text shorter than four characters, and for null.
    static std::optional<Encoding> parseFormat(char const* text);

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace audio
