// The microphone ring with its producer and its consumer on two threads at once.
#include "audio/microphone.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The byte every sample of the stream carries: a function of its index, so a reader can tell a
// sample delivered under the wrong index or torn between two appends.
std::uint8_t byteOf(std::int64_t index)
{
    return static_cast<std::uint8_t>((index * 7) >> 3);
}

} // namespace

SUITE(MicrophoneThreads)
{
    // The writer appends a joined stream of pieces of varying size into a small ring, overrunning the
    // reader now and then; the reader checks that every sample it gets belongs to its index and that
    // the indices it sees only ever rise.
    TEST(AWriterAndAReaderOnTwoThreads)
    {
        audio::Microphone mic(512, audio::AudioClip::Encoding::MLAW, 8000);
        constexpr std::int64_t kTotal = 400000;
        std::atomic<bool> writerDone{false};

        std::thread writer([&] {
            std::vector<unsigned char> piece(700);
            std::int64_t index = 1000;
            for (unsigned round = 0; index < 1000 + kTotal; ++round) {
                unsigned const count = 1 + (round * 37) % 700;
                for (unsigned i = 0; i < count; ++i)
                    piece[i] = byteOf(index + i);
                mic.slot().receiveSignal(piece.data(), count, audio::SampleIdx{index});
                index += count;
            }
            writerDone = true;
        });

        std::vector<unsigned char> out(300);
        std::int64_t lastEnd = 0;
        std::int64_t delivered = 0;
        unsigned wrong = 0;
        for (bool drained = false; !drained;) {
            bool const finished = writerDone.load();
            audio::SampleIdx first;
            unsigned const count = mic.getNextSamples(out.data(), static_cast<unsigned>(out.size()), &first);
            if (count > 0) {
                if (static_cast<long long>(first) < lastEnd)
                    ++wrong;
                for (unsigned i = 0; i < count; ++i)
                    if (out[i] != byteOf(first + i))
                        ++wrong;
                lastEnd = first + count;
                delivered += count;
            }
            drained = finished && count == 0;
        }
        writer.join();

        CHECK_EQUAL(0u, wrong);
        CHECK(delivered > 0);
        CHECK(delivered <= kTotal);
        CHECK_EQUAL(static_cast<long long>(mic.getBufPosIdx()), lastEnd);
    }
}
