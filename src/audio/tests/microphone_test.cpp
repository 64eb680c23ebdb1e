// The microphone sample ring: positions and indices through appends and reads, wrap-around, overflow,
// gaps, reads past what was written, the producer's signal, and the sample index of a time.
#include "audio/microphone.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/time.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using audio::AudioClip;
using audio::Microphone;
using audio::SampleIdx;

std::vector<std::uint8_t> countingBytes(unsigned count)
{
    std::vector<std::uint8_t> bytes(count);
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// n 16-bit samples valued 0..n-1.
std::vector<std::int16_t> countingSamples(unsigned count)
{
    std::vector<std::int16_t> samples(count);
    for (unsigned i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(i);
    return samples;
}

void append(Microphone& mic, void const* data, unsigned bytes, std::int64_t index)
{
    mic.appendAudioBuffer(static_cast<unsigned char const*>(data), bytes, SampleIdx{index});
}

} // namespace

SUITE(Microphone)
{
    // Appends that fill the ring exactly, then wrap past its end while the reader is absent.
    TEST(AppendsWrapAndOverflowKeepingTheNewest)
    {
        Microphone mic(8000, AudioClip::Encoding::MLAW, 1000);
        std::vector<std::uint8_t> const bytes = countingBytes(7021);
        struct Step {
            unsigned bytes;
            std::int64_t index;
            unsigned pos;
            std::int64_t writeIndex;
            unsigned fill;
            bool overflow;
        };
        Step const steps[] = {
            {1000, 0, 1000, 1000, 1000, false},
            {7000, 1000, 0, 8000, 8000, false},
            {7021, 8000, 7021, 15021, 8000, true},
            {3000, 15021, 2021, 18021, 8000, true},
        };
        dvr::testing::LogCapture log;
        wxLog::AddTraceMask("audio");
        for (Step const& step : steps) {
            std::string const name = "append at " + std::to_string(step.index);
            log.clear();
            append(mic, bytes.data(), step.bytes, step.index);
            CHECK_CASE_EQUAL(name, step.overflow, log.contains("Audio buffer has overflown."));
            CHECK_CASE_EQUAL(name, step.pos, mic.getBufPos());
            CHECK_CASE_EQUAL(name, step.writeIndex, static_cast<long long>(mic.getBufPosIdx()));
            CHECK_CASE_EQUAL(name, step.fill, mic.numSamplesAvailable());
        }
        wxLog::RemoveTraceMask("audio");
        // After an overflow the reader gets the newest capacity samples: those of the last 8000
        // indices, starting inside the 7021-byte piece.
        std::vector<std::uint8_t> out(8000);
        SampleIdx first;
        CHECK_EQUAL(8000u, mic.getNextSamples(out.data(), 8000, &first));
        CHECK_EQUAL(18021 - 8000, static_cast<long long>(first));
        CHECK_EQUAL(bytes[10021 - 8000], out[0]);
        CHECK_EQUAL(bytes[2999], out[7999]);
    }

    // Reads consume what was appended, report where it started, and zero what they cannot fill.
    TEST(ReadsDeliverEachSampleOnceWithItsIndex)
    {
        Microphone mic(8000, AudioClip::Encoding::MLAW, 1000);
        std::vector<std::uint8_t> const bytes(1000, 0x55);
        std::vector<std::uint8_t> out(16000, 0xEE);
        SampleIdx first{-1};

        append(mic, bytes.data(), 1000, 0);
        CHECK_EQUAL(1000u, mic.getNextSamples(out.data(), 1000, &first));
        CHECK_EQUAL(0, static_cast<long long>(first));
        CHECK_EQUAL(0u, mic.numSamplesAvailable());

        append(mic, bytes.data(), 1000, 1000);
        CHECK_EQUAL(1000u, mic.getNextSamples(out.data(), 3000, &first));
        CHECK_EQUAL(1000, static_cast<long long>(first));

        // Samples not yet written read as zero bytes.
        append(mic, bytes.data(), 1000, 2000);
        std::fill(out.begin(), out.end(), 0xEE);
        CHECK_EQUAL(1000u, mic.getNextSamples(out.data(), 16000, &first));
        CHECK_EQUAL(2000, static_cast<long long>(first));
        CHECK_EQUAL(0x55, out[999]);
        CHECK_EQUAL(0, out[1000]);
        CHECK_EQUAL(0, out[15999]);

        // Nothing unread: no samples, all zero, the first index is the write index.
        std::fill(out.begin(), out.end(), 0xEE);
        CHECK_EQUAL(0u, mic.getNextSamples(out.data(), 16000, nullptr));
        CHECK_EQUAL(0u, mic.getNextSamples(out.data(), 16000, &first));
        CHECK_EQUAL(3000, static_cast<long long>(first));
        CHECK_EQUAL(0, out[0]);
    }

    // A piece longer than the ring keeps its tail; the index still counts the skipped samples.
    TEST(APieceLongerThanTheRingKeepsItsTail)
    {
        Microphone mic(100, AudioClip::Encoding::MLAW, 8000);
        std::vector<std::uint8_t> const bytes = countingBytes(101);
        append(mic, bytes.data(), 101, 0);
        CHECK_EQUAL(101, static_cast<long long>(mic.getBufPosIdx()));
        std::vector<std::uint8_t> out(100);
        SampleIdx first;
        CHECK_EQUAL(100u, mic.getNextSamples(out.data(), 100, &first));
        CHECK_EQUAL(1, static_cast<long long>(first));
        CHECK(std::equal(out.begin(), out.end(), bytes.begin() + 1));
    }

    // Two-byte samples through a read that wraps, an append that wraps, and an overflowing append.
    TEST(WordSamplesWrapAroundTheRing)
    {
        Microphone mic(1000, AudioClip::Encoding::PCM6, 8000);
        std::vector<std::int16_t> const samples = countingSamples(1000);
        std::vector<std::int16_t> out(1000);
        auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
        SampleIdx first;

        append(mic, samples.data(), 2000, 0);
        CHECK_EQUAL(1000u, mic.numSamplesAvailable());
        CHECK_EQUAL(500u, mic.getNextSamples(outBytes, 1000, &first));
        CHECK_EQUAL(0, static_cast<long long>(first));
        CHECK_EQUAL(499, out[499]);
        CHECK_EQUAL(500u, mic.numSamplesAvailable());
        CHECK_EQUAL(0u, mic.getBufPos());

        append(mic, samples.data(), 600, 1000);
        CHECK_EQUAL(1300, static_cast<long long>(mic.getBufPosIdx()));
        CHECK_EQUAL(800u, mic.numSamplesAvailable());
        CHECK_EQUAL(500u, mic.getNextSamples(outBytes, 1000, &first));
        CHECK_EQUAL(500, static_cast<long long>(first));
        CHECK_EQUAL(701, out[201]);
        CHECK_EQUAL(603, out[103]);

        append(mic, samples.data(), 800, 1300);
        CHECK_EQUAL(700u, mic.getBufPos());
        CHECK_EQUAL(1700, static_cast<long long>(mic.getBufPosIdx()));
        CHECK_EQUAL(500u, mic.getNextSamples(outBytes, 1000, &first));
        CHECK_EQUAL(1000, static_cast<long long>(first));
        CHECK_EQUAL(101, out[101]);

        // The overflow overwrites every unread sample; a full read then gets the source back in order.
        append(mic, samples.data(), 2000, 1700);
        CHECK_EQUAL(1000u, mic.getNextSamples(outBytes, 2000, &first));
        CHECK_EQUAL(1700, static_cast<long long>(first));
        CHECK(out == samples);
    }

    // A piece whose index is not the write index (a gap, an overlap, a new stream) drops the unread
    // samples: what is read afterwards is only the new piece, at its own index, never a sample
    // that came before the break.
    TEST(APieceOutOfSequenceEmptiesTheRing)
    {
        struct Case {
            char const* name;
            std::int64_t index;
        };
        Case const cases[] = {{"gap", 5000}, {"overlap", 200}, {"far back", -1000000}};
        std::vector<std::uint8_t> const old(300, 0x11);
        std::vector<std::uint8_t> const fresh(50, 0x22);
        for (Case const& c : cases) {
            Microphone mic(1000, AudioClip::Encoding::ALAW, 8000);
            append(mic, old.data(), 300, 0);
            append(mic, fresh.data(), 50, c.index);
            CHECK_CASE_EQUAL(c.name, 50u, mic.numSamplesAvailable());
            CHECK_CASE_EQUAL(c.name, 50u, mic.getBufPos());
            std::vector<std::uint8_t> out(400);
            SampleIdx first;
            CHECK_CASE_EQUAL(c.name, 50u, mic.getNextSamples(out.data(), 400, &first));
            CHECK_CASE_EQUAL(c.name, c.index, static_cast<long long>(first));
            CHECK_CASE_EQUAL(c.name, 0x22, out[0]);
            CHECK_CASE_EQUAL(c.name, 0, out[50]);
        }
        // Even a restart with more than the ring holds: the fill is at most the capacity.
        Microphone mic(100, AudioClip::Encoding::MLAW, 8000);
        std::vector<std::uint8_t> const many(250, 0x33);
        append(mic, many.data(), 50, 0);
        append(mic, many.data(), 250, 77);
        CHECK_EQUAL(100u, mic.numSamplesAvailable());
        CHECK_EQUAL(327, static_cast<long long>(mic.getBufPosIdx()));
    }

    // Odd inputs append nothing and read nothing rather than divide by zero or split a sample.
    TEST(DegenerateRingsAndPieces)
    {
        std::vector<std::uint8_t> const bytes(10, 0x44);
        std::vector<std::uint8_t> out(10, 0xEE);

        Microphone unknown(100, static_cast<AudioClip::Encoding>(7), 8000);
        append(unknown, bytes.data(), 10, 0);
        CHECK_EQUAL(0u, unknown.getResolution());
        CHECK_EQUAL(0u, unknown.numSamplesAvailable());
        CHECK_EQUAL(0u, unknown.getNextSamples(out.data(), 10, nullptr));
        CHECK_EQUAL(0, out[0]);

        Microphone none(0, AudioClip::Encoding::MLAW, 8000);
        append(none, bytes.data(), 10, 0);
        CHECK_EQUAL(0u, none.numSamplesAvailable());
        CHECK_EQUAL(0u, none.getNextSamples(out.data(), 10, nullptr));

        // A trailing half sample is dropped, so the next piece still joins on whole samples.
        Microphone words(100, AudioClip::Encoding::PCM6, 8000);
        std::int16_t const pair[2] = {0x0102, 0x0304};
        append(words, pair, 3, 0);
        CHECK_EQUAL(1u, words.numSamplesAvailable());
        append(words, pair + 1, 2, 1);
        std::int16_t got[2] = {};
        CHECK_EQUAL(2u, words.getNextSamples(reinterpret_cast<unsigned char*>(got), 4, nullptr));
        CHECK_EQUAL(0x0102, got[0]);
        CHECK_EQUAL(0x0304, got[1]);
    }

    // The producer's signal reaches the ring through the slot; destroying the microphone first
    // leaves the signal safe to raise.
    TEST(TheSlotAppendsWhatTheProducerRaises)
    {
        dvr::Signal<unsigned char const*, unsigned int, SampleIdx const&> samples;
        std::vector<std::uint8_t> const bytes(40, 0x66);
        {
            Microphone mic(100, AudioClip::Encoding::MLAW, 8000);
            samples.connect(mic.slot());
            samples.signal(bytes.data(), 40, SampleIdx{500});
            samples.signal(bytes.data(), 20, SampleIdx{540});
            CHECK_EQUAL(60u, mic.numSamplesAvailable());
            CHECK_EQUAL(560, static_cast<long long>(mic.getBufPosIdx()));
        }
        samples.signal(bytes.data(), 40, SampleIdx{560});
    }

    TEST(SampleIndicesAndTimes)
    {
        Microphone mic(262144, AudioClip::Encoding::MLAW, 8000);
        CHECK_EQUAL(262144u, mic.getMaxSize());
        CHECK_EQUAL(1u, mic.getResolution());
        CHECK(mic.getEncoding() == AudioClip::Encoding::MLAW);

        struct Case {
            int rate;
            dvrTime time;
            std::int64_t index;
        };
        // Negative times truncate toward zero, like the millisecond counts they come from.
        Case const cases[] = {
            {8000, dvrTime(1, 500), 12000},
            {8000, dvrTime(1700000000, 999), 13600000007992},
            {44100, dvrTime(0, 1), 44},
            {44100, dvrTime::convertMillis(-1), -44},
            {11025, dvrTime::convertMillis(-2500), -27562},
            {1000, dvrTime(2147483647, 999), 2147483647999},
            {2147483647, dvrTime(2147483647, 999), 4611686016277756772},
        };
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.rate) + " Hz at " + std::to_string(c.time.toMilliSeconds()) + " ms";
            mic.setSampleRate(c.rate);
            CHECK_CASE_EQUAL(name, c.index, static_cast<long long>(mic.getSampleIdx(c.time)));
        }

        struct TimeCase {
            int rate;
            std::int64_t index;
            std::int64_t ms;
        };
        TimeCase const times[] = {
            {8000, 12000, 1500},
            {8000, 12007, 1500},
            {8000, 12008, 1501},
            {44100, -44, 0},
            {44100, -45, -1},
            {11025, -27562, -2499},
            // Beyond dvrTime's seconds the time stops at their ends.
            {1, std::int64_t{1} << 62, std::int64_t{2147483647} * 1000 + 999},
            {1, -(std::int64_t{1} << 62), std::int64_t{-2147483647 - 1} * 1000},
        };
        for (TimeCase const& c : times) {
            std::string const name = std::to_string(c.rate) + " Hz index " + std::to_string(c.index);
            mic.setSampleRate(c.rate);
            CHECK_CASE_EQUAL(name, c.ms, mic.getTime(SampleIdx{c.index}).toMilliSeconds());
        }

        // The index of a time maps back to that time at every whole millisecond of an 8 kHz stream.
        mic.setSampleRate(8000);
        dvrTime const t = dvrTime::convertMillis(1700000000123);
        CHECK(mic.getTime(mic.getSampleIdx(t)) == t);

        // Without a rate there is no mapping; the ring is unaffected by rate changes.
        mic.setSampleRate(0);
        CHECK_EQUAL(0, static_cast<long long>(mic.getSampleIdx(t)));
        CHECK(!mic.getTime(SampleIdx{1000}).isValid());
        CHECK_EQUAL(0u, mic.numSamplesAvailable());
    }
}
