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
#include <set>
#include <string>
#include <vector>

SUITE(RecordSource)
{
    TEST(TextFormIdentifiesTheSource)
    {
        struct Case {
            char const* device;
            char const* path;
            char const* text;
            bool local;
            bool ownStore;
        };
        Case const cases[] = {
            {"", "", "/index.db", true, true},
            {"", "/media/backup", "/media/backup/index.db", true, false},
            {"remote", "", "remote:/index.db", false, false},
            {"remote", "/x", "remote:/x/index.db", false, false},
            {"3f2a-uuid", "", "3f2a-uuid:/index.db", false, false},
        };
        for (Case const& c : cases) {
            dvrRecordSource const source(dvr::UString::fromUTF8(c.device), dvr::UString::fromUTF8(c.path));
            CHECK_CASE_EQUAL(c.text, std::string(c.text), source.toString().getUTF8());
            CHECK_CASE_EQUAL(c.text, c.local, source.isLocal());
            CHECK_CASE_EQUAL(c.text, c.ownStore, source.isOwnStore());
            CHECK_CASE_EQUAL(c.text, std::string(c.device), source.getDeviceName().getUTF8());
            CHECK_CASE_EQUAL(c.text, std::string(c.path), source.getPath().getUTF8());
            // A copy and an assigned source are the same source, and neither orders before the other.
            dvrRecordSource copy = source;
            dvrRecordSource assigned;
            assigned = source;
            CHECK_CASE(c.text, copy == source && assigned == source && !(copy < source) && !(source < copy));
            CHECK_CASE_EQUAL(c.text, std::string(c.text), assigned.toString().getUTF8());
        }
        CHECK(dvrRecordSource(dvr::UString(), dvr::UString()) == dvrRecordSource());
        CHECK(dvrRecordSource(dvr::US("a"), dvr::US("/b")) != dvrRecordSource(dvr::US("a"), dvr::UString()));
    }

    // Page files lie under the folder of a folder source, and under the own store's capture folder
    // otherwise; the device plays no part.
    TEST(PageFileNames)
    {
        struct Case {
            char const* path;
            char partition;
            std::uint32_t file;
            std::string name;
        } const cases[] = {
            {"/b", 'a', 12, "/b/a/vlx0012.tt"},
            {"/b", 'a', 12345, "/b/a/vlx12345.tt"},
            {"/backup", 'c', 7, "/backup/c/vlx0007.tt"},
            {"", 'c', 7, getCaptureFilePath('c', 7).getUTF8()},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.name,
                             dvrRecordSource(dvr::UString(), dvr::UString::fromUTF8(c.path))
                                 .getFileName(c.partition, c.file)
                                 .getUTF8());
            CHECK_CASE_EQUAL(c.name, c.name,
                             dvrRecordSource(dvr::US("peer"), dvr::UString::fromUTF8(c.path))
                                 .getFileName(c.partition, c.file)
                                 .getUTF8());
        }
        CHECK(getCaptureFilePath('c', 7).getUTF8().ends_with("/capture/c/vlx0007.tt"));
    }

    TEST(SourcesKeyOrderedMapsByTextForm)
    {
        std::map<dvrRecordSource, int> map;
        map[dvrRecordSource(dvr::US("b"), dvr::UString())] = 1;
        map[dvrRecordSource(dvr::US("a"), dvr::US("/x"))] = 2;
        map[dvrRecordSource()] = 3; // "/index.db" orders before every letter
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
    bool hasCamRights(dvr::UString const&, dvrCameraID camera) override { return hidden.count(camera) == 0; }

    std::optional<int> permitted;
    // The cameras whose recordings the login may not see.
    std::set<dvrCameraID> hidden;
};

} // namespace

SUITE(RecordSourceFrames)
{
    // A chain is followed while its records carry the further-frames flag; a damaged header or the
    // end of the file ends it.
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
        CHECK_EQUAL(262u, frames[0].recordLength);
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

    // A page file that cannot be opened, and a partition that is no letter (it would name another
    // folder), fail their reader and the call with an error logged; the other readers are still read.
    TEST(MissingPageFilesAndPartitionsThatAreNoLetterFailTheirReader)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        folder.write("a/vlx0000.tt", record(10, 0, 1000, 'x'));
        // What the partition "." would name, were it taken as a folder.
        folder.write("vlx0000.tt", record(10, 0, 1000, 'x'));
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));

        struct Case {
            char const* name;
            char partition;
            char const* logged;
        } const cases[] = {
            {"no such page file", 'b', "[FILESYSTEM] Could not open file"},
            {"a dot", '.', "the partition is no letter"},
            {"a slash", '/', "the partition is no letter"},
            {"a NUL", '\0', "the partition is no letter"},
        };
        for (Case const& c : cases) {
            dvr::testing::LogCapture log;
            ReadResult failed;
            ReadResult sound;
            failed.valid = true;
            CHECK_CASE(c.name, !source.readFrames(buffer, {failed.reader(c.partition, 0), sound.reader('a', 0)}, nullptr));
            CHECK_CASE(c.name, failed.loaded && !failed.valid && failed.frames.empty());
            CHECK_CASE(c.name, sound.valid && sound.frames.size() == 1);
            CHECK_CASE(c.name, log.contains(c.logged));
        }
    }

    // A record of a camera the login may not see ends its chain, as a record older than its window
    // does; the records of other cameras before it stay.
    TEST(RecordsOfCamerasTheLoginMayNotSeeAreNotRead)
    {
        dvr::Installed<dvr::FrameReadingServices, LocalReading> reading;
        reading.hidden.insert(dvrCameraID(3, 14));
        dvr::testing::TempFolder folder;
        std::filesystem::create_directories(folder.file("a"));
        records_fixture::Picture seen;
        seen.device = 3;
        seen.channel = 15;
        records_fixture::Picture hidden = seen;
        hidden.channel = 14;
        std::string const first = records_fixture::storedRecord(seen, 10, dvrImageHeader::NEXT_FRAME_FOLLOWS, 1000, 0, 'x');
        folder.write("a/vlx0000.tt", first + records_fixture::storedRecord(hidden, 10, 0, 1001, 0, 'y'));
        dvrRecordSource const source(dvr::UString(), dvr::UString::fromUTF8(folder.path().string()));
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(16));

        ReadResult chain;
        ReadResult alone;
        REQUIRE CHECK(
            source.readFrames(buffer, {chain.reader('a', 0), alone.reader('a', std::uint32_t(first.size()))}, nullptr));
        CHECK_EQUAL(1u, chain.frames.size());
        CHECK(chain.valid);
        CHECK(alone.loaded && !alone.valid && alone.frames.empty());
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
            std::string const path = source.getFileName('a', std::uint32_t(i)).getUTF8();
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
