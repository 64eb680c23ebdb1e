// A bare RTSP client of the RTSP server tests: one loopback TCP connection that sends request text
// and reads whole answers (head and body), bounded in time. Owned by one test thread.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace rtsp_test {

class Client {
public:
    explicit Client(std::uint16_t port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~Client()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;

    bool connected() const { return m_socket >= 0; }

    void send(std::string const& text)
    {
        if (m_socket >= 0)
            ::send(m_socket, text.data(), text.size(), MSG_NOSIGNAL);
    }

    // Sends the text and answers the next whole answer; "<closed>" when the server closed the
    // connection first, empty when nothing whole came within the bound.
    std::string request(std::string const& text, std::chrono::milliseconds bound = std::chrono::milliseconds(20000))
    {
        send(text);
        return answer(bound);
    }

    std::string answer(std::chrono::milliseconds bound = std::chrono::milliseconds(20000))
    {
        auto const until = std::chrono::steady_clock::now() + bound;
        while (true) {
            // Interleaved frames in between are skipped.
            while (m_input.size() >= 4 && m_input[0] == '$') {
                std::size_t const length = (static_cast<unsigned char>(m_input[2]) << 8) | static_cast<unsigned char>(m_input[3]);
                if (m_input.size() < 4 + length)
                    break;
                m_input.erase(0, 4 + length);
            }
            std::size_t const end = m_input.find("\r\n\r\n");
            if (end != std::string::npos && m_input[0] != '$') {
                std::size_t body = 0;
                std::size_t const length = m_input.find("Content-Length: ");
                if (length != std::string::npos && length < end)
                    body = std::strtoul(m_input.c_str() + length + 16, nullptr, 10);
                if (m_input.size() >= end + 4 + body) {
                    std::string whole = m_input.substr(0, end + 4 + body);
                    m_input.erase(0, end + 4 + body);
                    return whole;
                }
            }
            if (m_closed)
                return "<closed>";
            if (!receive(until))
                return {};
        }
    }

    // Whether the server closes the connection within the bound (what it sends before is dropped).
    bool closedByServer(std::chrono::milliseconds bound = std::chrono::milliseconds(20000))
    {
        auto const until = std::chrono::steady_clock::now() + bound;
        while (!m_closed)
            if (!receive(until))
                return false;
        return true;
    }

private:
    // Reads what comes before the deadline; false when nothing came.
    bool receive(std::chrono::steady_clock::time_point until)
    {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (m_socket < 0 || left.count() <= 0)
            return false;
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[16384];
        ssize_t const count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            m_closed = true;
            return true;
        }
        m_input.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    int m_socket = -1;
    bool m_closed = false;
    std::string m_input;
};

// The session id of a SETUP answer ("Session: <id>[;timeout=...]"); empty when it has none.
inline std::string sessionOf(std::string const& answer)
{
    std::size_t const at = answer.find("Session: ");
    if (at == std::string::npos)
        return {};
    std::size_t const end = answer.find_first_of(";\r", at + 9);
    return answer.substr(at + 9, end - at - 9);
}

} // namespace rtsp_test
