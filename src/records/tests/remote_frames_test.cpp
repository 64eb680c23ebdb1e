// Tests of reading another recorder's frame records: replies parsed out of the reader's buffer, the
// reply receiver, and reads over a stand-in link that answers on a thread of its own as the real
// link does.
#include "records/frame_link.h"
#include "records/frame_records.h"
#include "records/record_source.h"
#include "records/response_handler_frames.h"
#include "records/tests/stored_record.h"

#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/abort_checker.h"
#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace remote_frames_test {

using Reader = dvrRecordSource::FrameReader;
using Buffer = dvrDynamicBuffer<unsigned char>;

// One frame record of a picture: headers and a payload of length bytes, each the given byte.
std::string record(std::uint32_t length, std::uint32_t flags, std::int32_t seconds, char byte)
{
    return records_fixture::storedRecord({{'H', '2', '6', '4'}, 640, 480}, length, flags, seconds, 0, byte);
}

constexpr std::uint32_t chained = dvrImageHeader::NEXT_FRAME_FOLLOWS;

// A chain of three records (10, 20 and 30 payload bytes) as a recorder stores it.
std::string chainOfThree()
{
    return record(10, dvrImageHeader::KEY | chained, 1000, 'a') + record(20, chained, 1000, 'b') +
           record(30, 0, 1001, 'c');
}

// A reply as a recorder answers "readframes": the block lengths, a NUL and the blocks.
std::string reply(std::vector<std::string> const& blocks)
{
    std::string lengths;
    std::string body;
    for (std::string const& block : blocks) {
        lengths += (lengths.empty() ? "" : " ") + std::to_string(block.size());
        body += block;
    }
    return lengths + '\0' + body;
}

// A block as the readers ask for it: the chain and 32 zero bytes.
std::string block(std::string const& chain)
{
    return chain + std::string(32, '\0');
}

struct Result {
    std::vector<Reader::Frame> frames;
    bool valid = false;
    bool loaded = false;
    bool covered = false;

    Reader reader(std::uint32_t offset = 0, char letter = 'c')
    {
        return {letter, 17, offset, &frames, &valid, &loaded, &covered, std::nullopt};
    }
    std::size_t count() const { return frames.size(); }
};

// The stand-in of a recorder link. Each request gets the answer that answer gives for its text (none:
// the link never answers), delivered on a thread of its own as the real link does: room for the
// length and a NUL, the bytes, the NUL, then dataReceived. While held, answers wait for release.
class FakeLink {
public:
    ~FakeLink() { join(); }

    std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                 std::int32_t interval, bool send)
    {
        std::lock_guard lock(m_lock);
        if (refuse || interval >= 0 || !send)
            return 0;
        std::uint32_t const id = ++m_lastId;
        texts.push_back(text.getUTF8());
        active.insert(id);
        std::optional<std::string> const bytes = answer ? answer(text.getUTF8()) : std::nullopt;
        if (bytes)
            m_threads.emplace_back([this, handler, id, bytes] { deliver(handler, id, *bytes); });
        return id;
    }
    void deleteRequests(std::uint32_t id)
    {
        std::lock_guard lock(m_lock);
        deleted.push_back(id);
        active.erase(id);
    }
    bool isRequestActive(std::uint32_t id)
    {
        std::lock_guard lock(m_lock);
        return active.count(id) != 0;
    }
    void release()
    {
        {
            std::lock_guard lock(m_lock);
            m_held = false;
        }
        m_released.notify_all();
    }
    void join()
    {
        release();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_lock);
            threads.swap(m_threads);
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    std::vector<std::string> sent()
    {
        std::lock_guard lock(m_lock);
        return texts;
    }
    std::vector<std::uint32_t> withdrawn()
    {
        std::lock_guard lock(m_lock);
        return deleted;
    }
    void hold()
    {
        std::lock_guard lock(m_lock);
        m_held = true;
    }

    std::atomic<bool> connected{true};
    // Set before a read starts.
    std::function<std::optional<std::string>(std::string const&)> answer;
    // Called on the reader's thread each time it asks whether a request is still active.
    std::function<void()> onActiveCheck;
    bool refuse = false;

