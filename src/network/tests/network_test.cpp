// Tests of the connection abstraction over a scripted in-memory connection: line reading, time
// limits, aborts and the routing through an attached filter.
#include "network/network.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// A connection whose peer bytes come from a string; sent bytes are collected. With a peek limit it
// lets a reader look at up to that many waiting bytes ahead, as a socket shows what has arrived so far.
class ScriptedConnection : public dvrNetwork {
public:
    explicit ScriptedConnection(std::string incoming = {}, unsigned peekLimit = 0)
        : m_incoming(std::move(incoming)), m_peekLimit(peekLimit)
    {
    }
    ~ScriptedConnection() override = default;

    std::string m_incoming;
    std::string m_sent;
    bool m_open = true;
    unsigned m_peekLimit = 0;

protected:
    bool doDisconnect() override
    {
        bool const was = m_open;
        m_open = false;
        return was;
    }
    int doSendData(void const* data, unsigned length, dvrAbortChecker*) override
    {
        if (!m_open)
            return -1;
        m_sent.append(static_cast<char const*>(data), length);
        return static_cast<int>(length);
    }
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker*, bool, dvrIPAddress*) override
    {
        if (!m_open || m_incoming.size() < length)
            return -1;
        std::memcpy(buffer, m_incoming.data(), length);
        m_incoming.erase(0, length);
        return static_cast<int>(length);
    }
    bool doIsSocketGood() const override { return m_open; }
    bool doHasData() override { return !m_incoming.empty(); }
    unsigned doPeekData(void* buffer, unsigned length) override
    {
        unsigned const count = std::min({length, m_peekLimit, static_cast<unsigned>(m_incoming.size())});
        std::memcpy(buffer, m_incoming.data(), count);
        return count;
    }
    dvrIPAddress doGetRemoteAddress() const override { return {}; }
    dvrIPAddress doGetLocalAddress() const override { return {}; }
};

class FlagAbortChecker : public dvrAbortChecker {
public:
    bool checkForAbort() override { return stop; }
    bool stop = false;
};

// A filter that hands out its own application bytes and counts what it is given to send.
class RecordingFilter : public dvrnet::Filter {
public:
    void received(unsigned char const*, unsigned, dvrAbortChecker*) override {}
    int send(unsigned char const* data, unsigned length) override
    {
        // The filter writes through the raw path the connection gave it.
        return m_send(data, length, nullptr) == static_cast<int>(length) ? static_cast<int>(length) : 0;
    }
    int acquireData(void* buffer, unsigned length, dvrAbortChecker*, bool, dvrIPAddress*) override
    {
        unsigned const count = std::min<unsigned>(length, static_cast<unsigned>(m_plain.size()));
        std::memcpy(buffer, m_plain.data(), count);
        m_plain.erase(0, count);
        return static_cast<int>(count);
    }
    bool hasData() const override { return !m_plain.empty(); }
    std::string m_plain;
};

} // namespace

