// Audio clips: filling, conversion between the three encodings, and the encodings' names.
#include "audio/audio_clip.h"

#include "audio/companding.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using audio::AudioClip;
using Encoding = audio::AudioClip::Encoding;

// Every linear value of interest: both ends of the 16-bit range, both laws' saturation edges, small
// values and zero.
std::vector<std::int16_t> const kLinear{-32768, -8159, -8158, -4700, -4096, -4095, -100, -1, 0,
                                        1,      100,   4095,  4096,  8031,  8158,  8159, 32767};

std::vector<std::uint8_t> allCodes()
{
    std::vector<std::uint8_t> codes(256);
    for (int i = 0; i < 256; ++i)
        codes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return codes;
}

} // namespace

SUITE(AudioClip)
{
    // Each form made from each filling encoding holds what the companders give, sample by sample; the
    // laws convert into each other through their linear values without scaling, so mu-law values
    // beyond 4095 saturate in A-law.
    TEST(ConvertsBetweenItsEncodings)
    {
        std::vector<std::uint8_t> const codes = allCodes();

        AudioClip linear(Encoding::PCM6, kLinear.data(), static_cast<unsigned>(kLinear.size() * 2), 8000);
        AudioClip mulaw(Encoding::MLAW, codes.data(), 256, 8000);
        AudioClip alaw(Encoding::ALAW, codes.data(), 256, 8000);
        CHECK_EQUAL(kLinear.size(), linear.size());
        CHECK_EQUAL(256u, mulaw.size());

        for (std::size_t i = 0; i < kLinear.size(); ++i) {
            std::string const name = "linear " + std::to_string(kLinear[i]);
            CHECK_CASE_EQUAL(name, kLinear[i], linear.getRaw()[i]);
            CHECK_CASE_EQUAL(name, audio::MuLaw_Encode(kLinear[i]), linear.getMLAW()[i]);
            CHECK_CASE_EQUAL(name, audio::ALaw_Encode(kLinear[i]), linear.getALAW()[i]);
        }
        for (std::size_t i = 0; i < 256; ++i) {
            std::uint8_t const code = codes[i];
            std::string const mu = "mu-law code " + std::to_string(i);
            CHECK_CASE_EQUAL(mu, code, mulaw.getMLAW()[i]);
            CHECK_CASE_EQUAL(mu, audio::MuLaw_Decode(code), mulaw.getRaw()[i]);
            CHECK_CASE_EQUAL(mu, audio::ALaw_Encode(audio::MuLaw_Decode(code)), mulaw.getALAW()[i]);
            std::string const a = "A-law code " + std::to_string(i);
            CHECK_CASE_EQUAL(a, code, alaw.getALAW()[i]);
            CHECK_CASE_EQUAL(a, audio::ALaw_Decode(code), alaw.getRaw()[i]);
            CHECK_CASE_EQUAL(a, audio::MuLaw_Encode(audio::ALaw_Decode(code)), alaw.getMLAW()[i]);
        }
        // The loudest mu-law code exceeds A-law's range; A-law 0xD5 is linear 1, mu-law 0xFE.
        CHECK_EQUAL(0xAA, mulaw.getALAW()[0x80]);
        CHECK_EQUAL(1, alaw.getRaw()[0xD5]);
        CHECK_EQUAL(0xFE, alaw.getMLAW()[0xD5]);
    }

    // A law-to-law conversion made in the other order (the other law first) still goes through the
    // linear form, and a form once made is handed out again, not made anew.
    TEST(FormsAreMadeOnceAndKept)
    {
        std::uint8_t const codes[] = {0x00, 0x80, 0xD5, 0xFF};
        AudioClip clip(Encoding::MLAW, codes, 4, 8000);
        std::uint8_t const* alaw = clip.getALAW();
        std::int16_t const* raw = clip.getRaw();
        CHECK(alaw != nullptr && raw != nullptr);
        CHECK(alaw == clip.getALAW());
        CHECK(raw == clip.getRaw());
        CHECK_EQUAL(-8031, raw[0]);
        CHECK_EQUAL(0x2A, alaw[0]);
    }

    TEST(FillingAndRefilling)
    {
        // A trailing odd byte of linear data is ignored.
        std::uint8_t const bytes[7] = {1, 0, 2, 0, 3, 0, 4};
        AudioClip clip(Encoding::PCM6, bytes, 7, 16000);
        CHECK_EQUAL(3u, clip.size());
        CHECK_EQUAL(16000, clip.getRate());
        CHECK_EQUAL(2u, clip.getResolution());
        CHECK(clip.getMLAW() != nullptr);

        // Refilling drops the forms made from the old samples.
        std::uint8_t const code = 0xD5;
        clip.from(Encoding::ALAW, &code, 1, 8000);
        CHECK_EQUAL(1u, clip.size());
        CHECK_EQUAL(1u, clip.getResolution());
        CHECK_EQUAL(8000, clip.getRate());
        CHECK_EQUAL(1, clip.getRaw()[0]);
        CHECK_EQUAL(0xFE, clip.getMLAW()[0]);

        // An unknown encoding or null data leaves nothing to convert.
        clip.from(static_cast<Encoding>(3), bytes, 7, 8000);
        CHECK_EQUAL(0u, clip.size());
        CHECK(clip.getRaw() == nullptr);
        clip.from(Encoding::MLAW, nullptr, 7, 8000);
        CHECK_EQUAL(0u, clip.size());
        CHECK(clip.getALAW() == nullptr);

        AudioClip empty;
        CHECK_EQUAL(0u, empty.size());
        CHECK(empty.getRaw() == nullptr);
        CHECK(empty.getMLAW() == nullptr);
        CHECK(empty.getALAW() == nullptr);
    }

    TEST(EncodingNames)
    {
        struct Case {
            char const* text;
            std::optional<Encoding> expected;
        };
        // Only four characters count; the text need not end after them.
        Case const parses[] = {
            {"MLAW", Encoding::MLAW}, {"ALAW", Encoding::ALAW}, {"PCM6", Encoding::PCM6}, {"ALAWX", Encoding::ALAW},
            {"PCM1", std::nullopt},   {"mlaw", std::nullopt},   {"MLA", std::nullopt},    {"", std::nullopt},
        };
        for (Case const& c : parses)
            CHECK_CASE(c.text, AudioClip::parseFormat(c.text) == c.expected);
        char const unterminated[4] = {'P', 'C', 'M', '6'};
        CHECK(AudioClip::parseFormat(unterminated) == Encoding::PCM6);
        CHECK(!AudioClip::parseFormat(nullptr));

        for (Encoding encoding : {Encoding::PCM6, Encoding::MLAW, Encoding::ALAW})
            CHECK(AudioClip::parseFormat(AudioClip::getFormatString(encoding)) == encoding);
        CHECK_EQUAL("", std::string(AudioClip::getFormatString(static_cast<Encoding>(3))));
        CHECK_EQUAL(2u, AudioClip::getResolution(Encoding::PCM6));
        CHECK_EQUAL(1u, AudioClip::getResolution(Encoding::ALAW));
        CHECK_EQUAL(0u, AudioClip::getResolution(static_cast<Encoding>(3)));
        CHECK_EQUAL(0u, AudioClip::getResolution(static_cast<Encoding>(-1)));
    }

    // Readers on several threads asking for a form that does not exist yet all get the same one,
    // complete.
    TEST(ConcurrentFirstRequestsShareOneForm)
    {
        std::vector<std::uint8_t> const codes = allCodes();
        AudioClip clip(Encoding::MLAW, codes.data(), 256, 8000);
        std::uint8_t const* seen[4] = {};
        std::vector<std::thread> readers;
        for (auto& slot : seen)
            readers.emplace_back([&clip, &slot] { slot = clip.getALAW(); });
        for (std::thread& reader : readers)
            reader.join();
        for (std::uint8_t const* form : seen)
            CHECK(form == seen[0]);
        CHECK_EQUAL(0, std::memcmp(seen[0], clip.getALAW(), 256));
        CHECK_EQUAL(audio::ALaw_Encode(audio::MuLaw_Decode(0x10)), seen[0][0x10]);
    }
}
