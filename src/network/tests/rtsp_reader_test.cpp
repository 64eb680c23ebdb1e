// Tests of the RTSP client session against a scripted server on loopback: the whole exchange over
// interleaved TCP and over UDP, Basic and Digest login, and the replies of faulty servers.
#include "network/rtsp_reader.h"
#include "network/rtcp_receiver_report.h"
#include "network/tests/rtsp_script_server.h"
#include "network/udp_socket.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "text/digest.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using dvr::testing::rtspReply;
using dvr::testing::RtspRequest;
using dvr::testing::RtspScriptServer;
using namespace std::chrono_literals;

namespace {

std::string rtspText(wxString const& text)
{
    return std::string(text.utf8_str().data());
}

// Video has the dynamic payload type 96 and so needs its rtpmap line, audio the static type 0. The
// control names are relative, and the SETUP requests must join them to the stream URL. The two
// parameter sets in the fmtp line are what getProfileConfigRaw() is measured against.
std::string const sdpBody = "v=0\r\n"
                            "o=- 1 1 IN IP4 127.0.0.1\r\n"
                            "s=Test\r\n"
                            "t=0 0\r\n"
                            "m=video 0 RTP/AVP 96\r\n"
                            "a=rtpmap:96 H264/90000\r\n"
                            "a=fmtp:96 packetization-mode=1;profile-level-id=420028;"
                            "sprop-parameter-sets=Z0IAKOkAoAyy,aM4xUg==\r\n"
                            "a=control:track1\r\n"
                            "m=audio 0 RTP/AVP 0\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=control:track2\r\n";

// A well-behaved server: every step answered, interleaved or UDP as the client asked.
std::string goodServer(RtspRequest const& request)
{
    if (request.method == "OPTIONS")
        return rtspReply(request, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n");
    if (request.method == "DESCRIBE")
        return rtspReply(request, "200 OK", "Content-Type: application/sdp\r\n", sdpBody);
    // Repeating the client's own Transport header grants whatever it asked for, so one script
    // serves both transports. For UDP the reply therefore names no server_port, and a test of RTCP
    // sending has to add one.
    if (request.method == "SETUP")
        return rtspReply(request, "200 OK",
                         "Session: 4711;timeout=60\r\nTransport: " + request.header("Transport") + "\r\n");
    return rtspReply(request, "200 OK");
}

// Reads packets until the condition holds or a read fails; false when the condition never held.
bool pumpUntil(dvrRTSPReader& reader, std::function<bool()> const& done, std::string* packet = nullptr,
               std::int16_t* channel = nullptr)
{
    // The session moves forward inside readPacket(), so these reads are also what gets DESCRIBE,
    // SETUP and PLAY sent. The condition is tested before each read, and 200 reads bound the loop
    // if it never comes true.
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        dvrDynamicBuffer<unsigned char> buffer;
        std::int16_t got = -1;
        // The condition gets a last look, because the server may have noted the awaited request
        // just before the read failed.
        if (!reader.readPacket(buffer, got, nullptr))
            return done();
        // With a `packet` to fill, the first packet that has bytes ends the loop whatever the
        // condition says; callers who want just a packet pass a condition that is always false.
        // Empty packets are passed over, and without `packet` all data is discarded.
        if (buffer.getSize() > 0 && packet != nullptr) {
            packet->assign(reinterpret_cast<char const*>(buffer.getBuffer()), buffer.getSize());
            if (channel != nullptr)
                *channel = got;
            return true;
        }
    }
    return done();
}

// Processor time of the calling thread, in ms.
long threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole seconds and the remainder are joined: 1 s and 250000000 ns give 1250.
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

std::size_t countOf(std::vector<RtspRequest> const& requests, std::string const& method)
{
    std::size_t count = 0;
    for (RtspRequest const& request : requests)
        count += request.method == method ? 1 : 0;
    return count;
}

} // namespace

