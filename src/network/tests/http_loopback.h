// A one-shot HTTP server on the loopback interface for tests: accepts connections on a free port,
// keeps each request's head and body, and answers every one with a fixed status, or with fixed bytes,
// then closes the connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dvr::testing {

class HttpLoopback {
public:
    explicit HttpLoopback(int status = 200) : HttpLoopback(status, std::string()) {}
    // Answers with exactly these bytes.
    explicit HttpLoopback(std::string answer) : HttpLoopback(0, std::move(answer)) {}

    HttpLoopback(int status, std::string answer) : m_status(status), m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 4) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~HttpLoopback()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    HttpLoopback(HttpLoopback const&) = delete;
    HttpLoopback& operator=(HttpLoopback const&) = delete;

    std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // The requests received so far (head and body), waiting up to the time for at least count.
    std::vector<std::string> waitForRequests(std::size_t count, int timeoutMs = 5000)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        m_arrived.wait_for(locker, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int const connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request = readRequest(connection);
            std::string const answer =
                !m_answer.empty() ? m_answer
                                  : "HTTP/1.1 " + std::to_string(m_status) +
                                        " Status\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            static_cast<void>(::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL));
            ::close(connection);
            std::lock_guard<std::mutex> const locker(m_lock);
            m_requests.push_back(std::move(request));
            m_arrived.notify_all();
        }
    }

    // The head and, by its Content-Length, the body; whatever came within 2 s.
    static std::string readRequest(int connection)
    {
        std::string request;
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t const headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t length = 0;
                std::size_t const field = request.find("Content-Length: ");
                if (field != std::string::npos && field < headEnd)
                    length = std::stoul(request.substr(field + 16));
                if (request.size() >= headEnd + 4 + length)
                    break;
            }
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            char buffer[1024];
            ssize_t const count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(count));
        }
        return request;
    }

    int const m_status;
    std::string const m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace dvr::testing
