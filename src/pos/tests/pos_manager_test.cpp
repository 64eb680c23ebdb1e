// Tests of a feed manager's register list, its single registers and its feed, and of the relay of its
// news to watchers on other threads.
#include "pos/pos_abstract_manager.h"
#include "pos/pos_device.h"
#include "pos/pos_events.h"
#include "pos/pos_manager.h"
#include "pos/pos_remote_manager.h"
#include "pos/pos_udp_server.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "devices/camera.h"
#include "objects/tests/core_services_fake.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class NoDatabaseManager : public POSAbstractManager {
public:
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

// Records the types and classes of the events a manager relayed.
class NewsLog : public dvr::Slot<wxEvent&> {
public:
    ~NewsLog() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(wxEvent& event) override
    {
        types.push_back(event.GetEventType());
        managerEvents += dynamic_cast<POSManagerEvent*>(&event) != nullptr ? 1 : 0;
    }
    std::vector<wxEventType> types;
    int managerEvents = 0;
};

void deliverQueued()
{
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
}

std::string idsOf(std::vector<dvrSharedObject<POSDevice>> const& devices)
{
    std::string ids;
    for (dvrSharedObject<POSDevice> const& device : devices)
        ids += device->id().getUTF8() + ";";
    return ids;
}

TEST(ReplacingTheRegistersQueuesOneListChange)
{
    REQUIRE CHECK(wxTheApp != nullptr);
    NoDatabaseManager manager;
    NewsLog log;
    manager.news.connect(log);
    dvrSharedObject<POSDevice> const first(new POSDevice(dvr::US("1")));
    manager.setDevices({first, dvrSharedObject<POSDevice>(), dvrSharedObject<POSDevice>(new POSDevice(dvr::US("2")))});

    // The list changes at once, empty handles left out; watchers hear of it when events are dispatched.
    CHECK_EQUAL("1;2;", idsOf(manager.devices()));
    CHECK(manager.device(dvr::US("1")) == first);
    CHECK(!manager.device(dvr::US("3")));
    CHECK(log.types.empty());
    deliverQueued();
    REQUIRE CHECK_EQUAL(1u, log.types.size());
    CHECK(log.types[0] == dvrEVT_POS_DEVICES_CHANGED);
    CHECK_EQUAL(1, log.managerEvents);

    // A copy handed out earlier does not change with the list.
    std::vector<dvrSharedObject<POSDevice>> const before = manager.devices();
    manager.setDevices({});
    CHECK_EQUAL("1;2;", idsOf(before));
    CHECK_EQUAL("", idsOf(manager.devices()));
    deliverQueued();
}

// Every news type reaches the watchers, after the handlers bound on the manager, which see it too; a
// watcher that disconnected hears nothing more.
TEST(NewsReachBoundHandlersAndWatchers)
{
    NoDatabaseManager manager;
    int bound = 0;
    manager.Bind(wxEventTypeTag<wxEvent>(dvrEVT_POS_LOG_ACTION_ADDED), [&bound](wxEvent& event) {
        ++bound;
        event.Skip();
    });
    NewsLog log;
    NewsLog leaving;
    manager.news.connect(log);
    manager.news.connect(leaving);
    manager.AddPendingEvent(POSLogActionEvent(dvrEVT_POS_LOG_ACTION_ADDED, POSLogAction()));
    manager.AddPendingEvent(POSReceiptEvent(dvrEVT_POS_LIVE_RECEIPT_UPDATED, POSReceipt()));
    manager.AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_CAMERAS_CHANGED, dvr::US("1")));
    deliverQueued();
    CHECK_EQUAL(1, bound);
    REQUIRE CHECK_EQUAL(3u, log.types.size());
    CHECK(log.types[0] == dvrEVT_POS_LOG_ACTION_ADDED);
    CHECK(log.types[1] == dvrEVT_POS_LIVE_RECEIPT_UPDATED);
    CHECK(log.types[2] == dvrEVT_POS_DEVICE_CAMERAS_CHANGED);

    leaving.disconnectAll(dvr::WaitMode::Wait);
    manager.AddPendingEvent(POSManagerEvent(dvrEVT_POS_DEVICE_ADDED));
    deliverQueued();
    CHECK_EQUAL(4u, log.types.size());
    CHECK_EQUAL(3u, leaving.types.size());
}

// Records the ids of the register events a manager relayed, "+" for added and "-" for removed.
class RegisterLog : public dvr::Slot<wxEvent&> {
public:
    ~RegisterLog() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(wxEvent& event) override
    {
        auto const* const change = dynamic_cast<POSDeviceEvent const*>(&event);
        if (change == nullptr)
            return;
        text += (event.GetEventType() == dvrEVT_POS_DEVICE_REMOVED ? "-" : "+") + change->deviceId().getUTF8() + ";";
    }
    std::string text;
};

