// Tests of the page-file reader: chains of records walked and judged by the store's rule, pages
// damaged in the ways a cut, a zeroed block or a recycled page leave them, and reads bounded by the
// file's end and the rule's cap.
#include "records/page_file_reader.h"
#include "records/tests/stored_record.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Outcome = dvrPageFileReader::Outcome;

constexpr std::uint32_t follows = dvrImageHeader::NEXT_FRAME_FOLLOWS;

std::string record(std::uint32_t length, std::uint32_t flags, char byte)
{
    return records_fixture::storedRecord({}, length, flags, 1700000000, 500000, byte);
}

// What a walk saw: the offsets of the records visited, the payloads read, and where it ended.
struct Walk {
    std::vector<std::uint64_t> offsets;
    std::vector<std::string> payloads;
    std::vector<Outcome> payloadOutcomes;
    dvrPageFileReader::ChainEnd end;
};

Walk walk(dvrPageFileReader& reader, std::uint64_t offset, std::uint32_t maxRecords)
{
    Walk seen;
    seen.end = reader.walkChain(offset, maxRecords, [&](dvrPageFileReader::Headers const& headers) {
        seen.offsets.push_back(headers.offset);
        std::string payload(headers.record.head.length, '\0');
        Outcome const outcome = reader.readPayload(headers, reinterpret_cast<unsigned char*>(payload.data()));
        seen.payloadOutcomes.push_back(outcome);
        if (outcome != Outcome::Record)
            return false;
        seen.payloads.push_back(payload);
        return true;
    });
    return seen;
}

} // namespace