private:
    void deliver(dvrSharedObject<dvrResponseHandler> const& handler, std::uint32_t id, std::string const& bytes)
    {
        {
            std::unique_lock lock(m_lock);
            m_released.wait(lock, [this] { return !m_held; });
        }
        unsigned const length = static_cast<unsigned>(bytes.size());
        void* const room = handler->getBuffer(length + 1, id);
        if (room != nullptr) {
            std::memcpy(room, bytes.data(), length);
            static_cast<char*>(room)[length] = '\0';
        }
        handler->dataReceived(room, length, id);
    }

    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_held = false;
    std::uint32_t m_lastId = 0;
    std::vector<std::thread> m_threads;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> deleted;
    std::set<std::uint32_t> active;
};

// The frame reading services of the tests: the link "peer" is the fake; no limit of the login.
class LinkedReading : public dvr::FrameReadingServices {
public:
    class Link : public dvr::FrameLink {
    public:
        explicit Link(FakeLink& fake) : m_fake(fake) {}
        bool isConnected() const override { return m_fake.connected.load(); }
        std::uint32_t processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                     std::int32_t interval, bool send) override
        {
            return m_fake.processRequest(handler, text, interval, send);
        }
        bool isRequestActive(std::uint32_t id) const override
        {
            if (m_fake.onActiveCheck)
                m_fake.onActiveCheck();
            return m_fake.isRequestActive(id);
        }
        void deleteRequests(std::uint32_t id) override { m_fake.deleteRequests(id); }

    private:
        FakeLink& m_fake;
    };

    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const& device) override
    {
        return device == dvr::US("peer") ? std::make_unique<Link>(fake) : nullptr;
    }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return std::nullopt; }
    bool hasCamRights(dvr::UString const&, dvrCameraID camera) override { return hidden.count(camera) == 0; }

    FakeLink fake;
    // The cameras whose recordings the login may not see.
    std::set<dvrCameraID> hidden;
};

// Reports an abort once asked the given number of times.
class AbortAfter : public dvrAbortChecker {
public:
    explicit AbortAfter(int checks) : m_left(checks) {}
    bool checkForAbort() override { return m_left-- <= 0; }

private:
    int m_left;
};

