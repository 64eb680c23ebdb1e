// Live video of one camera fanned out to 1, 10 and 100 protocol clients on loopback, beside one
// thread writing the same bytes to as many plain loopback sockets.
//
// Usage: bench_fanout [seconds [clients]]   (default 10 s; 1, 10 and 100 clients)
//
// A camera's frame ring is fed at 25 fps with the frame sizes of a 4 Mbit/s H.264 stream (a
// 60,000-byte keyframe every 25 frames, 18,000 bytes between). For each N, N clients connect at once
// to a server on a loopback port, log in, list the cameras and read "getvideo 0" for the given time.
// Each frame carries its number, so a client counts the frames the server skipped. It prints per N:
// frames/s delivered per client, frames lost (all clients), total MB/s, the server's processor time
// per client (the process's time less the clients' and the feeding thread's own) and the seconds
// until every client had its first frame. The baseline is one thread writing each frame, framed as
// the server frames it, to N plain sockets read by N threads; its processor time is the writing
// thread's. Last comes the server's share of the baseline's rate and its processor time over the
// baseline's.
#include "cpu_time.h"
#include "loopback_sockets.h"
#include "server/tests/request_fixture.h"
#include "server/tests/ring_camera.h"

#include "devices/tests/camera_fixture.h"
#include "objects/tests/core_services_fake.h"

#include <wx/init.h>
#include <wx/log.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using bench::threadCpuMs;
using servertest::ProtocolClient;
using servertest::Response;
using servertest::RingCamera;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int framesPerSecond = 25;
constexpr std::size_t keyframeBytes = 60000;
constexpr std::size_t frameBytes = 18000;
constexpr std::size_t motionBytes = 198;

double processCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](timeval const& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool isKeyframe(std::uint32_t number)
{
    return number % framesPerSecond == 0;
}

// The payload of frame `number`: its number in the first four bytes, then filler.
std::string framePayload(std::uint32_t number)
{
    std::string payload(isKeyframe(number) ? keyframeBytes : frameBytes, '\0');
    for (std::size_t i = 4; i < payload.size(); ++i)
        payload[i] = static_cast<char>((i * 131 + number) & 0xff);
    std::memcpy(payload.data(), &number, sizeof number);
    return payload;
}

// The frame number carried in a passed-through chunk; nothing when it is not one.
std::optional<std::uint32_t> chunkFrameNumber(std::string const& chunk)
{
    std::size_t const lineEnd = chunk.find("\r\n");
    if (lineEnd == std::string::npos || chunk.size() < lineEnd + 2 + sizeof(std::uint32_t))
        return std::nullopt;
    std::uint32_t number = 0;
    std::memcpy(&number, chunk.data() + lineEnd + 2, sizeof number);
    return number;
}

// The bytes the server writes for the frame as the answer to request 4.
std::string framedAsServer(std::string const& payload)
{
    std::string const chunk =
        "H264 160 120 " + std::to_string(payload.size() + motionBytes) + "\r\n" + payload + std::string(motionBytes, '\0');
    return "response 4 " + std::to_string(chunk.size()) + "\r\n" + chunk;
}

// A server listing one ring camera, and a stand-in "keyauth" (one of the requests allowed before login)
// that logs the connection in as the administrator without TLS, so that the figures show the fan-out
// and not the encryption.
struct LiveServer : servertest::RequestFixture {
    LiveServer()
    {
        environment.globals.addHidden(dvr::US("directdecoding"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        camera->init();
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
        liveRights.grant("c_live");
    }
    ~LiveServer()
    {
        server.deinit();
        environment.cameras.clear();
    }

    void push(std::uint32_t number)
    {
        std::string const payload = framePayload(number);
        dvrCompressedFrame frame;
        frame.type = isKeyframe(number) ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME;
        frame.codec = dvrCodec::H264;
        frame.width = 160;
        frame.height = 120;
        frame.size = static_cast<std::uint32_t>(payload.size());
        frame.data = reinterpret_cast<unsigned char const*>(payload.data());
        camera->bufferAdd(&frame);
    }

    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> liveRights;
    dvrSharedObject<RingCamera> camera{new RingCamera};
    servertest::ScopedRequestKind benchLogin{"keyauth", [this](servertest::FunctionRequest& request) {
                                                 request.connection()->setUser(dvrWeakSharedObject<dvr::LoginUser>(
                                                     dvrSharedObject<dvr::LoginUser>(admin)));
                                                 request.answer("ok");
                                             }};
};

// What one reading side saw during the timed window.
struct ReaderFigures {
    std::uint64_t frames = 0;
    std::uint64_t lost = 0;
    std::uint64_t bytes = 0;
    double cpuMs = 0;
    bool ok = false;
    int failedStep = 0;
};

struct RoundFigures {
    double framesPerSecondPerClient = 0;
    std::uint64_t lost = 0;
    double megabytesPerSecond = 0;
    double cpuMsPerClient = 0; // per second of the window
    double setupSeconds = 0;   // from the first connect to the last client's first frame
    int failed = 0;
    int failedAt[5] = {};
};

// Feeds the ring at 25 fps from frame `first` for the duration; returns the last frame's number.
std::uint32_t feed(LiveServer& server, std::uint32_t first, std::chrono::seconds duration, double& cpuMs)
{
    double const cpuStart = threadCpuMs();
    int const count = static_cast<int>(duration.count()) * framesPerSecond;
    auto const start = Clock::now();
    std::uint32_t number = first;
    for (int i = 0; i < count; ++i, ++number) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / framesPerSecond));
        server.push(number);
    }
    cpuMs = threadCpuMs() - cpuStart;
    return number - 1;
}

