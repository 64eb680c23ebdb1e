// Fuzzes the depacketiser with RTP packets as a camera session delivers them: the first byte sets up
// the session (bit 0: interleaved, video on channel 0 and audio on channel 2, else UDP; bit 1: audio
// over UDP told apart by payload type; bit 2: a stream configuration; bits 3-7: the video payload
// type, 0 for unknown, 26 for JPEG), the rest is a run of packets, each a channel byte (signed), a
// 16-bit little-endian length and that many bytes (the last one cut at the end of the input). Every
// frame must lie within the block it was given, followed by its zero padding, and be no larger than
// what the packets and the rebuilt headers can make, nor than a frame's bound allows.
#include "cameras/rtp_depacketiser.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class CheckingSink : public dvrRTPDepacketiser::Sink {
public:
    unsigned char* frameBuffer(std::uint32_t size) override
    {
        m_block.assign(size, 0xee);
        return m_block.data();
    }
    void frameReady(dvrRTPDepacketiser::Frame const& frame) override
    {
        FUZZ_CHECK(frame.data == m_block.data());
        FUZZ_CHECK(std::size_t(frame.size) + dvrRTPDepacketiser::framePadding == m_block.size());
        FUZZ_CHECK(std::all_of(m_block.begin() + frame.size, m_block.end(), [](unsigned char b) { return b == 0; }));
        // Configuration, two parameter sets, then per packet its payload and at most one rebuilt
        // JPEG header or a start code with a NAL header byte, or for an aggregate its units with
        // the configuration in front of each keyframe unit.
        FUZZ_CHECK(frame.size <= limit);
        // The packets a frame holds are bounded; only the stored configuration and parameter sets
        // come on top.
        FUZZ_CHECK(frame.size <= dvrRTPDepacketiser::maxFrameBytes + 1024 + 2 * (65535 + 4));
        FUZZ_CHECK(frame.codec == dvrCodec::H264 || frame.codec == dvrCodec::MPEG4 || frame.codec == dvrCodec::MJPG);
    }
    void audioReady(unsigned char const* payload, unsigned size) override
    {
        FUZZ_CHECK(size == 0 || payload != nullptr);
        sum += size != 0 ? payload[0] + payload[size - 1] : 0;
    }

    std::uint64_t limit = 0;
    unsigned sum = 0;

private:
    std::vector<unsigned char> m_block;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::start();
    if (size < 1)
        return 0;
    CheckingSink sink;
    dvrRTPDepacketiser depacketiser(sink);
    depacketiser.reset();
    dvrRTPDepacketiser::Session session;
    bool const interleaved = (data[0] & 1) != 0;
    session.videoChannel = interleaved ? 0 : -1;
    session.audioChannel = interleaved ? 2 : -1;
    session.udpAudio = (data[0] & 2) != 0;
    session.videoPayloadType = data[0] >> 3;
    session.width = 320;
    session.height = 240;
    depacketiser.setSession(session);
    std::uint64_t const configSize = (data[0] & 4) != 0 ? 37 : 0;
    if (configSize != 0)
        depacketiser.setConfiguration(std::vector<unsigned char>(configSize, 0x01));

    std::uint64_t pushed = 0;
    std::uint64_t packets = 0;
    std::int64_t now = 1'700'000'000'000;
    for (std::size_t at = 1; at + 3 <= size;) {
        int const channel = static_cast<std::int8_t>(data[at]);
        std::size_t const length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        at += 3;
        pushed += length;
        ++packets;
        // The configuration (at most 1024 bytes once a keyframe carried one), two parameter sets of
        // at most a packet with a start code, every packet's bytes with a prefix of at most a JPEG
        // header or a configuration, and an aggregate's units (two bytes each at least) each with a
        // start code and the configuration.
        std::uint64_t const configuration = std::max<std::uint64_t>(configSize, 1024);
        sink.limit = configuration + 2 * (65535 + 4) + pushed * (1 + (configuration + 4) / 2) +
                     packets * (configuration + jpegHeaderMaxLength + 5);
        depacketiser.push(channel, data + at, length, now);
        at += length;
        now += 7;
    }
    return 0;
}