Buffer filled(std::string const& bytes)
{
    Buffer buffer(16);
    buffer.append(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    return buffer;
}

// The suites stay inside the namespace, so that the helpers' names meet no others of the test batch.
SUITE(RemoteFrameReplies)
{
    // Replies for two readers put behind 5 bytes already in the buffer; each case says how many records
    // each reader gets, whether it was marked loaded and whether the reply was logged as malformed (an
    // empty reply and a block of zero bytes are how a recorder answers a frame it cannot give).
    TEST(RepliesAreParsedBlockByBlock)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        std::string const three = chainOfThree();
        std::string const one = record(5, 0, 1002, 'd');
        struct Case {
            char const* name;
            std::string reply;
            std::size_t firstCount, secondCount;
            bool firstLoaded, secondLoaded;
            bool logged;
        } const cases[] = {
            {"two blocks", reply({block(three), block(one)}), 3, 1, true, true, false},
            {"empty reply", "", 0, 0, false, false, false},
            {"no NUL after the lengths", "12 13", 0, 0, false, false, true},
            {"a block of zero bytes only", reply({std::string(32, '\0'), block(one)}), 0, 1, true, true, false},
            {"a length for the first reader only", reply({block(three)}), 3, 0, true, true, false},
            {"no length at all", std::string(1, '\0'), 0, 0, true, true, false},
            {"the second block ends past the received bytes",
             reply({block(three), block(one)}).substr(0, reply({block(three), block(one)}).size() - 1), 3, 0, true,
             false, true},
            {"a negative length", "-5 10" + std::string(1, '\0') + one, 0, 0, false, false, true},
            {"lengths end at the first word that is no number",
             std::to_string(block(one).size()) + " x7 4" + std::string(1, '\0') + block(one), 1, 0, true, true, false},
            {"a chain flag at the end of a block does not reach into the next",
             reply({record(5, chained, 1003, 'e'), one}), 1, 1, true, true, true},
            {"a record longer than its block", reply({one.substr(0, 200), one}), 0, 1, true, true, true},
            {"a block of bytes that are no record", reply({std::string(300, '\x7f'), one}), 0, 1, true, true, true},
        };
        for (Case const& c : cases) {
            Buffer const buffer = filled("xxxxx" + c.reply);
            Result first;
            Result second;
            dvr::testing::LogCapture log;
            dvr::RecordPermission permission(dvr::US("peer"));
            dvr::processRemoteFrames({first.reader(), second.reader()}, buffer, 5, permission);
            CHECK_CASE_EQUAL(c.name, c.logged, log.contains("peer"));
            CHECK_CASE_EQUAL(c.name, c.firstCount, first.count());
            CHECK_CASE_EQUAL(c.name, c.secondCount, second.count());
            CHECK_CASE_EQUAL(c.name, c.firstLoaded, first.loaded);
            CHECK_CASE_EQUAL(c.name, c.secondLoaded, second.loaded);
            CHECK_CASE_EQUAL(c.name, c.firstCount > 0, first.valid);
            CHECK_CASE_EQUAL(c.name, c.secondCount > 0, second.valid);
        }
    }

    // The records of a chain lie one behind the other in the buffer, behind the length text.
    TEST(ChainPositionsFollowTheRecordLengths)
    {
        std::string const bytes = reply({block(chainOfThree())});
        Buffer const buffer = filled("xxxxx" + bytes);
        Result result;
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        dvr::RecordPermission permission(dvr::US("peer"));
        dvr::processRemoteFrames({result.reader()}, buffer, 5, permission);
        REQUIRE CHECK_EQUAL(3u, result.count());
        std::uint32_t const first = 5 + static_cast<std::uint32_t>(bytes.find('\0')) + 1;
        CHECK_EQUAL(first, result.frames[0].position);
        CHECK_EQUAL(262u, result.frames[0].recordLength);
        CHECK_EQUAL(first + 262, result.frames[1].position);
        CHECK_EQUAL(first + 262 + 272, result.frames[2].position);
        CHECK_EQUAL('c', char(buffer.getBuffer()[result.frames[2].payloadPosition()]));
        CHECK(result.frames[0].isKey() && !result.frames[2].isKey());
    }

    // What a reader keeps of a record is decided by its header and by the login's window.
    TEST(RecordChecks)
    {
        auto header = [](std::uint32_t width, std::uint32_t height, std::uint32_t flags, char const* codec) {
            dvrImageHeader made;
            made.length = 100;
            made.width = width;
            made.height = height;
            made.flags = flags | dvrImageHeader::EXTENDED;
            std::memcpy(made.codec.data(), codec, 4);
            made.extHeaderSize = dvrExtendedImageHeader::SIZE;
            return made;
        };
        dvrImageHeader noExtension = header(640, 480, 0, "H264");
        noExtension.flags = 0;
        dvrImageHeader longest = header(640, 480, 0, "H264");
        longest.length = 10485760;
        dvrImageHeader tooLong = longest;
        tooLong.length = 10485761;
        dvrImageHeader shortExtension = header(640, 480, 0, "H264");
        shortExtension.extHeaderSize = 31;
        dvrImageHeader longExtension = header(640, 480, 0, "H264");
        longExtension.extHeaderSize = 33;
        struct Case {
            char const* name;
            dvrImageHeader header;
            bool readable;
        } const cases[] = {
            {"a picture of the largest size", header(16383, 16383, 0, "H264"), true},
            {"a picture too wide", header(16384, 480, 0, "H264"), false},
            {"a picture too high", header(640, 16384, 0, "H264"), false},
            {"audio of 48000 Hz and 32 bits", header(48000, 32, dvrImageHeader::AUDIO_FRAME, "PCM6"), true},
            {"audio known by its codec alone", header(48000, 32, 0, "MLAW"), true},
            {"audio of one hertz more", header(48001, 16, dvrImageHeader::AUDIO_FRAME, "PCM6"), false},
            {"audio of 33 bits", header(8000, 33, 0, "ALAW"), false},
            {"a picture is not held to the audio limits", header(1920, 1080, 0, "H264"), true},
            {"no extended header", noExtension, false},
            {"an extended header of 31 bytes", shortExtension, false},
            {"an extended header of 33 bytes", longExtension, false},
            {"the longest payload", longest, true},
            {"a payload one byte too long", tooLong, false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.readable, dvr::isReadableRecord(c.header));
        // A record is its payload, the 220-byte image header and the 32-byte extended header.
        CHECK_EQUAL(10485760u + 252u, longest.recordSize());

        dvrExtendedImageHeader extended;
        extended.timestamp.tv_sec = 1000;
        CHECK(dvr::isPermittedRecord(extended, std::nullopt));
        CHECK(dvr::isPermittedRecord(extended, 1000));
        CHECK(!dvr::isPermittedRecord(extended, 1001));
    }

    // The receiver appends behind what the buffer holds; once detached it takes nothing and posts
    // nothing, and a second reply posts no second time.
    TEST(TheReceiverAppendsUntilDetached)
    {
        Buffer buffer = filled("head");
        std::binary_semaphore arrived{0};
        dvrResponseHandler_frames handler(&buffer, &arrived);
        void* const room = handler.getBuffer(6, 1);
        REQUIRE CHECK(room == buffer.getBuffer() + 4);
        std::memcpy(room, "reply", 6);
        handler.dataReceived(room, 5, 1);
        CHECK_EQUAL(9u, buffer.getSize());
        CHECK(std::memcmp(buffer.getBuffer(), "headreply", 9) == 0);
        CHECK(arrived.try_acquire());

        handler.dataReceived(handler.getBuffer(1, 1), 0, 1);
        CHECK(!arrived.try_acquire());

        // No reply to one request is longer than a chain can be: a longer one is not taken.
        CHECK(handler.getBuffer(unsigned(dvrResponseHandler_frames::MaxReplyLength + 2), 1) == nullptr);
        handler.dataReceived(nullptr, unsigned(dvrResponseHandler_frames::MaxReplyLength + 1), 1);
        CHECK_EQUAL(9u, buffer.getSize());
        CHECK(handler.refusedReply());

        handler.detach();
        CHECK(handler.getBuffer(10, 1) == nullptr);
        handler.dataReceived(nullptr, 10, 1);
        CHECK_EQUAL(9u, buffer.getSize());
        CHECK(!handler.lostReply());
    }
}

SUITE(RemoteFrameReads)
{
    // Two readers of one page, the second pointing at the second record of the first one's chain: one
    // request, sent as the link expects it; the second reader is covered and gets no records.
    TEST(ReadersInsideAnEarlierChainAreCovered)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        std::string const three = chainOfThree();
        reading.fake.answer = [&](std::string const&) { return reply({block(three)}); };
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result first;
        Result second;
        Result other;
        REQUIRE CHECK(dvrRecordSource(dvr::US("peer"), dvr::UString())
                          .readFrames(buffer, {first.reader(524288), second.reader(524288 + 262), other.reader(0, 'd')},
                                      nullptr));
        CHECK((reading.fake.sent() ==
               std::vector<std::string>{"readframes 1 0 32 c 17 524288", "readframes 1 0 32 d 17 0"}));
        CHECK_EQUAL(3u, first.count());
        CHECK(first.valid && first.loaded && !first.covered);
        CHECK(second.covered && second.frames.empty() && !second.loaded);
        CHECK_EQUAL(3u, other.count());
        // Both replies lie in the buffer one behind the other.
        CHECK(other.frames[0].position > first.frames[2].position);
        CHECK_EQUAL('c', char(buffer->getBuffer()[first.frames[2].payloadPosition()]));
    }

    // An empty reply (a login without the right to recordings) gives no records and leaves the
    // reader's flags; the single read fails.
    TEST(AnEmptyReplyReadsNothing)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        reading.fake.answer = [](std::string const&) { return std::string(); };
        dvrRecordSource const source(dvr::US("peer"), dvr::UString());
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result result;
        CHECK(source.readFrames(buffer, {result.reader()}, nullptr));
        CHECK(result.frames.empty() && !result.loaded && !result.valid);
        std::uint32_t position = 0;
        CHECK(!source.readFrame(buffer, position, 'c', 17, 0, nullptr));
    }

    // A single read answers the position of its first record: behind the reply's length text.
    TEST(ReadFrameAnswersThePositionBehindTheLengths)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        reading.fake.answer = [](std::string const&) { return reply({block(chainOfThree())}); };
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        buffer->append(reinterpret_cast<unsigned char const*>("0123456789"), 10);
        std::uint32_t position = 6;
        REQUIRE CHECK(dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrame(buffer, position, 'c', 17, 0, nullptr));
        CHECK_EQUAL(6u + 4u, position); // "848" and its NUL
        CHECK_EQUAL('5', char(buffer->getBuffer()[5]));
        CHECK_EQUAL('a', char(buffer->getBuffer()[position + 252]));
    }

    // The read fails at once, sending nothing and leaving the readers untouched, when the source's
    // link cannot take the request.
    TEST(AReadWithoutAUsableLinkFailsAtOnce)
    {
        struct Case {
            char const* name;
            char const* device;
            bool connected;
            bool refuse;
        } const cases[] = {
            {"no recorder link of that name", "camera", true, false},
            {"a link that is not connected", "peer", false, false},
            {"a link that refuses the request", "peer", true, true},
        };
        for (Case const& c : cases) {
            dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
            reading.fake.connected = c.connected;
            reading.fake.refuse = c.refuse;
            reading.fake.answer = [](std::string const&) { return reply({block(chainOfThree())}); };
            dvrSharedObject<Buffer> const buffer(new Buffer(16));
            Result first;
            Result second;
            auto const started = std::chrono::steady_clock::now();
            CHECK_CASE(c.name, !dvrRecordSource(dvr::UString::fromUTF8(c.device), dvr::UString())
                                    .readFrames(buffer, {first.reader(), second.reader(1000)}, nullptr));
            CHECK_CASE(c.name, std::chrono::steady_clock::now() - started < std::chrono::milliseconds(500));
            CHECK_CASE(c.name, reading.fake.sent().empty());
            CHECK_CASE(c.name, !first.loaded && !second.loaded && first.frames.empty());
            CHECK_CASE_EQUAL(c.name, 0u, buffer->getSize());
        }
        // An empty list needs no link at all.
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        CHECK(dvrRecordSource(dvr::US("camera"), dvr::UString()).readFrames(buffer, {}, nullptr));
    }

    // An abort while the reply is awaited withdraws the request and fails the read; the reply that
    // arrives afterwards is written nowhere.
    TEST(AnAbortWithdrawsTheRequest)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        reading.fake.answer = [](std::string const&) { return reply({block(chainOfThree())}); };
        reading.fake.hold();
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result first;
        Result second;
        AbortAfter abort(5);
        CHECK(!dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrames(buffer, {first.reader(), second.reader(1000)}, &abort));
        CHECK((reading.fake.withdrawn() == std::vector<std::uint32_t>{1}));
        CHECK_EQUAL(1u, reading.fake.sent().size());
        reading.fake.join();
        CHECK_EQUAL(0u, buffer->getSize());
        CHECK(!first.loaded && first.frames.empty());
    }

    // A request the remote recorder no longer works on, or a link that stops being connected, fails
    // the read after the wait in which it was noticed.
    TEST(ALostRequestFailsTheRead)
    {
        for (bool const linkLost : {false, true}) {
            char const* const name = linkLost ? "link lost" : "request lost";
            dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
            reading.fake.answer = [](std::string const&) { return std::nullopt; };
            dvrSharedObject<Buffer> const buffer(new Buffer(16));
            Result result;
            dvr::testing::LogCapture log;
            std::thread loser([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (linkLost)
                    reading.fake.connected = false;
                else
                    reading.fake.deleteRequests(1);
            });
            CHECK_CASE(name, !dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrames(buffer, {result.reader()}, nullptr));
            loser.join();
            CHECK_CASE(name, !result.loaded);
            CHECK_CASE_EQUAL(name, !linkLost, log.contains("Failed to read remote frame"));
        }
    }

    // A peer that stays connected and keeps the request but never answers is given up once the reply
    // time-out has passed, with an error logged; the request is withdrawn.
    TEST(ASilentPeerIsGivenUp)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        dvr::ManualSteadyClock clock;
        reading.fake.answer = [](std::string const&) { return std::nullopt; };
        reading.fake.onActiveCheck = [&] {
            clock.advance(std::chrono::milliseconds(dvrRecordSource::RemoteReplyTimeoutMs + 1));
        };
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result result;
        dvr::testing::LogCapture log;
        CHECK(!dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrames(buffer, {result.reader()}, nullptr));
        CHECK((reading.fake.withdrawn() == std::vector<std::uint32_t>{1}));
        CHECK(log.contains("No reply from peer"));
        CHECK(!result.loaded);
    }

    // A reply longer than any chain is not taken: the reader gets nothing, the read goes on.
    TEST(AReplyLongerThanAnyChainIsNotTaken)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        std::string const three = chainOfThree();
        reading.fake.answer = [&](std::string const& text) -> std::optional<std::string> {
            if (text.ends_with(" 0"))
                return std::string(dvrResponseHandler_frames::MaxReplyLength + 1, '\0');
            return reply({block(three)});
        };
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result huge;
        Result next;
        dvr::testing::LogCapture log;
        CHECK(dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrames(buffer, {huge.reader(0), next.reader(1000)}, nullptr));
        reading.fake.join();
        CHECK(huge.loaded && !huge.valid && huge.frames.empty());
        CHECK_EQUAL(3u, next.count());
        CHECK(log.contains("longer than any chain"));
    }

    // A record of a camera the login may not see ends the chain in the reply.
    TEST(RecordsOfHiddenCamerasAreNotDelivered)
    {
        dvr::Installed<dvr::FrameReadingServices, LinkedReading> reading;
        records_fixture::Picture seen{{'H', '2', '6', '4'}, 640, 480, 3, 15};
        records_fixture::Picture hidden = seen;
        hidden.channel = 14;
        reading.hidden.insert(dvrCameraID(3, 14));
        std::string const chain = records_fixture::storedRecord(seen, 10, chained, 1000, 0, 'a') +
                                  records_fixture::storedRecord(hidden, 10, 0, 1001, 0, 'b');
        reading.fake.answer = [&](std::string const&) { return reply({block(chain)}); };
        dvrSharedObject<Buffer> const buffer(new Buffer(16));
        Result result;
        CHECK(dvrRecordSource(dvr::US("peer"), dvr::UString()).readFrames(buffer, {result.reader()}, nullptr));
        CHECK_EQUAL(1u, result.count());
        CHECK(result.valid && result.loaded);
    }
}

} // namespace remote_frames_test
