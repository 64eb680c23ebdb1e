// Tests of the core object: what it builds and owns, the order of its shut-down, the record sources
// with their plate objects, running tasks, and its reactions to its managers' notifications.
#include "core/core.h"

#include "core/save_request.h"
#include "core/save_settings_task.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_object_fixture.h"
#include "devices/camera_container.h"
#include "devices/device_container.h"
#include "link/device_client.h"
#include "objects/tests/core_services_fake.h"
#include "plates/plate_groups.h"
#include "plates/vehicle_area.h"
#include "runtime/task.h"
#include "runtime/task_scheduler.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

using core_object_fixture::NotifyCounter;
using core_object_fixture::TestCore;
using dvr::testing::SystemLogin;

namespace {

// What the devices of the shut-down test went through, in order.
std::vector<std::string> s_events;

// A connected link object that stands in for a socket and a thread.
class ConnectedStandIn : public dvrConnection {
public:
    // The state is Connected from the start, so a link that gets this object counts as connected
    // without any traffic.
    ConnectedStandIn() : dvrConnection(State::Connected) {}
    bool isConsistent() const override { return true; }
};

class ServerDevice : public dvrDevice {
public:
    // dvrObject is a virtual base, so the most derived class has to initialise it itself; the
    // initialiser in dvrDevice is skipped.
    ServerDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    // Stop and deletion are recorded apart, so the shut-down test can see that the server is
    // released before the next device is stopped.
    ~ServerDevice() override { s_events.push_back("server deleted"); }
    dvr::UString getType() const override { return dvr::US("server"); }
    bool isServer() const override { return true; }

protected:
    void deinitialise() override { s_events.push_back("server stopped"); }
};

// Tells whether the core still showed its containers while the device went with them.
class IoDevice : public dvrDevice {
public:
    explicit IoDevice(dvrCore const& core) : dvrObject(nullptr), dvrDevice(nullptr), m_core(core) {}
    dvr::UString getType() const override { return dvr::US("io"); }

protected:
    void deinitialise() override
    {
        // One container still visible is enough to change the recorded text, and the comparison
        // with the expected events then fails.
        bool const shown = m_core.getDeviceContainer() != nullptr || m_core.getCameraContainer() != nullptr;
        s_events.push_back(shown ? "io stopped, containers shown" : "io stopped");
    }

private:
    dvrCore const& m_core;
};

class Link : public dvrDevice_client {
public:
    explicit Link(dvrCore* core) : dvrObject(core), dvrDevice_client(core, Mode::Ordinary) {}
    void handleCommand(dvrCommand const& command) override
    {
        // Records the fifth parameter, the value of the command, and then passes the command on,
        // so the link still reacts as it would without the recording.
        if (command.isIdent(dvr::US("disconnect")))
            s_events.push_back("link disconnect " + command.param[4].getUTF8());
        dvrDevice_client::handleCommand(command);
    }

protected:
    void deinitialise() override { s_events.push_back("link stopped"); }
};

// Counts its runs and tells where it ran and that it was deleted.
class ProbeTask : public dvr::Task {
public:
    // The task keeps references to the test's variables, so these must live until the task is
    // deleted.
    ProbeTask(std::atomic<int>& runs, std::atomic<bool>& deleted, std::thread::id& thread)
        : Task(0), m_runs(runs), m_deleted(deleted), m_thread(thread)
    {
    }
    // The thread ID is a plain variable. It is written in execute, before this atomic flag is set,
    // so a test on another thread may read it once it has seen the flag.
    ~ProbeTask() override { m_deleted = true; }
    void execute() override
    {
        m_thread = std::this_thread::get_id();
        ++m_runs;
    }

private:
    std::atomic<int>& m_runs;
    std::atomic<bool>& m_deleted;
    std::thread::id& m_thread;
};

class SavedSlot : public dvr::Slot<> {
public:
    // Disconnects here, while the count and the override of receiveSignal still exist. Left to the
    // base class, a signal could arrive when this part of the object is already gone.
    ~SavedSlot() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal() override { ++count; }
    std::atomic<int> count = 0;
};

// Counts the settings-save requests in place of the core's while it lives, which then takes them
// again.
class SaveRequestCounter final : public objects_fixture::CoreServicesFake {
public:
    void pleaseSaveSettings() override { ++m_count; }
    int count() const { return m_count; }

private:
    std::atomic<int> m_count = 0;
    // Declared after the count, so the service is installed once the count exists and is taken out
    // before the count goes.
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
};

} // namespace

