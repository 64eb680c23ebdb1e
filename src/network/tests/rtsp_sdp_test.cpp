// Tests of session description parsing (H.264, MPEG-4, MJPEG with PCMU audio) and of the transport
// values of SETUP: port pool, interleaved channels and Transport headers.
#include "network/rtsp_sdp.h"
#include "network/rtsp_text.h"
#include "network/rtsp_transport.h"
#include "network/udp_socket.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The copy is made while the temporary buffer of utf8_str() still lives, so the caller keeps no
// pointer into it. CHECK_EQUAL then compares a std::string with a literal by content.
std::string sdpText(wxString const& text)
{
    return std::string(text.utf8_str().data());
}

// Only the first profile_raw_size bytes count as output, so whatever lies behind them in the array
// is left out of the comparison. A size of 0 gives an empty vector.
std::vector<std::uint8_t> raw(SDPoutput const& sdp)
{
    return {sdp.profile_raw.begin(), sdp.profile_raw.begin() + sdp.profile_raw_size};
}

char const* const baseUri = "rtsp://192.0.2.1:554/";

// The control line comes last on purpose: tests insert or append lines around it, and what follows
// it is treated differently from what precedes it.
char const* const videoH264 = "m=video 0 RTP/AVP 96\r\n"
                              "a=rtpmap:96 H264/90000\r\n"
                              "a=fmtp:96 packetization-mode=1;profile-level-id=420028;"
                              "sprop-parameter-sets=Z0IAKOkAoAyy,aM4xUg==\r\n"
                              "a=control:track1\r\n";
// There is no rtpmap line here, and the payload type is 0. A parser that let audio overwrite the
// video's payload type would show 0 instead of 96.
char const* const audioTrack2 = "m=audio 0 RTP/AVP 0\r\n"
                                "a=control:track2\r\n";
// The control line here stands before any media line, so it belongs to the whole session. The "*"
// must not turn up in the setup path of a track.
char const* const session = "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=Session\r\nt=0 0\r\na=control:*\r\n";

// Each call fills a new SDPoutput, so no field can carry over from an earlier text. Without
// headers the paths are built on baseUri.
SDPoutput parse(std::string const& text, RTSPAttributeList const& headers = {})
{
    SDPoutput sdp;
    parseSdp(sdp, baseUri, wxString::FromUTF8(text), headers);
    return sdp;
}

} // namespace