class UdpFeed : public POSUDPServer {
public:
    explicit UdpFeed(dvrSharedObject<POSAbstractManager> const& manager)
        : dvrObject(nullptr), POSUDPServer(nullptr, manager)
    {
    }
    dvr::UString getType() const override { return dvr::US("udpfeed"); }
};

// One register per id, added and removed only where the feed allows it, each change told once; the
// manager knows its feed while the feed lives.
TEST(RegistersAreAddedOncePerIdAndRemovedWhereTheFeedAllowsIt)
{
    objects_fixture::WithoutCore const withoutCore;
    struct Case {
        char const* name;
        dvrSharedObject<POSAbstractManager> manager;
        bool removable;
    } const cases[] = {
        {"local", dvrSharedObject<POSAbstractManager>(new NoDatabaseManager), false},
        {"remote plain receipts", dvrSharedObject<POSAbstractManager>(new POSSimpleRemoteManager), true},
    };
    for (Case const& c : cases) {
        RegisterLog log;
        c.manager->news.connect(log);
        CHECK(c.manager->addDevice(new POSDevice(dvr::US("10.0.0.7"))));
        CHECK(c.manager->addDevice(new POSDevice(dvr::US("10.0.0.9"))));
        CHECK(!c.manager->addDevice(new POSDevice(dvr::US("10.0.0.7"))));
        CHECK(!c.manager->addDevice(nullptr));
        CHECK_EQUAL(c.removable, c.manager->canRemoveDevice());
        CHECK_EQUAL(c.removable, c.manager->removeDevice(dvr::US("10.0.0.7")));
        CHECK(!c.manager->removeDevice(dvr::US("10.0.0.8")));
        CHECK_EQUAL(c.removable ? "10.0.0.9;" : "10.0.0.7;10.0.0.9;", idsOf(c.manager->devices()));
        deliverQueued();
        CHECK_EQUAL(c.removable ? "+10.0.0.7;+10.0.0.9;-10.0.0.7;" : "+10.0.0.7;+10.0.0.9;", log.text);

        CHECK(!c.manager->server());
        {
            dvrSharedObject<POSUDPServer> const feed(new UdpFeed(c.manager));
            dvrSharedObject<POSAbstractServer> const known = c.manager->server();
            CHECK(known && &*known == &*feed);
        }
        CHECK(!c.manager->server());
    }
}

// Request tasks copy the lists while the manager's thread replaces them.
TEST(RegistersAndCamerasAreCopiedWhileTheyChange)
{
    NoDatabaseManager manager;
    dvrSharedObject<POSDevice> const till(new POSDevice(dvr::US("1")));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            for (dvrSharedObject<POSDevice> const& device : manager.devices())
                static_cast<void>(device->cameras().size());
            static_cast<void>(manager.device(dvr::US("1")));
        }
    });
    for (int round = 0; round < 200; ++round) {
        manager.setDevices(round % 2 == 0 ? std::vector<dvrSharedObject<POSDevice>>{till}
                                          : std::vector<dvrSharedObject<POSDevice>>{});
        till->setCameras(std::vector<dvrWeakSharedObject<dvrCamera>>(round % 3));
    }
    stop = true;
    reader.join();
    CHECK_EQUAL("", idsOf(manager.devices()));
    deliverQueued();
}

// The local manager makes its database file on first use and opens the same file later.
TEST(LocalManagerKeepsItsDatabaseInItsFile)
{
    dvr::testing::TempFolder folder;
    dvr::UString const path = dvr::UString::fromUTF8(folder.file("pos.db").string());
    {
        POSManager manager(path);
        dvrSharedObject<dvrDB_sql> const database = manager.database();
        REQUIRE CHECK(database);
        CHECK(database == manager.database());
        dvrDBCustomQuery make(dvr::US("CREATE TABLE Receipt(id INTEGER PRIMARY KEY); INSERT INTO Receipt VALUES(7);"));
        CHECK(database->executeQuery(make));
    }
    CHECK(std::filesystem::exists(folder.file("pos.db")));
    POSManager reopened(path);
    dvrSharedObject<dvrDB_sql> const database = reopened.database();
    REQUIRE CHECK(database);
    dvrDBCustomQuery read(dvr::US("SELECT id FROM Receipt"));
    REQUIRE CHECK(database->executeQuery(read));
    REQUIRE CHECK_EQUAL(1u, read.getRows().size());
    CHECK_EQUAL("7", read.getRows()[0].get(dvr::US("id")).getUTF8());
}

} // namespace
