// Tests of what the core units set up before main runs, of the system errors the core raises and of
// the deleted-user event.
#include "core/startup_registrations.h"

#include "core/system_errors.h"
#include "core/tests/services_fixture.h"
#include "core/user_removed_event.h"
#include "objects/entity_manager.h"
#include "testing/case_check.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>

using dvr::UString;

SUITE(StartupRegistrations)
{
    TEST(StatisticsAreListedFromTheStart)
    {
        struct Case {
            char const* name;
            char const* unit;
        } const cases[] = {
            {"Recordings written", "B"},
            {"The number of free blocks in write queue", ""},
            {"Files open (dvrOpenFile)", ""},
        };
        for (auto const& test : cases) {
            bool found = false;
            dvr::GlobalStatistics::getAlterable().forEach([&](dvr::Statistic const& statistic) {
                if (statistic.getName().getUTF8() != test.name)
                    return;
                found = true;
                CHECK_CASE_EQUAL(test.name, std::string(test.unit), statistic.getUnit().getUTF8());
                CHECK_CASE_EQUAL(test.name, 0LL, statistic.get());
            });
            CHECK_CASE(test.name, found);
        }
    }

    TEST(RecordingErrorsAndPlateTables)
    {
        CHECK(dvr::sc_recordingErrorTypes.count("recordingdb") == 1);
        CHECK(dvr::sc_recordingErrorTypes.count(dvr::sc_recordingConfigurationError) == 0);
        CHECK_EQUAL(4u, dvr::sc_recordingErrorTypes.size());
        CHECK_EQUAL("PlateEvent", dvr::s_plateTableNames.front().getUTF8());
        CHECK_EQUAL("Plate_WeekSchedule", dvr::s_plateTableNames.back().getUTF8());
    }

    TEST(TheCoresSystemErrors)
    {
        core_fixture::CoreServicesInstalled const services;
        core_fixture::HeapHeld<dvrEntityManager> const heldManager;
        dvrEntityManager& manager = heldManager.object();
        UString const file("/home/u/.vorelt/dvr.conf");
        struct Case {
            char const* name;
            std::function<void()> raise;
            UString id;
            char const* description;
            std::string details;
        } const cases[] = {
            {"corruption with backup", [&] { dvr::raiseConfigurationCorruption(true, &manager); }, "conf-corruption",
             "Configuration file possibly corrupted", "Configuration file was replaced with an older backup."},
            {"corruption without backup", [&] { dvr::raiseConfigurationCorruption(false, &manager); },
             "conf-corruption", "Configuration file possibly corrupted", "No older backup was found."},
            {"settings write",
             [&] { dvr::raiseSettingsFileFailure(file, "Failed to rename settings file!", &manager); },
             "settingsfilefail-/home/u/.vorelt/dvr.conf", "Failed to rename settings file!", file.getUTF8()},
            {"settings backup", [&] { dvr::raiseSettingsBackupFailure(file, "/b/dvr.07.conf", &manager); },
             "settingsfilebackupfail-/home/u/.vorelt/dvr.conf", "Failed to create a backup of settings file!",
             file.getUTF8() + " => /b/dvr.07.conf!\n"},
            {"raid", [&] { dvr::raiseRaidDegraded("md0", "md0 : active raid1\n[U_]", &manager); }, "raid_md0",
             "A RAID array is in degraded state.", "md0 : active raid1\n[U_]"},
            {"storage", [&] { dvr::raiseRecordingConfigurationError(&manager); }, "recordingconf",
             "Storage has not been properly set up. Nothing will be recorded.", ""},
        };
        for (auto const& test : cases) {
            test.raise();
            auto const elements = manager.errors.getElements();
            auto const found = elements->find(dvrEntityId(test.id, dvrEntityId::getLocalHostId()));
            CHECK_CASE(test.name, found != elements->end());
            if (found == elements->end())
                continue;
            CHECK_CASE_EQUAL(test.name, std::string(test.description), found->second->description.getValue().getUTF8());
            CHECK_CASE_EQUAL(test.name, test.details, found->second->details.getValue().getUTF8());
            CHECK_CASE(test.name, !found->second->resolved.getValue());
        }
        CHECK_EQUAL(5u, manager.errors.getElements()->size());

        dvr::resolveSettingsFileFailure(file, &manager);
        dvr::resolveSettingsBackupFailure(file, &manager);
        dvr::resolveRecordingConfigurationError(&manager);
        int resolved = 0;
        for (auto const& [id, error] : *manager.errors.getElements())
            resolved += error->resolved.getValue() ? 1 : 0;
        CHECK_EQUAL(3, resolved);
    }

    TEST(TheUserRemovedEventKeepsItsUserAlive)
    {
        CHECK(dvrEVT_USER_REMOVED != wxEVT_NULL);
        dvrSharedObject<dvrUser> user(new dvrUser(nullptr));
        std::unique_ptr<wxEvent> clone;
        {
            dvrUserRemovedEvent const event(user);
            CHECK(event.GetEventType() == dvrEVT_USER_REMOVED);
            clone.reset(event.Clone());
        }
        dvrUser const* const account = user.operator->();
        user = dvrSharedObject<dvrUser>();
        auto const* const removed = dynamic_cast<dvrUserRemovedEvent const*>(clone.get());
        CHECK(removed != nullptr && removed->getUser().operator->() == account);
    }
}
