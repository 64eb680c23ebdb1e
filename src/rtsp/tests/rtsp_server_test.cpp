// Tests of the RTSP server layer: request parsing, the packetisers, and whole streams that Debian's
// ffprobe and ffmpeg (libavformat's RTSP client) read over TCP and UDP, with and without Digest
// logins, beside clients that send what no client should.
#include "rtsp/rtp_sink.h"
#include "rtsp/server.h"
#include "rtsp/tests/rtsp_test_client.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Frames = std::vector<std::vector<unsigned char>>;

// Runs a shell command bounded in time; its standard output and error, and its exit status.
std::string run(std::string const& command, int* status = nullptr)
{
    std::string output;
    FILE* const pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    int const result = ::pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Two seconds of 640x480 H.264 at 25 fps from ffmpeg's test picture, one access unit per frame.
Frames const& h264Frames()
{
    static Frames const frames = [] {
        dvr::testing::TempFolder folder;
        std::string const file = folder.file("test.h264").string();
        run("ffmpeg -v error -f lavfi -i testsrc=size=640x480:rate=25 -t 2 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p "
            "-bsf:v h264_metadata=aud=insert -f h264 " +
            file);
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Frames cut;
        // Access units begin at their delimiter (NAL type 9) after a four-byte start code.
        std::size_t begin = 0;
        for (std::size_t i = 1; i + 5 <= bytes.size(); ++i) {
            if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 1 &&
                (bytes[i + 4] & 0x1f) == 9) {
                cut.emplace_back(bytes.begin() + static_cast<long>(begin), bytes.begin() + static_cast<long>(i));
                begin = i;
            }
        }
        if (begin < bytes.size())
            cut.emplace_back(bytes.begin() + static_cast<long>(begin), bytes.end());
        return cut;
    }();
    return frames;
}

class LoopSource : public rtsp::FrameSource {
public:
    LoopSource(rtsp::Environment& env, Frames const& frames) : rtsp::FrameSource(env), m_frames(frames) {}

protected:
    void doGetNextFrame() override
    {
        std::vector<unsigned char> const& frame = m_frames[m_next++ % m_frames.size()];
        fFrameSize = std::min<unsigned>(static_cast<unsigned>(frame.size()), fMaxSize);
        fNumTruncatedBytes = static_cast<unsigned>(frame.size()) - fFrameSize;
        std::copy_n(frame.begin(), fFrameSize, fTo);
        // Capture times 40 ms apart, as a camera stamps them, however late the loop delivers.
        if (m_next == 1)
            ::gettimeofday(&m_start, nullptr);
        long long const micros = static_cast<long long>(m_start.tv_usec) + static_cast<long long>(m_next - 1) * 40000;
        fPresentationTime.tv_sec = m_start.tv_sec + static_cast<time_t>(micros / 1000000);
        fPresentationTime.tv_usec = static_cast<suseconds_t>(micros % 1000000);
        fDurationInMicroseconds = 40000;
        afterGetting(this);
    }

private:
    Frames const& m_frames;
    std::size_t m_next = 0;
    timeval m_start{};
};

// Streams' sources made so far, by every H264Subsession.
std::atomic<int> sourcesMade{0};

class H264Subsession : public rtsp::OnDemandSubsession {
public:
    H264Subsession(rtsp::Environment& env, Frames const& frames) : rtsp::OnDemandSubsession(env), m_frames(frames) {}
    rtsp::FrameSource* createNewStreamSource(unsigned, unsigned& bitrate) override
    {
        bitrate = 2000;
        ++sourcesMade;
        return new LoopSource(envir(), m_frames);
    }
    rtsp::RtpSink* createNewRTPSink(unsigned char payloadType, rtsp::FrameSource*) override
    {
        return new rtsp::H264RtpSink(envir(), payloadType);
    }
    std::string getAuxSDPLine(rtsp::RtpSink& sink, rtsp::FrameSource*) override
    {
        // The parameter sets of the first key frame.
        static_cast<rtsp::H264RtpSink&>(sink).setParameterSetsFrom(m_frames[0].data(), m_frames[0].size());
        return sink.auxSDPLine();
    }

private:
    Frames const& m_frames;
};

