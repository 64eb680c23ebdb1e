// The bare RTSP client: text requests, response framing by Content-Length, interleaved RTP frames.
#include "rtsp_raw_client.h"

#include "daemon_home.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <thread>

namespace dvr::e2e {

namespace {

std::string lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 0x7f.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// When the socket or the connection fails, m_socket is left at -1, which connected(), request()
// and the destructor all test.
RawRtspClient::RawRtspClient(int port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        // Without this reset the destructor would close the descriptor a second time, and
        // connected() would report true.
        m_socket = -1;
    }
}

RawRtspClient::~RawRtspClient()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

// A quiet spell counts as success, so callers loop against their own deadline; only end of stream
// or a receive error gives false. What arrives is appended as raw bytes and may end in the middle
// of a packet or response.
bool RawRtspClient::receive(std::chrono::milliseconds time)
{
    pollfd waiting{m_socket, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(time.count())) <= 0)
        return true;
    char buffer[65536];
    ssize_t const got = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    m_input.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// The first complete response is taken as the answer, without comparing its CSeq, so requests go
// one at a time.
std::string RawRtspClient::request(std::string const& method, std::string const& url, std::string const& headers)
{
    if (m_socket < 0)
        return {};
    // The first request carries CSeq 1. The caller's header lines end themselves, so the last
    // "\r\n" here forms the blank line that closes the head.
    std::string const text = method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(++m_sequence) +
                             "\r\nUser-Agent: vorelt-e2e\r\n" + headers + "\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
    // SIGPIPE that would end the test process. A partial send also counts as failure.
    if (::send(m_socket, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        return {};
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string kept;
    while (std::chrono::steady_clock::now() < deadline) {
        // Interleaved frames ahead of the response stay for readFrames.
        while (m_input.size() >= 4 && m_input[0] == '$') {
            // An interleaved frame is '$', a channel byte, a 16-bit length in network order, then
            // the packet. Length bytes 0x05 0x78 give 1400, so 1404 bytes leave the buffer.
            std::size_t const length = (static_cast<unsigned char>(m_input[2]) << 8) | static_cast<unsigned char>(m_input[3]);
            if (m_input.size() < 4 + length)
                break;
            kept += m_input.substr(0, 4 + length);
            m_input.erase(0, 4 + length);
        }
        std::size_t const end = m_input.find("\r\n\r\n");
        // A '$' still in front means an incomplete frame, whose binary payload could contain a
        // blank line by chance; the search result counts only once that frame has been moved to
        // kept.
        if ((m_input.empty() || m_input[0] != '$') && end != std::string::npos) {
            std::string const head = m_input.substr(0, end + 4);
            // Without a Content-Length the header is empty and atol gives 0, so the response ends
            // at its blank line.
            std::size_t const body = static_cast<std::size_t>(std::atol(header(head, "Content-Length").c_str()));
            if (m_input.size() >= end + 4 + body) {
                std::string response = m_input.substr(0, end + 4 + body);
                // The kept frames go back ahead of whatever followed the response, so readFrames
                // sees packets in the order they arrived.
                m_input = kept + m_input.substr(end + 4 + body);
                return response;
            }
        }
        if (!receive(std::chrono::milliseconds(200)))
            break;
    }
    m_input = kept + m_input;
    return {};
}

std::vector<RawRtspClient::Frame> RawRtspClient::readFrames(unsigned channel, std::chrono::milliseconds time,
                                                            std::size_t count)
{
    std::vector<Frame> frames;
    Frame building;
    bool started = false;
    auto const deadline = std::chrono::steady_clock::now() + time;
    while (frames.size() < count) {
        while (m_input.size() >= 4 && m_input[0] == '$' && frames.size() < count) {
            std::size_t const length = (static_cast<unsigned char>(m_input[2]) << 8) | static_cast<unsigned char>(m_input[3]);
            if (m_input.size() < 4 + length)
                break;
            std::string const packet = m_input.substr(4, length);
            bool const ours = static_cast<unsigned char>(m_input[1]) == channel;
            m_input.erase(0, 4 + length);
            if (!ours || packet.size() < 12)
                continue;
            // RTP head: version, CSRC count and extension bits, marker, 32-bit time (network order).
            auto const byte = [&packet](std::size_t i) { return static_cast<unsigned char>(packet[i]); };
            // The fixed RTP head is 12 bytes and the low four bits count 4-byte CSRC entries: a
            // first byte of 0x82 gives 12 + 8 = 20.
            std::size_t offset = 12 + 4 * (byte(0) & 0x0f);
            // The extension has a 4-byte head whose second half counts 32-bit words: a count of 3
            // adds 4 + 12 = 16 bytes.
            if ((byte(0) & 0x10) != 0 && packet.size() >= offset + 4)
                offset += 4 + 4 * ((byte(offset + 2) << 8) | byte(offset + 3));
            if (offset > packet.size())
                continue;
            std::uint32_t const timestamp = (std::uint32_t(byte(4)) << 24) | (std::uint32_t(byte(5)) << 16) |
                                            (std::uint32_t(byte(6)) << 8) | byte(7);
            // A frame takes the time of its first packet; payloads are joined as sent, with any
            // payload format headers still in them.
            if (!started) {
                building.rtpTime = timestamp;
                started = true;
            }
            building.bytes += packet.substr(offset);
            // The top bit of the second byte is the marker; the other seven are the payload type.
            if ((byte(1) & 0x80) != 0) {
                frames.push_back(std::move(building));
                building = Frame();
                started = false;
            }
        }
        if (!m_input.empty() && m_input[0] != '$') {
            // A server request or response between frames (a reply to nothing we sent): drop its head.
            std::size_t const end = m_input.find("\r\n\r\n");
            if (end == std::string::npos && m_input.size() > 65536)
                break;
            if (end != std::string::npos) {
                m_input.erase(0, end + 4);
                // Packets already buffered behind the dropped head are parsed before the socket is
                // read again.
                continue;
            }
        }
        auto const now = std::chrono::steady_clock::now();
        // The time is checked only after the buffer is parsed, so frames kept by request() are
        // returned even when the time is zero.
        if (frames.size() >= count || now >= deadline)
            break;
        if (!receive(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now), std::chrono::milliseconds(200))))
            break;
    }
    return frames;
}

std::string RawRtspClient::header(std::string const& response, std::string const& name)
{
    // The leading line break ties the name to the start of a line, so "Length" does not match
    // inside "Content-Length".
    std::string const wanted = "\r\n" + lower(name) + ":";
    std::string const head = lower(response.substr(0, response.find("\r\n\r\n") + 2));
    std::size_t at = head.find(wanted);
    if (at == std::string::npos)
        return {};
    at += wanted.size();
    std::size_t const end = head.find("\r\n", at);
    // Lowering keeps every byte's position, so offsets found in the lowered head cut the value
    // from the original with its case intact.
    std::string value = response.substr(at, end - at);
    // For a value of spaces only, the search gives npos and the erase leaves an empty string.
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

std::string rtspLoginLines(std::string const& password)
{
    std::string const guests = "0a000000-0000-4000-8000-000000000001";
    std::string const viewers = "0a000000-0000-4000-8000-000000000002";
    std::string const bob = "0b000000-0000-4000-8000-000000000001";
    std::string const carol = "0b000000-0000-4000-8000-000000000002";
    std::string lines = "adduser alice " + password + "\nset global global converteduserstogroups int 1\n";
    struct Login {
        std::string const& group;
        int allCameras;
        std::string const& user;
        char const* name;
    } const logins[] = {{guests, 0, bob, "bob"}, {viewers, 1, carol, "carol"}};
    // Each group is added and given its rights before the user that refers to it by id.
    for (Login const& login : logins) {
        lines += "addgroup " + login.group + "\n";
        lines += "set group " + login.group + " permitallcameras int " + std::to_string(login.allCameras) + "\n";
        for (char const* right : {"c_live", "c_rec", "c_remote"})
            lines += "set group " + login.group + " " + right + " int 1\n";
        lines += "adduser " + login.user + " " + password + "\n";
        lines += "set user " + login.user + " loginname string " + login.name + "\n";
        lines += "set user " + login.user + " group string " + login.group + "\n";
    }
    return lines;
}

std::string rtspServerWithLoginsLines(std::string const& password, std::string const& server, int port,
                                      std::string const& camera, int sourcePort)
{
    return rtspLoginLines(password) + recordingSpaceLines() + "adddevice rtspserver " + server + "\nset device " + server +
           " port int " + std::to_string(port) + "\nset device " + server + " requireauth int 1\n" +
           localRtspCameraLines({.id = camera, .port = sourcePort});
}

// The last output is returned even when the codec never appeared, so the caller has to look for
// it.
std::string probeUntilCodec(std::string const& url, std::string const& codec, int tries)
{
    std::string probed;
    for (int attempt = 0; attempt < tries && probed.find(codec) == std::string::npos; ++attempt) {
        probed = shellOutput("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 \"" + url + "\"", 90);
        if (probed.find(codec) == std::string::npos)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return probed;
}

} // namespace dvr::e2e