SUITE(Network)
{
    // Read byte by byte, or in pieces up to the line end where the connection lets the reader look
    // ahead (the line end may fall into the next piece): the same line, and what follows it stays.
    TEST(ReceiveLineEndingsAndResults)
    {
        struct Case {
            char const* name;
            std::string bytes;
            unsigned size;
            int result;
            std::string text;
            std::string left;
        };
        Case const cases[] = {
            {"CR LF", "AB\r\n", 16, 3, "AB", ""},
            {"LF only", "AB\n", 16, 3, "AB", ""},
            {"empty line", "\r\nX", 16, 1, "", "X"},
            {"lone CR stays", std::string("A\rB\n"), 16, 4, "A\rB", ""},
            {"buffer full", "ABCDEF\n", 4, 3, "ABC", "DEF\n"},
            {"size one reads nothing", "AB\n", 1, 0, "", "AB\n"},
            {"payload behind the line stays", "response 1 4\r\nDATA\nnext\n", 16, 13, "response 1 4", "DATA\nnext\n"},
            {"CR LF split between pieces", "A\r\nB\n", 16, 2, "A", "B\n"},
            {"CR ending a full buffer", "ABC\r\n", 5, 4, "ABC\r", "\n"},
        };
        for (unsigned const peekLimit : {0u, 2u, 64u}) {
            for (Case const& c : cases) {
                std::string const name = std::string(c.name) + ", look-ahead " + std::to_string(peekLimit);
                ScriptedConnection connection(c.bytes, peekLimit);
                char buffer[16];
                std::memset(buffer, 'x', sizeof(buffer));
                CHECK_CASE_EQUAL(name, c.result, connection.receiveLine(buffer, c.size, nullptr, 100));
                CHECK_CASE_EQUAL(name, c.text, std::string(buffer));
                CHECK_CASE_EQUAL(name, c.left, connection.m_incoming);
            }
        }
        ScriptedConnection connection("AB\n");
        char buffer[4];
        CHECK_EQUAL(-1, connection.receiveLine(buffer, 0, nullptr, 100));
    }

    TEST(ReceiveLineStopsOnTimeAbortAndClosedSocket)
    {
        ScriptedConnection idle;
        char buffer[16];
        auto const start = std::chrono::steady_clock::now();
        CHECK_EQUAL(-1, idle.receiveLine(buffer, sizeof(buffer), nullptr, 10));
        CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(10));
        CHECK_EQUAL(-1, idle.receiveLine(buffer, sizeof(buffer), nullptr, 0));

        FlagAbortChecker abort;
        abort.stop = true;
        ScriptedConnection waiting("AB\n");
        CHECK_EQUAL(-1, waiting.receiveLine(buffer, sizeof(buffer), &abort, -1));
        CHECK_EQUAL(std::string("AB\n"), waiting.m_incoming);

        // A line cut off by the peer: the bytes read are lost and the call fails.
        ScriptedConnection cut("AB");
        CHECK_EQUAL(-1, cut.receiveLine(buffer, sizeof(buffer), nullptr, 20));
        cut.disconnect();
        CHECK_EQUAL(-1, cut.receiveLine(buffer, sizeof(buffer), nullptr, -1));
        CHECK(cut.checkForAbort());
    }

    TEST(SendTextEndsAtTheFirstZeroByte)
    {
        ScriptedConnection connection;
        CHECK_EQUAL(2, connection.sendText(std::string("ab\0cd", 5), nullptr));
        CHECK_EQUAL(3, connection.sendText("xyz", nullptr));
        CHECK_EQUAL(std::string("abxyz"), connection.m_sent);
    }

    TEST(AnAttachedFilterCarriesSendReceiveAndReadiness)
    {
        ScriptedConnection connection;
        auto* filter = new RecordingFilter;
        connection.connectFilter(filter);
        connection.setEncrypted();
        CHECK(connection.isEncrypted());

        CHECK_EQUAL(4, connection.sendData("ping", 4, nullptr));
        CHECK_EQUAL(std::string("ping"), connection.m_sent);
        connection.disconnect();
        // A failing raw path gives the filter's 0, never -1.
        CHECK_EQUAL(0, connection.sendData("more", 4, nullptr));

        ScriptedConnection reading("raw");
        auto* second = new RecordingFilter;
        reading.connectFilter(second);
        // Readable socket, empty filter: still data.
        CHECK(reading.hasData());
        reading.m_incoming.clear();
        CHECK(!reading.hasData());
        second->m_plain = "line\r\n";
        CHECK(reading.hasData());
        char buffer[16];
        CHECK_EQUAL(5, reading.receiveLine(buffer, sizeof(buffer), nullptr, 50));
        CHECK_EQUAL(std::string("line"), std::string(buffer));

        // Detached, the filter belongs to the caller again.
        reading.disconnectFilter();
        delete second;
    }

    TEST(ConnectResultNegation)
    {
        CHECK(!ConnectResult::Failed);
        CHECK(!(!ConnectResult::Connected));
    }
}
