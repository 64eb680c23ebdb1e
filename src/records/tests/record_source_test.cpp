// Tests of record sources: text form, identity, ordering, and reading frame records out of page files.
#include "records/frame_link.h"
#include "records/record_source.h"
#include "records/tests/stored_record.h"

#include "runtime/dynamic_buffer.h"
#include "runtime/shared_object.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

SUITE(RecordSource)
{
    TEST(TextFormIdentifiesTheSource)
    {
        struct Case {
            char const* location;
            char const* parameters;
            char const* text;
        };
        Case const cases[] = {
            {"", "", ""},
            {"", "/media/backup", "|/media/backup"},
            {"remote", "", "remote"},
            {"remote", "1234", "remote|1234"},
            {"a|b", "", "a\\|b"},
            {"a", "b", "a|b"},
            {"a\\", "b", "a\\\\|b"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, std::string(c.text),
                             dvrRecordSource(dvr::UString::fromUTF8(c.location), dvr::UString::fromUTF8(c.parameters))
                                 .toString()
                                 .getUTF8());

        // A "|" inside the location cannot make two sources look the same.
        CHECK(dvrRecordSource(dvr::US("a|b"), dvr::UString()) != dvrRecordSource(dvr::US("a"), dvr::US("b")));
        CHECK(dvrRecordSource().isLocal());
        CHECK(dvrRecordSource(dvr::UString(), dvr::UString()) == dvrRecordSource());
        CHECK(!dvrRecordSource(dvr::UString(), dvr::US("/x")).isLocal());
    }

    TEST(SourcesKeyOrderedMapsByTextForm)
    {
        std::map<dvrRecordSource, int> map;
        map[dvrRecordSource(dvr::US("b"), dvr::UString())] = 1;
        map[dvrRecordSource(dvr::US("a"), dvr::US("x"))] = 2;
        map[dvrRecordSource()] = 3;
        map[dvrRecordSource(dvr::US("b"), dvr::UString())] = 4;
        CHECK_EQUAL(3u, map.size());
        CHECK_EQUAL(3, map.begin()->second);
        CHECK_EQUAL(4, map.rbegin()->second);
    }
}

namespace {

// One frame record: headers and a payload of length bytes, each the given byte.
std::string record(std::uint32_t length, std::uint32_t flags, std::int32_t seconds, char byte)
{
    return records_fixture::storedRecord({}, length, flags, seconds, 250000, byte);
}

struct ReadResult {
    std::vector<dvrRecordSource::FrameReader::Frame> frames;
    bool valid = false;
    bool loaded = false;
    bool covered = false;

    dvrRecordSource::FrameReader reader(char letter, std::uint32_t offset)
    {
        return {letter, 0, offset, &frames, &valid, &loaded, &covered, std::nullopt};
    }
};

// No recorder links; the login may look back the given seconds (none: without limit).
class LocalReading : public dvr::FrameReadingServices {
public:
    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return permitted; }

    std::optional<int> permitted;
};

} // namespace

