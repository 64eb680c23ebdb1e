// Tests of compressed frame records, their recycled payload copies and the frame ring: what leaves
// the ring at keyframes, the record position, the bound on the ring, and the frame each live
// consumer takes next, also while a producer keeps adding.
#include "devices/compressed_frame.h"
#include "devices/frame_ring.h"

#include "runtime/buffer_recycler.h"
#include "runtime/dynamic_buffer.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A ring frame of the kind ('K' keyframe, 'P' predicted) with the number and a payload of size bytes,
// each the low byte of the number.
dvrCompressedFrameHandle ringFrame(char kind, std::int64_t sequence, std::uint32_t size = 8)
{
    std::vector<unsigned char> const bytes(size, static_cast<unsigned char>(sequence));
    dvrCompressedFrame frame;
    frame.sequence = sequence;
    frame.type = kind == 'K' ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME;
    frame.size = size;
    frame.data = bytes.data();
    dvrCompressedFrameHandle handle(new dvrCompressedFrameBuffer);
    handle->copyFrom(frame);
    return handle;
}

// Adds one frame per letter, numbered 10, 20, 30, ...; the record position is never moved by them.
void fillRing(dvrFrameRing& ring, std::string const& kinds)
{
    std::int64_t sequence = 0;
    for (char kind : kinds)
        ring.add(ringFrame(kind, sequence += 10), false);
}

// The kinds of the ring's frames as letters, oldest first.
std::string kinds(dvrFrameRing const& ring)
{
    std::string text;
    for (dvrCompressedFrameHandle const& frame : ring.frames())
        text += frame->isKeyframe() ? 'K' : 'P';
    return text;
}

} // namespace

SUITE(CompressedFrames)
{
    TEST(CommonBufferSizesArePowersOfTwo)
    {
        struct Case {
            std::uint32_t n;
            std::uint32_t size;
        } const cases[] = {{0, 1},           {1, 1},          {2, 2},
                           {3, 4},           {4, 4},          {5, 8},
                           {8, 8},           {35000, 65536},  {0x80000000U, 0x80000000U},
                           {0x80000001U, 0}, {0xFFFFFFFFU, 0}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.n), c.size, getCommonBufferSize(c.n));
    }

    TEST(FramesTakeRisingNumbersAndCopiesKeepThem)
    {
        dvrCompressedFrame const first;
        dvrCompressedFrame const second;
        CHECK(first.sequence > 0);
        CHECK(second.sequence > first.sequence);
        CHECK_EQUAL(int(dvrCodec::UNKNOWN_CODEC), int(first.codec));
        dvrCompressedFrame const copy = second;
        CHECK_EQUAL(second.sequence, copy.sequence);
    }

    // The copy owns its payload in recycled memory, which goes back when the buffer goes and is taken
    // again by the next buffer of that size.
    TEST(CopyHoldsItsOwnPayloadInRecycledMemory)
    {
        std::vector<unsigned char> payload(55);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<unsigned char>(i * 7);
        dvrCompressedFrame frame;
        frame.width = 320;
        frame.height = 240;
        frame.type = dvrCompressedFrame::IFRAME;
        frame.codec = dvrCodec::H264;
        frame.size = 55;
        frame.motion.fill(0xA5);
        frame.data = payload.data();
        frame.timestamp = dvrTime(123, 456);

        dvrBufferRecycler& recycler = dvrCompressedFrameBuffer::recycler();
        recycler.flushBuffers(true);
        for (int round = 0; round < 2; ++round) {
            {
                dvrCompressedFrameBuffer buffer;
                buffer.copyFrom(frame);
                CHECK_EQUAL(0u, recycler.getFreeBufCount());
                CHECK_EQUAL(frame.sequence, buffer.sequence);
                CHECK_EQUAL(int(dvrCodec::H264), int(buffer.codec));
                CHECK_EQUAL(320u, buffer.width);
                CHECK_EQUAL(240u, buffer.height);
                CHECK(buffer.isKeyframe());
                CHECK(buffer.motion == frame.motion);
                CHECK(buffer.timestamp == frame.timestamp);
                CHECK_EQUAL(64u, buffer.getCapacity());
                REQUIRE CHECK(buffer.data != frame.data);
                CHECK(std::equal(payload.begin(), payload.end(), buffer.data));
            }
            CHECK_EQUAL(1u, recycler.getFreeBufCount());
        }
        recycler.flushBuffers(true);
        CHECK_EQUAL(0u, recycler.getFreeBufCount());

        // Copying a record that points into the buffer itself keeps the payload.
        dvrCompressedFrameBuffer buffer;
        buffer.copyFrom(frame);
        dvrCompressedFrame const own = buffer;
        buffer.copyFrom(own);
        CHECK(std::equal(payload.begin(), payload.end(), buffer.data));
    }

    TEST(PayloadsWithoutBytesOrAboveTheLimitAreRefused)
    {
        std::vector<unsigned char> const bytes(16);
        struct Case {
            char const* name;
            std::uint32_t size;
            bool withData;
            bool copied;
        } const cases[] = {
            {"empty", 0, false, true},
            {"size without payload", 16, false, false},
            {"at the limit", dvrCompressedFrameBuffer::maxPayload, true, true},
            {"one byte above", dvrCompressedFrameBuffer::maxPayload + 1, true, false},
        };
        std::vector<unsigned char> large(dvrCompressedFrameBuffer::maxPayload + 1);
        for (Case const& c : cases) {
            dvrCompressedFrame frame;
            frame.size = c.size;
            frame.data = c.withData ? large.data() : nullptr;
            dvrCompressedFrameBuffer buffer;
            bool copied = true;
            try {
                buffer.copyFrom(frame);
            } catch (std::length_error const&) {
                copied = false;
            }
            CHECK_CASE(c.name, copied == c.copied);
            CHECK_CASE(c.name, copied || (buffer.data == nullptr && buffer.getCapacity() == 0));
        }
    }

    TEST(AdoptedBlocksAreKeptUncopiedAndReturnedOnce)
    {
        dvrBufferRecycler& recycler = dvrCompressedFrameBuffer::recycler();
        recycler.flushBuffers(true);
        struct Case {
            char const* name;
            std::uint32_t offset; // of the payload in the block of 128 bytes
            std::uint32_t size;
            bool kept;
        } const cases[] = {
            {"payload at the block's start", 0, 64, true},
            {"payload ending at the block's end", 28, 100, true},
            {"payload running past the block", 29, 100, false},
        };
        for (Case const& c : cases) {
            auto* const block = static_cast<unsigned char*>(recycler.allocBuffer(128));
            dvrCompressedFrame frame;
            frame.type = dvrCompressedFrame::IFRAME;
            frame.size = c.size;
            frame.data = block + c.offset;
            bool kept = true;
            {
                dvrCompressedFrameBuffer buffer;
                try {
                    buffer.adopt(frame, block, 128);
                } catch (std::length_error const&) {
                    kept = false;
                }
                CHECK_CASE(c.name, kept == c.kept);
                CHECK_CASE(c.name, !kept || (buffer.data == block + c.offset && buffer.getCapacity() == 128u));
                CHECK_CASE(c.name, kept || (buffer.data == nullptr && buffer.getCapacity() == 0));
            }
            // Back in the pool once, whether kept or refused.
            CHECK_CASE(c.name, recycler.getFreeBufCount() == 1u);
            recycler.flushBuffers(true);
        }
    }
}