RoundFigures serverRound(LiveServer& server, int clients, std::uint32_t& nextFrame, std::chrono::seconds duration)
{
    // Every client starts at this keyframe, the newest in the ring.
    std::uint32_t const startKey = (nextFrame + framesPerSecond - 1) / framesPerSecond * framesPerSecond;
    server.push(startKey);
    nextFrame = startKey + 1;

    std::vector<ReaderFigures> figures(static_cast<std::size_t>(clients));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> fed{false};
    std::atomic<std::uint32_t> lastFed{startKey};
    std::vector<std::thread> threads;
    int const port = server.port();
    auto const setupStart = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            ReaderFigures& mine = figures[static_cast<std::size_t>(c)];
            ProtocolClient client(port);
            std::optional<Response> answer;
            // The step a client failed at: 1 connect, 2 login, 3 camera list, 4 first frame.
            int step = 1;
            bool const started = client.connected() && ++step && client.request(1, -1, "keyauth") &&
                                 (answer = client.readResponse()) && answer->payload == "ok" && ++step &&
                                 client.request(3, -1, "listcameras") && (answer = client.readResponse()) &&
                                 answer->id == 3 && ++step && client.request(4, 0, "getvideo 0") &&
                                 (answer = client.readResponse()) && answer->id == 4 &&
                                 chunkFrameNumber(answer->payload) == startKey;
            mine.failedStep = started ? 0 : step;
            ++ready;
            if (!started)
                return;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            double const cpuStart = threadCpuMs();
            std::uint32_t last = startKey;
            for (;;) {
                answer = client.readResponse(std::chrono::milliseconds(300));
                if (!answer) {
                    if (fed)
                        break;
                    continue;
                }
                std::optional<std::uint32_t> const number = chunkFrameNumber(answer->payload);
                if (answer->id != 4 || !number || *number <= last)
                    return;
                ++mine.frames;
                mine.bytes += answer->payload.size();
                mine.lost += *number - last - 1;
                last = *number;
                if (fed && last == lastFed)
                    break;
            }
            mine.lost += lastFed - last;
            mine.cpuMs = threadCpuMs() - cpuStart;
            mine.ok = true;
        });
    }
    // All connect at once, as viewers do when a recorder comes back after a restart.
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double const setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();

    double const processStart = processCpuMs();
    auto const start = Clock::now();
    go = true;
    double feederMs = 0;
    lastFed = feed(server, nextFrame, duration, feederMs);
    fed = true;
    for (std::thread& thread : threads)
        thread.join();
    double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double const processMs = processCpuMs() - processStart;
    nextFrame = lastFed + 1;

    RoundFigures round;
    round.setupSeconds = setupSeconds;
    double clientMs = 0;
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    for (ReaderFigures const& f : figures) {
        if (!f.ok) {
            ++round.failed;
            ++round.failedAt[f.failedStep];
            continue;
        }
        clientMs += f.cpuMs;
        frames += f.frames;
        bytes += f.bytes;
        round.lost += f.lost;
    }
    int const counted = std::max(1, clients - round.failed);
    round.framesPerSecondPerClient = static_cast<double>(frames) / counted / static_cast<double>(duration.count());
    round.megabytesPerSecond = static_cast<double>(bytes) / 1e6 / seconds;
    round.cpuMsPerClient = (processMs - clientMs - feederMs) / clients / seconds;
    return round;
}

