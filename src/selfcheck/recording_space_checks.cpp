// Built-in check cases of recording-space selection: where the write position goes when a page is
// full or no longer exists (across spaces, past the end of the table, when no space has pages), and
// how the legacy drive list is read.
#include "selfcheck/self_check_registry.h"
#include "selfcheck/self_check_runner.h"
#include "store/file_system_pointer.h"
#include "store/spaces/legacy_drive_list.h"

#include <array>
#include <ostream>

// The form of a page in failure messages; the space index goes out as one raw byte, as the check
// output has always shown it.
std::ostream& operator<<(std::ostream& stream, dvrFSLocator const& locator)
{
    return stream << "[fs=" << static_cast<char>(locator.fs) << ",page=" << locator.page << "]";
}

namespace {

constexpr dvr::SelfCheckGroup kFSChecks{"tests/FSTest", 3};

using SpaceTable = std::array<dvrFileSystemData, 16>;

// Six spaces, the first without pages, then ten empty entries.
struct FSTestFixture {
    static constexpr std::uint32_t FilePosition = 654321;

    FSTestFixture()
    {
        std::pair<char, std::uint32_t> const spaces[] = {{'d', 0}, {'e', 40}, {'f', 50},
                                                         {'k', 50}, {'l', 100}, {'m', 2000}};
        for (std::size_t i = 0; i < std::size(spaces); ++i)
            table[i] = dvrFileSystemData{spaces[i].first, spaces[i].second};
    }

    // A position over the table with six entries in use, at a byte offset within the page.
    static dvrFileSystemPointer position(SpaceTable const& spaces, std::uint8_t fs, std::uint16_t page)
    {
        dvrFileSystemPointer pointer;
        std::copy(spaces.begin(), spaces.end(), pointer.partitions.begin());
        pointer.current_pos = FilePosition;
        pointer.count = 6;
        pointer.current = dvrFSLocator{fs, page};
        return pointer;
    }

    SpaceTable table{};
};

} // namespace

DVR_SELF_CHECK_FIXTURE(kFSChecks, FSTestFixture, TestZeroSpace)
{
    SpaceTable empty{};
    empty[0] = dvrFileSystemData{'d', 0};
    dvrFileSystemPointer const start = position(empty, 0, 0);
    dvrFileSystemPointer const next = nextFS(start);
    CHECK_EQUAL(0u, next.current_pos);
    CHECK_EQUAL(int(start.current.fs), int(next.current.fs));
    CHECK_EQUAL(start.current.page, next.current.page);
}

DVR_SELF_CHECK_FIXTURE(kFSChecks, FSTestFixture, TestNextFS)
{
    struct Step {
        std::uint8_t fs;
        std::uint16_t page;
        int nextFs;
        int nextPage;
    } const steps[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {2, 49, 3, 0}, {5, 1999, 1, 0}};
    for (Step const& step : steps) {
        dvrFileSystemPointer const next = nextFS(position(table, step.fs, step.page));
        CHECK_EQUAL(0u, next.current_pos);
        CHECK_EQUAL(step.nextFs, int(next.current.fs));
        CHECK_EQUAL(step.nextPage, int(next.current.page));
    }
}

DVR_SELF_CHECK_FIXTURE(kFSChecks, FSTestFixture, TestThisOrNextFS)
{
    dvrFileSystemPointer const moved = thisOrNextFS(position(table, 0, 0));
    CHECK_EQUAL(FilePosition, moved.current_pos);
    CHECK_EQUAL(1, int(moved.current.fs));
    CHECK_EQUAL(0, int(moved.current.page));

    dvrFileSystemPointer const start = position(table, 1, 22);
    dvrFileSystemPointer const kept = thisOrNextFS(start);
    CHECK_EQUAL(FilePosition, kept.current_pos);
    CHECK_EQUAL(1, int(kept.current.fs));
    CHECK_EQUAL(22, int(kept.current.page));
    CHECK_EQUAL(kept.current, start.current);
}

DVR_SELF_CHECK_FIXTURE(kFSChecks, FSTestFixture, loadDrvSettings)
{
    std::vector<std::pair<char, int>> const drives = loadDrvSettings(
        dvr::UString::fromWX(getUnitTestDataPath()) + dvr::UString("/vorelt.drv"));
    CHECK_EQUAL(4u, drives.size());
    CHECK_EQUAL('d', drives.at(0).first);
    CHECK_EQUAL(0, drives.at(0).second);
    CHECK_EQUAL('g', drives.at(3).first);
    CHECK_EQUAL(8765, drives.at(3).second);
}
