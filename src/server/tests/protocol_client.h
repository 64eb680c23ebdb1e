// A scripted recorder protocol client for the server tests: it speaks the line and "response" framing
// on a loopback connection, with every read bounded in time.
#pragma once

#include "network/network.h"
#include "network/tls.h"

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

// What a "response" frame carried.
struct Response {
    std::uint32_t id = 0;
    std::string payload;
};

// One client connection. Reads give up after the time limit (and then report nothing); closed()
// tells whether the server has ended the connection.
class ProtocolClient {
public:
    explicit ProtocolClient(int port)
    {
        int error = 0;
        m_network.reset(dvrNetworkClient::create());
        m_connected = !!m_network->connect(dvrIPAddress(dvr::UString("127.0.0.1"), port), &error, nullptr);
    }

    bool connected() const { return m_connected; }

    bool sendRaw(std::string const& bytes)
    {
        return m_network->sendData(bytes.data(), static_cast<unsigned>(bytes.size()), nullptr) > 0;
    }
    bool sendLine(std::string const& line) { return sendRaw(line + "\r\n"); }

    // A "request" line followed by the text.
    bool request(std::uint32_t id, int interval, std::string const& text)
    {
        return sendRaw("request " + std::to_string(id) + " " + std::to_string(interval) + " " +
                       std::to_string(text.size()) + "\n" + text);
    }

    // The next line without its line end (CR LF or LF); nothing on time-out or a closed connection.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::vector<char> buffer(4096);
        int const result = m_network->receiveLine(buffer.data(), static_cast<unsigned>(buffer.size()), nullptr,
                                                  static_cast<int>(limit.count()));
        if (result < 1)
            return std::nullopt;
        return std::string(buffer.data(), static_cast<std::size_t>(result - 1));
    }

    // The next frame, which must be a "response" frame; nothing when another line came.
    std::optional<Response> readResponse(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::optional<std::string> const header = readLine(limit);
        if (!header)
            return std::nullopt;
        unsigned long id = 0;
        unsigned long length = 0;
        if (std::sscanf(header->c_str(), "response %lu %lu", &id, &length) != 2)
            return std::nullopt;
        Response response;
        response.id = static_cast<std::uint32_t>(id);
        response.payload.resize(length);
        if (length > 0 &&
            m_network->receiveData(response.payload.data(), static_cast<unsigned>(length), nullptr) !=
                static_cast<int>(length))
            return std::nullopt;
        return response;
    }

    // Exactly count bytes; nothing on a closed connection.
    std::optional<std::string> readBytes(std::size_t count)
    {
        std::string bytes(count, '\0');
        if (count > 0 &&
            m_network->receiveData(bytes.data(), static_cast<unsigned>(count), nullptr) != static_cast<int>(count))
            return std::nullopt;
        return bytes;
    }

    // Logs in through the tests' "login" request and checks its answer.
    bool login(std::uint32_t id = 1)
    {
        if (!request(id, -1, "login user"))
            return false;
        std::optional<Response> const answer = readResponse();
        return answer && answer->id == id && answer->payload == "ok";
    }

    // True when the server closed the connection within the time limit.
    bool closed(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        auto const end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            char byte = 0;
            if (m_network->receiveData(&byte, 1, nullptr, true) < 0 || !m_network->isSocketGood())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Layers the TLS client filter over the connection (after "encrypt" was answered "100 OK"); the
    // handshake may take up to the time given.
    void startTls(std::chrono::milliseconds handshake = std::chrono::seconds(15))
    {
        Filter_botan::Options options;
        options.handshakeTimeout = handshake;
        new Filter_botan(Filter_botan::Mode::Client, m_network.get(), options);
    }

private:
    std::unique_ptr<dvrNetworkClient> m_network;
    bool m_connected = false;
};

} // namespace servertest