// One thread writes every frame, framed as the server frames it, to each of N plain sockets at 25 fps.
RoundFigures plainRound(int clients, std::uint32_t firstFrame, std::chrono::seconds duration)
{
    int port = 0;
    int const listener = bench::listenOnLoopback(port, 128);
    std::vector<int> readers;
    std::vector<int> writers;
    for (int c = 0; c < clients; ++c) {
        int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        readers.push_back(fd);
        writers.push_back(::accept(listener, nullptr, nullptr));
    }
    ::close(listener);

    int const count = static_cast<int>(duration.count()) * framesPerSecond;
    std::vector<std::string> framed;
    std::uint64_t perClientBytes = 0;
    for (int i = 0; i < count; ++i) {
        framed.push_back(framedAsServer(framePayload(firstFrame + static_cast<std::uint32_t>(i))));
        perClientBytes += framed.back().size();
    }

    std::vector<std::uint64_t> received(static_cast<std::size_t>(clients), 0);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            std::vector<char> buffer(65536);
            for (;;) {
                ssize_t const got = ::recv(readers[static_cast<std::size_t>(c)], buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                received[static_cast<std::size_t>(c)] += static_cast<std::uint64_t>(got);
            }
        });

    auto const start = Clock::now();
    double writerMs = 0;
    std::thread writer([&] {
        double const cpuStart = threadCpuMs();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / framesPerSecond));
            std::string const& bytes = framed[static_cast<std::size_t>(i)];
            for (int fd : writers)
                bench::sendAll(fd, bytes.data(), bytes.size());
        }
        writerMs = threadCpuMs() - cpuStart;
        for (int fd : writers)
            ::shutdown(fd, SHUT_WR);
    });
    writer.join();
    for (std::thread& thread : threads)
        thread.join();
    double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (int fd : writers)
        ::close(fd);
    for (int fd : readers)
        ::close(fd);

    RoundFigures round;
    std::uint64_t total = 0;
    for (std::uint64_t bytes : received)
        total += bytes;
    double const frames = static_cast<double>(total) / static_cast<double>(perClientBytes) * count;
    round.framesPerSecondPerClient = frames / clients / static_cast<double>(duration.count());
    round.megabytesPerSecond = static_cast<double>(total) / 1e6 / seconds;
    round.cpuMsPerClient = writerMs / clients / seconds;
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    int const seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::chrono::seconds const duration(seconds);
    wxLog::SetLogLevel(wxLOG_Error); // no line per connection

    LiveServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    std::printf("one camera, 25 fps, %zu-byte keyframe every %d frames, %zu bytes between; %d s per round\n",
                keyframeBytes, framesPerSecond, frameBytes, seconds);
    std::printf("%7s  %-8s %12s %8s %9s %16s %8s\n", "clients", "path", "frames/s/cl", "lost", "MB/s",
                "cpu ms/s/client", "setup s");
    std::uint32_t nextFrame = 0;
    int failures = 0;
    std::vector<int> rounds{1, 10, 100};
    if (argc > 2)
        rounds = {std::max(1, std::atoi(argv[2]))};
    for (int clients : rounds) {
        RoundFigures const live = serverRound(server, clients, nextFrame, duration);
        RoundFigures const plain = plainRound(clients, nextFrame, duration);
        failures += live.failed;
        std::printf("%7d  %-8s %12.2f %8llu %9.2f %16.3f %8.2f%s\n", clients, "server",
                    live.framesPerSecondPerClient, static_cast<unsigned long long>(live.lost), live.megabytesPerSecond,
                    live.cpuMsPerClient, live.setupSeconds, live.failed > 0 ? "  (clients failed, see below)" : "");
        if (live.failed > 0)
            std::printf("         failed clients: %d at connecting, %d at login, %d at the camera list, %d at the "
                        "first frame, %d while reading\n",
                        live.failedAt[1], live.failedAt[2], live.failedAt[3], live.failedAt[4], live.failedAt[0]);
        std::printf("%7d  %-8s %12.2f %8d %9.2f %16.3f\n", clients, "plain", plain.framesPerSecondPerClient, 0,
                    plain.megabytesPerSecond, plain.cpuMsPerClient);
        std::printf("%7d  ratio    frames/s server/plain %.3f   cpu server/plain %.1f\n", clients,
                    live.framesPerSecondPerClient / plain.framesPerSecondPerClient,
                    plain.cpuMsPerClient > 0 ? live.cpuMsPerClient / plain.cpuMsPerClient : 0.0);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
