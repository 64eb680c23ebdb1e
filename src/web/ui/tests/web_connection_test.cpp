// Page connections on loopback: the hooks in their life order and on the page thread, browser
// messages parsed, dropped or refused, calls from other threads and from dead issuers, and sends
// from many threads that never split a message's text frame from its binary frame.
#include "web/ui/web_connection.h"

#include "page_client.h"

#include "network/http_request.h"
#include "network/network.h"
#include "runtime/notifier.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "websocket/websocket_header.h"
#include "window/web_call_request_event.h"
#include "window/web_message.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>
#include <wx/event.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

// Notes each hook with the thread it ran on; runs valid call requests as the interactive page does.
class RecordingPage : public WebConnection {
public:
    using WebConnection::WebConnection;
    ~RecordingPage() override { end(); }

    std::vector<std::string> hooks()
    {
        std::lock_guard lock(m_lock);
        return m_hooks;
    }
    bool saw(std::string const& hook)
    {
        std::vector<std::string> const all = hooks();
        return std::find(all.begin(), all.end(), hook) != all.end();
    }
    std::vector<std::string> messages()
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    bool hooksOnPageThread()
    {
        std::lock_guard lock(m_lock);
        return m_offThread == 0;
    }
    // The next message "block" holds the page thread until release.
    void release()
    {
        {
            std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    bool blocked()
    {
        std::lock_guard lock(m_lock);
        return m_blocked;
    }
    void useTimeout(std::int32_t ms) { setTimeout(ms); }
    // Set on the socket's thread once {"last":...} was parsed: every frame before it was taken too.
    std::atomic<bool> sawLast{false};

protected:
    void note(std::string const& hook)
    {
        std::lock_guard lock(m_lock);
        m_hooks.push_back(hook);
        if (!isPageThread())
            ++m_offThread;
    }
    void onStarted() override { note("started"); }
    void onOpened() override { note("opened"); }
    void onClosed() override { note("closed"); }
    void onFinished() override
    {
        note("finished");
        send(Json::Value("after the end"));
    }
    void onTimeout() override
    {
        std::lock_guard lock(m_lock);
        if (m_hooks.empty() || m_hooks.back() != "tick")
            m_hooks.push_back("tick");
    }
    bool acceptMessage(Json::Value const& message) override
    {
        if (message.isObject() && message.isMember("last"))
            sawLast = true;
        return !(message.isObject() && message.isMember("refused"));
    }
    void onMessage(Json::Value const& message) override
    {
        note("message");
        std::unique_lock lock(m_lock);
        m_messages.push_back(WebMessage::toString(message).getUTF8());
        if (message.isObject() && message.isMember("block")) {
            m_blocked = true;
            m_wake.wait(lock, [this] { return m_released; });
        }
        if (message.isObject() && message.isMember("throw"))
            throw std::runtime_error("a handler failed");
        if (message.isObject() && message.isMember("nested")) {
            // On the page thread a call runs before call returns.
            bool ran = false;
            lock.unlock();
            call(&m_issuer, [&ran] { ran = true; });
            note(ran ? "nested call ran at once" : "nested call deferred");
        }
    }
    void onEvent(wxEvent* event) override
    {
        note("event");
        if (auto* const request = dynamic_cast<WebCallRequestEvent*>(event); request && request->isObjectValid())
            request->function()();
    }

private:
    dvrNotifier m_issuer;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::string> m_hooks;
    std::vector<std::string> m_messages;
    int m_offThread = 0;
    bool m_blocked = false;
    bool m_released = false;
};

// A message with a binary frame whose bytes name the message, so that the reader can pair them.
class NumberedMessage : public WebMessage {
public:
    explicit NumberedMessage(int number) : WebMessage(nullptr), m_number(number) {}
    bool hasBinaryData() const override { return true; }
    dvrDynamicBuffer<unsigned char> binaryData() const override
    {
        std::string const text = "bin" + std::to_string(m_number);
        dvrDynamicBuffer<unsigned char> bytes(1024);
        std::memcpy(bytes.getBuffer(), text.data(), text.size());
        bytes.setSize(static_cast<unsigned>(text.size()));
        return bytes;
    }
    dvr::UString typeName() const override { return dvr::US("numbered"); }
    void onJson(Json::Value& message) const override { message = m_number; }

private:
    int m_number;
};

using page_testing::clientFrame;
using page_testing::readFrame;
using page_testing::ServerFrame;

std::string text(std::string const& payload)
{
    return page_testing::textFrame(payload);
}

// A page over a loopback connection with its browser's end, after the upgrade request was read.
struct ConnectionFixture {
    ConnectionFixture()
    {
        client.write("GET /webview HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        dvrSharedObject<dvrNetwork> const connection = endpoint.next();
        http::HttpRequest request;
        bool headerEnd = false;
        char line[8192];
        while (connection && !headerEnd && connection->receiveLine(line, sizeof line, nullptr, 10000) > 0)
            request.addHeaderLine(dvr::UString::fromUTF8(line), headerEnd);
        page = std::make_unique<RecordingPage>(dvr::LoginState(), &request, connection, nullptr);
    }
    bool open()
    {
        return page->start() && client.head().find(" 101 ") != std::string::npos &&
               eventually("the page opened", [this] { return page->saw("opened"); });
    }

    web_testing::Endpoint endpoint;
    web_testing::RawClient client{endpoint.port()};
    std::unique_ptr<RecordingPage> page;
};

} // namespace

SUITE(WebConnection)
{
    TEST_FIXTURE(ConnectionFixture, HooksRunInTheirOrderOnThePageThread)
    {
        REQUIRE CHECK(open());
        // Not JSON, binary and empty frames are dropped; JSON that is no object is delivered.
        client.write(text("{\"a\":1}") + text("{x") + clientFrame(0x82, "{\"b\":2}") + text("[1]") +
                     text("{\"refused\":1}") + text("\"z\""));
        CHECK(eventually("three messages", [this] { return page->messages().size() == 3; }));
        client.write(std::string("\x88\x80\0\0\0\0", 6));
        CHECK(eventually("the page finished", [this] { return page->finished(); }));
        CHECK((page->messages() == std::vector<std::string>{"{\"a\":1}\n", "[1]\n", "\"z\"\n"}));
        std::vector<std::string> const hooks = page->hooks();
        REQUIRE CHECK(hooks.size() >= 4);
        // The first pass ticks at once, before the handshake is done.
        CHECK_EQUAL("started", hooks[0]);
        CHECK_EQUAL("tick", hooks[1]);
        CHECK_EQUAL("closed", hooks[hooks.size() - 2]);
        CHECK_EQUAL("finished", hooks.back());
        CHECK(page->hooksOnPageThread());
        // What onFinished sent went nowhere: the close frame's echo is the last thing on the wire.
        ServerFrame last;
        for (ServerFrame frame = readFrame(client); frame.opcode != -1; frame = readFrame(client))
            last = frame;
        CHECK_EQUAL(8, last.opcode);
    }

    TEST_FIXTURE(ConnectionFixture, AHandlerThatThrowsLosesOnlyItsMessage)
    {
        REQUIRE CHECK(open());
        client.write(text("{\"throw\":1}") + text("{\"after\":1}"));
        CHECK(eventually("both messages", [this] { return page->messages().size() == 2; }));
        CHECK(!page->finished());
    }

    TEST_FIXTURE(ConnectionFixture, CallsRunOnThePageThreadWhileTheirIssuerLives)
    {
        REQUIRE CHECK(open());
        std::atomic<int> ran{0};
        std::atomic<bool> onPageThread{false};
        dvrNotifier issuer;
        page->call(&issuer, [&] {
            onPageThread = page->isPageThread();
            ++ran;
        });
        CHECK(eventually("the call ran", [&] { return ran.load() == 1; }));
        CHECK(onPageThread.load());

        // Held on the page thread while the issuer goes and a call without issuer comes.
        client.write(text("{\"block\":1}"));
        REQUIRE CHECK(eventually("the page is held", [this] { return page->blocked(); }));
        auto gone = std::make_unique<dvrNotifier>();
        page->call(gone.get(), [&] { ran += 10; });
        page->call(nullptr, [&] { ran += 100; });
        gone.reset();
        page->call(&issuer, [&] { ++ran; });
        page->release();
        CHECK(eventually("the live issuer's call ran", [&] { return ran.load() == 2; }));
        CHECK_EQUAL(2, ran.load());
        client.write(text("{\"nested\":1}"));
        CHECK(eventually("the nested call", [this] { return page->saw("nested call ran at once"); }));
    }

    TEST_FIXTURE(ConnectionFixture, WaitingMessagesAreBoundedByTheirText)
    {
        REQUIRE CHECK(open());
        client.write(text("{\"block\":1}"));
        REQUIRE CHECK(eventually("the page is held", [this] { return page->blocked(); }));
        std::string const big = "\"" + std::string(600000, 'x') + "\"";
        client.write(text(big) + text(big) + text("{\"small\":1}"));
        client.write(text("{\"last\":1}"));
        REQUIRE CHECK(eventually("every frame was read", [this] { return page->sawLast.load(); }));
        // The held message and the first big one, then the small ones that still fit.
        page->release();
        CHECK(eventually("the messages that fit", [this] { return page->messages().size() == 4; }));
        std::vector<std::string> const seen = page->messages();
        REQUIRE CHECK_EQUAL(4u, seen.size());
        CHECK_EQUAL(big.size() + 1, seen[1].size());
        CHECK_EQUAL("{\"small\":1}\n", seen[2]);
        CHECK_EQUAL("{\"last\":1}\n", seen[3]);
    }

    TEST_FIXTURE(ConnectionFixture, TextAndBinaryFramesOfOneMessageStayTogether)
    {
        REQUIRE CHECK(open());
        int const perThread = 200;
        std::vector<std::thread> senders;
        for (int t = 0; t < 4; ++t)
            senders.emplace_back([this, t] {
                for (int i = 0; i < perThread; ++i) {
                    page->send(NumberedMessage(t * perThread + i));
                    page->send(Json::Value("plain"));
                }
            });
        int pairs = 0;
        int plain = 0;
        bool apart = false;
        while (pairs + plain < 8 * perThread) {
            ServerFrame const frame = readFrame(client);
            if (frame.opcode == -1)
                break;
            if (frame.opcode == 1 && frame.payload == "\"plain\"\n") {
                ++plain;
                continue;
            }
            ServerFrame const binary = readFrame(client);
            Json::Value envelope;
            Json::Reader().parse(frame.payload, envelope);
            apart |= binary.opcode != 2 || binary.payload != "bin" + std::to_string(envelope["message"].asInt());
            ++pairs;
        }
        for (std::thread& sender : senders)
            sender.join();
        CHECK_EQUAL(4 * perThread, pairs);
        CHECK_EQUAL(4 * perThread, plain);
        CHECK(!apart);
    }

    TEST_FIXTURE(ConnectionFixture, EndingFromTheOwnerReleasesTheSocket)
    {
        page->useTimeout(50);
        REQUIRE CHECK(open());
        page->end();
        CHECK(page->finished());
        CHECK(!page->saw("closed"));
        CHECK(page->saw("finished"));
        page->send(Json::Value(1)); // dropped: no socket any more
        CHECK(client.endsWithoutBytes() || readFrame(client).opcode != 1);
    }

    // What a browser's text frame may hold: UTF-8 JSON with white space only between its tokens; raw
    // control bytes or ill-formed UTF-8 would come out of the parser as names and strings that write
    // back otherwise.
    TEST(BrowserMessagesAreUtf8JsonWithoutRawControlBytes)
    {
        struct Case {
            char const* name;
            std::string text;
            bool parses;
        } const cases[] = {
            {"plain", "{\"messageType\": \"x\",\r\n\t\"n\": 1}", true},
            {"escaped control", "{\"a\\u0001b\": 1}", true},
            {"raw NUL in a name", std::string("{\"a\0b\": 1}", 11), false},
            {"raw control in a string", "{\"a\": \"b\x01\"}", false},
            {"ill-formed UTF-8", "{\"a\": \"\xff\xfe\"}", false},
        };
        for (Case const& c : cases) {
            Json::Value value;
            CHECK_CASE_EQUAL(c.name, c.parses, WebConnection::parseBrowserMessage(c.text, value));
        }
    }

    TEST(APageThatNeverStartedRunsNoHook)
    {
        web_testing::Endpoint endpoint;
        web_testing::RawClient client(endpoint.port());
        http::HttpRequest request;
        auto page = std::make_unique<RecordingPage>(dvr::LoginState(), &request, endpoint.next(), nullptr);
        page->end();
        CHECK(page->hooks().empty());
        CHECK(!page->finished());
        page.reset();
        CHECK(client.endsWithoutBytes());
    }
}
