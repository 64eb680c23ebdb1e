// Tests of the RTSP client session against an independent server: the local GStreamer RTSP source,
// over UDP and over interleaved TCP, with Basic and Digest login, for H.264 with PCMU audio, MPEG-4
// and JPEG; the access units are reassembled and counted. Skipped, with a message, when the
// GStreamer modules are not installed.
#include "network/rtsp_reader.h"
#include "network/tests/local_rtsp_source.h"
#include "network/tests/rtp_access_units.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using dvr::testing::AccessUnitAssembler;
using dvr::testing::LocalRtspSource;
using namespace std::chrono_literals;

namespace {

// What one session received, counted per stream.
struct Received {
    // The codec is fixed for the life of the counters, so a test that opens the stream again
    // starts a new Received and the counts of two sessions never mix.
    explicit Received(AccessUnitAssembler::Codec codec) : video(codec) {}
    AccessUnitAssembler video;
    int audioPackets = 0;
    int foreignPackets = 0; // neither the video nor the audio stream's RTP (RTCP is not counted)
    bool readFailed = false;
};

// Reads packets until `units` whole video units (one a key unit) and, when asked, some audio have
// arrived, a read fails, or 15 s pass.
void receive(dvrRTSPReader& reader, RTSPTransportType transport, Received& got, int units, bool audio)
{
    // The deadline is looked at between reads only, so a read that blocks can overrun it by as
    // long as the reader's own time-out allows.
    auto const end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
        // Checked before each read, so nothing more is read once the goal is met. Units alone are
        // not enough: a stream of many units without a key unit goes on until the deadline. Audio
        // is counted even when `audio` is false, but then it is not waited for.
        if (got.video.units >= units && got.video.keyUnits >= 1 && (!audio || got.audioPackets >= 5))
            return;
        dvrDynamicBuffer<unsigned char> buffer;
        std::int16_t channel = -1;
        if (!reader.readPacket(buffer, channel, nullptr)) {
            got.readFailed = true;
            return;
        }
        // A successful read may bring no bytes, as with an empty interleaved frame. That is
        // neither a failure nor a packet, so the loop just goes round to the deadline again.
        if (buffer.getSize() == 0)
            continue;
        // Interleaved RTCP comes on channels of its own and is dropped before parsing, or it would
        // be counted as foreign.
        if (transport == RTSP_TRANSPORT_TCP && channel != reader.videoRtpChannel &&
            channel != reader.audioRtpChannel)
            continue;
        std::optional<dvr::testing::RtpPacket> const packet = dvr::testing::parseRtp(buffer.getBuffer(), buffer.getSize());
        if (!packet) {
            ++got.foreignPackets;
            continue;
        }
        // Over UDP both streams arrive alike: their payload types tell them apart.
        bool const isVideo = transport == RTSP_TRANSPORT_TCP ? channel == reader.videoRtpChannel
                                                             : packet->payloadType == reader.payloadtype;
        // Payload type 0 is the static RTP number of PCMU. Over TCP the channel has already
        // decided what is video, so a packet on the audio channel with another payload type ends
        // up as foreign.
        if (isVideo)
            got.video.add(*packet);
        else if (packet->payloadType == 0)
            ++got.audioPackets;
        else
            ++got.foreignPackets;
    }
}

std::string challengeText(wxString const& text)
{
    // The text is copied into the string before the temporary that utf8_str() returns is
    // destroyed.
    return std::string(text.utf8_str().data());
}

bool sourceReady(LocalRtspSource const& source)
{
    // A missing module makes the test return early and pass. Every test asks this before it uses
    // the source's port or URL.
    if (!source.missing().empty()) {
        std::printf("RTSP interop tests skipped: %s\n", source.missing().c_str());
        return false;
    }
    return true;
}

} // namespace