// A server with the stream "cam" on its own loop thread, for one test.
class ServerOnThread {
public:
    explicit ServerOnThread(bool withLogin = false, unsigned reclamation = 65, rtsp::Limits const& limits = {})
    {
        if (withLogin) {
            m_auth = std::make_unique<rtsp::AuthenticationDatabase>();
            m_auth->addUserRecord("viewer", "s3cret");
            m_auth->addUserRecord("other", "s3cret");
            m_auth->addUserRecord("third", "s3cret");
        }
        std::uint16_t port = 0;
        int const socket = rtsp::Server::setUpOurSocket(m_env, port, "127.0.0.1");
        m_port = port;
        m_server = std::make_unique<rtsp::Server>(m_env, socket, port, m_auth.get(), reclamation, limits);
        auto* session = rtsp::MediaSession::createNew(m_env, "cam", "test camera", "test");
        session->addSubsession(new H264Subsession(m_env, h264Frames()));
        m_server->addServerMediaSession(session);
        m_thread = std::thread([this] { m_scheduler.doEventLoop(&m_stop); });
    }
    ~ServerOnThread()
    {
        m_stop = 1;
        m_thread.join();
        m_server.reset();
    }
    std::string url(std::string const& path = "cam") const
    {
        return "rtsp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
    }
    std::uint16_t port() const { return m_port; }
    // Read on the loop thread.
    std::size_t sessions()
    {
        return onLoop([this] { return m_server->clientSessionCount(); });
    }
    std::size_t connections()
    {
        return onLoop([this] { return m_server->clientConnectionCount(); });
    }

private:
    std::size_t onLoop(std::function<std::size_t()> const& read)
    {
        std::atomic<std::size_t> count{static_cast<std::size_t>(-1)};
        auto const trigger = m_scheduler.createEventTrigger([&] { count = read(); });
        m_scheduler.triggerEvent(trigger);
        dvr::testing::eventually([&] { return count.load() != static_cast<std::size_t>(-1); });
        m_scheduler.deleteEventTrigger(trigger);
        return count.load();
    }

private:
    rtsp::Scheduler m_scheduler;
    rtsp::Environment m_env{m_scheduler};
    std::unique_ptr<rtsp::AuthenticationDatabase> m_auth;
    std::uint16_t m_port = 0;
    std::unique_ptr<rtsp::Server> m_server;
    std::atomic<char> m_stop{0};
    std::thread m_thread;
};

// A source that takes 25 ms to make each frame of 40 ms, as a rendered view composing and encoding
// its pictures does; it counts the frames asked for.
class SlowSource : public rtsp::FrameSource {
public:
    explicit SlowSource(rtsp::Environment& env) : rtsp::FrameSource(env) {}
    std::atomic<int> frames{0};

protected:
    void doGetNextFrame() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        fFrameSize = std::min<unsigned>(160, fMaxSize);
        std::fill_n(fTo, fFrameSize, 0xff);
        ::gettimeofday(&fPresentationTime, nullptr);
        fDurationInMicroseconds = 40000;
        ++frames;
        afterGetting(this);
    }
};

// The process's open file descriptors.
std::size_t openFiles()
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The Authorization header line answering the challenge of a 401 answer with the user's password.
std::string digestLine(std::string const& challenge, std::string const& method, std::string const& url,
                       std::string const& user, std::string const& password)
{
    std::size_t const at = challenge.find("nonce=\"");
    std::string const nonce =
        at == std::string::npos ? std::string() : challenge.substr(at + 7, challenge.find('"', at + 7) - at - 7);
    using rtsp::AuthenticationDatabase;
    std::string const ha1 = AuthenticationDatabase::md5Hex(user + ":" + rtsp::defaultRealm + ":" + password);
    std::string const response =
        AuthenticationDatabase::md5Hex(ha1 + ":" + nonce + ":" + AuthenticationDatabase::md5Hex(method + ":" + url));
    return "Authorization: Digest username=\"" + user + "\", realm=\"" + rtsp::defaultRealm + "\", nonce=\"" + nonce +
           "\", uri=\"" + url + "\", response=\"" + response + "\"\r\n";
}

