// Tests of the RTP depacketiser: ordering by extended sequence number (reordering, duplicates, late
// packets, wrap-around, lost packets), H.264 single NAL units, STAP-A and FU-A with their parameter
// sets, MPEG-4 configurations, RTP/JPEG headers and tables, audio beside video, and the bounds on
// headers, extensions, tables and the size of a frame.
#include "cameras/rtp_depacketiser.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::int64_t nowMs = 1'700'000'000'000;

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (Bytes const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes const sc = {0, 0, 0, 1};

// One RTP packet; extra bytes (CSRC, extension) go between the fixed header and the payload.
struct Rtp {
    std::uint16_t seq = 0;
    std::uint32_t ts = 0;
    bool marker = false;
    Bytes payload;
    int pt = 96;
    Bytes extra = {};
    std::uint8_t flags = 0; // padding 0x20, extension 0x10, CSRC count
    Bytes bytes() const
    {
        Bytes out = {static_cast<unsigned char>(0x80 | flags), static_cast<unsigned char>((marker ? 0x80 : 0) | pt),
                     static_cast<unsigned char>(seq >> 8), static_cast<unsigned char>(seq),
                     static_cast<unsigned char>(ts >> 24), static_cast<unsigned char>(ts >> 16),
                     static_cast<unsigned char>(ts >> 8), static_cast<unsigned char>(ts), 0x12, 0x34, 0x56, 0x78};
        return concat({out, extra, payload});
    }
};

struct Collected {
    Bytes data;
    bool keyframe;
    bool first;
    dvrCodec::Type codec;
    std::int64_t timeMs;
};

class CollectingSink : public dvrRTPDepacketiser::Sink {
public:
    unsigned char* frameBuffer(std::uint32_t size) override
    {
        m_block.assign(size, 0xee);
        return m_block.data();
    }
    void frameReady(dvrRTPDepacketiser::Frame const& frame) override
    {
        bool const padded = frame.size + dvrRTPDepacketiser::framePadding == m_block.size() &&
                            Bytes(m_block.begin() + frame.size, m_block.end()) == Bytes(64, 0);
        paddingOk = paddingOk && padded && frame.data == m_block.data();
        frames.push_back({Bytes(frame.data, frame.data + frame.size), frame.keyframe, frame.firstKeyframe,
                          frame.codec, frame.time.toMilliSeconds()});
    }
    void audioReady(unsigned char const* payload, unsigned size) override
    {
        audio.emplace_back(payload, payload + size);
        audioAtFrames.push_back(frames.size());
    }
    void frameDropped() override { ++dropped; }

    std::vector<Collected> frames;
    std::vector<Bytes> audio;
    std::vector<std::size_t> audioAtFrames;
    int dropped = 0;
    bool paddingOk = true;

private:
    Bytes m_block;
};

struct Fixture {
    Fixture(dvrRTPDepacketiser::Session session = {})
    {
        depacketiser.reset();
        depacketiser.setSession(session);
    }
    dvrRTPDepacketiser::Result push(Rtp const& packet, int channel = -1)
    {
        Bytes const bytes = packet.bytes();
        return depacketiser.push(channel, bytes.data(), bytes.size(), nowMs);
    }
    void pushAll(std::vector<Rtp> const& packets, int channel = -1)
    {
        for (Rtp const& packet : packets)
            push(packet, channel);
    }
    CollectingSink sink;
    dvrRTPDepacketiser depacketiser{sink};
};

Bytes const idr = {0x65, 0x88, 0x01};
Bytes const slice = {0x41, 0x9a, 0x02};
Bytes const sps = {0x67, 0x42, 0x00, 0x1e};
Bytes const pps = {0x68, 0xce, 0x38};

} // namespace

