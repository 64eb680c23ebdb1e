// Tests of the buffered connection reader over an in-memory connection that hands out its bytes in
// chunks, as a socket does: lines and frames cut anywhere, reads past the buffer, time limits,
// aborts and a peer that goes away.
#include "network/buffered_reader.h"

#include "network/network.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// The peer's bytes come from a string, at most chunk bytes per read; closeAtEnd makes the peer go
// away once they are all read.
class ChunkedConnection : public dvrNetwork {
public:
    // The default chunk of 1 MiB is larger than the strings used here, so it hands over whatever
    // is asked for in one go; small chunks make the reader put lines and frames together from
    // pieces.
    explicit ChunkedConnection(std::string incoming, unsigned chunk = 1u << 20, bool closeAtEnd = false)
        : m_incoming(std::move(incoming)), m_chunk(chunk), m_closeAtEnd(closeAtEnd)
    {
    }
    ~ChunkedConnection() override = default;

    int reads = 0; // receive calls that returned bytes

protected:
    bool doDisconnect() override
    {
        // Answers whether the connection was open until now, so a second call answers false.
        bool const was = m_open;
        m_open = false;
        return was;
    }
    int doSendData(void const*, unsigned length, dvrAbortChecker*) override
    {
        return m_open ? static_cast<int>(length) : -1;
    }
    // With returnEarly, the first round that copies bytes ends the call, and an empty string on an
    // open connection gives 0. Without it, rounds go on until length bytes are copied, the abort
    // checker answers true or the peer is gone.
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly, dvrIPAddress*) override
    {
        auto* bytes = static_cast<char*>(buffer);
        unsigned got = 0;
        while (got < length) {
            // Polled before each round; the answer is 0 even when earlier rounds of this call
            // copied bytes.
            if (abort != nullptr && abort->checkForAbort())
                return 0;
            if (m_incoming.empty()) {
                // A leaving peer is noticed only by the round after its last byte, as with a
                // socket. The answer is then -1, even if this call has already copied something.
                if (!m_open || m_closeAtEnd) {
                    m_open = false;
                    return -1;
                }
                if (returnEarly)
                    return static_cast<int>(got);
                // Nothing refills m_incoming, so a full-length read from a silent open peer needs
                // an abort checker to end it.
                continue;
            }
            unsigned const count = std::min({length - got, m_chunk, static_cast<unsigned>(m_incoming.size())});
            std::memcpy(bytes + got, m_incoming.data(), count);
            m_incoming.erase(0, count);
            got += count;
            ++reads;
            if (returnEarly)
                break;
        }
        return static_cast<int>(got);
    }
    bool doIsSocketGood() const override { return m_open; }
    // A peer about to leave counts as readable, as a closed socket does, until the read that
    // answers -1 has cleared m_open.
    bool doHasData() override { return !m_incoming.empty() || (m_closeAtEnd && m_open); }
    dvrIPAddress doGetRemoteAddress() const override { return {}; }
    dvrIPAddress doGetLocalAddress() const override { return {}; }

private:
    std::string m_incoming;
    unsigned m_chunk;
    bool m_closeAtEnd;
    bool m_open = true;
};

class FlagAbort : public dvrAbortChecker {
public:
    bool checkForAbort() override { return stop; }
    bool stop = false;
};

// A short or failed read gives a text that equals no expected one, so comparing the text also
// checks the count.
std::string receiveString(dvrBufferedReader& reader, unsigned length)
{
    std::string out(length, '\0');
    return reader.receive(out.data(), length, nullptr) == static_cast<int>(length) ? out : "<failed>";
}

} // namespace