SUITE(RTSPSdp)
{
    TEST(H264WithParameterSetsAndAudio)
    {
        // Each parameter set is preceded by the start code 0, 0, 0, 1: 4 + 9 bytes for the first
        // set and 4 + 4 for the second, 21 in all.
        std::vector<std::uint8_t> const expectedRaw = {0,    0,    0, 1, 0x67, 0x42, 0x00, 0x28, 0xe9, 0x00, 0xa0,
                                                       0x0c, 0xb2, 0, 0, 0,    1,    0x68, 0xce, 0x31, 0x52};
        // Video first, audio first: the same result.
        for (std::string const& text :
             {std::string(session) + videoH264 + audioTrack2, std::string(session) + audioTrack2 + videoH264}) {
            SDPoutput const sdp = parse(text);
            CHECK_EQUAL("RAW", sdpText(sdp.profile_config));
            CHECK_EQUAL("rtsp://192.0.2.1:554/track1", sdpText(sdp.videoSetupPath));
            CHECK_EQUAL("rtsp://192.0.2.1:554/track2", sdpText(sdp.audioSetupPath));
            // The three numbers are the byte pairs of profile-level-id=420028: 0x42 is 66, 0x00 is
            // 0 and 0x28 is 40.
            CHECK_EQUAL(66, sdp.h264.profile_idc);
            CHECK_EQUAL(0, sdp.h264.profile_iop);
            CHECK_EQUAL(40, sdp.h264.level_idc);
            CHECK(!sdp.xDimensionsWidth && !sdp.xDimensionsHeight);
            CHECK(expectedRaw == raw(sdp));
            // In the second text the audio section with payload type 0 comes first, yet the
            // video's 96 is the one reported.
            CHECK_EQUAL(96, sdp.payloadtype);
        }
    }

    TEST(WithoutFmtpAndWithPictureSize)
    {
        std::string plain = std::string(session) + videoH264 + audioTrack2;
        // The second argument of erase is a count, hence the subtraction. It removes exactly the
        // fmtp line and leaves rtpmap and control in place.
        plain.erase(plain.find("a=fmtp"), plain.find("a=control:track1") - plain.find("a=fmtp"));
        SDPoutput const bare = parse(plain);
        CHECK(bare.profile_config.empty());
        CHECK_EQUAL(0, bare.h264.profile_idc + bare.h264.profile_iop + bare.h264.level_idc);
        CHECK_EQUAL(0u, bare.profile_raw_size);
        CHECK_EQUAL("rtsp://192.0.2.1:554/track1", sdpText(bare.videoSetupPath));
        CHECK_EQUAL(96, bare.payloadtype);

        std::string sized = std::string(session) + videoH264 + audioTrack2;
        // The size line goes in before the video's control line, because after that line it is no
        // longer taken, as the "late" text below shows.
        sized.insert(sized.find("a=control:track1"), "a=x-dimensions:1280,720\r\n");
        SDPoutput const withSize = parse(sized);
        // REQUIRE ends the test when the check fails, so the two dereferences below run only with
        // both values present.
        REQUIRE CHECK(withSize.xDimensionsWidth && withSize.xDimensionsHeight);
        CHECK_EQUAL(1280, *withSize.xDimensionsWidth);
        CHECK_EQUAL(720, *withSize.xDimensionsHeight);
        CHECK_EQUAL("RAW", sdpText(withSize.profile_config));

        // Not numbers, or after the control line: not taken.
        std::string late = std::string(session) + videoH264 + "a=x-dimensions:1280,720\r\n";
        CHECK(!parse(late).xDimensionsWidth);
        // "wide," fails on both sides of the comma: the width is not a number and the height is
        // empty, so neither may be set.
        std::string bad = std::string("m=video 0 RTP/AVP 26\r\na=x-dimensions:wide,\r\na=control:v\r\n");
        CHECK(!parse(bad).xDimensionsWidth);
        CHECK(!parse(bad).xDimensionsHeight);
    }

    TEST(CameraWithPcmuAudioAndProfileAsLastParameter)
    {
        // The media lines end in a bare LF while the session lines before them end in CR LF, so
        // both line ends must work within one text.
        std::string const text = std::string(session) +
                                 "m=video 0 RTP/AVP 96\n"
                                 "a=rtpmap:96 H264/90000\n"
                                 "a=fmtp:96 packetization-mode=0;sprop-parameter-sets=Z00AHpW4LASaEAAAjKAAFfkIQA==,"
                                 "aO48gA==;profile-level-id=4D0014\n"
                                 "a=control:trackID=video\n"
                                 "m=audio 0 RTP/AVP 0\n"
                                 "a=rtpmap:0 PCMU/8000\n"
                                 "a=control:trackID=audio\n";
        std::vector<std::uint8_t> const expectedRaw = {0,    0,    0,    1,    0x67, 0x4d, 0x00, 0x1e, 0x95, 0xb8, 0x2c,
                                                       0x04, 0x9a, 0x10, 0x00, 0x00, 0x8c, 0xa0, 0x00, 0x15, 0xf9, 0x08,
                                                       0x40, 0,    0,    0,    1,    0x68, 0xee, 0x3c, 0x80};
        SDPoutput const sdp = parse(text);
        // The control value itself holds an "=", and all of "trackID=video" has to reach the path,
        // not just the part before or after that sign.
        CHECK_EQUAL("rtsp://192.0.2.1:554/trackID=video", sdpText(sdp.videoSetupPath));
        CHECK_EQUAL("rtsp://192.0.2.1:554/trackID=audio", sdpText(sdp.audioSetupPath));
        // The profile ends at its line end even as the last parameter.
        CHECK_EQUAL(77, sdp.h264.profile_idc);
        CHECK_EQUAL(0, sdp.h264.profile_iop);
        // The level is 0x14 = 20 from profile-level-id=4D0014, although the first parameter set
        // carries 0x1e (30) in the same place. The h264 fields thus follow the fmtp parameter and
        // not the decoded set.
        CHECK_EQUAL(20, sdp.h264.level_idc);
        CHECK(expectedRaw == raw(sdp));
        CHECK_EQUAL(96, sdp.payloadtype);
    }

    TEST(Mpeg4ConfigAndMjpeg)
    {
        std::string const mpeg4 = "m=video 0 RTP/AVP 96\r\n"
                                  "a=rtpmap:96 MP4V-ES/90000\r\n"
                                  "a=fmtp:96 profile-level-id=1;config=000001B001000001B58913000001000000012000C48D8"
                                  "800F50A041E1463000001B24C61766335382E35342E313030\r\n"
                                  "a=control:rtsp://192.0.2.9/stream=0\r\n";
        SDPoutput const sdp = parse(mpeg4);
        CHECK_EQUAL("000001B001000001B58913000001000000012000C48D8800F50A041E1463000001B24C61766335382E35342E313030",
                    sdpText(sdp.profile_config));
        // A control value that is a full URI replaces the base entirely, including its host,
        // instead of being appended to it.
        CHECK_EQUAL("rtsp://192.0.2.9/stream=0", sdpText(sdp.videoSetupPath));
        CHECK(sdp.audioSetupPath.empty());
        // The MPEG-4 fmtp line has a profile-level-id too, here just "1", and it must not be read
        // as an H.264 profile.
        CHECK_EQUAL(0, sdp.h264.profile_idc);

        // MJPEG has a static payload type and no configuration; the base comes from Content-Base.
        RTSPAttributeList headers;
        // The name is given in lower case to show that the header is found whatever its spelling.
        headers.set("content-base", "rtsp://192.0.2.7/mjpeg");
        SDPoutput const jpeg = parse("m=video 0 RTP/AVP 26\r\na=rtpmap:26 JPEG/90000\r\na=control:v\r\n", headers);
        CHECK_EQUAL("rtsp://192.0.2.7/mjpeg", sdpText(jpeg.path));
        // This base has no slash at its end, so one is put in before "v". The Content-Location
        // below ends in a slash already and gets no second one.
        CHECK_EQUAL("rtsp://192.0.2.7/mjpeg/v", sdpText(jpeg.videoSetupPath));
        CHECK(jpeg.profile_config.empty());
        CHECK_EQUAL(26, jpeg.payloadtype);

        RTSPAttributeList location;
        location.set("Content-Location", "rtsp://192.0.2.8/x/");
        CHECK_EQUAL("rtsp://192.0.2.8/x/v",
                    sdpText(parse("m=video 0 RTP/AVP 26\na=control:v\n", location).videoSetupPath));
    }

    TEST(OversizedOrBrokenParameterSetsStoreNothing)
    {
        // Over the 2048-byte work area: nothing of it is kept, the config text stays.
        std::string big = "m=video 0 RTP/AVP 96\r\na=fmtp:96 config=00AB;sprop-parameter-sets=";
        // Twenty pieces of 200 characters decode to 150 bytes each. With the 4-byte start codes
        // that is 20 * 154 = 3080 bytes, and the fourteenth piece already passes 2048.
        for (int i = 0; i < 20; ++i)
            big += std::string(200, 'A') + ",";
        big += "\r\n";
        SDPoutput const over = parse(big);
        CHECK_EQUAL(0u, over.profile_raw_size);
        CHECK_EQUAL("00AB", sdpText(over.profile_config));

        // A piece that is not base64 is skipped; an empty inner piece adds a start code alone.
        SDPoutput const mixed = parse("a=fmtp:96 sprop-parameter-sets=Z0I*,,aM4xUg==,,\r\n");
        std::vector<std::uint8_t> const expected = {0, 0, 0, 1, 0, 0, 0, 1, 0x68, 0xce, 0x31, 0x52};
        // The broken "Z0I*" leaves not even a start code, the empty piece after it gives the first
        // four bytes, and "aM4xUg==" gives the other eight. The empty pieces at the end add
        // nothing.
        CHECK(expected == raw(mixed));

        SDPoutput const empty = parse("");
        CHECK_EQUAL(baseUri, sdpText(empty.path));
        CHECK_EQUAL(0, empty.payloadtype);
    }

    TEST(PortPoolHandsOutTheSmallestFreePort)
    {
        int const p = reserveUDPPort();
        int const q = reserveUDPPort();
        CHECK(p >= 12000);
        CHECK_EQUAL(p + 1, q);
        // With p free and q still held, the next reservation has to go back to p instead of moving
        // on past q.
        releaseUDPPort(p);
        CHECK_EQUAL(p, reserveUDPPort());
        releaseUDPPort(p);
        releaseUDPPort(q);

        // A port another program has bound is passed over.
        std::unique_ptr<dvrUDPSocket> const holder(dvrUDPSocket::create(p, "127.0.0.1", dvrUDPSocket::UNICAST));
        // Without a bound socket on p the checks below would prove nothing, so the test stops
        // here. The holder keeps the port bound until the test ends.
        REQUIRE CHECK(holder->isValid());
        int const next = reserveUDPPort();
        CHECK(next != p);
        CHECK(next >= 12000);
        releaseUDPPort(next);
    }

    TEST(TransportHeadersAndChannels)
    {
        RTSPTransport tcp(true);
        // Channel pairs are given in the order of these calls: the first stream gets 0-1 and the
        // second 2-3.
        tcp.assignChannels(dvr::MediaType::VIDEO);
        tcp.assignChannels(dvr::MediaType::AUDIO);
        CHECK_EQUAL("RTP/AVP/TCP;unicast;interleaved=0-1", sdpText(tcp.createTransportString(dvr::MediaType::VIDEO)));
        CHECK_EQUAL("RTP/AVP/TCP;unicast;interleaved=2-3", sdpText(tcp.createTransportString(dvr::MediaType::AUDIO)));
        // The server's numbers win; a cleared stream asks anew.
        tcp.setChannels(dvr::MediaType::VIDEO, 6, 7);
        // Neither 300 nor -1 fits the single byte that carries the channel in an interleaved
        // frame, so the audio stream keeps its earlier 2.
        tcp.setChannels(dvr::MediaType::AUDIO, 300, -1);
        CHECK_EQUAL(6, tcp.channel(dvr::MediaType::VIDEO, false));
        CHECK_EQUAL(2, tcp.channel(dvr::MediaType::AUDIO, false));
        tcp.clearChannels();
        // Audio now comes first after the clearing and so gets 0-1, which shows that the count
        // restarts as well.
        tcp.assignChannels(dvr::MediaType::AUDIO);
        CHECK_EQUAL("RTP/AVP/TCP;unicast;interleaved=0-1", sdpText(tcp.createTransportString(dvr::MediaType::AUDIO)));

        // Over UDP video and audio get ports of their own, given back with the transport.
        int first = 0;
        {
            RTSPTransport udp(false);
            first = udp.clientRtpPort(dvr::MediaType::VIDEO);
            CHECK_EQUAL(first + 1, udp.clientRtcpPort(dvr::MediaType::VIDEO));
            CHECK_EQUAL(first + 2, udp.clientRtpPort(dvr::MediaType::AUDIO));
            CHECK_EQUAL(first + 3, udp.clientRtcpPort(dvr::MediaType::AUDIO));
            CHECK_EQUAL(sdpText(wxString::Format("RTP/AVP/UDP;unicast;client_port=%d-%d", first, first + 1)),
                        sdpText(udp.createTransportString(dvr::MediaType::VIDEO)));
            CHECK_EQUAL(sdpText(wxString::Format("RTP/AVP/UDP;unicast;client_port=%d-%d", first + 2, first + 3)),
                        sdpText(udp.createTransportString(dvr::MediaType::AUDIO)));
        }
        // The transport's destructor ran at the end of the block above, so the lowest of its four
        // ports is the smallest free one again.
        int const again = reserveUDPPort();
        CHECK_EQUAL(first, again);
        releaseUDPPort(again);
    }
}