SUITE(RTPDepacketiser)
{
    // How the H.264 packets of one access unit come out as one frame in Annex B form.
    TEST(H264FramesFromSingleUnitsAggregatesAndFragments)
    {
        Bytes const stap = concat({{0x78, 0, 4}, sps, {0, 3}, pps, {0, 3}, idr});
        struct Case {
            char const* name;
            Bytes config;
            std::vector<Rtp> packets;
            Bytes frame;
            bool keyframe;
        };
        Case const cases[] = {
            {"single IDR unit", {}, {{1, 900, true, idr}}, concat({sc, idr}), true},
            {"parameter sets before the IDR unit", {},
             {{1, 900, false, sps}, {2, 900, false, pps}, {3, 900, false, {0x06, 0x05}}, {4, 900, true, idr}},
             concat({sc, sps, sc, pps, sc, idr}), true},
            {"configuration of the session in front", {0, 0, 0, 1, 0x67, 0x99},
             {{1, 900, true, idr}}, concat({{0, 0, 0, 1, 0x67, 0x99}, sc, idr}), true},
            {"aggregate of parameter sets and IDR unit", {}, {{1, 900, true, stap}},
             concat({sc, sps, sc, pps, sc, idr}), true},
            {"fragmented IDR unit", {},
             {{1, 900, false, {0x7c, 0x85, 0xa1, 0xa2}}, {2, 900, false, {0x7c, 0x05, 0xa3}},
              {3, 900, true, {0x7c, 0x45, 0xa4}}},
             concat({sc, {0x65, 0xa1, 0xa2, 0xa3, 0xa4}}), true},
        };
        for (Case const& c : cases) {
            Fixture f;
            if (!c.config.empty())
                f.depacketiser.setConfiguration(c.config);
            f.pushAll(c.packets);
            REQUIRE CHECK_CASE_EQUAL(c.name, 1u, f.sink.frames.size());
            CHECK_CASE(c.name, f.sink.frames[0].data == c.frame);
            CHECK_CASE_EQUAL(c.name, c.keyframe, f.sink.frames[0].keyframe);
            CHECK_CASE(c.name, f.sink.frames[0].first);
            CHECK_CASE_EQUAL(c.name, int(dvrCodec::H264), int(f.sink.frames[0].codec));
            CHECK_CASE(c.name, f.sink.paddingOk);
        }
    }

    // Predicted frames before the first keyframe are dropped; a predicted frame afterwards gets only
    // the parameter sets that came with it.
    TEST(PredictedFramesWaitForAKeyframeAndCarryOnlyTheirOwnParameterSets)
    {
        Fixture f;
        f.pushAll({{1, 900, true, slice}, {2, 1800, false, sps}, {3, 1800, false, pps}, {4, 1800, true, idr},
                   {5, 2700, true, slice}, {6, 3600, false, sps}, {7, 3600, true, slice}});
        REQUIRE CHECK_EQUAL(3u, f.sink.frames.size());
        CHECK(f.sink.frames[0].data == concat({sc, sps, sc, pps, sc, idr}));
        CHECK(f.sink.frames[0].first);
        CHECK(f.sink.frames[1].data == concat({sc, slice}));
        CHECK(!f.sink.frames[1].keyframe && !f.sink.frames[1].first);
        CHECK(f.sink.frames[2].data == concat({sc, sps, sc, slice}));
    }

    // Delivery in sequence order whatever the arrival order, across the 16-bit wrap.
    TEST(OrderingByExtendedSequenceNumber)
    {
        auto const fragments = [](std::uint16_t first) {
            return std::vector<Rtp>{{first, 900, false, {0x7c, 0x85, 0x01}},
                                    {static_cast<std::uint16_t>(first + 1), 900, false, {0x7c, 0x05, 0x02}},
                                    {static_cast<std::uint16_t>(first + 2), 900, true, {0x7c, 0x45, 0x03}}};
        };
        Bytes const whole = concat({sc, {0x65, 0x01, 0x02, 0x03}});
        struct Case {
            char const* name;
            std::uint16_t first;
            std::vector<int> order; // indexes into the three fragments, -1 repeats the previous one
            std::size_t frames;
        };
        Case const cases[] = {
            {"in order", 10, {0, 1, 2}, 1},
            {"third before second", 10, {0, 2, 1}, 1},
            {"duplicates", 10, {0, 0, 1, -1, 2, -1}, 1},
            {"across the wrap", 65535, {0, 2, 1}, 1},
            // Started by the third: the first two are late, and the lone end fragment is no frame.
            {"earlier packets after the start", 10, {2, 0, 1}, 0},
        };
        for (Case const& c : cases) {
            Fixture f;
            std::vector<Rtp> const packets = fragments(c.first);
            int previous = 0;
            for (int index : c.order) {
                index = index < 0 ? previous : index;
                f.push(packets[static_cast<std::size_t>(index)]);
                previous = index;
            }
            REQUIRE CHECK_CASE_EQUAL(c.name, c.frames, f.sink.frames.size());
            if (c.frames == 1)
                CHECK_CASE(c.name, f.sink.frames[0].data == whole);
        }
    }

    TEST(ALostPacketHoldsLaterOnesUntilTheWindowIsFull)
    {
        Fixture f;
        f.push({1, 900, true, idr});
        // 2 is lost; 3 onwards are single-packet frames.
        std::uint16_t seq = 3;
        for (int i = 0; i < dvrRTPDepacketiser::maxHeldPackets; ++i, ++seq)
            f.push({seq, std::uint32_t(900 * seq), true, slice});
        CHECK_EQUAL(1u, f.sink.frames.size());
        f.push({seq, std::uint32_t(900 * seq), true, slice});
        CHECK_EQUAL(std::size_t(dvrRTPDepacketiser::maxHeldPackets) + 2, f.sink.frames.size());
        // The given-up packet is late when it comes after all.
        f.push({2, 1800, true, slice});
        CHECK_EQUAL(std::size_t(dvrRTPDepacketiser::maxHeldPackets) + 2, f.sink.frames.size());
    }

    // One stray packet far ahead does not hold up or discard the packets around it.
    TEST(AStrayPacketFarAheadDoesNotStallTheStream)
    {
        Fixture f;
        f.push({1, 900, true, idr});
        f.push({30000, 900, true, slice});
        for (std::uint16_t seq = 2; seq < 300; ++seq)
            f.push({seq, std::uint32_t(900 * seq), true, slice});
        CHECK_EQUAL(299u, f.sink.frames.size());
    }

    // A sender that restarts its numbering lower is followed after a run of late packets.
    TEST(ARestartedNumberingIsFollowed)
    {
        Fixture f;
        f.push({5000, 900, true, idr});
        for (std::uint16_t seq = 100; seq < 100 + dvrRTPDepacketiser::lateRestartCount; ++seq)
            f.push({seq, 1800, true, slice});
        CHECK_EQUAL(1u, f.sink.frames.size());
        f.push({200, 2700, true, slice});
        f.push({201, 3600, true, slice});
        CHECK_EQUAL(3u, f.sink.frames.size());
    }

    // A frame whose marker was lost ends when the next timestamp comes up; an audio packet between
    // neither ends nor changes it.
    TEST(FramesEndAtANewTimestampAndAudioPassesBeside)
    {
        dvrRTPDepacketiser::Session session;
        session.videoChannel = 0;
        session.audioChannel = 2;
        Fixture f(session);
        f.push({1, 900, false, {0x7c, 0x85, 0x01}}, 0);
        f.push({1, 5, true, {0xaa, 0xbb}, 0}, 2);
        f.push({2, 900, false, {0x7c, 0x45, 0x02}}, 0);
        f.push({7, 5, true, {0xcc}, 0}, 4); // neither the video nor the audio channel
        CHECK_EQUAL(0u, f.sink.frames.size());
        f.push({3, 1800, true, slice}, 0);
        REQUIRE CHECK_EQUAL(2u, f.sink.frames.size());
        CHECK(f.sink.frames[0].data == concat({sc, {0x65, 0x01, 0x02}}));
        CHECK(f.sink.frames[1].data == concat({sc, slice}));
        REQUIRE CHECK_EQUAL(1u, f.sink.audio.size());
        CHECK(f.sink.audio[0] == (Bytes{0xaa, 0xbb}));
        CHECK_EQUAL(0u, f.sink.audioAtFrames[0]);
    }

    // Over UDP audio and video share the channel; the payload type tells them apart, so each keeps
    // its own numbering.
    TEST(UdpAudioIsToldApartByPayloadType)
    {
        dvrRTPDepacketiser::Session session;
        session.videoPayloadType = 96;
        session.udpAudio = true;
        Fixture f(session);
        f.push({100, 900, true, idr});
        f.push({7, 5, false, {0x01}, 0});
        f.push({8, 6, false, {0x02}, 0});
        f.push({101, 1800, true, slice});
        CHECK_EQUAL(2u, f.sink.frames.size());
        CHECK_EQUAL(2u, f.sink.audio.size());
    }

    TEST(Mpeg4KeyframesGetTheStreamConfiguration)
    {
        Bytes const vol = {0x00, 0x00, 0x01, 0x20, 0x08, 0x01};
        Bytes const intra = {0x00, 0x00, 0x01, 0xb6, 0x10, 0x77};
        Bytes const predicted = {0x00, 0x00, 0x01, 0xb6, 0x50, 0x66};
        Fixture f;
        f.depacketiser.setConfiguration({0x00, 0x00, 0x01, 0x20, 0x99});
        f.pushAll({{1, 900, false, intra}, {2, 900, true, {0x12, 0x34}}, {3, 1800, true, predicted},
                   {4, 2700, true, concat({vol, {0, 0}, intra})}, {5, 3600, true, intra}});
        REQUIRE CHECK_EQUAL(4u, f.sink.frames.size());
        CHECK(f.sink.frames[0].data == concat({{0x00, 0x00, 0x01, 0x20, 0x99}, intra, {0x12, 0x34}}));
        CHECK(f.sink.frames[0].keyframe);
        CHECK_EQUAL(int(dvrCodec::MPEG4), int(f.sink.frames[0].codec));
        CHECK(f.sink.frames[1].data == predicted);
        CHECK(!f.sink.frames[1].keyframe);
        // A keyframe carrying its own configuration replaces the stored one, which the next keyframe
        // without one gets.
        CHECK(f.sink.frames[2].keyframe);
        CHECK(f.sink.frames[3].data == concat({vol, vol, intra}));
    }

    TEST(JpegFramesGetARebuiltHeader)
    {
        // Width 10 and height 8 in units of 8 pixels.
        auto const jpeg = [](std::uint32_t offset, int type, int q, Bytes rest) {
            return concat({{0, static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 8),
                            static_cast<unsigned char>(offset), static_cast<unsigned char>(type),
                            static_cast<unsigned char>(q), 10, 8},
                           rest});
        };
        Bytes const scan1 = {0x11, 0x22};
        Bytes const scan2 = {0x33, 0xff, 0xd9};
        Bytes const tables = concat({{0, 0, 0, 128}, Bytes(64, 3), Bytes(64, 4)});
        struct Case {
            char const* name;
            std::vector<Rtp> packets;
            int headerLength; // 0: no frame
            Bytes lumaTable;
        };
        Case const cases[] = {
            {"standard tables", {{1, 900, false, jpeg(0, 1, 50, scan1), 26}, {2, 900, true, jpeg(2, 1, 50, scan2), 26}},
             623, {}},
            {"restart interval",
             {{1, 900, false, jpeg(0, 65, 50, concat({{0, 16, 0xff, 0xff}, scan1})), 26},
              {2, 900, true, jpeg(2, 65, 50, concat({{0, 16, 0xff, 0xff}, scan2})), 26}},
             629, {}},
            {"tables in the packet",
             {{1, 900, false, jpeg(0, 1, 255, concat({tables, scan1})), 26}, {2, 900, true, jpeg(2, 1, 255, scan2), 26}},
             623, Bytes(64, 3)},
            {"16-bit tables", {{1, 900, true, jpeg(0, 1, 255, concat({{0, 3, 1, 0}, Bytes(256, 1), scan1, scan2})), 26}},
             623, Bytes(64, 255)},
            {"tables longer than the packet", {{1, 900, true, jpeg(0, 1, 255, concat({{0, 0, 0, 200}, scan1})), 26}}, 0,
             {}},
            {"tables shorter than announced precision", {{1, 900, true, jpeg(0, 1, 255, concat({{0, 1, 0, 128}, Bytes(128, 1), scan1})), 26}},
             0, {}},
            {"unknown precision", {{1, 900, true, jpeg(0, 1, 255, concat({{0, 4, 0, 128}, Bytes(128, 1), scan1})), 26}}, 0,
             {}},
            {"restart header cut short", {{1, 900, true, jpeg(0, 65, 50, {0, 16, 0xff}), 26}}, 0, {}},
            {"payload shorter than its header", {{1, 900, true, {0, 0, 0, 0, 1, 50, 10}, 26}}, 0, {}},
            {"first fragment lost", {{2, 900, true, jpeg(2, 1, 50, scan2), 26}}, 0, {}},
        };
        for (Case const& c : cases) {
            Fixture f;
            f.pushAll(c.packets);
            if (c.headerLength == 0) {
                CHECK_CASE_EQUAL(c.name, 0u, f.sink.frames.size());
                CHECK_CASE(c.name, f.sink.dropped > 0);
                continue;
            }
            REQUIRE CHECK_CASE_EQUAL(c.name, 1u, f.sink.frames.size());
            Collected const& frame = f.sink.frames[0];
            CHECK_CASE(c.name, frame.keyframe);
            CHECK_CASE_EQUAL(c.name, int(dvrCodec::MJPG), int(frame.codec));
            std::size_t const header = static_cast<std::size_t>(c.headerLength);
            REQUIRE CHECK_CASE(c.name, frame.data.size() == header + 5);
            CHECK_CASE(c.name, Bytes(frame.data.begin() + long(header), frame.data.end()) == concat({scan1, scan2}));
            CHECK_CASE(c.name, frame.data[0] == 0xff && frame.data[1] == 0xd8);
            // Height 64 and width 80 in the frame header, after SOI, APP0, DRI and two DQT segments.
            long const sof = 20 + long(header - 623) + 138;
            CHECK_CASE(c.name, (Bytes(frame.data.begin() + sof + 5, frame.data.begin() + sof + 9) == Bytes{0, 64, 0, 80}));
            if (!c.lumaTable.empty()) {
                Bytes const luma(frame.data.begin() + 25, frame.data.begin() + 89);
                CHECK_CASE(c.name, luma == c.lumaTable);
            }
        }
    }

    // A header, CSRC list or extension longer than the packet drops the packet and the frame in
    // progress; the connection goes on. Shorter than a fixed header ends it.
    TEST(HeaderBounds)
    {
        Bytes const fuEnd = {0x7c, 0x45, 0x02};
        struct Case {
            char const* name;
            Rtp packet;
            bool frame;
        };
        Case const cases[] = {
            {"plain", {1, 900, true, fuEnd}, true},
            {"CSRC and extension", {1, 900, true, fuEnd, 96, {0, 0, 0, 1, 0xbe, 0xde, 0, 1, 9, 9, 9, 9}, 0x11}, true},
            {"padding", {1, 900, true, concat({fuEnd, {0, 0, 3}}), 96, {}, 0x20}, true},
            {"CSRC list past the end", {1, 900, true, {}, 96, {0, 0, 0, 1}, 0x02}, false},
            {"extension length past the end", {1, 900, true, {}, 96, {0xbe, 0xde, 0x40, 0x00}, 0x10}, false},
            {"extension header cut", {1, 900, true, {}, 96, {0xbe, 0xde}, 0x10}, false},
            {"padding longer than the packet", {1, 900, true, {0x7c, 0xff}, 96, {}, 0x20}, false},
        };
        for (Case const& c : cases) {
            Fixture f;
            f.push({0, 900, false, {0x7c, 0x85, 0x01}});
            CHECK_CASE(c.name, f.push(c.packet) == dvrRTPDepacketiser::Result::TAKEN);
            CHECK_CASE_EQUAL(c.name, c.frame ? 1u : 0u, f.sink.frames.size());
            CHECK_CASE_EQUAL(c.name, c.frame ? 0 : 1, f.sink.dropped);
            if (c.frame)
                CHECK_CASE(c.name, f.sink.frames[0].data == concat({sc, {0x65, 0x01, 0x02}}));
            // The session goes on.
            f.push({2, 1800, true, idr});
            CHECK_CASE_EQUAL(c.name, c.frame ? 2u : 1u, f.sink.frames.size());
        }
        Fixture f;
        Bytes const shortPacket(11, 0x80);
        CHECK(f.depacketiser.push(-1, shortPacket.data(), shortPacket.size(), nowMs) ==
              dvrRTPDepacketiser::Result::TOO_SHORT);
    }

    // Frame times follow the RTP clock from the first packet on, and start again at the clock when
    // the stream runs more than a second ahead of it or falls behind.
    TEST(FrameTimesFollowTheRtpClock)
    {
        Fixture f;
        auto const at = [&f](std::uint16_t seq, std::uint32_t ts, std::int64_t now) {
            Bytes const bytes = Rtp{seq, ts, true, seq == 1 ? idr : slice}.bytes();
            f.depacketiser.push(-1, bytes.data(), bytes.size(), now);
            return f.sink.frames.back().timeMs;
        };
        CHECK_EQUAL(nowMs, at(1, 90000, nowMs));
        CHECK_EQUAL(nowMs + 400, at(2, 90000 + 36000, nowMs));
        CHECK_EQUAL(nowMs + 10, at(3, 90000 + 900000, nowMs + 10));
        CHECK_EQUAL(nowMs + 20, at(4, 90000, nowMs + 20));
    }

    // A unit that never ends, in large fragments or in many small ones, is dropped once it passes a
    // frame's bound; the rest of its packets are discarded without being kept, the next frame comes
    // out whole, and each kind of drop is logged once.
    TEST(FramesPastTheirBoundsAreDroppedAndTheirRestDiscarded)
    {
        struct Case {
            char const* name;
            std::size_t fragmentBytes;
            std::size_t fragments; // middle fragments, past the bound
            char const* logged;
        } const cases[] = {
            {"too many bytes", 1400, dvrRTPDepacketiser::maxFrameBytes / 1400 + 50, "more than 10485760 bytes"},
            {"too many packets", 1, dvrRTPDepacketiser::maxFramePackets + 50, "more than 16384 packets"},
        };
        for (Case const& c : cases) {
            dvr::testing::LogCapture log;
            Fixture f;
            std::uint16_t seq = 1;
            // Twice the endless unit, each ended at last by its end fragment, then a good frame.
            for (std::uint32_t ts : {900u, 1800u}) {
                f.push({seq++, ts, false, {0x7c, 0x85, 0xa1}});
                Bytes const middle = concat({{0x7c, 0x05}, Bytes(c.fragmentBytes, 0xa2)});
                for (std::size_t i = 0; i < c.fragments; ++i)
                    f.push({seq++, ts, false, middle});
                f.push({seq++, ts, true, {0x7c, 0x45, 0xa4}});
            }
            f.push({seq++, 2700, true, idr});
            REQUIRE CHECK_CASE_EQUAL(c.name, 1u, f.sink.frames.size());
            CHECK_CASE(c.name, f.sink.frames[0].data == concat({sc, idr}));
            CHECK_CASE_EQUAL(c.name, 2, f.sink.dropped);
            std::size_t warnings = 0;
            for (dvr::testing::LogCapture::Message const& message : log.messages())
                warnings += message.text.find(c.logged) != std::string::npos ? 1 : 0;
            CHECK_CASE_EQUAL(c.name, 1u, warnings);
        }
    }
}