SUITE(RTSPInterop)
{
    TEST(EveryStreamOverUdpAndInterleavedWithBasicAndDigestLogin)
    {
        struct Case {
            char const* path;
            AccessUnitAssembler::Codec codec;
            // The number the reader must have taken from the stream description: 96 is from the
            // dynamic range, 26 is the static number of JPEG.
            int payloadType;
            // Serves twice: it tells the reader whether to set up the audio stream and tells
            // receive() whether to wait for audio packets.
            bool audio;
        };
        Case const streams[] = {
            {"/h264", AccessUnitAssembler::Codec::H264, 96, true},
            {"/mpeg4", AccessUnitAssembler::Codec::MPEG4, 96, false},
            {"/mjpeg", AccessUnitAssembler::Codec::JPEG, 26, false},
        };
        // One source serves the six sessions of a login type, three streams over two transports,
        // so each session must also leave the source fit for the next.
        for (char const* auth : {"basic", "digest"}) {
            LocalRtspSource source(auth);
            if (!sourceReady(source))
                return;
            REQUIRE CHECK(source.port() > 0);
            for (Case const& stream : streams) {
                for (RTSPTransportType const transport : {RTSP_TRANSPORT_UDP, RTSP_TRANSPORT_TCP}) {
                    std::string const name = std::string(auth) + " " + stream.path +
                                             (transport == RTSP_TRANSPORT_TCP ? " interleaved" : " udp");
                    // Starts empty, so the login can be made only after the source has sent its
                    // challenge. The reader keeps working with this string through the pointer,
                    // hence it is declared before the reader and outlives it.
                    wxString stored;
                    dvrRTSPReader reader(source.url(stream.path), "admin", "secret", &stored, transport, 554, "",
                                         stream.audio);
                    reader.setTimeouts(5000, 5000);
                    // Success here means only that the exchange has begun. DESCRIBE, SETUP and
                    // PLAY follow while receive() reads packets, so their failures show up as a
                    // failed read.
                    REQUIRE CHECK_CASE(name, reader.openStream());
                    Received got(stream.codec);
                    receive(reader, transport, got, 10, stream.audio);
                    CHECK_CASE(name, !got.readFailed);
                    // The state is 1 after openStream(), 2 once the session plays and 0 when it is
                    // closed.
                    CHECK_CASE_EQUAL(name, 2, reader.state);
                    CHECK_CASE_EQUAL(name, stream.payloadType, reader.payloadtype);
                    CHECK_CASE(name, challengeText(stored).starts_with(auth[0] == 'b' ? "Basic" : "Digest"));
                    CHECK_CASE(name, got.video.units >= 10);
                    CHECK_CASE(name, got.video.keyUnits >= 1);
                    CHECK_CASE_EQUAL(name, 0, got.foreignPackets);
                    if (stream.audio)
                        CHECK_CASE(name, got.audioPackets >= 5);
                    // Shows that the unit count rests on NAL units put together from several
                    // packets and not just on ones that fitted into a single packet.
                    if (stream.codec == AccessUnitAssembler::Codec::H264)
                        CHECK_CASE(name, got.video.fragmentedNals > 0);
                    if (stream.codec == AccessUnitAssembler::Codec::JPEG) {
                        // RTP carries the JPEG size in its payload header in steps of 8 pixels, so
                        // 320 by 240 travels as 40 and 30.
                        CHECK_CASE_EQUAL(name, 320, got.video.jpegWidth);
                        CHECK_CASE_EQUAL(name, 240, got.video.jpegHeight);
                    }
                    CHECK_CASE(name, reader.closeStream());
                }
            }
        }
    }

    TEST(TheSourceReceivesOurReceiverReportsOverUdpAndInterleaved)
    {
        // Without a login the reader below gets an empty user and password. Port 0 leaves the
        // choice to the source, so the port is known only from port().
        LocalRtspSource source("none", 0, "admin", "secret", true);
        if (!sourceReady(source))
            return;
        REQUIRE CHECK(source.port() > 0);
        struct Case {
            RTSPTransportType transport;
            std::uint32_t ssrc;
            char const* printed;
        };
        // The printed bytes are a receiver report without blocks: 80 is version 2 with a block
        // count of 0, c9 is packet type 201, 0001 is the length in 32-bit words less one, and the
        // SSRC follows. Each case has its own SSRC because one source serves both, and the first
        // report must not satisfy the second wait.
        Case const cases[] = {
            {RTSP_TRANSPORT_UDP, 0x5a5a0001, "rtcp 80c900015a5a0001"},
            {RTSP_TRANSPORT_TCP, 0x5a5a0002, "rtcp 80c900015a5a0002"},
        };
        for (Case const& c : cases) {
            wxString stored;
            dvrRTSPReader reader(source.url("/mjpeg"), "", "", &stored, c.transport, 554, "", false);
            reader.setTimeouts(5000, 5000);
            REQUIRE CHECK_CASE(c.printed, reader.openStream());
            Received got(AccessUnitAssembler::Codec::JPEG);
            // Two pictures are enough to prove that the session plays. A report can't be sent
            // before SETUP has settled where RTCP goes.
            receive(reader, c.transport, got, 2, false);
            REQUIRE CHECK_CASE_EQUAL(c.printed, 2, reader.state);
            CHECK_CASE(c.printed, reader.sendReceiverReport(c.ssrc));
            CHECK_CASE(c.printed, source.waitForOutput(c.printed, 5s));
            CHECK_CASE(c.printed, reader.closeStream());
        }
    }

    TEST(WrongPasswordNeverReachesPlay)
    {
        LocalRtspSource source("digest");
        if (!sourceReady(source))
            return;
        REQUIRE CHECK(source.port() > 0);
        wxString stored;
        dvrRTSPReader reader(source.url("/mjpeg"), "admin", "wrong", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
        reader.setTimeouts(3000, 1000);
        // Opening succeeds even with the wrong password, as the refusal arrives only while packets
        // are being read.
        REQUIRE CHECK(reader.openStream());
        Received got(AccessUnitAssembler::Codec::JPEG);
        receive(reader, RTSP_TRANSPORT_TCP, got, 1, false);
        // The read must fail by itself; running into the 15 s deadline would leave this flag
        // false.
        CHECK(got.readFailed);
        CHECK_EQUAL(0, reader.state);
        CHECK_EQUAL(0, got.video.units);
        CHECK_EQUAL("Unauthorized", challengeText(reader.statusText));
    }

    TEST(SourceStoppedMidStreamEndsTheReadAndAReconnectResumes)
    {
        // Interleaved media shares the RTSP connection, while UDP media has sockets of its own, so
        // the loss of the server is tried on both.
        for (RTSPTransportType const transport : {RTSP_TRANSPORT_TCP, RTSP_TRANSPORT_UDP}) {
            char const* const name = transport == RTSP_TRANSPORT_TCP ? "interleaved" : "udp";
            // Held by pointer so that the source can be replaced while the reader lives on.
            auto source = std::make_unique<LocalRtspSource>("digest");
            if (!sourceReady(*source))
                return;
            int const port = source->port();
            REQUIRE CHECK_CASE(name, port > 0);
            wxString stored;
            dvrRTSPReader reader(source->url("/h264"), "admin", "secret", &stored, transport, 554, "", true);
            reader.setTimeouts(3000, 3000);
            REQUIRE CHECK_CASE(name, reader.openStream());
            Received before(AccessUnitAssembler::Codec::H264);
            receive(reader, transport, before, 5, true);
            CHECK_CASE(name, !before.readFailed && before.video.units >= 5);
            // A copy, because the reconnect overwrites `stored` with the new challenge.
            wxString const firstChallenge = stored;

            source->stop();
            auto const stoppedAt = std::chrono::steady_clock::now();
            Received gone(AccessUnitAssembler::Codec::H264);
            // The goal of 1000 units is out of reach on purpose: packets still on their way are
            // read and counted, and then the read has to fail.
            receive(reader, transport, gone, 1000, false);
            CHECK_CASE(name, gone.readFailed);
            // The silence time-out is 3 s; the rest is leeway for a busy machine.
            CHECK_CASE(name, std::chrono::steady_clock::now() - stoppedAt < 5s);
            reader.closeStream();

            // The same reader, as its owner reconnects, against a source on the same port: the old
            // nonce is refused and the new challenge answered.
            source = std::make_unique<LocalRtspSource>("digest", port);
            // The reader still holds the first source's URL, so a source on any other port would
            // never be found.
            REQUIRE CHECK_CASE_EQUAL(name, port, source->port());
            REQUIRE CHECK_CASE(name, reader.openStream());
            Received after(AccessUnitAssembler::Codec::H264);
            receive(reader, transport, after, 5, true);
            CHECK_CASE(name, !after.readFailed);
            CHECK_CASE(name, after.video.units >= 5);
            // A changed text proves that the second login answered a fresh challenge instead of
            // reusing the old one.
            CHECK_CASE(name, stored != firstChallenge);
            reader.closeStream();
        }
    }
}
