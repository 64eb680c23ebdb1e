// Throughput and processor time of the RTSP reader on an interleaved stream over loopback, beside a
// plain socket read of the same bytes.
//
// Usage: bench_rtsp_reader [megabytes]   (default 256) A server thread in this process answers the
// session's requests and then writes a recorded interleaved stream (RTP packets of the sizes an
// H.264 camera sends, with RTCP now and then) until the given amount is sent, and closes. The same
// bytes are read once by dvrRTSPReader::readPacket and once by recv() into a 64 KiB buffer, each best
// of three rounds; it prints MB/s and processor ms of the reading thread for both, and the reader's
// share of the plain rate (the goal is at least 0.8).
#include "cpu_time.h"
#include "loopback_sockets.h"
#include "network/rtsp_reader.h"

#include <wx/init.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::threadCpuMs;

// One recorded second of a 4 Mbit/s 25 fps camera: per frame 1400-byte RTP packets and a shorter
// last one, audio now and then, and an RTCP report per second, each framed as "$", channel, length.
std::string recordedStream()
{
    std::string bytes;
    std::uint16_t sequence = 0;
    auto packet = [&](int channel, std::size_t payload, bool marker) {
        std::size_t const length = 12 + payload;
        bytes += '$';
        bytes += static_cast<char>(channel);
        bytes += static_cast<char>(length >> 8);
        bytes += static_cast<char>(length & 0xff);
        char header[12] = {char(0x80), char(96 | (marker ? 0x80 : 0)), char(sequence >> 8), char(sequence & 0xff)};
        ++sequence;
        bytes.append(header, sizeof header);
        for (std::size_t i = 0; i < payload; ++i)
            bytes += static_cast<char>((i * 131 + sequence) & 0xff);
    };
    for (int frame = 0; frame < 25; ++frame) {
        std::size_t const frameBytes = frame == 0 ? 60000 : 18000;
        for (std::size_t sent = 0; sent < frameBytes; sent += 1400)
            packet(0, std::min<std::size_t>(1400, frameBytes - sent), sent + 1400 >= frameBytes);
        packet(2, 160, true);
        packet(2, 160, true);
    }
    packet(1, 40, false);
    return bytes;
}

// Answers OPTIONS, DESCRIBE, SETUP and PLAY on the accepted connection; false when it closed first.
bool playSession(int fd)
{
    std::string const sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Bench\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\n"
                            "a=rtpmap:96 H264/90000\r\na=control:track1\r\n";
    std::string pending;
    char chunk[4096];
    for (;;) {
        std::size_t const end = pending.find("\r\n\r\n");
        if (end == std::string::npos) {
            ssize_t const count = ::recv(fd, chunk, sizeof chunk, 0);
            if (count <= 0)
                return false;
            pending.append(chunk, static_cast<std::size_t>(count));
            continue;
        }
        std::string const request = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        std::size_t const cseqAt = request.find("CSeq: ");
        std::string const cseq =
            cseqAt == std::string::npos ? "0" : request.substr(cseqAt + 6, request.find("\r\n", cseqAt) - cseqAt - 6);
        std::string reply = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
        if (request.starts_with("OPTIONS"))
            reply += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n\r\n";
        else if (request.starts_with("DESCRIBE"))
            reply += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
        else if (request.starts_with("SETUP"))
            reply += "Session: 1;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n";
        else
            reply += "\r\n";
        if (!bench::sendAll(fd, reply.data(), reply.size()))
            return false;
        if (request.starts_with("PLAY"))
            return true;
    }
}

// Serves one connection: the session first when asked, then the stream until total bytes, then closes.
void serve(int listener, std::string const& stream, std::size_t total, bool session)
{
    int const fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    if (!session || playSession(fd)) {
        for (std::size_t sent = 0; sent < total; sent += stream.size())
            if (!bench::sendAll(fd, stream.data(), stream.size()))
                break;
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

struct Figures {
    std::size_t bytes = 0;
    double seconds = 0;
    double cpuMs = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0; }
};

Figures plainRead(std::string const& stream, std::size_t total)
{
    int port = 0;
    int const listener = bench::listenOnLoopback(port, 4);
    std::thread server([&] { serve(listener, stream, total, false); });
    Figures figures;
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::vector<char> buffer(65536);
        auto const start = std::chrono::steady_clock::now();
        double const cpuStart = threadCpuMs();
        for (;;) {
            ssize_t const count = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            figures.bytes += static_cast<std::size_t>(count);
        }
        figures.cpuMs = threadCpuMs() - cpuStart;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(fd);
    server.join();
    ::close(listener);
    return figures;
}

// Counts each packet with its 4-byte frame header, so both reads count the same stream bytes.
Figures readerRead(std::string const& stream, std::size_t total)
{
    int port = 0;
    int const listener = bench::listenOnLoopback(port, 4);
    std::thread server([&] { serve(listener, stream, total, true); });
    Figures figures;
    wxString challenge;
    dvrRTSPReader reader(wxString::Format("rtsp://127.0.0.1:%d/stream", port), "", "", &challenge,
                         RTSP_TRANSPORT_TCP, 554, "", false);
    dvrDynamicBuffer<unsigned char> buffer;
    std::int16_t channel = -1;
    if (reader.openStream()) {
        while (reader.state != 2 && reader.readPacket(buffer, channel, nullptr)) {
        }
        auto const start = std::chrono::steady_clock::now();
        double const cpuStart = threadCpuMs();
        for (;;) {
            buffer.setSize(0);
            if (!reader.readPacket(buffer, channel, nullptr))
                break;
            if (buffer.getSize() > 0) // a reply handled between packets
                figures.bytes += 4 + buffer.getSize();
        }
        figures.cpuMs = threadCpuMs() - cpuStart;
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    server.join();
    ::close(listener);
    return figures;
}

template <typename Read> Figures bestOfThree(Read&& read)
{
    Figures best;
    for (int round = 0; round < 3; ++round) {
        Figures const figures = read();
        if (round == 0 || figures.rate() > best.rate())
            best = figures;
    }
    return best;
}

void print(char const* what, Figures const& figures)
{
    std::printf("%-28s %8.1f MB in %6.3f s  %8.1f MB/s  cpu %8.1f ms\n", what, figures.bytes / 1e6, figures.seconds,
                figures.rate(), figures.cpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer const framework;
    std::size_t const megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    std::string const stream = recordedStream();
    std::size_t const total = megabytes * 1000 * 1000;

    Figures const plain = bestOfThree([&] { return plainRead(stream, total); });
    Figures const reader = bestOfThree([&] { return readerRead(stream, total); });

    print("plain recv, 64 KiB buffer", plain);
    print("dvrRTSPReader::readPacket", reader);
    double const ratio = plain.rate() > 0 ? reader.rate() / plain.rate() : 0;
    std::printf("reader / plain rate: %.2f (goal >= 0.80)%s\n", ratio,
                reader.bytes + stream.size() < plain.bytes ? "  [reader stopped early]" : "");
    return 0;
}