SUITE(RTSPReader)
{
    TEST(AuthorizationHeaders)
    {
        // `stored` is the challenge kept from earlier and `challenge` the one just received, empty
        // for none. `header` is the expected Authorization value, empty when no such header may be
        // set.
        struct Case {
            char const* stored;
            char const* challenge;
            char const* user;
            char const* password;
            char const* header;
            char const* storedAfter;
        };
        // Basic joins user and password with a colon before encoding, so even an empty login
        // yields a header. A scheme that is not known is stored but gives no header, and an empty
        // new challenge leaves the stored one as it was. A Digest challenge without realm or nonce
        // is still answered, with those fields empty.
        Case const cases[] = {
            {"", "", "", "", "", ""},
            {"", "Basic", "", "", "Basic Og==", "Basic"},
            {"", "Basic realm=\"x\"", "root", "pass", "Basic cm9vdDpwYXNz", "Basic realm=\"x\""},
            {"", "Digest", "", "",
             "Digest username=\"\", realm=\"\", nonce=\"\", uri=\"\", response=\"4a3d55f6612f2a6fac981540f5a0a7c2\"",
             "Digest"},
            {"", "unknownType", "u", "p", "", "unknownType"},
            {"unknownType", "", "u", "p", "", "unknownType"},
        };
        for (Case const& c : cases) {
            wxString stored = c.stored;
            RTSPAttributeList headers;
            doSetAuth(&stored, c.user, c.password, "", "", headers, c.challenge);
            CHECK_CASE_EQUAL(c.challenge, std::string(c.header), rtspText(headers.get("Authorization")));
            CHECK_CASE_EQUAL(c.challenge, std::string(c.storedAfter), rtspText(stored));
        }
        // Digest over realm, nonce, method and the stream URI.
        wxString stored;
        // A fresh list, so the header checked below can't be one left over from the table.
        RTSPAttributeList headers;
        doSetAuth(&stored, "admin", "secret", "rtsp://127.0.0.1/s", "DESCRIBE", headers,
                  "Digest realm=\"cam\", nonce=\"n1\"");
        // The challenge offers no qop, so the short form of Digest applies: the MD5 of the first
        // hash, the nonce and the second hash, joined by colons, without a counter or client
        // nonce. The expected value is computed here step by step, which shows which text goes
        // into which hash.
        std::string const ha1 = dvr::MD5("admin:cam:secret");
        std::string const ha2 = dvr::MD5("DESCRIBE:rtsp://127.0.0.1/s");
        std::string const response = dvr::MD5((ha1 + ":n1:" + ha2).c_str());
        CHECK_EQUAL("Digest username=\"admin\", realm=\"cam\", nonce=\"n1\", uri=\"rtsp://127.0.0.1/s\", response=\"" +
                        response + "\"",
                    rtspText(headers.get("Authorization")));
    }

    TEST(InterleavedSessionWithDigestLogin)
    {
        std::string const challenge = "Digest realm=\"cam\", nonce=\"abc\"";
        // Any request without an Authorization header is refused, and any value in it is accepted.
        // Only the first OPTIONS is therefore turned away, provided the reader adds the login to
        // every later request.
        RtspScriptServer server([&](RtspRequest const& request) {
            if (request.header("Authorization").empty())
                return rtspReply(request, "401 Unauthorized", "WWW-Authenticate: " + challenge + "\r\n");
            return goodServer(request);
        });
        wxString stored;
        dvrRTSPReader reader(server.url(), "admin", "secret", &stored, RTSP_TRANSPORT_TCP, 554, "", true);
        // The port in the URL wins over the 554 handed to the constructor.
        CHECK_EQUAL(server.port(), reader.port);
        CHECK_EQUAL("127.0.0.1", rtspText(reader.host));
        REQUIRE CHECK(reader.openStream());
        CHECK_EQUAL(1, reader.state);
        // REQUIRE ends the test here if PLAY was never sent, since the session fields and request
        // numbers below would then mean nothing.
        REQUIRE CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));
        CHECK_EQUAL(2, reader.state);
        CHECK_EQUAL(challenge, rtspText(stored));
        CHECK_EQUAL("4711", rtspText(reader.session));
        CHECK_EQUAL(60, reader.sessionTimeout);
        CHECK_EQUAL(96, reader.payloadtype);
        CHECK_EQUAL("RAW", rtspText(reader.getProfileConfig()));
        dvrDynamicBuffer<unsigned char> raw;
        // The two parameter sets decode to 9 and 4 bytes. The other 8 of the 21 are 4 for each
        // set, the size of a start code.
        CHECK_EQUAL(21u, reader.getProfileConfigRaw(raw));
        // Channels are handed out in pairs, RTP on the even number and RTCP on the next: 0 and 1
        // for video, 2 and 3 for audio.
        CHECK_EQUAL(0, reader.videoRtpChannel);
        CHECK_EQUAL(1, reader.videoRtcpChannel);
        CHECK_EQUAL(2, reader.audioRtpChannel);

        std::vector<RtspRequest> const requests = server.requests();
        // OPTIONS refused, OPTIONS again with the login, DESCRIBE, SETUP for video, SETUP for
        // audio, PLAY. The indexes below depend on this order.
        REQUIRE CHECK_EQUAL(6u, requests.size());
        CHECK_EQUAL("OPTIONS", requests[0].method);
        CHECK_EQUAL("OPTIONS", requests[1].method);
        // The repeated request takes a new sequence number instead of using 1 again, so its reply
        // can't be confused with the refusal.
        CHECK_EQUAL(2, requests[1].cseq);
        CHECK(requests[1].header("Authorization").starts_with("Digest username=\"admin\", realm=\"cam\""));
        CHECK_EQUAL("application/sdp", requests[2].header("Accept"));
        CHECK_EQUAL(server.url("stream/track1"), requests[3].uri);
        CHECK_EQUAL("RTP/AVP/TCP;unicast;interleaved=0-1", requests[3].header("Transport"));
        CHECK_EQUAL("RTP/AVP/TCP;unicast;interleaved=2-3", requests[4].header("Transport"));
        // The second SETUP has to name the session that the first one was given, or the server
        // would open a separate session for the audio.
        CHECK_EQUAL("4711", requests[4].header("Session"));
        CHECK_EQUAL("npt=0.000-", requests[5].header("Range"));

        // Frames between replies, one of them empty.
        server.push(std::string("$\x00\x00\x04"
                                "abcd",
                                8));
        // Channel 2 with a length of 0. Both frames are built with an explicit size because a
        // plain literal would end at its first zero byte. In the frame before, "abcd" is a literal
        // of its own, as its letters are hex digits and would be swallowed by the escape in front
        // of them.
        server.push(std::string("$\x02\x00\x00", 4));
        std::string packet;
        std::int16_t channel = -1;
        CHECK(pumpUntil(
            reader, [] { return false; }, &packet, &channel));
        CHECK_EQUAL("abcd", packet);
        CHECK_EQUAL(0, channel);
        dvrDynamicBuffer<unsigned char> empty;
        // Read directly, because pumpUntil() would pass over an empty packet. The read succeeds
        // with size 0 and still reports the channel.
        CHECK(reader.readPacket(empty, channel, nullptr));
        CHECK_EQUAL(0u, empty.getSize());
        CHECK_EQUAL(2, channel);

        reader.keepalive();
        CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "GET_PARAMETER") == 1; }));
        CHECK(reader.closeStream());
        CHECK_EQUAL(0, reader.state);
        // closeStream() can return before the server's side has recorded the request, so the test
        // waits for it before counting.
        dvr::testing::eventually("the TEARDOWN", [&] { return countOf(server.requests(), "TEARDOWN") != 0; });
        REQUIRE CHECK_EQUAL(1u, countOf(server.requests(), "TEARDOWN"));
        CHECK_EQUAL("4711", server.requests().back().header("Session"));
    }

    TEST(UdpSessionTakesPacketsOnlyFromTheServerOnPortsOfItsOwn)
    {
        RtspScriptServer server(goodServer);
        // With a challenge already stored, the very first OPTIONS carries the login and no 401
        // round is needed. The two SETUP requests are therefore at 2 and 3, one place earlier than
        // in the Digest session.
        wxString stored = "Basic";
        dvrRTSPReader reader(server.url(), "user", "pw", &stored, RTSP_TRANSPORT_UDP, 554, "", true);
        REQUIRE CHECK(reader.openStream());
        REQUIRE CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));
        std::vector<RtspRequest> const requests = server.requests();
        CHECK_EQUAL("Basic dXNlcjpwdw==", requests[0].header("Authorization"));
        // The four client ports are consecutive: if video RTP is on 40000, its RTCP is on 40001
        // and audio has 40002 and 40003.
        int const videoPort = reader.clientRtpPort();
        CHECK_EQUAL("RTP/AVP/UDP;unicast;client_port=" + std::to_string(videoPort) + "-" +
                        std::to_string(videoPort + 1),
                    requests[2].header("Transport"));
        CHECK_EQUAL("RTP/AVP/UDP;unicast;client_port=" + std::to_string(videoPort + 2) + "-" +
                        std::to_string(videoPort + 3),
                    requests[3].header("Transport"));

        // A stranger's datagram is dropped; the server's video and audio datagrams arrive.
        std::unique_ptr<dvrUDPSocket> stranger(dvrUDPSocket::create(0, "127.0.0.2", dvrUDPSocket::UNICAST));
        std::unique_ptr<dvrUDPSocket> camera(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(stranger->isValid() && camera->isValid());
        stranger->setDestination(dvrIPAddress("127.0.0.1", videoPort));
        // Sent first, so that if it were let through it would be the packet read below and the
        // comparison with "video" would fail.
        stranger->sendPacket("evil", 4, nullptr);
        camera->setDestination(dvrIPAddress("127.0.0.1", videoPort));
        camera->sendPacket("video", 5, nullptr);
        std::string packet;
        // Starts at 0, a real channel number, so the -1 expected below must have been set by the
        // read, as UDP packets have no channel.
        std::int16_t channel = 0;
        CHECK(pumpUntil(
            reader, [] { return false; }, &packet, &channel));
        CHECK_EQUAL("video", packet);
        CHECK_EQUAL(-1, channel);
        camera->setDestination(dvrIPAddress("127.0.0.1", videoPort + 2));
        camera->sendPacket("audio", 5, nullptr);
        CHECK(pumpUntil(
            reader, [] { return false; }, &packet, &channel));
        CHECK_EQUAL("audio", packet);
    }

    TEST(ReceiverReportsTravelInterleavedOnTheRtcpChannels)
    {
        RtspScriptServer server(goodServer);
        wxString stored;
        dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_TCP, 554, "", true);
        REQUIRE CHECK(reader.openStream());
        // Before SETUP there is no RTCP channel to send on.
        CHECK(!reader.sendReceiverReport(0x11223344));
        REQUIRE CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));

        CHECK(reader.sendReceiverReport(0x11223344));
        // No blocks are given in either report. The media type picks the channel: video by
        // default, which is RTCP channel 1, and audio here, which is 3.
        CHECK(reader.sendReceiverReport(0xa0b0c0d0, {}, dvr::MediaType::AUDIO));
        // The session goes on after them: the next request is answered as usual.
        reader.keepalive();
        // This wait also orders the test: reports and request share one TCP connection, so once
        // the server has seen GET_PARAMETER it has already taken both frames.
        CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "GET_PARAMETER") == 1; }));
        std::vector<std::pair<int, std::string>> const frames = server.frames();
        REQUIRE CHECK_EQUAL(2u, frames.size());
        CHECK_EQUAL(1, frames[0].first);
        // Eight bytes with a block count of 0 and the SSRC in network byte order, highest byte
        // first.
        CHECK(std::string("\x80\xc9\x00\x01\x11\x22\x33\x44", 8) == frames[0].second);
        CHECK_EQUAL(3, frames[1].first);
        CHECK(std::string("\x80\xc9\x00\x01\xa0\xb0\xc0\xd0", 8) == frames[1].second);

        reader.closeStream();
        // Closing gives up the RTCP channels, so a late report is refused instead of being written
        // to a closed session.
        CHECK(!reader.sendReceiverReport(0x11223344));
    }

    TEST(ReceiverReportsOverUdpGoFromTheClientRtcpPortToTheServerRtcpPort)
    {
        // Stands in for the server's RTCP port; the script server itself handles just the RTSP
        // connection.
        std::unique_ptr<dvrUDPSocket> serverRtcp(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(serverRtcp->isValid());
        int const rtcpPort = serverRtcp->getBoundPort();
        struct Case {
            char const* name;
            std::string serverPort; // the Transport reply's server_port parameter, "" for none
            bool sent;
        };
        // If the socket got port 6001, the first case announces 6000-6001 and the second just
        // 6000, from which the reader must take the next port, 6001, for RTCP. Both reports then
        // reach the same socket. Without a usable number there is no destination, and sending has
        // to return false.
        Case const cases[] = {
            {"pair", ";server_port=" + std::to_string(rtcpPort - 1) + "-" + std::to_string(rtcpPort), true},
            {"rtp port only", ";server_port=" + std::to_string(rtcpPort - 1), true},
            {"none", "", false},
            {"garbage", ";server_port=x-y", false},
        };
        for (Case const& c : cases) {
            RtspScriptServer server([&](RtspRequest const& request) {
                if (request.method == "SETUP")
                    return rtspReply(request, "200 OK",
                                     "Session: 5;timeout=60\r\nTransport: " + request.header("Transport") + c.serverPort +
                                         "\r\n");
                return goodServer(request);
            });
            wxString stored;
            dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_UDP, 554, "", false);
            REQUIRE CHECK(reader.openStream());
            REQUIRE CHECK_CASE(c.name, pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));

            dvr::rtcp::ReportBlock block;
            block.ssrc = 0x01020304;
            // Larger than 16 bits can hold, as this field also counts the wraps of the sequence
            // number: 70000 is one wrap of 65536 plus 4464.
            block.highestSequence = 70000;
            dvr::rtcp::ReportBlock const blocks[] = {block};
            CHECK_CASE_EQUAL(c.name, c.sent, reader.sendReceiverReport(0x55667788, blocks));
            char datagram[64];
            dvrIPAddress sender;
            int count = 0;
            // Polls for at most 100 rounds of 5 ms, since the datagram may take a moment. Where
            // nothing was to be sent the loop is skipped at once.
            for (int i = 0; i < 100 && c.sent && count <= 0; ++i) {
                count = serverRtcp->readPacketWithSenderAddress(datagram, sizeof(datagram), nullptr, &sender);
                if (count <= 0)
                    std::this_thread::sleep_for(5ms);
            }
            if (!c.sent)
                continue;
            // 8 bytes of header and sender SSRC plus one report block of 24 bytes.
            REQUIRE CHECK_CASE_EQUAL(c.name, 32, count);
            // The report must leave from the RTCP port announced in SETUP, not from some other
            // socket of the reader.
            CHECK_CASE_EQUAL(c.name, reader.clientRtcpPort(), sender.getPort());
            // 81 is version 2 with one block, and the length 7 is the 32 bytes as eight words less
            // one. The two SSRCs follow, first the reporter's, then that of the reported stream.
            CHECK_CASE(c.name, std::string("\x81\xc9\x00\x07\x55\x66\x77\x88\x01\x02\x03\x04", 12) ==
                                   std::string(datagram, 12));
        }
    }

    TEST(ReadsBeforeTheSetupReplyWaitAndAnAbortEndsThem)
    {
        // The server never answers: the packet reader waits (no UDP socket yet) until stopped.
        RtspScriptServer server([](RtspRequest const&) { return std::string(); });
        wxString stored;
        dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_UDP, 554, "", false);
        // The first value limits the wait for a reply, the second the silence a packet read puts
        // up with, both in ms. Here the second runs out first and ends the read.
        reader.setTimeouts(500, 150);
        REQUIRE CHECK(reader.openStream());
        dvrDynamicBuffer<unsigned char> buffer;
        std::int16_t channel = 0;
        auto const start = std::chrono::steady_clock::now();
        // The clock counts the calling thread alone, so both samples and the read between them
        // have to stay on this thread.
        long const cpuStart = threadCpuMs();
        CHECK(!reader.readPacket(buffer, channel, nullptr));
        auto const waited = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the read really waited for its silence time-out and did not
        // fail at once for want of a socket.
        CHECK(waited >= 150ms);
        CHECK(waited < 2s);
        // Waiting, not spinning: the thread spent well under half the time on the processor.
        CHECK(threadCpuMs() - cpuStart < std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() / 2);

        // With a minute of permitted silence, the stop request is what has to end the next read.
        reader.setTimeouts(500, 60000);
        std::thread stopper([&] {
            std::this_thread::sleep_for(50ms);
            // Called from another thread while the read is blocked. The request stays in force, as
            // checkForAbort() shows afterwards, so it also holds if it comes before the read has
            // started.
            reader.ignoreReplies();
        });
        CHECK(!reader.readPacket(buffer, channel, nullptr));
        stopper.join();
        CHECK(reader.checkForAbort());
    }

    TEST(AQuietInterleavedSessionWaitsOnItsConnection)
    {
        // Between pictures the reader waits on the RTSP connection: a packet that comes after a pause
        // longer than one wait is read whole, and so is one whose payload comes later than its
        // header; a silent server ends the read at the silence time-out, and a stop request ends a
        // long wait at once.
        RtspScriptServer server(goodServer);
        wxString stored;
        dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
        // Silence of up to 300 ms is allowed, well above the pauses of 80 and 60 ms below, so
        // those must not end a read.
        reader.setTimeouts(500, 300);
        REQUIRE CHECK(reader.openStream());
        REQUIRE CHECK(pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));

        std::thread late([&] {
            std::this_thread::sleep_for(80ms);
            server.push(std::string("$\x00\x00\x02"
                                    "xy",
                                    6));
        });
        std::string packet;
        std::int16_t channel = -1;
        CHECK(pumpUntil(
            reader, [] { return false; }, &packet, &channel));
        // A std::thread has to be joined before it goes out of scope, or its destructor ends the
        // program.
        late.join();
        CHECK_EQUAL("xy", packet);
        CHECK_EQUAL(0, channel);

        // A packet cut after its header, its payload coming after more than one wait, is read whole.
        server.push(std::string("$\x01\x00\x03", 4));
        // The header just sent promises 3 bytes on channel 1. The reader must keep hold of it
        // while it waits, or "pqr" would be taken for the start of a new message.
        std::thread split([&] {
            std::this_thread::sleep_for(60ms);
            server.push("pqr");
        });
        CHECK(pumpUntil(
            reader, [] { return false; }, &packet, &channel));
        split.join();
        CHECK_EQUAL("pqr", packet);
        // Channel 1 carries RTCP, and its frames are handed to the caller like any others; telling
        // them from media is the caller's task.
        CHECK_EQUAL(1, channel);

        dvrDynamicBuffer<unsigned char> buffer;
        auto start = std::chrono::steady_clock::now();
        CHECK(!reader.readPacket(buffer, channel, nullptr));
        auto waited = std::chrono::steady_clock::now() - start;
        // No less than the time-out: the wait starts afresh with this read and does not count the
        // quiet time before it.
        CHECK(waited >= 300ms);
        CHECK(waited < 2s);

        reader.setTimeouts(500, 60000);
        std::thread stopper([&] {
            std::this_thread::sleep_for(50ms);
            reader.ignoreReplies();
        });
        start = std::chrono::steady_clock::now();
        CHECK(!reader.readPacket(buffer, channel, nullptr));
        waited = std::chrono::steady_clock::now() - start;
        stopper.join();
        // Far below the permitted minute, so the stop request ended the wait.
        CHECK(waited < 2s);
    }

    TEST(FaultyServers)
    {
        struct Case {
            char const* name;
            std::function<std::string(RtspRequest const&)> script;
            bool stillOpen; // the session reached PLAY
            char const* status;
        };
        // Builds a server that behaves well except for its DESCRIBE reply. The text is captured by
        // value because the returned function is called long after the argument is gone.
        auto const describeWith = [](std::string const& describeReply) {
            return [describeReply](RtspRequest const& request) {
                if (request.method == "DESCRIBE")
                    return describeReply;
                return goodServer(request);
            };
        };
        // Replies written out by hand carry CSeq 2, as OPTIONS took 1 and the login needs no extra
        // round. The cases that stop at DESCRIBE expect no PLAY; the reply without a CSeq is the
        // one that must still get there.
        Case const cases[] = {
            {"same challenge twice",
             [](RtspRequest const& request) {
                 // The same challenge is already stored in the loop below, so the first request
                 // carries its answer. Getting it back means that the login itself was refused,
                 // and trying again would change nothing.
                 return rtspReply(request, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\n");
             },
             false, "Unauthorized"},
            {"new challenge on every 401 is retried once",
             [](RtspRequest const& request) {
                 // The nonce is made from the request's number, n1, then n2, so each challenge
                 // looks new. Comparing with the stored one would never end the exchange, so the
                 // number of retries must be limited as well.
                 return rtspReply(request, "401 Unauthorized",
                                  "WWW-Authenticate: Digest realm=\"r\", nonce=\"n" + std::to_string(request.cseq) +
                                      "\"\r\n");
             },
             false, "Unauthorized"},
            {"redirect is not followed",
             describeWith("RTSP/1.0 302 Moved\r\nCSeq: 2\r\nLocation: rtsp://192.0.2.1/x\r\n\r\n"), false, "Moved"},
            {"reply without CSeq matches the oldest request",
             describeWith("RTSP/1.0 200 OK\r\nContent-Length: " + std::to_string(sdpBody.size()) + "\r\n\r\n" +
                          sdpBody),
             true, "OK"},
            {"garbage", describeWith("HTTP/1.1 200 OK\r\n\r\n"), false, ""},
            {"body over the limit", describeWith("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 999999999\r\n\r\n"),
             false, ""},
            {"endless header",
             describeWith("RTSP/1.0 200 OK\r\nCSeq: 2\r\n" +
                          [] {
                              // The lines are not followed by the blank line that closes a header,
                              // so the reader has to give up on its own account.
                              std::string lines;
                              for (int i = 0; i < 200; ++i)
                                  lines += "X-Filler: " + std::to_string(i) + "\r\n";
                              return lines;
                          }()),
             false, ""},
            {"truncated body", describeWith("RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 500\r\n\r\nv=0\r\n"), false,
             ""},
            {"close mid-session", describeWith(RtspScriptServer::closeConnection), false, ""},
            {"silence", describeWith(""), false, ""},
        };
        for (Case const& c : cases) {
            RtspScriptServer server(c.script);
            // Set anew for each case, since a challenge kept from the case before would change how
            // the login goes.
            wxString stored = "Basic realm=\"r\"";
            dvrRTSPReader reader(server.url(), "u", "p", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
            // Short limits, because cases such as the silent server end by waiting them out.
            reader.setTimeouts(300, 300);
            REQUIRE CHECK_CASE(c.name, reader.openStream());
            bool const played = pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; });
            CHECK_CASE_EQUAL(c.name, c.stillOpen, played);
            if (!c.stillOpen) {
                dvrDynamicBuffer<unsigned char> buffer;
                std::int16_t channel = 0;
                // The fault may already have closed the session during the pump, or it may come
                // out at the next read; both count as ended. No read is tried once the state is 0.
                CHECK_CASE(c.name, reader.state == 0 || !reader.readPacket(buffer, channel, nullptr));
            }
            // An empty status skips the comparison, for the cases where no particular status text
            // is expected.
            if (*c.status != '\0')
                CHECK_CASE_EQUAL(c.name, std::string(c.status), rtspText(reader.statusText));
        }
    }

    // A server that trickles the lines of a reply, each well within the time a line may take, loses
    // the connection once the whole reply has taken longer than the reply time on the replaceable
    // clock, long before the header's line limit.
    TEST(ATrickledReplyEndsAtItsDeadline)
    {
        // Time on this clock moves only when the trickler advances it, so the test can use up
        // seconds of reply time within a few real milliseconds.
        dvr::FixedClock clock(dvrTime(1'700'000'000));
        dvr::testing::LogCapture log;
        RtspScriptServer server([](RtspRequest const& request) {
            // The status line and CSeq without the closing blank line: the reply stays open, and
            // each line pushed later still belongs to it.
            if (request.method == "DESCRIBE")
                return std::string("RTSP/1.0 200 OK\r\nCSeq: ") + std::to_string(request.cseq) + "\r\n";
            return goodServer(request);
        });
        wxString stored;
        dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
        // A minute of silence is allowed, so the reply time of 5 s is the limit that has to act.
        reader.setTimeouts(5000, 60000);
        REQUIRE CHECK(reader.openStream());
        // `done` and `sent` are used by both threads, hence atomic.
        std::atomic<bool> done{false};
        std::atomic<int> sent{0};
        // One header line every 10 ms, each a second later on the replaceable clock.
        std::thread trickler([&] {
            // Waits until DESCRIBE has been seen, at most 5 s, so that no filler line lands in the
            // reply to OPTIONS.
            for (int i = 0; i < 500 && countOf(server.requests(), "DESCRIBE") == 0; ++i)
                std::this_thread::sleep_for(10ms);
            for (int i = 0; i < 300 && !done; ++i) {
                server.push("X-Filler: " + std::to_string(i) + "\r\n");
                // Counted before the clock moves on, so `sent` already includes the line whose
                // second uses up the deadline.
                ++sent;
                clock.advance(dvrTime(1));
                std::this_thread::sleep_for(10ms);
            }
        });
        bool const played = pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; });
        // Set before the join, or the trickler would go on through all of its 300 lines.
        done = true;
        trickler.join();
        CHECK(!played);
        // Each line costs one second of the 5 s, so at least five must have gone out. The upper
        // bound of 12 leaves room for lines pushed before the reader's thread notices, yet stays
        // far from the 300 on offer.
        CHECK(sent.load() >= 5);
        CHECK(sent.load() <= 12);
        // Ties the end to the reply time, as a connection lost for another reason would also leave
        // PLAY unsent.
        CHECK(log.contains("took longer than 5000 ms"));
    }

    TEST(SessionTimeoutsAndKeepAliveOffer)
    {
        struct Case {
            char const* session;
            int timeout;
            int keepaliveInterval; // s
        };
        // The interval is half the session time in whole seconds, so 13 gives 6. Without a
        // timeout, or with zero, a negative number or more text after the number, 10 s is assumed
        // and the interval is 5.
        Case const cases[] = {
            {"77;timeout=60", 60, 30}, {"77", 10, 5},           {"77;timeout=0", 10, 5},
            {"77;timeout=13", 13, 6},  {"77;timeout=60;x=1", 10, 5}, {"77;timeout=-4", 10, 5},
        };
        for (Case const& c : cases) {
            RtspScriptServer server([&](RtspRequest const& request) {
                // The methods are offered in lower case, which must not stop the session from
                // reaching PLAY but does withhold the keep-alive checked at the end.
                if (request.method == "OPTIONS")
                    return rtspReply(request, "200 OK", "Public: options, describe, setup, play, get_parameter\r\n");
                if (request.method == "SETUP")
                    return rtspReply(request, "200 OK", std::string("Session: ") + c.session + "\r\n");
                return goodServer(request);
            });
            wxString stored;
            dvrRTSPReader reader(server.url(), "", "", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
            REQUIRE CHECK(reader.openStream());
            REQUIRE CHECK_CASE(c.session, pumpUntil(reader, [&] { return countOf(server.requests(), "PLAY") == 1; }));
            CHECK_CASE_EQUAL(c.session, c.timeout, reader.sessionTimeout);
            CHECK_CASE_EQUAL(c.session, c.keepaliveInterval, reader.keepaliveInterval());
            // The identifier ends at the semicolon; sent back with its parameters it would not be
            // the session's name.
            CHECK_CASE_EQUAL(c.session, std::string("77"), rtspText(reader.session));
            // Only an exact "GET_PARAMETER" in the offer earns a keep-alive.
            reader.keepalive();
            CHECK_CASE_EQUAL(c.session, 0u, countOf(server.requests(), "GET_PARAMETER"));
        }
    }

    TEST(TeardownBeforeSetupCarriesAnEmptySessionAndRequestLineTemplates)
    {
        RtspScriptServer server(goodServer);
        wxString stored;
        // The path holds a percent sign as well, so filling in the template must insert the URL as
        // data and not read it as part of the format.
        dvrRTSPReader reader(server.url("a%20b"), "", "", &stored, RTSP_TRANSPORT_TCP, 554, "", false);
        // A template with a stray "%" is copied as it stands.
        reader.requestFormat = "%s %s RTSP/1.0\r\nX-Odd: 100%\r\n";
        REQUIRE CHECK(reader.openStream());
        // No packet has been read yet, so OPTIONS is the one request sent so far and no session
        // identifier is known.
        CHECK(reader.closeStream());
        dvr::testing::eventually("two requests", [&] { return server.requests().size() >= 2; });
        std::vector<RtspRequest> const requests = server.requests();
        REQUIRE CHECK_EQUAL(2u, requests.size());
        CHECK_EQUAL(server.url("a%20b"), requests[0].uri);
        CHECK_EQUAL("100%", requests[0].header("X-Odd"));
        CHECK_EQUAL("TEARDOWN", requests[1].method);
        // The raw text is searched because a parsed header would look the same whether it was
        // empty or absent.
        CHECK(requests[1].text.find("\r\nSession: \r\n") != std::string::npos);
        // Closing a stream that is already closed must return true again, so callers need not keep
        // track of it.
        CHECK(!reader.closeStream() == false);
    }
}
