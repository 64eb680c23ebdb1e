// Tests of preparing a clip transfer from a small store written by the recording store's writer.
#include "server/backup_transfer.h"

#include "database/recording_index_path.h"
#include "database/tests/database_rights_fake.h"
#include "store/tests/recorded_store.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/path.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <string>
#include <vector>

namespace transfertest {

dvr::UString U(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

dvrCameraID const camera(3, 1);

// One frame as the writer takes it: payload length, flags, capture time.
struct Frame {
    std::uint32_t length;
    std::uint32_t flags;
    std::int32_t secs;
    std::uint16_t ms;
};

std::string describe(dvrBackupTransferUnit const& unit)
{
    return std::to_string(unit.seconds) + "." + std::to_string(unit.milliseconds) + " " + unit.codec.getUTF8() + " " +
           unit.partition.getUTF8() + "/" + std::to_string(unit.fileNumber) + "@" + std::to_string(unit.offset) + "+" +
           std::to_string(unit.size);
}

// A store of one partition "a" with two pages, its index the recording index while the fixture lives.
// The frames are written as four groups (one index row each):
//   page 0 @0      998.000 key, 999.000            (records of 1152 and 452 bytes)
//          @1604   1000.200, 1000.700              (no keyframe of their own; 352, 500)
//          @2456   1001.000 key, 1002.500          (552, 500)
//          @3508   1003.000 key                    (352)
// The index is read with the rights authorizer: the recording right is granted unless a test takes it.
struct TransferFixture {
    TransferFixture()
    {
        using H = dvrImageHeader;
        std::vector<Frame> const frames = {
            {900, H::KEY | H::NEXT_FRAME_FOLLOWS, 998, 0}, {200, 0, 999, 0},
            {100, H::NEXT_FRAME_FOLLOWS, 1000, 200},       {248, 0, 1000, 700},
            {300, H::KEY | H::NEXT_FRAME_FOLLOWS, 1001, 0}, {248, 0, 1002, 500},
            {100, H::KEY, 1003, 0},
        };
        std::vector<unsigned char> const payload(1000, 0x5a);
        for (Frame const& f : frames) {
            dvrFileQueueData data;
            data.head.length = f.length;
            data.head.flags = f.flags;
            data.head.codec = {'H', '2', '6', '4'};
            data.time = dvrTime(f.secs, f.ms);
            data.camera = camera;
            CHECK(recorded.write(data, payload.data()));
        }
        recorded.finish();
    }

    bool run(std::string const& sql) const { return recorded.run(sql); }
    std::vector<std::string> units(long start, long end, dvrCameraID const& id = camera) const
    {
        dvrSharedObject<dvrBackupTransfer> const transfer = dvr::buildBackupTransfer(id, start, end, spaces, root);
        std::vector<std::string> lines;
        if (!transfer)
            return {"no transfer"};
        std::uint64_t sum = 0;
        for (dvrBackupTransferUnit const& unit : transfer->units) {
            lines.push_back(describe(unit));
            sum += unit.size;
        }
        lines.push_back("total " + std::to_string(transfer->total) + (sum == transfer->total ? "" : " (mismatch)"));
        return lines;
    }

    store_fixture::RecordedStore recorded;
    dvr::testing::TempFolder const& folder = recorded.folder;
    dvr::UString const& root = recorded.root;
    dvrFileSystemPointer const& spaces = recorded.spaces;
    bool recordingRight = true;
    database_fixture::DatabaseRightsFake rights{
        [this](dvr::UString const& right) { return recordingRight && right.getUTF8() == "c_rec"; }};
};

std::string joined(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}


SUITE(BackupTransfer)
{
    TEST_FIXTURE(TransferFixture, UnitsAreTheFramesOfTheRangeFromAKeyframeOn)
    {
        struct Case {
            char const* name;
            long start, end;
            std::vector<std::string> expected;
        } const cases[] = {
            {"both ends included, lead-in keyframe kept the first frames",
             1000,
             1002,
             {"1000.200 H264 a/0@1604+352", "1000.700 H264 a/0@1956+500", "1001.0 H264 a/0@2456+552",
              "1002.500 H264 a/0@3008+500", "total 1904"}},
            {"a frame half a second after the end belongs to the end's second",
             1002,
             1002,
             {"1002.500 H264 a/0@3008+500", "total 500"}},
            {"frames chained behind a row",
             998,
             999,
             {"998.0 H264 a/0@0+1152", "999.0 H264 a/0@1152+452", "total 1604"}},
            {"nothing recorded", 2000, 3000, {"total 0"}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, joined(c.expected), joined(units(c.start, c.end)));
        CHECK_EQUAL(joined({"total 0"}), joined(units(1000, 1002, dvrCameraID(9, 9))));

        // The rows are read under the login's rights.
        recordingRight = false;
        CHECK_EQUAL(joined({"total 0"}), joined(units(1000, 1002)));
        recordingRight = true;

        // Without a keyframe before the range, frames wait for the first keyframe within it.
        REQUIRE CHECK(run("DELETE FROM Datum WHERE time_ms = 998000"));
        CHECK_EQUAL(joined({"1001.0 H264 a/0@2456+552", "1002.500 H264 a/0@3008+500", "total 1052"}),
                    joined(units(1000, 1002)));
    }

    TEST_FIXTURE(TransferFixture, PlacesOutsideTheSpacesAreNeverOpened)
    {
        // Rows naming a partition or page that the store does not have, and a page file that is gone.
        std::filesystem::create_directories(folder.path() / "q");
        struct Row {
            char const* partition;
            int page;
        } const rows[] = {{"q", 0}, {"a", 2}, {"a", -1}, {"..", 0}, {"a/", 0}, {"", 0}, {"a", 1}};
        int time = 1004000;
        for (Row const& row : rows)
            REQUIRE CHECK(run("INSERT INTO Datum (time_ms, bytes, flags, conditions, codec, camera, phys_partition, "
                              "phys_fn, phys_offset) VALUES (" + std::to_string(time++) + ", 100, 1, 0, 'H264', " +
                              std::to_string(camera.toInt64()) + ", '" + row.partition + "', " +
                              std::to_string(row.page) + ", 0)"));
        dvr::testing::LogCapture log;
        CHECK_EQUAL(joined({"1003.0 H264 a/0@3508+352", "total 352"}), joined(units(1003, 1005)));
        CHECK(log.contains("6 index row(s) outside the recording spaces"));
        CHECK(!std::filesystem::exists(getCaptureFilePath('q', 0, root).getUTF8()));
        CHECK(!std::filesystem::exists(getCaptureFilePath('a', 1, root).getUTF8()));

        // No spaces at all: nothing is read.
        CHECK_EQUAL(joined({"total 0"}),
                    joined([&] {
                        auto const transfer = dvr::buildBackupTransfer(camera, 998, 1003, std::nullopt, root);
                        return std::vector<std::string>{"total " + std::to_string(transfer ? transfer->total : 99)};
                    }()));
    }

    TEST(AnIndexThatCannotBeOpenedGivesNoTransfer)
    {
        dvr::testing::TempFolder folder;
        dvr::UString const saved = dvr::RecordingIndexPath::instance().get();
        dvr::RecordingIndexPath::instance().set(U(folder.file("missing/index.db").string()));
        dvr::testing::LogCapture log;
        CHECK(!dvr::buildBackupTransfer(camera, 1, 2, dvrFileSystemPointer(), dvr::UString()));
        CHECK(log.contains("DB initialization failed."));
        dvr::RecordingIndexPath::instance().set(saved);
    }
}

} // namespace transfertest
