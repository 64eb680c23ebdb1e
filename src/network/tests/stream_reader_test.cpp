// Tests of the streamed HTTP reader: chunking and partial reads of the queue, the data time-out on a
// fixed clock, and streams from the scripted local HTTP server that end, fail or are stopped.
#include "network/stream_reader.h"

#include "network/tests/local_http_server.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using dvr::UString;

namespace {

// Drives the reader until it has delivered at least `bytes` or finished.
unsigned readUntil(dvrStreamReader& reader, dvrDynamicBuffer<unsigned char>& buffer, unsigned bytes, bool& finished,
                   long& code)
{
    unsigned total = 0;
    finished = false;
    dvr::testing::eventually(std::to_string(bytes) + " bytes or the end", [&] {
        total += reader.readStream(buffer, 0, &finished, &code);
        return total >= bytes || finished;
    });
    return total;
}

// Bytes to queue, each a printable character, in a pattern that shows a reordering.
std::vector<char> bytesOf(unsigned count)
{
    std::vector<char> bytes(count);
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = static_cast<char>('0' + i % 64);
    return bytes;
}

} // namespace

SUITE(StreamReader)
{
    TEST(ReadBeforeAnyStartReportsFinished)
    {
        dvrStreamReader reader(10);
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = false;
        long code = 99;
        CHECK_EQUAL(0u, reader.readStream(buffer, 0, &finished, &code));
        CHECK(finished);
        CHECK_EQUAL(0L, code);
        CHECK(!reader.isOk());
        CHECK_EQUAL(0u, reader.readStream(buffer, 0, nullptr, nullptr));
    }

    TEST(QueuedBytesAreHandedOutInOrderAndWithinTheLimit)
    {
        struct Case {
            char const* name;
            unsigned written;
            unsigned maxBytes;
            std::vector<unsigned> reads;
        } const cases[] = {
            {"2500 in chunk-sized reads", 2500, 1024, {1024, 1024, 452, 0}},
            {"2048 in chunk-sized reads", 2048, 1024, {1024, 1024, 0}},
            {"all at once", 2500, 0, {2500, 0}},
            {"part of a chunk", 1024, 100, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 24, 0}},
            {"across chunks", 2500, 1500, {1500, 1000, 0}},
        };
        for (Case const& c : cases) {
            dvrStreamReader reader(0);
            std::vector<char> const written = bytesOf(c.written);
            CHECK_CASE(c.name, reader.queueData(written.data(), written.size()));
            dvrDynamicBuffer<unsigned char> buffer;
            std::vector<unsigned> reads;
            for (std::size_t i = 0; i < c.reads.size(); ++i)
                reads.push_back(reader.readStream(buffer, c.maxBytes, nullptr, nullptr));
            CHECK_CASE(c.name, c.reads == reads);
            CHECK_CASE_EQUAL(c.name, c.written, buffer.getSize());
            CHECK_CASE(c.name,
                       buffer.getSize() == c.written && std::equal(written.begin(), written.end(), buffer.getBuffer()));
        }
    }

    TEST(TheQueueIsBoundedAndFlushDropsIt)
    {
        dvrStreamReader reader(0);
        std::vector<char> const block = bytesOf(1 << 20);
        std::size_t queued = 0;
        while (reader.queueData(block.data(), block.size()))
            queued += block.size();
        CHECK_EQUAL(dvrStreamReader::maxQueuedBytes, queued);
        reader.flush();
        CHECK(reader.queueData(block.data(), 10));
        dvrDynamicBuffer<unsigned char> buffer;
        CHECK_EQUAL(10u, reader.readStream(buffer, 0, nullptr, nullptr));
    }

    TEST(DataTimeOutStopsASilentTransfer)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvr::FixedClock clock(dvrTime(100));
        dvrStreamReader reader(10);
        reader.startStreamUrl(UString::fromUTF8(server.url("/hang")));
        std::vector<char> const data = bytesOf(5);
        reader.queueData(data.data(), data.size());
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = true;
        long code = 77;
        CHECK_EQUAL(5u, reader.readStream(buffer, 0, &finished, &code));
        clock.set(dvrTime(110));
        CHECK_EQUAL(0u, reader.readStream(buffer, 0, &finished, &code));
        CHECK(!finished && reader.isOk());
        CHECK_EQUAL(77L, code);
        clock.set(dvrTime(111));
        CHECK_EQUAL(0u, reader.readStream(buffer, 0, &finished, &code));
        CHECK(finished && !reader.isOk());
        CHECK_EQUAL(0L, code);
    }

    TEST(AnEndedStreamReportsItsStatusAfterItsBytes)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvrStreamReader reader(0);
        reader.startStreamUrl(UString::fromUTF8(server.url("/finite")));
        CHECK(reader.isOk());
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = false;
        long code = -1;
        // Drive without taking bytes until the end is noticed; the bytes queued before it stay.
        dvr::testing::eventually("the end of the stream", [&] {
            reader.flushCurl(&finished, &code);
            return finished;
        });
        CHECK(finished && !reader.isOk());
        CHECK_EQUAL(200L, code);
        CHECK_EQUAL(2500u, reader.readStream(buffer, 0, &finished, &code));
        CHECK(std::string(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize()) == std::string(2500, 'x'));

        // A refused answer ends with its status; an unreachable server with 0.
        struct Case {
            std::string url;
            long code;
        } const cases[] = {{server.url("/status/401"), 401}, {"http://127.0.0.1:1/", 0}};
        for (Case const& c : cases) {
            reader.startStreamUrl(UString::fromUTF8(c.url));
            buffer.setSize(0);
            readUntil(reader, buffer, 1, finished, code);
            CHECK_CASE(c.url, finished);
            CHECK_CASE_EQUAL(c.url, c.code, code);
        }
    }

    TEST(AStreamIsReadStoppedAndRestarted)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvrStreamReader reader(5);
        reader.startStreamUrl(UString::fromUTF8(server.url("/stream")));
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = false;
        long code = -1;
        CHECK(readUntil(reader, buffer, 5000, finished, code) >= 5000);
        CHECK(!finished && reader.isOk());
        CHECK_EQUAL(-1L, code);

        // Stopping mid-stream keeps what was queued; an empty URL stops as well.
        reader.stopStreamUrl();
        CHECK(!reader.isOk());
        reader.readStream(buffer, 0, &finished, &code);
        CHECK(finished);
        reader.startStreamUrl(UString::fromUTF8(server.url("/stream")));
        CHECK(reader.isOk());
        buffer.setSize(0);
        CHECK(readUntil(reader, buffer, 1000, finished, code) >= 1000);
        CHECK(std::all_of(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize(),
                          [](unsigned char c) { return c == 's'; }));
        reader.startStreamUrl(UString());
        CHECK(!reader.isOk());
    }

    // A derived reader's own stop runs also when the reader stops the transfer by itself.
    TEST(StopsGoThroughTheVirtualStop)
    {
        struct CountingReader : dvrStreamReader {
            CountingReader() : dvrStreamReader(0) {}
            void stopStreamUrl() override
            {
                ++stops;
                dvrStreamReader::stopStreamUrl();
            }
            int stops = 0;
        };
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        CountingReader reader;
        reader.startStreamUrl(UString::fromUTF8(server.url("/status/204")));
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = false;
        long code = 0;
        readUntil(reader, buffer, 1, finished, code);
        CHECK(finished);
        CHECK_EQUAL(204L, code);
        CHECK_EQUAL(1, reader.stops);
    }

    // The login goes as an option, answering the server's challenge; a scheme other than http and
    // https is never fetched, whatever libcurl could do with it.
    TEST(LoginThroughOptionsAndOnlyHttpSchemes)
    {
        dvr::testing::LocalHttpServer server;
        REQUIRE CHECK(server.port() != 0);
        dvrStreamReader reader(0);
        reader.setCredentials(UString::fromUTF8("cam"), UString::fromUTF8("pa:ss"));
        reader.startStreamUrl(UString::fromUTF8(server.url("/auth")));
        dvrDynamicBuffer<unsigned char> buffer;
        bool finished = false;
        long code = 0;
        readUntil(reader, buffer, 7, finished, code);
        CHECK_EQUAL("welcome", std::string(reinterpret_cast<char const*>(buffer.getBuffer()), buffer.getSize()));

        for (char const* url : {"file:///etc/hostname", "dict://127.0.0.1:1/x"}) {
            dvrDynamicBuffer<unsigned char> refused;
            reader.startStreamUrl(UString::fromUTF8(url));
            CHECK_EQUAL(0u, readUntil(reader, refused, 1, finished, code));
            CHECK_CASE(url, finished);
            CHECK_EQUAL(0L, code);
        }
    }
}