SUITE(Core)
{
    TEST(ConstructionBuildsWhatTheCoreOwns)
    {
        TestCore core;
        CHECK(core->getDeviceContainer() != nullptr);
        CHECK(core->getCameraContainer() != nullptr);
        CHECK(core->getUserManager() != nullptr);
        CHECK(core->getGroupManager() != nullptr);
        CHECK(core->getScheduler() != nullptr);
        // The scheduler that other code gets through the core services is the core's own, not a
        // second one.
        CHECK(dvr::coreServices().taskScheduler() == core->getScheduler());
        // The second call must give the same pointer: the filler is kept, not built anew for each
        // caller.
        CHECK(core->getUserFiller() != nullptr && core->getUserFiller() == core->getUserFiller());
        CHECK(core->getGroupFiller() != nullptr && core->getRemoteFiller() != nullptr);
        // Both names lead to one mutex, so code holding the device alteration mutex also holds the
        // container's, and must not count on two separate locks.
        CHECK(core->getDeviceAlterationMutex() == &core->getDeviceContainer()->getMutex());
        CHECK(core->getRecordSources() && core->getRecordSources()->empty());
        CHECK(core->getDatabasePath().empty());
        CHECK(core->isGodMode());

        CHECK_EQUAL(dvrCore::Normal, core->whatKindOfExit());
        core->setKindOfExit(dvrCore::Interrupted);
        // A later kind of exit replaces an earlier one: after Interrupted and then Restart the
        // core reports Restart.
        core->setKindOfExit(dvrCore::Restart);
        CHECK_EQUAL(dvrCore::Restart, core->whatKindOfExit());

        NotifyCounter pathChanged(*core.core, static_cast<dvrNotifyFlag>(20));
        core->setDatabasePath(wxString("/var/index.db"));
        CHECK(core->getDatabasePath() == wxString("/var/index.db"));
        CHECK_EQUAL(1, pathChanged.count);

        // After this the services must no longer offer a scheduler. The fixture's destructor calls
        // destroy again, which returns at once because the core is gone.
        core.destroy();
        CHECK(dvr::coreServices().taskScheduler() == nullptr);
    }

    TEST(ShutDownClosesServersFirstAndTellsLinksToDisconnect)
    {
        // The list is shared by the whole file, so it is emptied before use.
        s_events.clear();
        {
            TestCore core;
            char const* const names[] = {"io", "link", "server"};
            // The server is added last, so its place at the front of the stops below cannot come
            // from the order of adding.
            dvrDevice* const devices[] = {new IoDevice(*core.core), new Link(core.core.get()), new ServerDevice};
            for (int i = 0; i < 3; ++i) {
                // The handle lasts for one round. Afterwards the test holds no reference, so the
                // server's deletion can show up among the events of the shut-down.
                dvrSharedObject<dvrDevice> const device(devices[i]);
                device->parseId(dvr::UString::fromASCII(names[i]));
                core->getDeviceContainer()->addDevice(device);
            }
            NotifyCounter going(*core.core, DVR_NOTIFY_DESTROYED);
            // Destroyed by hand, because the counter is declared after the core and would
            // otherwise be gone before the core raises its last notification.
            core.destroy();
            CHECK_EQUAL(1, going.count);
        }
        // The link gets its disconnect command first, while it still works. The server is then
        // stopped and deleted before the other devices stop, and "io stopped" without an addition
        // proves that the containers were hidden by then.
        std::vector<std::string> const expected{"link disconnect 1", "server stopped", "server deleted",
                                                "io stopped", "link stopped"};
        CHECK(expected == s_events);
    }

    TEST(WithoutConfigurationFolderNothingIsWritten)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const previous = std::filesystem::current_path();
        // The working directory becomes an empty folder, so a file written under a relative name
        // would turn up there.
        std::filesystem::current_path(folder.path());
        {
            TestCore core;
            // Even an explicit request to save must leave no file. The block ends before the
            // check, so the shut-down is covered too.
            pleaseSaveSettings();
        }
        // Back to the old directory before the temporary folder is removed, so the process does
        // not stay in a folder that is gone.
        std::filesystem::current_path(previous);
        CHECK(std::filesystem::is_empty(folder.path()));
    }

    TEST(WithConfigurationFolderTheShutDownSaves)
    {
        dvr::testing::TempFolder folder;
        {
            // The core is built and deleted at once; no change of a setting is needed for the file
            // to appear.
            TestCore core(dvr::UString::fromUTF8(folder.path().string()));
        }
        CHECK(std::filesystem::exists(folder.file("dvr.conf")));

        // A pending import of everything takes the settings file's place; the old settings are kept.
        {
            TestCore core(dvr::UString::fromUTF8(folder.path().string()));
            // The import is only queued here and takes effect in the shut-down at the end of the
            // block.
            core->queueImportSettings(dvr::US("# imported\n"), 0);
        }
        // The file holds the imported text behind a UTF-8 byte order mark and nothing else, so the
        // shut-down did not save its own settings over it.
        CHECK_EQUAL("\xEF\xBB\xBF# imported\n", dvr::testing::TempFolder::read(folder.file("dvr.conf")));
        CHECK(std::filesystem::exists(folder.file("dvr-preimport.conf")));
    }

    TEST(SaveTaskSignalsOnlyWrittenSaves)
    {
        dvr::testing::TempFolder folder;
        TestCore core;
        // Declared after the core, so the slot disconnects while the signal it listens to still
        // exists.
        SavedSlot saved;
        core->getSettingsSavedSignal().connect(saved);
        // The core has no configuration folder, so the file can come only from this task, which
        // gets its path directly and runs on this thread.
        dvr::SaveSettingsTask task(0, core.core.get(), dvr::UString::fromUTF8(folder.file("dvr.conf").string()));
        task.execute();
        CHECK(std::filesystem::exists(folder.file("dvr.conf")));
        CHECK_EQUAL(1, saved.count.load());
        task.execute(); // the same text: nothing written, nothing signalled
        CHECK_EQUAL(1, saved.count.load());
    }

    TEST(RecordSources)
    {
        TestCore core;
        NotifyCounter added(*core.core, DVR_NOTIFY_RECORDSOURCE_ADDED);
        NotifyCounter removed(*core.core, DVR_NOTIFY_RECORDSOURCE_REMOVED);
        dvrRecordSource const local;
        dvrRecordSource const backup(dvr::UString(), dvr::US("/media/backup"));

        CHECK(core->addRecordSource(local));
        auto const before = core->getRecordSources();
        // Two empty strings equal the default source, so this is a duplicate: it is refused,
        // nothing is announced, and even the list handle stays the same.
        CHECK(!core->addRecordSource(dvrRecordSource(dvr::UString(), dvr::UString())));
        CHECK_EQUAL(1, added.count);
        CHECK(core->getRecordSources() == before);

        // Removing a source that is not listed keeps the list and still notifies.
        CHECK(!core->removeRecordSource(backup));
        CHECK_EQUAL(1, removed.count);
        CHECK(core->getRecordSources() == before);

        CHECK(core->addRecordSource(backup));
        CHECK_EQUAL(2u, core->getRecordSources()->size());
        CHECK_EQUAL(1u, before->size()); // a handle taken earlier never changes

        CHECK(core->removeRecordSource(local));
        CHECK_EQUAL(2, removed.count);
        CHECK_EQUAL(1u, core->getRecordSources()->size());
        CHECK(core->getRecordSources()->front() == backup);

        CHECK(core->removeRecordSource(backup));
        CHECK(core->getRecordSources()->empty());

        // With nothing listed, clearing the list reports false.
        CHECK(!core->removeRecordSources());
        core->addRecordSource(local);
        core->addRecordSource(backup);
        CHECK(core->removeRecordSources());
        CHECK(core->getRecordSources()->empty());
        CHECK_EQUAL(4, added.count);
        // One for the unlisted source, one for local and one for backup make 3. Clearing the two
        // sources at once added none, so an observer of this flag does not learn of it.
        CHECK_EQUAL(3, removed.count);
    }

    TEST(ConnectedLinksAreRecordSources)
    {
        TestCore core;
        dvrSharedObject<dvrDevice_client> const link(new dvrDevice_client(core.core.get(), dvrDevice_client::Mode::Ordinary));
        core->getDeviceContainer()->addDevice(link);
        NotifyCounter removed(*core.core, DVR_NOTIFY_RECORDSOURCE_REMOVED);

        link->setConnection(dvrSharedObject<dvrConnection>(new ConnectedStandIn));
        // A second connection on the same link must not list its source twice.
        link->setConnection(dvrSharedObject<dvrConnection>(new ConnectedStandIn));
        CHECK_EQUAL(1u, core->getRecordSources()->size());
        CHECK(core->getRecordSources()->front() == link->getRecordSource());

        // "disconnect" closes the link: the connection and the record source go.
        link->getSettingSet()->setI(dvr::US("disconnect"), 1);
        CHECK(link->getConnectionState() == dvrConnection::State::Disconnected);
        CHECK(core->getRecordSources()->empty());
        CHECK_EQUAL(1, removed.count);
    }

    // The core tells its links of a change of the local login: a link without a user of its own
    // closes at its next refresh, while one with its own user stays (this stand-in link, which has
    // no socket, is then only found lost).
    TEST(ALocalLoginClosesTheLinksWithoutAUserOfTheirOwn)
    {
        TestCore core;
        dvrSharedObject<dvrDevice_client> const own(new dvrDevice_client(core.core.get(), dvrDevice_client::Mode::Ordinary));
        dvrSharedObject<dvrDevice_client> const following(
            new dvrDevice_client(core.core.get(), dvrDevice_client::Mode::Ordinary));
        own->getSettingSet()->setSn(dvr::US("username"), dvr::US("alice"));
        // Both links get the same kind of connection, so their different ends below come from the
        // user name alone.
        for (dvrDevice_client* link : {own.operator->(), following.operator->()})
            link->setConnection(dvrSharedObject<dvrConnection>(new ConnectedStandIn));

        // The notification is raised directly, without a login, because the core's reaction to it
        // is what counts. The links act on it in refresh, not before.
        core->notify(DVR_NOTIFY_LOGIN);
        own->refresh();
        following->refresh();
        CHECK(own->getConnectionState() == dvrConnection::State::LostDisconnected);
        CHECK(following->getConnectionState() == dvrConnection::State::Disconnected);
    }

    TEST(PlateObjectsOnePerSourceWithTheModeOfTheirCreation)
    {
        TestCore core;
        core.globals.addHidden(dvr::US("anprareastay_for_unknown"), DVR_VALUE_INT);
        core.globals.setIn(dvr::US("anprareastay_for_unknown"), 1);
        dvrRecordSource const source(dvr::US("remote"), dvr::US("1234"));

        dvr::VehicleArea* const area = core->getVehicleArea(source);
        // The mode is taken from the setting when the object is created. Switching the setting to
        // 0 leaves this one at 1, while the object created afterwards for the default source gets
        // 0.
        CHECK_EQUAL(1, area->getMode());
        core.globals.setIn(dvr::US("anprareastay_for_unknown"), 0);
        // A separately built source with equal values finds the same object, so the lookup goes by
        // value.
        CHECK(core->getVehicleArea(dvrRecordSource(dvr::US("remote"), dvr::US("1234"))) == area);
        CHECK_EQUAL(1, area->getMode());
        CHECK_EQUAL(0, core->getVehicleArea(dvrRecordSource())->getMode());

        dvr::PlateGroups* const groups = core->getPlateGroups(source);
        CHECK(groups != nullptr);
        CHECK(core->getPlateGroups(dvrRecordSource(dvr::US("remote"), dvr::US("1234"))) == groups);
        CHECK(core->getPlateGroups(dvrRecordSource()) != groups);
    }

    TEST(ScheduleOrRun)
    {
        std::atomic<int> runs = 0;
        std::atomic<bool> deleted = false;
        std::thread::id thread;

        // No core: at once, on this thread, then deleted.
        dvrCore::scheduleOrRun(new ProbeTask(runs, deleted, thread));
        CHECK_EQUAL(1, runs.load());
        CHECK(deleted);
        CHECK(thread == std::this_thread::get_id());

        TestCore core;
        deleted = false;
        dvrCore::scheduleOrRun(new ProbeTask(runs, deleted, thread));
        // Waits for the deletion rather than the run, since it comes last: the run count and the
        // thread ID are settled by then.
        CHECK(eventually("the deletion", [&] { return deleted.load(); }));
        CHECK_EQUAL(2, runs.load());
        CHECK(thread != std::this_thread::get_id());

        // A stopped scheduler refuses: the task runs here.
        core->getScheduler()->stop();
        deleted = false;
        dvrCore::scheduleOrRun(new ProbeTask(runs, deleted, thread));
        CHECK_EQUAL(3, runs.load());
        CHECK(deleted);
        CHECK(thread == std::this_thread::get_id());
    }

    TEST(ManagersChangesBecomeConfigurationChangesAndSaveRequests)
    {
        TestCore core;
        // Declared after the core, so it is removed first and the core has its own service back
        // for the shut-down.
        SaveRequestCounter saves;
        NotifyCounter changed(*core.core, DVR_NOTIFY_CHANGED);

        core->getGroupManager()->createGroup(dvr::US("Staff"));
        CHECK_EQUAL(1, changed.count);
        // Just a lower bound: one change may ask for saving more than once, while the notification
        // above must come exactly once.
        CHECK(saves.count() >= 1);

        dvrObject const* addedObject = nullptr;
        // The data is valid only during the notification, so the object's address is copied out.
        // Data of another type leaves a null pointer, which fails the comparison below.
        changed.inspect = [&](dvrNotifyData* data) {
            auto const* const added = dynamic_cast<dvrObjectAdded const*>(data);
            addedObject = added != nullptr ? added->object : nullptr;
        };
        int const savesBefore = saves.count();
        dvrSharedObject<dvrUser> const user = core->getUserManager()->addUser(dvr::US("anna"), dvr::UString(), boost::none);
        CHECK_EQUAL(2, changed.count);
        CHECK(addedObject == user.operator->());
        CHECK(saves.count() > savesBefore);

        // A change announced by anything else the core hears.
        dvrNotifier other;
        // The core is registered with a notifier it does not own, to show that its reaction does
        // not depend on the sender being one of its managers.
        other.addObserver(core.core.get(), DVR_NOTIFY_CHANGED);
        int const savesBeforeOther = saves.count();
        other.notify(DVR_NOTIFY_CHANGED);
        CHECK_EQUAL(savesBeforeOther + 1, saves.count());
    }

    TEST(DeletingTheLoggedInUserLogsOutOnceEventsAreProcessed)
    {
        TestCore core;
        auto& users = *core->getUserManager();
        // This account outlasts both deletions, so god mode does not come back during the test.
        dvrSharedObject<dvrUser> const admin = users.addUser(dvr::US("admin"), dvr::UString(), boost::none);
        dvrSharedObject<dvrUser> const anna = users.addUser(dvr::US("anna"), dvr::UString(), boost::none);
        dvrSharedObject<dvrUser> const bert = users.addUser(dvr::US("bert"), dvr::UString(), boost::none);
        dvr::UString const annaName = anna->getName();
        core->loginAs(anna);
        // Created after the login, so the count starts at 0 and shows just what the deletions
        // cause.
        NotifyCounter logins(*core.core, DVR_NOTIFY_LOGIN);
        dvr::UString error;
        {
            SystemLogin const system;
            CHECK(users.delUser(bert->getName(), error));
        }
        // Pending events are run here although none should matter: a logout wrongly queued for
        // bert's deletion would show in the two checks below.
        wxTheApp->ProcessPendingEvents();
        CHECK(core->getCurrentUser() == anna);
        CHECK_EQUAL(0, logins.count);

        {
            SystemLogin const system;
            CHECK(users.delUser(annaName, error));
        }
        CHECK(core->getCurrentUser() == anna); // not before the main loop handles the event
        // Stands in for the main loop and delivers the queued event, which logs anna out with a
        // single notification.
        wxTheApp->ProcessPendingEvents();
        CHECK(!core->getCurrentUser());
        CHECK_EQUAL(1, logins.count);
    }
}
