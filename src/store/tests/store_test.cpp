// Tests of the least recording store: the legacy drive list, the recording-space slots and the
// text-event queue.
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "store/file_system.h"
#include "store/recording_spaces.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTest++.h>

#include <memory>

using dvr::UString;

SUITE(Store)
{
    TEST(LegacyDriveListsGiveLetterAndSize)
    {
        dvr::testing::TempFolder folder;
        using Drives = std::vector<std::pair<char, int>>;
        struct Case {
            char const* name;
            std::string text;
            Drives drives;
        } const cases[] = {
            {"pairs", "a 100\nB\t200\r\n", {{'a', 100}, {'b', 200}}},
            {"long tokens skipped", "ab 5 c 7", {{'c', 7}}},
            {"letter at the end", "d 1 e", {{'d', 1}}},
            {"not a number", "f x", {{'f', 0}}},
            {"digits are no letter", "1 2", {}},
        };
        for (Case const& test : cases) {
            auto const file = folder.write("vorelt.drv", test.text);
            CHECK_CASE(test.name, test.drives == loadDrvSettings(UString::fromUTF8(file.string())));
        }
        CHECK(loadDrvSettings(UString::fromUTF8(folder.file("none.drv").string())).empty());
    }

    TEST(RecordingSpaceSlotsRoundTrip)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvrSettingSet settings;
        for (int slot = 0; slot < 3; ++slot) {
            settings.addHidden(UString::fromUTF8("recordingspaceid" + std::to_string(slot)), DVR_VALUE_STRING);
            settings.addHidden(UString::fromUTF8("recordingspacesize" + std::to_string(slot)), DVR_VALUE_INT);
            settings.addHidden(UString::fromUTF8("recordingspaceisdb" + std::to_string(slot)), DVR_VALUE_INT);
        }
        settings.addHidden(dvr::US("usenewrecordingspacesettings"), DVR_VALUE_INT);
        settings.setSn(dvr::US("recordingspaceid0"), dvr::US("a"));
        settings.setIn(dvr::US("recordingspacesize0"), 4);
        settings.setSn(dvr::US("recordingspaceid2"), dvr::US("c"));
        settings.setIn(dvr::US("recordingspaceisdb2"), 1);

        std::unique_ptr<RecordingSpaceContainer> const spaces(RecordingSpaceContainer::fromSettings(settings));
        REQUIRE CHECK_EQUAL(2u, spaces->spaces().size());
        CHECK_EQUAL('c', spaces->spaces()[1].id);
        CHECK(spaces->spaces()[1].isDatabase);
        CHECK_EQUAL(std::uint64_t(4) << 29, RecordingSpace::pagesSize(spaces->spaces()[0].pages));

        spaces->applyToSettings();
        CHECK_EQUAL("c", settings.getS(dvr::US("recordingspaceid1")).getUTF8());
        CHECK_EQUAL("", settings.getS(dvr::US("recordingspaceid2")).getUTF8());
        CHECK_EQUAL(1, settings.getI(dvr::US("usenewrecordingspacesettings")));
        REQUIRE CHECK(g_filesystem != nullptr);
        delete g_filesystem;
        g_filesystem = nullptr;
    }

    TEST(TextEventsQueueUntilTheWriterStops)
    {
        dvrFileSystem store;
        store.pushTextEvent(10, dvr::US("a"), dvr::US("b"), dvr::US("c"));
        store.stopFileWrite();
        store.pushTextEvent(11, dvr::US("late"), UString(), UString());
        std::vector<dvrFileSystem::TextEventRow> const rows = store.takeTextEvents();
        REQUIRE CHECK_EQUAL(1u, rows.size());
        CHECK_EQUAL(10, rows[0].time);
        CHECK_EQUAL("c", rows[0].link.getUTF8());
        CHECK(store.takeTextEvents().empty());
    }
}