// A connection of a login: its first request fetches the challenge, every later one answers it.
class LoggedIn {
public:
    LoggedIn(ServerOnThread& server, std::string user) : m_client(server.port()), m_user(std::move(user))
    {
        m_challenge = m_client.request("DESCRIBE " + server.url() + " RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    }
    // The method on the URL with the header lines (each ended by CR LF) and the login's answer.
    std::string request(std::string const& method, std::string const& url, std::string const& headers = {})
    {
        return m_client.request(method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++m_sequence) + "\r\n" +
                                digestLine(m_challenge, method, url, m_user, "s3cret") + headers + "\r\n");
    }
    std::string setupUdp(std::string const& url)
    {
        return request("SETUP", url, "Transport: RTP/AVP;unicast;client_port=40200-40201\r\n");
    }
    rtsp_test::Client& client() { return m_client; }

private:
    rtsp_test::Client m_client;
    std::string const m_user;
    std::string m_challenge;
    unsigned m_sequence = 10;
};

// A raw client: sends text, reads what comes within the time.
std::string exchange(std::uint16_t port, std::string const& text, int waitMs = 1000)
{
    int const socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return "no connection";
    }
    ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
    std::string reply;
    pollfd waiting{socket, POLLIN, 0};
    while (::poll(&waiting, 1, waitMs) > 0) {
        char buffer[4096];
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            reply += "<closed>";
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(socket);
    return reply;
}

} // namespace

