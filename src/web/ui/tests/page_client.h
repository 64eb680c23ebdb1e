// The browser's end of a page in the web user interface's tests: a raw loopback client that sends
// masked text frames and reads the server's frames as JSON envelopes, and the page a test makes on
// the server's end of its connection.
#pragma once

#include "network/http_request.h"
#include "runtime/login_state.h"
#include "web/tests/loopback_peer.h"
#include "web/ui/web_page.h"
#include "websocket/websocket_header.h"

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class dvrDevice_httpServer;

namespace page_testing {

inline std::string clientFrame(std::uint8_t lead, std::string const& payload)
{
    WebSocketHeader header(lead & 0x80, static_cast<WebSocketHeader::Opcode>(lead & 0x0F), payload.size(), true);
    std::string bytes = header.header();
    bytes[0] = static_cast<char>(lead);
    std::uint8_t const key[4] = {0x11, 0x22, 0x33, 0x44};
    bytes.append(reinterpret_cast<char const*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        bytes += static_cast<char>(payload[i] ^ key[i % 4]);
    return bytes;
}

inline std::string textFrame(std::string const& payload)
{
    return clientFrame(0x81, payload);
}

inline std::string upgrade(std::string const& path, std::string const& extra = "")
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// One server frame: its opcode and payload; opcode -1 when the connection ended.
struct ServerFrame {
    int opcode = -1;
    std::string payload;
};

inline ServerFrame readFrame(web_testing::RawClient& client)
{
    std::string const head = client.read(2);
    if (head.size() < 2)
        return {};
    std::uint64_t length = std::uint8_t(head[1]) & 0x7F;
    int const extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra != 0) {
        std::string const bytes = client.read(extra);
        length = 0;
        for (char const c : bytes)
            length = length << 8 | std::uint8_t(c);
    }
    return {std::uint8_t(head[0]) & 0x0F, client.read(length)};
}

// The next text frame as JSON; null when the connection ended (or sent a close frame).
inline Json::Value readMessage(web_testing::RawClient& client)
{
    for (;;) {
        ServerFrame const frame = readFrame(client);
        if (frame.opcode == -1 || frame.opcode == 8)
            return Json::Value();
        if (frame.opcode != 1)
            continue;
        Json::Value value;
        Json::Reader().parse(frame.payload, value);
        return value;
    }
}

// The next page command (skipping other messages) whose command is one of the names given; its
// envelope, or null when the connection ended first.
inline Json::Value readCommand(web_testing::RawClient& client, std::string const& command)
{
    for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client))
        if (message["type"] == "command" && message["message"]["command"].asString() == command)
            return message["message"];
    return Json::Value();
}

// Sends the upgrade request for the path (with the extra header lines, each ending in CRLF) from the
// client and takes the server's end of the connection from the endpoint, with the request's head
// read into request; empty when no connection came.
dvrSharedObject<dvrNetwork> acceptUpgrade(web_testing::Endpoint& endpoint, web_testing::RawClient& client,
                                          std::string const& path, http::HttpRequest& request,
                                          std::string const& extra = "");

// Runs the function on the page's thread and waits until it ran.
void runOnPageThread(WebPage& page, std::function<void()> const& function);

// A page kind that a test may reach on its page thread.
template <typename Kind> class TestablePage : public Kind {
public:
    using Kind::Kind;
    // Ends the page thread while the page is still whole: the kind's own destructor would end it
    // only after this part is gone, while the thread may still be calling into it.
    ~TestablePage() override { this->end(); }

    void onPageThread(std::function<void()> const& function) { runOnPageThread(*this, function); }
    // The main window's id, asked on the page thread; "none" without one.
    std::string mainId()
    {
        std::string id = "none";
        onPageThread([&] { id = this->mainWindow() != nullptr ? this->mainWindow()->id().getUTF8() : "none"; });
        return id;
    }
};

// A browser's socket on a loopback port; open makes the test's page on the server's end.
struct PageClient {
    // Upgrades a connection for the path and makes a page of the kind on it with the login and the
    // server (which may be null), then starts it; opened tells whether the browser got the switch
    // answer.
    template <typename Page>
    std::unique_ptr<Page> open(std::string const& path, dvr::LoginState const& login,
                               dvrDevice_httpServer* server = nullptr)
    {
        http::HttpRequest request;
        dvrSharedObject<dvrNetwork> const connection = acceptUpgrade(endpoint, client, path, request);
        auto page = std::make_unique<Page>(login, &request, connection, server);
        page->start();
        opened = client.head().find(" 101 ") != std::string::npos;
        return page;
    }

    web_testing::Endpoint endpoint;
    web_testing::RawClient client{endpoint.port()};
    bool opened = false;
};

} // namespace page_testing