SUITE(BufferedReader)
{
    TEST(LinesKeepTheConnectionsResultsAndLeaveTheRestReadable)
    {
        struct Case {
            char const* name;
            std::string bytes;
            unsigned size;
            int result;
            std::string text;
            std::string left;
        };
        // The result counts the text plus one for the line end, whether that was CR LF or LF
        // alone: AB gives 3 both ways and an empty line gives 1. When the buffer fills first there
        // is no line end to count: size 4 holds ABC and the terminator, giving 3, and the rest of
        // the line stays readable.
        Case const cases[] = {
            {"CR LF", "AB\r\nX", 16, 3, "AB", "X"},
            {"LF only", "AB\nX", 16, 3, "AB", "X"},
            {"empty line", "\r\nX", 16, 1, "", "X"},
            {"lone CR stays", std::string("A\rB\nX"), 16, 4, "A\rB", "X"},
            {"buffer full", "ABCDEF\n", 4, 3, "ABC", "DEF\n"},
            {"size one reads nothing", "AB\n", 1, 0, "", "AB\n"},
        };
        // Chunks of 3 cut the first case between CR and LF, chunks of 1 cut everywhere, and 1000
        // brings each case whole.
        for (unsigned const chunk : {1u, 3u, 1000u}) {
            for (Case const& c : cases) {
                std::string const name = std::string(c.name) + ", chunks of " + std::to_string(chunk);
                ChunkedConnection connection(c.bytes, chunk);
                dvrBufferedReader reader(connection);
                char buffer[16];
                // Filled with a visible letter so that a zero byte already in the buffer cannot
                // pass for the terminator receiveLine has to write.
                std::memset(buffer, 'x', sizeof(buffer));
                CHECK_CASE_EQUAL(name, c.result, reader.receiveLine(buffer, c.size, nullptr, 100));
                CHECK_CASE_EQUAL(name, c.text, std::string(buffer));
                CHECK_CASE_EQUAL(name, c.left, receiveString(reader, static_cast<unsigned>(c.left.size())));
            }
        }
        ChunkedConnection connection("AB\n");
        dvrBufferedReader reader(connection);
        char buffer[4];
        // Size 0 has no room even for the terminator and is an error, unlike size 1, which answers
        // 0.
        CHECK_EQUAL(-1, reader.receiveLine(buffer, 0, nullptr, 100));
    }

    TEST(FramesCutAnywhereArriveWholeFromFewReads)
    {
        // A reply, then interleaved frames of growing length, as an RTSP server sends them.
        std::string stream = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
        std::string payloads;
        for (unsigned i = 0; i < 200; ++i) {
            std::string const payload(i, static_cast<char>('a' + i % 26));
            // A frame starts with a dollar sign, a channel number and the payload length, high
            // byte first. Frame 0 has no payload, and the longest has 199 bytes.
            stream += std::string{'$', static_cast<char>(i % 4), static_cast<char>(i >> 8), static_cast<char>(i & 0xff)};
            stream += payload;
            payloads += payload;
        }
        // The stream is 28 bytes of reply, 800 of frame headers and 19900 of payload, 20728 in
        // all. The limit on reads below is therefore 14 + 2 = 16 for chunks of 1400 and, with the
        // buffer of 4096 as the smaller value, 5 + 2 = 7 for the largest.
        for (unsigned const chunk : {5u, 1400u, 1u << 20}) {
            ChunkedConnection connection(stream, chunk);
            dvrBufferedReader reader(connection, 4096);
            char line[64];
            CHECK_EQUAL(16, reader.receiveLine(line, sizeof(line), nullptr, 100));
            CHECK_EQUAL(8, reader.receiveLine(line, sizeof(line), nullptr, 100));
            CHECK_EQUAL(1, reader.receiveLine(line, sizeof(line), nullptr, 100));
            std::string got;
            for (unsigned i = 0; i < 200; ++i) {
                // Unsigned, so that length bytes above 127 decode properly: 199 arrives as 0 and
                // 0xC7.
                unsigned char head[4];
                // Ends the test on failure, because the length below would otherwise come from
                // bytes never received.
                REQUIRE CHECK_EQUAL(4, reader.receive(head, 4, nullptr));
                CHECK_EQUAL(static_cast<int>(i % 4), head[1]);
                unsigned const length = static_cast<unsigned>(head[2] << 8 | head[3]);
                std::string payload(length, '\0');
                if (length > 0)
                    REQUIRE CHECK_EQUAL(static_cast<int>(length), reader.receive(payload.data(), length, nullptr));
                got += payload;
            }
            CHECK(payloads == got);
            CHECK(!reader.hasData());
            // Each connection read fills the buffer as far as the peer allows: with large chunks a
            // handful of reads carry the 600 reads of the caller.
            CHECK_CASE(chunk, connection.reads <= static_cast<int>(stream.size() / std::min(chunk, 4096u)) + 2);
        }
    }

    TEST(ReadsLargerThanTheBufferGoStraightThrough)
    {
        // The pattern repeats every 251 bytes, and neither 1000 nor 4096 is a multiple of that, so
        // a chunk or buffer skipped or delivered twice changes the text.
        std::string stream;
        for (unsigned i = 0; i < 300000; ++i)
            stream += static_cast<char>(i * 7 % 251);
        ChunkedConnection connection(stream, 1000);
        dvrBufferedReader reader(connection, 4096);
        // A small read first, so that the large one has to join bytes left in the buffer with
        // bytes still in the connection. The last read takes the remaining 99990.
        CHECK(stream.substr(0, 10) == receiveString(reader, 10));
        CHECK(stream.substr(10, 200000) == receiveString(reader, 200000));
        CHECK(stream.substr(200010) == receiveString(reader, static_cast<unsigned>(stream.size() - 200010)));
    }

    TEST(TimeAbortAndPeerGone)
    {
        ChunkedConnection idle("");
        dvrBufferedReader reader(idle);
        char line[16];
        auto const start = std::chrono::steady_clock::now();
        // The peer stays open and silent, so only the time limit can end this call; the next check
        // rejects a failure that came too early.
        CHECK_EQUAL(-1, reader.receiveLine(line, sizeof(line), nullptr, 20));
        CHECK(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(20));

        FlagAbort abort;
        abort.stop = true;
        char bytes[4];
        // The same abort shows as 0 from receive but as -1 from receiveLine. A read of no bytes
        // answers 0 even without an abort checker.
        CHECK_EQUAL(0, reader.receive(bytes, sizeof(bytes), &abort));
        CHECK_EQUAL(-1, reader.receiveLine(line, sizeof(line), &abort, -1));
        CHECK_EQUAL(0, reader.receive(bytes, 0, nullptr));

        // Buffered bytes are still served after the peer went away; what is missing fails.
        ChunkedConnection leaving("ab\ncd", 1000, true);
        dvrBufferedReader rest(leaving);
        // The line takes three bytes and leaves two, so the read of four fails as a whole instead
        // of answering 2.
        CHECK_EQUAL(3, rest.receiveLine(line, sizeof(line), nullptr, 100));
        CHECK_EQUAL(-1, rest.receive(bytes, sizeof(bytes), nullptr));
        CHECK_EQUAL(-1, rest.receiveLine(line, sizeof(line), nullptr, 100));
    }
}