SUITE(PageFileReader)
{
    // A group of two records (100 and 200 payload bytes: 352 and 452 bytes as records) behind a
    // single record of 10 payload bytes (262 bytes), the page then damaged as each case says.
    TEST(ChainsAreWalkedAndDamageIsTold)
    {
        std::string const page = record(10, 0, 's') + record(100, follows, 'a') + record(200, 0, 'b');
        struct Case {
            char const* name;
            std::string bytes;
            std::uint64_t offset;
            std::size_t visited;
            std::size_t payloads;
            Outcome end;
            std::uint64_t endOffset;
        } const cases[] = {
            {"sound group", page, 262, 2, 2, Outcome::Record, 614},
            {"single record", page, 0, 1, 1, Outcome::Record, 0},
            {"cut inside the second payload", page.substr(0, 262 + 352 + 300), 262, 2, 1, Outcome::Record, 614},
            {"cut inside the second headers", page.substr(0, 262 + 352 + 100), 262, 1, 1, Outcome::CutShort, 614},
            {"cut before the group", page.substr(0, 262), 262, 0, 0, Outcome::CutShort, 262},
            {"zeroed first headers", std::string(252, '\0') + page.substr(252), 0, 0, 0, Outcome::NoRecord, 0},
            {"offset inside a payload", page, 300, 0, 0, Outcome::NoRecord, 300},
        };
        for (Case const& c : cases) {
            dvr::testing::TempFolder folder;
            dvrPageFileReader reader;
            REQUIRE CHECK_CASE(c.name, reader.open(folder.write("vlx0000.tt", c.bytes).string()));
            Walk const seen = walk(reader, c.offset, 16);
            CHECK_CASE_EQUAL(c.name, c.visited, seen.offsets.size());
            CHECK_CASE_EQUAL(c.name, c.payloads, seen.payloads.size());
            CHECK_CASE(c.name, c.end == seen.end.outcome);
            CHECK_CASE_EQUAL(c.name, c.endOffset, seen.end.offset);
            if (c.visited > c.payloads)
                CHECK_CASE(c.name, seen.payloadOutcomes.back() == Outcome::CutShort);
            if (!seen.payloads.empty())
                CHECK_CASE_EQUAL(c.name, c.offset == 0 ? std::string(10, 's') : std::string(100, 'a'),
                                 seen.payloads.front());
        }
    }

    TEST(AChainFlaggedWithoutEndStopsAtTheMostRecords)
    {
        std::string page;
        for (int i = 0; i < 10; ++i)
            page += record(4, follows, 'x');
        dvr::testing::TempFolder folder;
        dvrPageFileReader reader(folder.write("vlx0000.tt", page).string());
        Walk const seen = walk(reader, 0, 3);
        CHECK_EQUAL(3u, seen.offsets.size());
        // Past the last record the file ends: the headers promised there are cut short.
        Walk const all = walk(reader, 0, 100);
        CHECK_EQUAL(10u, all.offsets.size());
        CHECK(all.end.outcome == Outcome::CutShort);
        CHECK_EQUAL(10u * 256u, all.end.offset);
    }

    TEST(AMissingPageIsNeitherMadeNorRead)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const path = folder.file("a/vlx0003.tt");
        dvrPageFileReader reader;
        CHECK(!reader.open(path.string()));
        CHECK_EQUAL(ENOENT, reader.openError());
        CHECK(!std::filesystem::exists(path));
        CHECK(reader.readHeaders(0).outcome == Outcome::ReadError);
        CHECK(walk(reader, 0, 4).end.outcome == Outcome::ReadError);
    }

    TEST(ARecordAppendedAfterOpeningIsWhole)
    {
        // The writer appends to the page the reader holds open: the file's size is looked up again
        // before a record is taken for cut short.
        dvr::testing::TempFolder folder;
        std::filesystem::path const path = folder.write("vlx0000.tt", record(10, 0, 's'));
        dvrPageFileReader reader(path.string());
        CHECK_EQUAL(262u, reader.size());
        std::ofstream(path, std::ios::binary | std::ios::app) << record(20, 0, 't');
        dvrPageFileReader::Headers const headers = reader.readHeaders(262);
        REQUIRE CHECK(headers.isRecord());
        CHECK(reader.holdsWhole(headers));
        std::string payload(20, '\0');
        CHECK(reader.readPayload(headers, reinterpret_cast<unsigned char*>(payload.data())) == Outcome::Record);
        CHECK_EQUAL(std::string(20, 't'), payload);
    }

    TEST(HeadersBroughtAlongByAPayloadReadAreReadAgainWhenTheyHeldNoRecord)
    {
        // A payload read brings the zeroed bytes behind its record along; the writer then fills them
        // with the next record, which the following headers read must see.
        dvr::testing::TempFolder folder;
        std::filesystem::path const path = folder.write("vlx0000.tt", record(10, 0, 's') + std::string(300, '\0'));
        dvrPageFileReader reader(path.string());
        dvrPageFileReader::Headers const first = reader.readHeaders(0);
        std::string payload(10, '\0');
        REQUIRE CHECK(reader.readPayload(first, reinterpret_cast<unsigned char*>(payload.data())) == Outcome::Record);
        {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(262);
            file << record(20, 0, 't');
        }
        dvrPageFileReader::Headers const second = reader.readHeaders(262);
        REQUIRE CHECK(second.isRecord());
        CHECK_EQUAL(20u, second.record.head.length);
    }

    TEST(KnownRecordsAreReadWholeAndJudgedAgain)
    {
        std::string const page = record(10, 0, 's') + record(100, 0, 'a');
        dvr::testing::TempFolder folder;
        dvrPageFileReader reader(folder.write("vlx0000.tt", page).string());
        struct Case {
            char const* name;
            std::uint64_t offset;
            std::uint64_t size;
            Outcome outcome;
        } const cases[] = {
            {"the record", 262, 352, Outcome::Record},
            {"another size: the page was written again", 262, 262, Outcome::NoRecord},
            {"no record there", 100, 352, Outcome::NoRecord},
            {"smaller than headers", 0, 100, Outcome::NoRecord},
            {"beyond the rule's cap", 0, 252 + dvrImageHeader::MAX_LENGTH + 1, Outcome::NoRecord},
            {"beyond the file's end", 262, 400, Outcome::CutShort},
        };
        for (Case const& c : cases) {
            std::vector<unsigned char> bytes(c.size < 1000 ? c.size : 0);
            CHECK_CASE(c.name, c.outcome == reader.readKnownRecord(c.offset, c.size, bytes.data()));
            if (c.outcome == Outcome::Record)
                CHECK_CASE(c.name, std::string(bytes.begin(), bytes.end()) == page.substr(262));
        }
    }
}
