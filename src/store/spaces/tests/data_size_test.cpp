// Tests of data sizes and of the file-system probes.
#include "store/spaces/data_size.h"
#include "store/spaces/fs_operations.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTest++.h>

using dvr::UString;

SUITE(DataSize)
{
    TEST(ConversionsToUnitsTruncateTowardZero)
    {
        struct Case {
            long long bytes;
            long long megabytes;
            long long gigabytes;
        } const cases[] = {
            {-1'073'741'824, -1024, -1},
            {-1'073'741'823, -1023, 0},
            {-1'048'576, -1, 0},
            {-10, 0, 0},
            {0, 0, 0},
            {1'048'575, 0, 0},
            {1'048'576, 1, 0},
            {1'048'577, 1, 0},
            {2'097'151, 1, 0},
            {2'097'152, 2, 0},
            {1'073'741'823, 1023, 0},
            {1'073'741'824, 1024, 1},
            {1'073'741'825, 1024, 1},
            {2'147'483'647, 2047, 1},
            {2'147'483'648, 2048, 2},
            {100'419'833'856, 95'767, 93},
        };
        for (Case const& c : cases) {
            DataSize const size(c.bytes, DataSize::Byte);
            CHECK_CASE_EQUAL(c.bytes, c.megabytes, size.toMegabytes());
            CHECK_CASE_EQUAL(c.bytes, c.gigabytes, size.toGigabytes());
        }
    }

    TEST(UnitsConvertToBytes)
    {
        struct Case {
            long long value;
            DataSize::Factor factor;
            long long bytes;
        } const cases[] = {
            {-10, DataSize::Mega, -10'485'760},      {-1, DataSize::Mega, -1'048'576},
            {0, DataSize::Mega, 0},                  {1, DataSize::Mega, 1'048'576},
            {-53, DataSize::Giga, -56'908'316'672},  {-10, DataSize::Giga, -10'737'418'240},
            {1, DataSize::Giga, 1'073'741'824},      {93, DataSize::Giga, 99'857'989'632},
            {7, DataSize::Byte, 7},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.bytes, c.bytes, DataSize(c.value, c.factor).toBytes());
    }

    TEST(ArithmeticAndComparison)
    {
        CHECK_EQUAL(25, (DataSize(10, DataSize::Byte) * 2.5).toBytes());
        CHECK_EQUAL(-2, (DataSize(-10, DataSize::Byte) * 0.25).toBytes());
        CHECK_EQUAL(3, DataSize(7, DataSize::Giga) / DataSize(2, DataSize::Giga));
        CHECK_EQUAL(-3, DataSize(-7, DataSize::Byte) / DataSize(2, DataSize::Byte));
        CHECK_EQUAL(0, DataSize(7, DataSize::Byte) / DataSize());

        DataSize sum = DataSize(1, DataSize::Giga) - DataSize(1, DataSize::Mega);
        sum += DataSize(1, DataSize::Mega);
        CHECK(sum == DataSize(1024, DataSize::Mega));
        CHECK(DataSize(1, DataSize::Byte) > DataSize(-1, DataSize::Giga));
        CHECK(DataSize(-1, DataSize::Giga) < DataSize());
        CHECK(DataSize(1, DataSize::Mega) >= DataSize(1'048'576, DataSize::Byte));
        CHECK(DataSize(1, DataSize::Mega) != DataSize(1, DataSize::Giga));
    }

    TEST(MockFileSystemAnswersItsFixedValuesForAnyPath)
    {
        MockFS fs(1'073'741'824'000, 549'755'813'888, true, false);
        std::int64_t total = 0;
        std::int64_t free = 0;
        CHECK(fs.getDiskSpace(dvr::US("/nowhere"), &total, &free));
        CHECK_EQUAL(1'073'741'824'000, total);
        CHECK_EQUAL(549'755'813'888, free);
        CHECK(fs.fileExists(dvr::US("/a")));
        CHECK(!fs.dirExists(dvr::US("/a")));
    }

    TEST(RealFileSystemTellsFilesFromFolders)
    {
        dvr::testing::TempFolder folder;
        UString const file = UString::fromUTF8(folder.write("index.db", "x").string());
        UString const dir = UString::fromUTF8(folder.path().string());
        UString const missing = UString::fromUTF8(folder.file("missing").string());
        RealFS fs;
        CHECK(fs.fileExists(file) && !fs.dirExists(file));
        CHECK(fs.dirExists(dir) && !fs.fileExists(dir));
        CHECK(!fs.fileExists(missing) && !fs.dirExists(missing));

        std::int64_t total = -1;
        std::int64_t free = -1;
        CHECK(fs.getDiskSpace(dir, &total, &free));
        CHECK(total > 0 && free >= 0 && free <= total);
        CHECK(!fs.getDiskSpace(missing, &total, &free));
    }
}
