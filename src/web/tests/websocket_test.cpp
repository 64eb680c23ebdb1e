// WebSocket connections on loopback: the opening handshake answered or refused, messages whole and in
// fragments, control frames, the message bound, the closing handshake, and Debian's python3
// websockets client and headless Chromium as the independent peers (with per-message compression).
#include "web/websocket.h"

#include "loopback_peer.h"

#include "network/network.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/steady_clock.h"
#include "web/websocket_limits.h"
#include "websocket/websocket_frame.h"

#include <UnitTest++/UnitTestPP.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using dvr::testing::eventually;

SUITE(WebSocketConnection)
{

// Records what a connection raises; echoes every message back when asked to.
class Recorder : public dvrObserver {
public:
    ~Recorder() override { detachNotifiers(); }

    void watch(WebSocket& socket)
    {
        for (dvrNotifyFlag const flag :
             {DVR_NOTIFY_CHANGED, DVR_NOTIFY_ERROR, DVR_NOTIFY_WS_OPENED, DVR_NOTIFY_WS_CLOSED, DVR_NOTIFY_WS_PONG})
            socket.addObserver(this, flag);
    }
    void echoThrough(WebSocket* socket) { m_echo = socket; }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        std::lock_guard guard(m_lock);
        m_kinds.push_back(flag);
        auto* const frame = dynamic_cast<WebSocketFrame*>(data);
        if (flag != DVR_NOTIFY_CHANGED || frame == nullptr)
            return;
        if (frame->hasBinaryData())
            m_messages.push_back("binary:" + std::string(reinterpret_cast<char const*>(frame->data()), frame->dataLength()));
        else
            m_messages.push_back(frame->text().getUTF8());
        if (m_echo != nullptr) {
            WebSocketFrame copy(*frame);
            m_echo->send(copy);
        }
    }

    int count(dvrNotifyFlag flag)
    {
        std::lock_guard guard(m_lock);
        int n = 0;
        for (dvrNotifyFlag const kind : m_kinds)
            n += kind == flag ? 1 : 0;
        return n;
    }
    std::vector<std::string> messages()
    {
        std::lock_guard guard(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<dvrNotifyFlag> m_kinds;
    std::vector<std::string> m_messages;
    WebSocket* m_echo = nullptr;
};

using web_testing::Endpoint;
using web_testing::RawClient;

// Reads a request head from the connection, each line within timeoutMs; whether it ended.
bool readHead(dvrNetwork& connection, http::HttpRequest& request, int timeoutMs)
{
    bool headerEnd = false;
    char line[8192];
    while (!headerEnd && connection.receiveLine(line, sizeof line, nullptr, timeoutMs) > 0)
        request.addHeaderLine(dvr::UString::fromUTF8(line), headerEnd);
    return headerEnd;
}

// The next connection's WebSocket over the endpoint, observed by recorder (echoing, when asked) and
// started; null when none came.
std::unique_ptr<WebSocket> openNext(Endpoint& endpoint, Recorder& recorder, bool echo = false)
{
    dvrSharedObject<dvrNetwork> const connection = endpoint.next();
    if (!connection)
        return nullptr;
    http::HttpRequest request;
    readHead(*connection, request, 10000);
    auto socket = std::make_unique<WebSocket>(&request, connection);
    recorder.watch(*socket);
    if (echo)
        recorder.echoThrough(socket.get());
    socket->start();
    return socket;
}

std::string upgrade(std::string const& extra = "", std::string const& version = "13", std::string const& http = "HTTP/1.1")
{
    return "GET /webview " + http + "\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: " + version + "\r\n" + extra + "\r\n";
}

// A client frame: masked with a fixed key unless told otherwise.
std::string frame(std::uint8_t lead, std::string const& payload, bool masked = true)
{
    WebSocketHeader header(lead & 0x80, static_cast<WebSocketHeader::Opcode>(lead & 0x0F), payload.size(), masked);
    std::string bytes = header.header();
    bytes[0] = static_cast<char>(lead);
    if (!masked)
        return bytes + payload;
    std::uint8_t const key[4] = {0x11, 0x22, 0x33, 0x44};
    bytes.append(reinterpret_cast<char const*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        bytes += static_cast<char>(payload[i] ^ key[i % 4]);
    return bytes;
}

// An open connection with its raw client, after the handshake; limited as before a login when asked.
struct Open {
    explicit Open(Endpoint& endpoint, bool beforeLogin = false) : client(endpoint.port())
    {
        client.write(upgrade());
        dvrSharedObject<dvrNetwork> const connection = endpoint.next();
        if (!connection)
            return;
        http::HttpRequest request;
        readHead(*connection, request, 10000);
        socket = std::make_unique<WebSocket>(&request, connection);
        recorder.watch(*socket);
        if (beforeLogin)
            socket->limitBeforeLogin();
        socket->start();
        answer = client.head();
    }
    ~Open()
    {
        if (socket)
            socket->end();
    }
    RawClient client;
    Recorder recorder;
    std::unique_ptr<WebSocket> socket;
    std::string answer;
};

std::string const closeFrame("\x88\x00", 2);

// What a peer program prints on its standard output, read on a thread of its own.
std::future<std::string> outputOf(std::string const& command)
{
    return std::async(std::launch::async, [command] {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
            out += buffer;
        return out;
    });
}

TEST(UpgradesAreAnsweredOrRefusedWithoutAnAnswer)
{
    struct Case {
        char const* name;
        std::string request;
        bool answered;
        std::vector<std::string> lines;   // present in the answer
        std::vector<std::string> absent;  // not in it
    };
    Case const cases[] = {
        {"version 13", upgrade(), true,
         {"HTTP/1.1 101 \r\n", "Connection: Upgrade\r\n", "Upgrade: websocket\r\n", "Cache-Control: no-store\r\n",
          "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"},
         {"Sec-WebSocket-Protocol", "Sec-WebSocket-Extensions"}},
        {"version 8", upgrade("", "8"), true, {"Sec-WebSocket-Accept: "}, {}},
        {"version 7", upgrade("", "7"), false, {}, {}},
        {"HTTP/1.0", upgrade("", "13", "HTTP/1.0"), false, {}, {}},
        {"same origin", upgrade("Origin: http://127.0.0.1\r\n"), true, {"Sec-WebSocket-Accept: "}, {}},
        {"other origin", upgrade("Origin: http://example.invalid\r\n"), false, {}, {}},
        {"chat", upgrade("Sec-WebSocket-Protocol: chat, superchat\r\n"), true, {"Sec-WebSocket-Protocol: chat\r\n"}, {}},
        {"superchat", upgrade("Sec-WebSocket-Protocol: superchat\r\n"), true, {}, {"Sec-WebSocket-Protocol"}},
        // Offered twice, the extension is agreed once.
        {"deflate twice", upgrade("Sec-WebSocket-Extensions: permessage-deflate, permessage-deflate\r\n"), true,
         {"\r\nSec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover\r\n\r\n"}, {"takeover\r\nSec-WebSocket-Extensions"}},
    };
    Endpoint endpoint;
    for (Case const& c : cases) {
        RawClient client(endpoint.port());
        client.write(c.request);
        Recorder recorder;
        std::unique_ptr<WebSocket> socket = openNext(endpoint, recorder);
        REQUIRE CHECK(socket != nullptr);
        if (c.answered) {
            std::string const head = client.head();
            for (std::string const& line : c.lines)
                CHECK_CASE(c.name, head.find(line) != std::string::npos);
            for (std::string const& line : c.absent)
                CHECK_CASE(c.name, head.find(line) == std::string::npos);
            CHECK_CASE(c.name, eventually([&] { return recorder.count(DVR_NOTIFY_WS_OPENED) == 1; }));
        } else {
            CHECK_CASE(c.name, eventually([&] { return recorder.count(DVR_NOTIFY_ERROR) == 1; }));
            // Ending the connection closes it: not one byte was sent.
            socket.reset();
            CHECK_CASE(c.name, client.endsWithoutBytes());
        }
    }
}

TEST(MessagesArriveWholeMaskedOrNotAndInFragments)
{
    Endpoint endpoint;
    Open open(endpoint);
    REQUIRE CHECK(open.socket != nullptr);
    open.client.write(frame(0x81, "Hello"));
    open.client.write(frame(0x81, "Plain", false));
    open.client.write(frame(0x01, "Hel") + frame(0x80, "lo"));
    // A final text frame inside a fragmented message completes it.
    open.client.write(frame(0x02, "ab") + frame(0x81, "cd"));
    open.client.write(frame(0x82, ""));
    std::vector<std::string> const expected = {"Hello", "Plain", "Hello", "binary:abcd", "binary:"};
    CHECK(eventually([&] { return open.recorder.messages().size() == expected.size(); }));
    CHECK(expected == open.recorder.messages());
}

TEST(PingsArePongedAndPongsReported)
{
    Endpoint endpoint;
    Open open(endpoint);
    REQUIRE CHECK(open.socket != nullptr);
    open.client.write(frame(0x89, "abc") + frame(0x81, "after"));
    CHECK_EQUAL(std::string("\x8A\x03" "abc", 5), open.client.read(5));
    open.client.write(frame(0x8A, ""));
    CHECK(eventually([&] { return open.recorder.count(DVR_NOTIFY_WS_PONG) == 1; }));
    CHECK(eventually([&] { return open.recorder.messages() == std::vector<std::string>{"after"}; }));
}

TEST(TheMessageBoundHoldsWholeAndInFragments)
{
    Endpoint endpoint;
    {
        Open open(endpoint);
        REQUIRE CHECK(open.socket != nullptr);
        open.client.write(frame(0x82, std::string(WebSocket::sc_maxMessageBytes, 'x')));
        CHECK(eventually([&] { return open.recorder.messages().size() == 1; }));
        CHECK_EQUAL(WebSocket::sc_maxMessageBytes + 7, open.recorder.messages().at(0).size());
    }
    for (bool const fragmented : {false, true}) {
        Open open(endpoint);
        REQUIRE CHECK(open.socket != nullptr);
        if (fragmented)
            open.client.write(frame(0x02, std::string(600000, 'x')) + frame(0x80, std::string(400001, 'y')));
        else
            open.client.write(frame(0x82, std::string(WebSocket::sc_maxMessageBytes + 1, 'x')));
        // Dropped without a close frame.
        CHECK_CASE(fragmented, open.client.endsWithoutBytes());
        CHECK_CASE(fragmented, eventually([&] { return open.recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }));
        CHECK_CASE(fragmented, open.recorder.messages().empty());
        CHECK_CASE(fragmented, open.socket->state() == WebSocket::ClosedState);
    }
}

// Before a login, a message over the smaller bound ends the connection, whole or in fragments; one at
// the bound arrives.
TEST(TheBoundBeforeALoginIsSmaller)
{
    std::uint32_t const bound = dvr::WebSocketLimits::maxMessageBytesBeforeLogin;
    Endpoint endpoint;
    {
        Open open(endpoint, true);
        REQUIRE CHECK(open.socket != nullptr);
        open.client.write(frame(0x81, std::string(bound, 'x')));
        CHECK(eventually([&] { return open.recorder.messages().size() == 1; }));
    }
    for (bool const fragmented : {false, true}) {
        Open open(endpoint, true);
        REQUIRE CHECK(open.socket != nullptr);
        if (fragmented)
            open.client.write(frame(0x01, std::string(bound / 2, 'x')) + frame(0x80, std::string(bound / 2 + 1, 'y')));
        else
            open.client.write(frame(0x81, std::string(bound + 1, 'x')));
        CHECK_CASE(fragmented, open.client.endsWithoutBytes());
        CHECK_CASE(fragmented, open.recorder.messages().empty());
    }
}

// A message whose fragments stop coming is dropped at its deadline, counted from its first frame,
// even while pings keep coming; the time before it is the client's to use.
TEST(AMessageThatNeverEndsIsCutAtItsDeadline)
{
    dvr::ManualSteadyClock clock;
    Endpoint endpoint;
    Open open(endpoint);
    REQUIRE CHECK(open.socket != nullptr);
    std::string const pong("\x8A\x00", 2);
    // The pong shows that the server has read the fragment before it.
    open.client.write(frame(0x01, "a") + frame(0x89, ""));
    REQUIRE CHECK_EQUAL(pong, open.client.read(2));
    clock.advance(std::chrono::milliseconds(dvr::WebSocketLimits::messageDeadlineMs));
    open.client.write(frame(0x00, "b") + frame(0x89, ""));
    REQUIRE CHECK_EQUAL(pong, open.client.read(2));
    CHECK(open.recorder.count(DVR_NOTIFY_WS_CLOSED) == 0);
    clock.advance(std::chrono::milliseconds(1));
    // Dropped without a close frame, nothing delivered.
    CHECK(open.client.endsWithoutBytes());
    CHECK(eventually([&] { return open.recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }));
    CHECK(open.recorder.messages().empty());
}

// Before a login, a flood of frames costs no more than the budget: a burst is read, then the reading
// waits for time to refill the budget, holding the client back; nothing is lost.
TEST(AFloodBeforeALoginIsThrottled)
{
    std::size_t const burst = dvr::WebSocketLimits::frameBurstBeforeLogin;
    std::size_t const rate = dvr::WebSocketLimits::framesPerSecondBeforeLogin;
    dvr::ManualSteadyClock clock;
    Endpoint endpoint;
    Open open(endpoint, true);
    REQUIRE CHECK(open.socket != nullptr);
    std::string flood;
    for (int i = 0; i < 100; ++i)
        flood += frame(0x81, "{}");
    open.client.write(flood);
    REQUIRE CHECK(eventually([&] { return open.socket->waitingForBudget(); }));
    CHECK_EQUAL(burst, open.recorder.messages().size());
    clock.advance(std::chrono::seconds(1));
    REQUIRE CHECK(eventually([&] { return open.recorder.messages().size() >= burst + rate; }));
    REQUIRE CHECK(eventually([&] { return open.socket->waitingForBudget(); }));
    CHECK_EQUAL(burst + rate, open.recorder.messages().size());
    // Fragments and control frames count as well: with time, the rest arrive, and so does the pong.
    open.client.write(frame(0x01, "{") + frame(0x80, "}") + frame(0x89, ""));
    for (int second = 0; second < 30 && open.recorder.messages().size() < 101; ++second) {
        std::size_t const before = open.recorder.messages().size();
        clock.advance(std::chrono::seconds(1));
        // Each second's budget is used up before the next, so none of it is lost to the burst's cap.
        CHECK(eventually([&] { return open.recorder.messages().size() == std::min<std::size_t>(before + rate, 101); }));
    }
    CHECK_EQUAL(101u, open.recorder.messages().size());
    clock.advance(std::chrono::seconds(1));
    CHECK_EQUAL(std::string("\x8A\x00", 2), open.client.read(2));
    // A client that keeps the budget empty is dropped once it has been held back that long.
    {
        Open flooding(endpoint, true);
        REQUIRE CHECK(flooding.socket != nullptr);
        flooding.client.write(flood + flood + flood + flood + flood);
        REQUIRE CHECK(eventually([&] { return flooding.socket->waitingForBudget(); }));
        std::int64_t const limitSeconds = dvr::WebSocketLimits::heldBackLimitMs / 1000;
        for (std::int64_t second = 0; second <= limitSeconds; ++second) {
            std::size_t const before = flooding.recorder.messages().size();
            clock.advance(std::chrono::seconds(1));
            CHECK(eventually([&] {
                return flooding.recorder.messages().size() == before + rate ||
                       flooding.recorder.count(DVR_NOTIFY_WS_CLOSED) > 0;
            }));
        }
        CHECK(flooding.client.endsWithoutBytes());
        CHECK_EQUAL(burst + rate * limitSeconds, flooding.recorder.messages().size());
    }
    // Without the limits every message arrives at once.
    Open free(endpoint);
    REQUIRE CHECK(free.socket != nullptr);
    free.client.write(flood);
    CHECK(eventually([&] { return free.recorder.messages().size() == 100; }));
}

TEST(BadMessagesEndTheConversationWithACloseFrame)
{
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        {"stray continuation", frame(0x80, "x")},
        {"non-final inside a message", frame(0x01, "a") + frame(0x01, "b")},
        {"empty text", frame(0x81, "")},
        {"invalid UTF-8", frame(0x81, "\xC3\x28")},
        {"reserved opcode", frame(0x83, "x")},
    };
    Endpoint endpoint;
    for (Case const& c : cases) {
        Open open(endpoint);
        REQUIRE CHECK(open.socket != nullptr);
        open.client.write(c.bytes);
        CHECK_CASE_EQUAL(c.name, closeFrame, open.client.read(2));
        CHECK_CASE(c.name, eventually([&] { return open.recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }));
        CHECK_CASE(c.name, open.recorder.messages().empty());
    }
}

TEST(TheClosingHandshakeFromEitherSide)
{
    Endpoint endpoint;
    {
        Open open(endpoint);
        REQUIRE CHECK(open.socket != nullptr);
        open.client.write(frame(0x88, ""));
        CHECK_EQUAL(closeFrame, open.client.read(2));
        CHECK(eventually([&] { return open.socket->state() == WebSocket::ClosedState; }));
        // The notice follows the state on the connection's thread, once its send lock is left.
        CHECK(eventually([&] { return open.recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }));
    }
    {
        Open open(endpoint);
        REQUIRE CHECK(open.socket != nullptr);
        CHECK(!open.socket->start());
        open.socket->close();
        CHECK_EQUAL(closeFrame, open.client.read(2));
        CHECK(open.socket->state() == WebSocket::ClosingState);
        CHECK_EQUAL(1, open.recorder.count(DVR_NOTIFY_WS_CLOSED));
        WebSocketFrame late(dvr::UString::fromUTF8("late"));
        CHECK(!open.socket->send(late));
        // Nothing answers the peer's close after ours, and no message after our close is delivered.
        open.client.write(frame(0x81, "ignored") + frame(0x88, ""));
        open.socket->end();
        CHECK_EQUAL(1, open.recorder.count(DVR_NOTIFY_WS_CLOSED));
        CHECK(open.recorder.messages().empty());
    }
}

TEST(PythonsWebSocketsClientTalksWithCompression)
{
    Endpoint endpoint;
    dvr::testing::TempFolder const folder;
    std::string const script = folder
                                   .write("client.py",
                                          "import asyncio, sys, websockets\n"
                                          "async def main(port):\n"
                                          "    out = []\n"
                                          "    async with websockets.connect('ws://127.0.0.1:%d/webview' % port,\n"
                                          "            compression='deflate', subprotocols=['chat'], close_timeout=5) as ws:\n"
                                          "        out.append('protocol=%s' % ws.subprotocol)\n"
                                          "        out.append('extensions=%d' % len(ws.extensions))\n"
                                          "        for text in ['Hello', 'caf\\u00e9 au lait ' * 2000]:\n"
                                          "            await ws.send(text)\n"
                                          "            echo = await asyncio.wait_for(ws.recv(), 10)\n"
                                          "            out.append('echo ok' if echo == text else 'echo differs')\n"
                                          "        await asyncio.wait_for(await ws.ping(b'abc'), 10)\n"
                                          "        out.append('pong')\n"
                                          "    print('\\n'.join(out))\n"
                                          "asyncio.run(asyncio.wait_for(main(int(sys.argv[1])), 30))\n")
                                   .string();
    std::future<std::string> output =
        outputOf("/usr/bin/python3 '" + script + "' " + std::to_string(endpoint.port()) + " 2>&1");
    Recorder recorder;
    std::unique_ptr<WebSocket> socket = openNext(endpoint, recorder, true);
    REQUIRE CHECK(socket != nullptr);
    // The client closes; once the close was answered the page ends its connection.
    CHECK(eventually([&] { return recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }));
    socket.reset();
    REQUIRE CHECK(output.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    CHECK_EQUAL(std::string("protocol=chat\nextensions=1\necho ok\necho ok\npong\n"), output.get());
}

// The browser's WebSocket among the connections it makes: the page request is answered with an empty
// page, connections opened ahead that carry no request are dropped. Null when none came.
std::unique_ptr<WebSocket> openBrowserSocket(Endpoint& endpoint, Recorder& recorder)
{
    for (int connections = 0; connections < 8; ++connections) {
        dvrSharedObject<dvrNetwork> const connection = endpoint.next();
        if (!connection)
            return nullptr;
        http::HttpRequest request;
        if (!readHead(*connection, request, 3000))
            continue;
        if (request.upgrade != http::WebSocketUpgrade) {
            std::string const page = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                                     "Connection: close\r\n\r\n<html></html>";
            connection->sendData(page.data(), static_cast<unsigned>(page.size()), nullptr);
            continue;
        }
        auto socket = std::make_unique<WebSocket>(&request, connection);
        recorder.watch(*socket);
        recorder.echoThrough(socket.get());
        socket->start();
        return socket;
    }
    return nullptr;
}

// Chromium offers per-message compression with its window-size parameters; texts long and short and
// a binary message come back unchanged through the compressed connection.
TEST(ChromiumTalksWithCompression)
{
    Endpoint endpoint;
    std::future<std::string> output = outputOf("node '" VORELT_BROWSER_DIR "/websocket_echo.js' " +
                                               std::to_string(endpoint.port()) + " 2>&1");
    Recorder recorder;
    std::unique_ptr<WebSocket> socket = openBrowserSocket(endpoint, recorder);
    REQUIRE CHECK(socket != nullptr);
    CHECK(eventually([&] { return recorder.count(DVR_NOTIFY_WS_CLOSED) == 1; }, std::chrono::seconds(30)));
    socket.reset();
    REQUIRE CHECK(output.wait_for(std::chrono::seconds(40)) == std::future_status::ready);
    std::string const lines = output.get();
    CHECK_EQUAL(std::string("echo ok\necho ok\necho ok\n"), lines.substr(std::min(lines.size(), lines.find('\n') + 1)));
    CHECK(lines.rfind("extensions=permessage-deflate", 0) == 0);
}

}
