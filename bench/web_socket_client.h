// A minimal WebSocket client for the benchmarks that speak to the web server as a browser does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace bench {

// A browser's WebSocket to a server on loopback: the upgrade, masked text frames out, whole frames
// in (opcode and payload; fragments are not joined). One thread; reads wait at most as long as asked.
class WebSocketClient {
public:
    // Connects and upgrades before returning. A failure at any step just returns with m_open still
    // false, so check open() before use; the destructor closes whatever descriptor was made.
    WebSocketClient(int port, std::string const& path)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        writeAll("GET " + path +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        std::size_t end = std::string::npos;
        // The reply may arrive in pieces, so reads go on until the blank line that ends the
        // headers.
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill(std::chrono::seconds(10)))
                return;
        m_open = m_buffer.compare(0, 12, "HTTP/1.1 101") == 0;
        // Only the headers go: frames the server sent right behind them stay in the buffer for
        // parse().
        m_buffer.erase(0, end + 4);
    }
    ~WebSocketClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    WebSocketClient(WebSocketClient const&) = delete;
    WebSocketClient& operator=(WebSocketClient const&) = delete;

    bool open() const { return m_open; }
    // Polling this does not show frames already read into m_buffer; drain those first with next()
    // and a zero wait.
    int fd() const { return m_fd; }

    void sendText(std::string const& text)
    {
        // 0x81 marks a final text frame, and 0x80 in the next byte marks the payload as masked,
        // which the protocol demands of clients.
        std::string frame(1, char(0x81));
        std::size_t const length = text.size();
        if (length < 126) {
            frame += char(0x80 | length);
        } else {
            // 126 announces a 16-bit big-endian length: 300 bytes go out as 0x01 0x2c.
            frame += char(0x80 | 126);
            frame += char(length >> 8);
            frame += char(length & 0xff);
        }
        char const key[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(key, 4);
        for (std::size_t i = 0; i < length; ++i)
            frame += char(text[i] ^ key[i % 4]);
        writeAll(frame);
    }
    // The arguments are pasted in after the closing quote of what, so unless empty they must start
    // with a comma; neither string is escaped.
    void sendView(std::string const& what, std::string const& arguments)
    {
        sendText(R"({"messagetype":"view","type":"set","what":")" + what + "\"" + arguments + "}");
    }

    // The next whole frame already read or readable within the wait: opcode and payload; opcode -1
    // when none came or the connection ended.
    std::pair<int, std::string> next(std::chrono::milliseconds wait)
    {
        // Buffered frames are returned without touching the socket, and each further read gets the
        // full wait anew.
        for (;;) {
            if (std::optional<std::pair<int, std::string>> frame = parse())
                return *frame;
            if (!fill(wait))
                return {-1, {}};
        }
    }

private:
    // Takes one frame off the front of the buffer, or leaves it untouched until the frame is
    // whole. Bytes 0x81 0x7e 0x01 0x2c give opcode 1, length 300 and a 4-byte header, so 304 bytes
    // are needed. Server frames carry no mask, so the payload follows the length directly.
    std::optional<std::pair<int, std::string>> parse()
    {
        if (m_buffer.size() < 2)
            return std::nullopt;
        std::uint64_t length = std::uint8_t(m_buffer[1]) & 0x7f;
        std::size_t header = 2;
        if (length >= 126) {
            std::size_t const bytes = length == 126 ? 2 : 8;
            if (m_buffer.size() < 2 + bytes)
                return std::nullopt;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                length = length << 8 | std::uint8_t(m_buffer[2 + i]);
            header += bytes;
        }
        if (m_buffer.size() < header + length)
            return std::nullopt;
        std::pair<int, std::string> frame{std::uint8_t(m_buffer[0]) & 0x0f, m_buffer.substr(header, length)};
        m_buffer.erase(0, header + length);
        return frame;
    }
    // False covers timeout, error and a closed connection alike.
    bool fill(std::chrono::milliseconds wait)
    {
        pollfd entry{m_fd, POLLIN, 0};
        if (::poll(&entry, 1, int(wait.count())) <= 0)
            return false;
        char bytes[65536];
        ssize_t const got = ::recv(m_fd, bytes, sizeof bytes, 0);
        if (got <= 0)
            return false;
        m_buffer.append(bytes, std::size_t(got));
        return true;
    }
    void writeAll(std::string const& bytes)
    {
        // send() may take only part of the bytes; MSG_NOSIGNAL turns a closed peer into an error
        // instead of a process-ending SIGPIPE.
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t const n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }

    int m_fd = -1;
    bool m_open = false;
    std::string m_buffer;
};

} // namespace bench