SUITE(RtspServer)
{
    TEST(RequestHeadsParseIntoMethodPathAndHeaders)
    {
        struct Case {
            char const* head;
            bool ok;
            char const* pre;
            char const* suffix;
        } const cases[] = {
            {"DESCRIBE rtsp://h:554/camera/1/7 RTSP/1.0\r\nCSeq: 2", true, "camera/1", "7"},
            {"SETUP rtsp://h/view/main/track1 RTSP/1.0\r\nCSeq: 3\r\nTransport: RTP/AVP;unicast;client_port=1-2", true,
             "view/main", "track1"},
            {"OPTIONS * RTSP/1.0\r\nCSeq: 1", true, "", "*"},
            {"PLAY rtsp://h/cam/ RTSP/1.0\r\nCSeq: 4", true, "", "cam"},
            {"GET / HTTP/1.1\r\nHost: x", false, "", ""},
            {"DESCRIBE rtsp://h/cam", false, "", ""},
            {"describe rtsp://h/cam RTSP/1.0", false, "", ""},
            {"DESCRIBE rtsp://h/cam RTSP/1.0\r\nno colon here", false, "", ""},
        };
        for (auto const& c : cases) {
            rtsp::Request request;
            CHECK_CASE_EQUAL(c.head, c.ok, rtsp::parseRequestHead(c.head, request));
            if (c.ok) {
                CHECK_CASE_EQUAL(c.head, std::string(c.pre), request.urlPreSuffix);
                CHECK_CASE_EQUAL(c.head, std::string(c.suffix), request.urlSuffix);
            }
        }
        rtsp::Request request;
        CHECK(rtsp::parseRequestHead("SETUP rtsp://h/cam RTSP/1.0\r\ncseq: 9\r\nTRANSPORT:  RTP/AVP/TCP ", request));
        CHECK_EQUAL("9", request.header("CSeq"));
        CHECK_EQUAL("RTP/AVP/TCP", request.header("Transport"));
    }

    TEST(EveryTriggerOfManyRunsOnceOnTheLoop)
    {
        // As many as the players of one camera: each has a trigger of its own.
        rtsp::Scheduler scheduler;
        std::vector<int> runs(80, 0);
        std::vector<rtsp::Scheduler::EventTriggerId> ids;
        for (int& count : runs)
            ids.push_back(scheduler.createEventTrigger([&count] { ++count; }));
        std::thread firing([&] {
            for (int round = 0; round < 3; ++round)
                for (auto id : ids)
                    scheduler.triggerEvent(id);
        });
        firing.join();
        scheduler.deleteEventTrigger(ids.back());
        scheduler.triggerEvent(ids.back());
        scheduler.singleStep();
        for (std::size_t i = 0; i + 1 < runs.size(); ++i)
            CHECK_CASE_EQUAL(i, 1, runs[i]);
        CHECK_EQUAL(0, runs.back());
    }

    TEST(NalUnitsSplitAtStartCodes)
    {
        unsigned char const frame[] = {0, 0, 0, 1,    9, 0xf0, 0, 0, 1,    0x67, 1, 2, 0,
                                       0, 0, 1, 0x68, 3, 0,    0, 1, 0x65, 4,    5, 6};
        auto const units = rtsp::H264RtpSink::splitNalUnits(frame, sizeof frame);
        REQUIRE CHECK_EQUAL(4u, units.size());
        CHECK_EQUAL(2u, units[0].second);
        CHECK_EQUAL(0x67, units[1].first[0]);
        CHECK_EQUAL(3u, units[1].second);
        CHECK_EQUAL(2u, units[2].second);
        CHECK_EQUAL(4u, units[3].second);
        unsigned char const bare[] = {0x41, 1, 2, 3};
        auto const one = rtsp::H264RtpSink::splitNalUnits(bare, sizeof bare);
        REQUIRE CHECK_EQUAL(1u, one.size());
        CHECK_EQUAL(4u, one[0].second);
        // MPEG-4: the headers before the first picture make the config.
        unsigned char const vop[] = {0, 0, 1, 0xb0, 1, 0, 0, 1, 0xb5, 9, 0, 0, 1, 0x20, 7, 0, 0, 1, 0xb6, 8};
        CHECK_EQUAL(15u, rtsp::Mpeg4EsRtpSink::configOf(vop, sizeof vop).size());
        CHECK(rtsp::Mpeg4EsRtpSink::configOf(vop + 15, sizeof vop - 15).empty());
    }

    TEST(LibavformatReadsTheH264StreamOverTcpAndUdp)
    {
        REQUIRE CHECK(h264Frames().size() >= 50);
        ServerOnThread server;
        int status = -1;
        std::string const probed =
            run("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name,width,height -of csv=p=0 " +
                    server.url(),
                &status);
        CHECK_EQUAL(0, status);
        CHECK_EQUAL("h264,640,480\n", probed);
        for (char const* transport : {"tcp", "udp"}) {
            std::string const decoded = run(std::string("ffmpeg -v error -rtsp_transport ") + transport + " -i " +
                                                server.url() + " -t 2 -f null -",
                                            &status);
            CHECK_CASE_EQUAL(transport, 0, status);
            CHECK_CASE_EQUAL(transport, "", decoded);
        }
        // Each client's session went with its TEARDOWN.
        CHECK(dvr::testing::eventually([&] { return server.sessions() == 0; }));
    }

    TEST(DigestLoginsAreChecked)
    {
        ServerOnThread server(true);
        int status = -1;
        std::string const good = "rtsp://viewer:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/cam";
        CHECK_EQUAL(
            "h264\n",
            run("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 " + good, &status));
        CHECK_EQUAL(0, status);
        std::string const bad = "rtsp://viewer:wrong@127.0.0.1:" + std::to_string(server.port()) + "/cam";
        run("ffprobe -v error -rtsp_transport tcp " + bad, &status);
        CHECK(status != 0);
        // Without credentials the answer is a challenge in our realm; OPTIONS needs no login.
        std::string const challenge =
            exchange(server.port(), "DESCRIBE " + server.url() + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
        CHECK(challenge.find("RTSP/1.0 401") == 0);
        CHECK(challenge.find("WWW-Authenticate: Digest realm=\"Vorelt RTSP Server\", nonce=\"") != std::string::npos);
        CHECK(exchange(server.port(), "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n").find("RTSP/1.0 200 OK") == 0);
    }

    TEST(BadRequestsEndOnlyTheirOwnConnection)
    {
        ServerOnThread server;
        struct Case {
            char const* name;
            std::string text;
            char const* expected;
        } const cases[] = {
            {"not RTSP", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "<closed>"},
            {"over-long head", "DESCRIBE rtsp://x/cam RTSP/1.0\r\nX: " + std::string(9000, 'a'), "<closed>"},
            {"body too long", "SET_PARAMETER rtsp://x/cam RTSP/1.0\r\nCSeq: 1\r\nContent-Length: 999999\r\n\r\n",
             "<closed>"},
            {"no CSeq", "DESCRIBE rtsp://x/cam RTSP/1.0\r\n\r\n", "RTSP/1.0 400"},
            {"unknown stream", "DESCRIBE rtsp://x/nothing RTSP/1.0\r\nCSeq: 5\r\n\r\n", "RTSP/1.0 404"},
            {"unknown session", "PLAY rtsp://x/cam RTSP/1.0\r\nCSeq: 5\r\nSession: 1234\r\n\r\n", "RTSP/1.0 454"},
            {"multicast", "SETUP rtsp://x/cam/track1 RTSP/1.0\r\nCSeq: 5\r\nTransport: RTP/AVP;multicast\r\n\r\n",
             "RTSP/1.0 461"},
            {"unknown method", "RECORD rtsp://x/cam RTSP/1.0\r\nCSeq: 5\r\n\r\n", "RTSP/1.0 405"},
            {"interleaved junk", std::string("$\x01\xff\xff") + "abc", ""},
        };
        for (auto const& c : cases) {
            std::string const reply = exchange(server.port(), c.text, 500);
            if (std::string(c.expected) == "<closed>")
                CHECK_CASE_EQUAL(c.name, true, reply.find("<closed>") != std::string::npos);
            else
                CHECK_CASE_EQUAL(c.name, true, reply.find(c.expected) == 0);
        }
        // The server still serves.
        std::string const sdp = exchange(server.port(), "DESCRIBE " + server.url() + " RTSP/1.0\r\nCSeq: 7\r\n\r\n");
        CHECK(sdp.find("RTSP/1.0 200 OK") == 0);
        CHECK(sdp.find("a=rtpmap:96 H264/90000") != std::string::npos);
        CHECK(sdp.find("sprop-parameter-sets=") != std::string::npos);
        CHECK(sdp.find("a=control:track1") != std::string::npos);
        CHECK(sdp.find("o=- ") != std::string::npos && sdp.find(" IN IP4 127.0.0.1") != std::string::npos);
    }

    TEST(SilentSessionsAreReclaimed)
    {
        ServerOnThread server(false, 3);
        rtsp_test::Client client(server.port());
        std::string const setup = client.request("SETUP " + server.url() +
                                                 "/track1 RTSP/1.0\r\nCSeq: 1\r\n"
                                                 "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n\r\n");
        CHECK(setup.find("RTSP/1.0 200 OK") == 0);
        CHECK(setup.find("server_port=") != std::string::npos);
        CHECK(setup.find(";timeout=3") != std::string::npos);
        CHECK_EQUAL(1u, server.sessions());
        // The connection stays open; the session goes for want of a sign of life.
        CHECK(dvr::testing::eventually([&] { return server.sessions() == 0; }, std::chrono::seconds(10)));
    }

    TEST(ASessionIsReachedOnlyFromTheConnectionAndLoginThatSetItUp)
    {
        ServerOnThread server(true);
        LoggedIn owner(server, "viewer");
        std::string const setup = owner.setupUdp(server.url() + "/track1");
        REQUIRE CHECK(setup.find("RTSP/1.0 200 OK") == 0);
        std::string const id = rtsp_test::sessionOf(setup);
        REQUIRE CHECK(!id.empty());
        // Another connection of the same login, another login, and the owner's connection under
        // another login: for them the session does not exist.
        LoggedIn sameLogin(server, "viewer");
        LoggedIn otherLogin(server, "other");
        for (char const* method : {"PLAY", "PAUSE", "TEARDOWN", "GET_PARAMETER", "SETUP"}) {
            std::string const headers =
                "Session: " + id + "\r\n" +
                (std::string(method) == "SETUP" ? "Transport: RTP/AVP/TCP;interleaved=2-3\r\n" : "");
            CHECK_CASE_EQUAL(method, true, sameLogin.request(method, server.url(), headers).find("RTSP/1.0 454") == 0);
            CHECK_CASE_EQUAL(method, true, otherLogin.request(method, server.url(), headers).find("RTSP/1.0 454") == 0);
        }
        rtsp_test::Client& connection = owner.client();
        std::string const challenge = connection.request("DESCRIBE " + server.url() + " RTSP/1.0\r\nCSeq: 30\r\n\r\n");
        std::string const asOther = connection.request(
            "TEARDOWN " + server.url() + " RTSP/1.0\r\nCSeq: 31\r\n" +
            digestLine(challenge, "TEARDOWN", server.url(), "other", "s3cret") + "Session: " + id + "\r\n\r\n");
        CHECK(asOther.find("RTSP/1.0 454") == 0);
        CHECK_EQUAL(1u, server.sessions());
        // The owner still has it; a UDP session ends when its connection closes.
        LoggedIn again(server, "viewer");
        CHECK(again.request("GET_PARAMETER", server.url(), "Session: " + id + "\r\n").find("RTSP/1.0 454") == 0);
        {
            LoggedIn second(server, "viewer");
            REQUIRE CHECK(second.setupUdp(server.url() + "/track1").find("RTSP/1.0 200 OK") == 0);
            CHECK_EQUAL(2u, server.sessions());
        }
        CHECK(dvr::testing::eventually([&] { return server.sessions() == 1; }));
    }

    TEST(SessionsAndConnectionsAreCappedPerLoginAndARefusedSetupStartsNothing)
    {
        rtsp::Limits limits;
        limits.sessionsPerConnection = 2;
        limits.sessionsPerLogin = 3;
        limits.connectionsPerLogin = 2;
        limits.sessions = 5;
        ServerOnThread server(true, 65, limits);
        std::string const track = server.url() + "/track1";
        LoggedIn first(server, "viewer");
        std::string const firstSession = rtsp_test::sessionOf(first.setupUdp(track));
        CHECK(!firstSession.empty());
        CHECK(first.setupUdp(track).find("RTSP/1.0 200 OK") == 0);
        int const made = sourcesMade.load();
        std::size_t const files = openFiles();
        CHECK(first.setupUdp(track).find("RTSP/1.0 453") == 0);
        CHECK_EQUAL(files, openFiles());
        LoggedIn second(server, "viewer");
        CHECK(second.setupUdp(track).find("RTSP/1.0 200 OK") == 0);
        std::size_t const filesThen = openFiles();
        CHECK(second.setupUdp(track).find("RTSP/1.0 453") == 0);
        CHECK_EQUAL(filesThen, openFiles());
        // Neither refused SETUP made a source or bound a socket.
        CHECK_EQUAL(made + 1, sourcesMade.load());
        // A third connection of the login is not let in.
        LoggedIn third(server, "viewer");
        CHECK(third.request("DESCRIBE", server.url()).find("RTSP/1.0 403") == 0);
        // Another login has sessions of its own.
        LoggedIn other(server, "other");
        CHECK(other.setupUdp(track).find("RTSP/1.0 200 OK") == 0);
        CHECK_EQUAL(4u, server.sessions());
        // The server's own cap counts every login's sessions.
        LoggedIn last(server, "other");
        CHECK(last.setupUdp(track).find("RTSP/1.0 200 OK") == 0);
        CHECK(last.setupUdp(track).find("RTSP/1.0 453") == 0);
        // A transport the server cannot serve is refused before a stream is looked up or made.
        int const before = sourcesMade.load();
        CHECK(first.request("SETUP", track, "Session: " + firstSession + "\r\nTransport: RTP/AVP;unicast\r\n")
                  .find("RTSP/1.0 461") == 0);
        CHECK_EQUAL(before, sourcesMade.load());
    }

    // Once two logins hold every connection the server lets log in, a login that holds none yet still
    // gets in on a connection kept for such logins; a login already in gets no further one meanwhile,
    // and that connection, left without a login, makes way for the new login's.
    TEST(ALoginHoldingNoConnectionGetsInWhileOthersHoldEveryConnection)
    {
        rtsp::Limits limits;
        limits.connections = 4;
        limits.connectionsPerLogin = 3;
        limits.connectionsKeptForNewLogins = 1;
        ServerOnThread server(true, 65, limits);
        std::vector<std::unique_ptr<LoggedIn>> in;
        for (char const* user : {"viewer", "viewer", "viewer", "other"}) {
            in.push_back(std::make_unique<LoggedIn>(server, user));
            CHECK_CASE_EQUAL(in.size(), true,
                             in.back()->request("DESCRIBE", server.url()).find("RTSP/1.0 200 OK") == 0);
        }
        LoggedIn more(server, "other");
        CHECK(more.request("DESCRIBE", server.url()).find("RTSP/1.0 403") == 0);
        LoggedIn admin(server, "third");
        CHECK(admin.request("DESCRIBE", server.url()).find("RTSP/1.0 200 OK") == 0);
        CHECK_EQUAL(5u, server.connections());
        // The kept connection is taken: nobody else gets in until a connection goes.
        LoggedIn after(server, "other");
        CHECK(after.request("DESCRIBE", server.url()).find("RTSP/1.0 200 OK") != 0);
        in.pop_back();
        CHECK(dvr::testing::eventually([&] { return server.connections() == 4; }));
        LoggedIn again(server, "other");
        CHECK(again.request("DESCRIBE", server.url()).find("RTSP/1.0 200 OK") == 0);
    }

    // Clients that connect and never log in, from one address as fast as they can, while a client
    // logs in: it is answered within 2 s each time, and the server holds no more than its caps.
    TEST(AFloodBeforeLoginNeverKeepsOutAClientThatLogsInPromptly)
    {
        rtsp::Limits limits;
        limits.connectionsBeforeLogin = 12;
        limits.connectionsBeforeLoginPerAddress = 8;
        ServerOnThread server(true, 65, limits);
        std::atomic<bool> flooding{true};
        std::atomic<int> opened{0};
        std::thread flood([&] {
            std::vector<std::unique_ptr<rtsp_test::Client>> held;
            while (flooding) {
                held.push_back(std::make_unique<rtsp_test::Client>(server.port()));
                // Half of them send the start of a head and nothing more.
                if (held.size() % 2 == 0)
                    held.back()->send("DESCRIBE rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 1\r\n");
                ++opened;
                if (held.size() > 200)
                    held.erase(held.begin());
            }
        });
        CHECK(dvr::testing::eventually([&] { return opened.load() > 100; }));
        for (int round = 0; round < 5; ++round) {
            auto const started = std::chrono::steady_clock::now();
            LoggedIn admin(server, "viewer");
            std::string const described = admin.request("DESCRIBE", server.url());
            auto const took = std::chrono::steady_clock::now() - started;
            CHECK_CASE_EQUAL(round, true, described.find("RTSP/1.0 200 OK") == 0);
            CHECK_CASE_EQUAL(round, true, took < std::chrono::seconds(2));
            CHECK_CASE_EQUAL(round, true, server.connections() <= limits.connectionsBeforeLogin + 1);
        }
        flooding = false;
        flood.join();
    }

    TEST(ConnectionsWithoutALoginOrASessionAreClosedAtTheirDeadlines)
    {
        rtsp::Limits limits;
        limits.loginDeadlineMicros = 300'000;
        limits.idleDeadlineMicros = 600'000;
        ServerOnThread server(true, 65, limits);
        rtsp_test::Client silent(server.port());
        // A client that keeps sending requests without logging in is cut at the same deadline.
        rtsp_test::Client chatty(server.port());
        LoggedIn idle(server, "viewer");
        CHECK(idle.request("OPTIONS", "*").find("RTSP/1.0 200 OK") == 0);
        LoggedIn playing(server, "viewer");
        REQUIRE CHECK(playing.setupUdp(server.url() + "/track1").find("RTSP/1.0 200 OK") == 0);
        CHECK(dvr::testing::eventually("the chatty client's cut", [&] {
            return chatty.request("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n") == "<closed>";
        }));
        CHECK(silent.closedByServer());
        CHECK(idle.client().closedByServer());
        // The connection with a session stays.
        CHECK(playing.request("GET_PARAMETER", server.url()).find("RTSP/1.0 200 OK") == 0);
        CHECK_EQUAL(1u, server.sessions());
    }

    // A frame's duration counts from when the sink asked for it: a source that takes 25 ms per frame
    // of 40 ms still gives 25 frames a second, not 1000 / 65 (the time it spends is not added).
    TEST(TheNextFrameIsAskedForADurationAfterThePreviousAsk)
    {
        rtsp::Scheduler scheduler;
        rtsp::Environment env(scheduler);
        SlowSource source(env);
        rtsp::PcmuRtpSink sink(env);
        std::atomic<char> stop{0};
        CHECK(sink.startPlaying(source, [] {}));
        std::thread loop([&] { scheduler.doEventLoop(&stop); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        stop = 1;
        loop.join();
        sink.stopPlaying();
        // 50 at the pace asked, 30 if each frame's making were added to its interval.
        CHECK(source.frames.load() >= 40);
        CHECK(source.frames.load() <= 52);
    }
}
