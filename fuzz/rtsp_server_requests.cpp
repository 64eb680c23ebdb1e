// Fuzzes the RTSP server with whatever a client may send on its connection: requests, bodies,
// interleaved frames and logins, against a server with one stream and Digest logins. Nothing may
// crash or leak, and the server keeps at most one session per SETUP.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "rtsp/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class OneFrame : public rtsp::FrameSource {
public:
    explicit OneFrame(rtsp::Environment& env) : rtsp::FrameSource(env) {}

protected:
    void doGetNextFrame() override
    {
        static unsigned char const frame[] = {0, 0, 0, 1, 0x65, 1, 2, 3};
        fFrameSize = sizeof frame;
        std::memcpy(fTo, frame, sizeof frame);
        fDurationInMicroseconds = 1000;
        afterGetting(this);
    }
};

class OneTrack : public rtsp::OnDemandSubsession {
public:
    explicit OneTrack(rtsp::Environment& env) : rtsp::OnDemandSubsession(env) {}
    rtsp::FrameSource* createNewStreamSource(unsigned, unsigned&) override { return new OneFrame(envir()); }
    rtsp::RtpSink* createNewRTPSink(unsigned char type, rtsp::FrameSource*) override
    {
        return new rtsp::H264RtpSink(envir(), type);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    rtsp::Scheduler scheduler(1000);
    rtsp::Environment env(scheduler);
    // Half of the inputs log in, so both the open and the guarded server are reached.
    bool const login = size > 0 && (data[0] & 1) != 0;
    rtsp::AuthenticationDatabase auth;
    auth.addUserRecord("user", "password");
    std::uint16_t port = 0;
    int const listening = rtsp::Server::setUpOurSocket(env, port, "127.0.0.1");
    FUZZ_CHECK(listening >= 0);
    {
        rtsp::Server server(env, listening, port, login ? &auth : nullptr, 65);
        auto* session = rtsp::MediaSession::createNew(env, "cam", "info", "description");
        session->addSubsession(new OneTrack(env));
        server.addServerMediaSession(session);
        int pair[2];
        FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_addr.s_addr = htonl(0x7f000001);
        server.addClientConnection(pair[0], peer);
        std::size_t sent = 0;
        while (sent < size) {
            ssize_t const count = ::send(pair[1], data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count <= 0)
                break;
            sent += static_cast<std::size_t>(count);
            scheduler.singleStep();
        }
        for (int i = 0; i < 4; ++i)
            scheduler.singleStep();
        char drain[65536];
        while (::recv(pair[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        ::close(pair[1]);
        FUZZ_CHECK(server.clientSessionCount() <= size / 8 + 1);
    }
    return 0;
}