SUITE(FrameRing)
{
    // Frames before the first keyframe stay until the second; each later keyframe keeps the previous
    // group of pictures.
    TEST(KeyframesKeepThePreviousAndTheCurrentGroup)
    {
        struct Step {
            char kind;
            char const* after;
        } const steps[] = {{'P', "P"},    {'P', "PP"},    {'K', "PPK"},  {'P', "PPKP"}, {'K', "KPK"},
                           {'P', "KPKP"}, {'P', "KPKPP"}, {'K', "KPPK"}, {'K', "KK"},   {'K', "KK"}};
        dvrFrameRing ring;
        std::int64_t sequence = 0;
        for (Step const& step : steps) {
            ring.add(ringFrame(step.kind, ++sequence), false);
            CHECK_CASE_EQUAL(std::string(step.after) + " at " + std::to_string(sequence), step.after, kinds(ring));
        }
    }

    // The record position moves back with every frame that leaves the front, not below 0, and onto a
    // keyframe when asked.
    TEST(RecordPositionFollowsTheFront)
    {
        struct Case {
            char const* name;
            std::size_t recorded; // frames taken for recording before the keyframe arrives
            bool move;
            std::uint32_t index; // the record position afterwards
            std::size_t taken;   // frames the next recording takes
        } const cases[] = {
            {"5 recorded, 8 removed", 5, false, 0, 6},
            {"12 recorded, 8 removed", 12, false, 4, 2},
            {"keyframe takes the position", 3, true, 5, 1},
        };
        for (Case const& c : cases) {
            dvrFrameRing ring;
            std::int64_t sequence = 0;
            std::size_t taken = 0;
            for (char kind : std::string("KPPPPPPPKPPPP")) {
                ring.add(ringFrame(kind, sequence += 10), false);
                if (ring.size() == c.recorded)
                    taken = ring.takeForRecording().size();
            }
            CHECK_CASE_EQUAL(c.name, c.recorded, taken);
            ring.add(ringFrame('K', 999), c.move);
            CHECK_CASE_EQUAL(c.name, 6u, ring.size());
            CHECK_CASE_EQUAL(c.name, c.index, ring.recordIndex());
            CHECK_CASE_EQUAL(c.name, c.taken, ring.takeForRecording().size());
            CHECK_CASE_EQUAL(c.name, ring.size(), std::size_t(ring.recordIndex()));
        }
    }

    TEST(StreamWithoutKeyframesIsBounded)
    {
        dvrFrameRing ring;
        for (std::size_t i = 0; i < dvrFrameRing::maxFrames + 10; ++i) {
            ring.add(ringFrame('P', std::int64_t(i) + 1, 1), false);
            if (i == 99)
                CHECK_EQUAL(100u, ring.takeForRecording().size());
        }
        CHECK_EQUAL(dvrFrameRing::maxFrames, ring.size());
        CHECK_EQUAL(90u, ring.recordIndex());
        CHECK_EQUAL(11, ring.frames().front()->sequence);
        ring.clear();
        CHECK_EQUAL(0u, ring.size());
        CHECK_EQUAL(0u, ring.recordIndex());
    }

    // Frames are numbered 10, 20, 30, ... oldest first.
    TEST(ConsumersTakeTheNextFrameOrTheNewestKeyframe)
    {
        struct Case {
            char const* name;
            char const* ring;
            long long consumer;
            long long expected; // 0: nothing
        } const cases[] = {
            {"empty ring", "", 0, 0},
            {"consumer holds the newest", "KPP", 30, 0},
            {"next frame", "KPP", 20, 30},
            {"newer keyframe wins", "PPKP", 10, 30},
            {"older keyframe held", "KPKP", 10, 30},
            {"newest keyframe held", "KPKP", 30, 40},
            {"start with 0", "KPKP", 0, 30},
            {"number in a gap", "KPKP", 25, 30},
            {"number from before a restart", "KPKP", 1000, 30},
            {"negative number", "KP", -5, 10},
            {"next frame without keyframe", "PPP", 10, 20},
            {"unknown number without keyframe", "PPP", 15, 0},
        };
        for (Case const& c : cases) {
            dvrFrameRing ring;
            fillRing(ring, c.ring);
            std::unique_lock<std::mutex> lock;
            std::optional<dvrCompressedFrame> const locked = ring.getLastBuffer(c.consumer, lock);
            CHECK_CASE(c.name, lock.owns_lock());
            CHECK_CASE_EQUAL(c.name, c.expected, locked ? locked->sequence : 0);
            // The lock already held is kept, not taken twice.
            std::optional<dvrCompressedFrame> const again = ring.getLastBuffer(c.consumer, lock);
            CHECK_CASE_EQUAL(c.name, c.expected, again ? again->sequence : 0);
            if (locked)
                CHECK_CASE(c.name, locked->data[0] == static_cast<unsigned char>(c.expected));
            lock.unlock();

            dvrDynamicBuffer<unsigned char> out;
            out.append(reinterpret_cast<unsigned char const*>("0123456789"), 10);
            std::optional<dvrCompressedFrame> const copied = ring.getLastBuffer(c.consumer, out);
            CHECK_CASE_EQUAL(c.name, c.expected, copied ? copied->sequence : 0);
            CHECK_CASE_EQUAL(c.name, copied ? 18u : 10u, out.getSize());
            if (copied) {
                CHECK_CASE(c.name, copied->data == out.getBuffer() + 10);
                CHECK_CASE(c.name, copied->data[7] == static_cast<unsigned char>(c.expected));
            }
        }
    }

    // A consumer polling while a producer adds sees numbers only rise, and reaches the last frame.
    TEST(ConsumerFollowsAProducer)
    {
        dvrFrameRing ring;
        constexpr int frames = 2000;
        std::atomic<bool> done = false;
        std::thread producer([&] {
            for (int i = 1; i <= frames; ++i)
                ring.add(ringFrame(i % 25 == 1 ? 'K' : 'P', i, 64), i % 25 == 1);
            done = true;
        });
        long long held = 0;
        int received = 0;
        bool rising = true;
        while (held != frames) {
            dvrDynamicBuffer<unsigned char> out;
            std::optional<dvrCompressedFrame> const next = ring.getLastBuffer(held, out);
            if (!next) {
                if (done.load() && !ring.getLastBuffer(held, out))
                    break;
                std::this_thread::yield();
                continue;
            }
            rising = rising && next->sequence > held && out.getSize() == 64 && next->data[0] == (next->sequence & 0xFF);
            held = next->sequence;
            ++received;
        }
        producer.join();
        CHECK(rising);
        CHECK_EQUAL(frames, held);
        CHECK(received > 0);
    }
}