SUITE(RecordSourceFrames)
{
    // A chain is followed while its records carry the further-frames flag; a damaged header or the
    // end of the file ends it, and a missing page file leaves the reader loaded but not valid.
    TEST(ChainsAreReadInsideTheirFiles)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        std::string const chain = record(10, dvrImageHeader::KEY | dvrImageHeader::NEXT_FRAME_FOLLOWS, 1000, 'x') +
                                  record(5, dvrImageHeader::NEXT_FRAME_FOLLOWS, 1001, 'y') + std::string(300, '\xff');
        std::string const cut = record(20, 0, 1002, 'z').substr(0, 260);
        folder.write("a/vlx0000.tt", chain + cut);
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));

        struct Case {
            char const* name;
            char letter;
            std::uint32_t offset;
            std::size_t frames;
        } const cases[] = {
            {"chain ended by a damaged header", 'a', 0, 2},
            {"second record alone", 'a', 262, 1},
            {"record cut by the end of the file", 'a', std::uint32_t(chain.size()), 0},
            {"offset beyond the file", 'a', 1 << 20, 0},
            {"no such page file", 'b', 0, 0},
        };
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));
        std::vector<ReadResult> results(std::size(cases));
        std::vector<dvrRecordSource::FrameReader> readers;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            readers.push_back({cases[i].letter, 0, cases[i].offset, &results[i].frames, &results[i].valid,
                               &results[i].loaded, &results[i].covered, std::nullopt});
        REQUIRE CHECK(source.readFrames(buffer, readers, nullptr));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            CHECK_CASE_EQUAL(cases[i].name, cases[i].frames, results[i].frames.size());
            CHECK_CASE(cases[i].name, results[i].loaded && results[i].valid == (cases[i].frames > 0));
        }
        auto const& frames = results[0].frames;
        REQUIRE CHECK_EQUAL(2u, frames.size());
        CHECK_EQUAL(262u, frames[0].length);
        CHECK(dvrTime(1000, 250) == frames[0].captureTime());
        CHECK(frames[0].isKey() && !frames[1].isKey());
        CHECK_EQUAL('y', char(buffer->getBuffer()[frames[1].payloadPosition()]));
        CHECK_EQUAL(262u + 257u + 257u, buffer->getSize()); // the chain, then the lone second record

        // A location that names no recorder link cannot be read: the readers stay untouched.
        ReadResult remote;
        std::vector<dvrRecordSource::FrameReader> const remoteReader = {
            {'a', 0, 0, &remote.frames, &remote.valid, &remote.loaded, &remote.covered, std::nullopt}};
        CHECK(!dvrRecordSource(dvr::US("recorder"), dvr::UString()).readFrames(buffer, remoteReader, nullptr));
        CHECK(!remote.loaded);
    }

    // Two-person authorisation: a record captured before the period the login may look back ends
    // its chain, the records before it stay.
    TEST(RecordsOlderThanTheLoginMaySeeAreNotRead)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        reading.permitted = 600;
        std::int32_t const now = static_cast<std::int32_t>(std::time(nullptr));
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        std::string const recent = record(10, dvrImageHeader::NEXT_FRAME_FOLLOWS, now - 60, 'x');
        folder.write("a/vlx0000.tt", recent + record(10, 0, now - 3600, 'y'));
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));

        ReadResult chain;
        ReadResult old;
        REQUIRE CHECK(
            source.readFrames(buffer, {chain.reader('a', 0), old.reader('a', std::uint32_t(recent.size()))}, nullptr));
        CHECK_EQUAL(1u, chain.frames.size());
        CHECK(chain.valid);
        CHECK(old.frames.empty() && old.loaded && !old.valid);

        reading.permitted.reset();
        ReadResult all;
        REQUIRE CHECK(source.readFrames(buffer, {all.reader('a', 0)}, nullptr));
        CHECK_EQUAL(2u, all.frames.size());
    }

    // A single read drops what lies behind the given position and answers where its first record
    // starts; a place without a record fails.
    TEST(ReadFrameStartsAtTheGivenPosition)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        std::string const first = record(10, 0, 1000, 'x');
        folder.write("a/vlx0000.tt", first + record(7, 0, 1001, 'y'));
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));
        buffer->append(reinterpret_cast<unsigned char const*>("0123456789"), 10);

        std::uint32_t position = 4;
        REQUIRE CHECK(source.readFrame(buffer, position, 'a', 0, std::uint32_t(first.size()), nullptr));
        CHECK_EQUAL(4u, position);
        CHECK_EQUAL(4u + 259u, buffer->getSize());
        CHECK_EQUAL('3', char(buffer->getBuffer()[3]));
        CHECK_EQUAL('y', char(buffer->getBuffer()[position + 252]));

        std::uint32_t nowhere = 0;
        CHECK(!source.readFrame(buffer, nowhere, 'a', 0, 5, nullptr));
        CHECK(!source.readFrame(buffer, nowhere, 'b', 0, 0, nullptr));
        CHECK_EQUAL(0u, nowhere);
    }
}

SUITE(RecordSourceDamage)
{
    // A place whose record is gone (its page cut short or zeroed) or is not the record its index row
    // names fails every read, as a missing page file does, and is logged once for its page file
    // however often it is read; a sound page logs nothing. Each case has a page file of its own.
    TEST(DamagedRecordsFailEveryReadAndAreLoggedOnce)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));
        std::string const good = record(40, 0, 1000, 'x'); // captured at 1000250 ms
        std::string const chain = record(40, dvrImageHeader::NEXT_FRAME_FOLLOWS, 999, 'w') + good;

        struct Case {
            char const* name;
            std::string page;
            std::int64_t rowMs; // the capture time the index row gives
            std::size_t frames;
            std::size_t logged;
        } const cases[] = {
            {"sound record", good, 1000250, 1, 0},
            {"cut inside the payload", good.substr(0, 270), 1000250, 0, 1},
            {"cut inside the headers", good.substr(0, 100), 1000250, 0, 1},
            {"cut to nothing", "", 1000250, 0, 1},
            {"headers zeroed", std::string(252, '\0') + good.substr(252), 1000250, 0, 1},
            {"another record than the row's", good, 2000000, 0, 1},
            {"chain cut behind its first record", chain.substr(0, chain.size() - 10), 999250, 1, 1},
        };
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            Case const& c = cases[i];
            std::string const path = getCaptureFilePath('a', unsigned(i), source.getParameters()).getUTF8();
            std::ofstream(path, std::ios::binary) << c.page;
            dvr::testing::LogCapture captured;
            for (int read = 0; read < 2; ++read) {
                ReadResult result;
                dvrRecordSource::FrameReader const reader{
                    'a', std::int32_t(i), 0, &result.frames, &result.valid, &result.loaded, &result.covered, c.rowMs};
                CHECK_CASE(c.name, source.readFrames(buffer, {reader}, nullptr));
                CHECK_CASE_EQUAL(c.name, c.frames, result.frames.size());
            }
            std::size_t logged = 0;
            for (auto const& message : captured.messages())
                logged += message.text.find(path) != std::string::npos ? 1 : 0;
            CHECK_CASE_EQUAL(c.name, c.logged, logged);
        }
    }
}
