// Tests of the point-of-sale requests against feeds of this process: the lists, queries on a feed's
// database through the rights authorizer, the observation of a register's messages and of a feed's
// registers, and their refusal before login.
#include "server/pos_observers.h"
#include "server/pos_requests.h"
#include "server/tests/protocol_client.h"
#include "server/tests/sql_index_fixture.h"
#include "server/tests/test_cameras.h"

#include "database/db_query.h"
#include "devices/camera.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_events.h"
#include "pos/pos_manager.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using servertest::NamedCamera;
using servertest::ProtocolClient;
using servertest::Response;

namespace {

// The manager of a plain-receipt feed: receipt updates only, no database.
class PlainManager : public POSAbstractManager {
public:
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

class PlainFeed : public POSAbstractServer {
public:
    explicit PlainFeed(dvrSharedObject<POSAbstractManager> const& manager)
        : dvrObject(nullptr), POSAbstractServer(nullptr, manager)
    {
    }
    ~PlainFeed() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("genericposserver"); }
};

class OtherDevice : public dvrDevice {
public:
    OtherDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    ~OtherDevice() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("other"); }
};

dvrSharedObject<POSDevice> makeRegister(char const* id)
{
    return dvrSharedObject<POSDevice>(new POSDevice(dvr::UString::fromUTF8(id)));
}

// Dispatches the events queued on managers, as the main loop does.
void deliverQueued()
{
    if (wxTheApp != nullptr)
        wxTheApp->ProcessPendingEvents();
}

// The rights of the request paths (the checks made before a query runs) are those the test granted
// to the authorizer; every camera may be seen unless "hide <object name>" was granted.
class GrantedRights : public objects_fixture::CoreServicesFake {
public:
    explicit GrantedRights(servertest::RecordingIndexFixture& granted) : m_granted(granted) {}
    bool hasRights(dvr::UString const& right) override
    {
        std::lock_guard lock(m_granted.rightsLock);
        return m_granted.rights.count(right.getUTF8()) != 0;
    }
    bool hasCamRights(dvr::UString const& objectName) override
    {
        std::lock_guard lock(m_granted.rightsLock);
        return m_granted.rights.count("hide " + objectName.getUTF8()) == 0;
    }

private:
    servertest::RecordingIndexFixture& m_granted;
};

// The feeds of the tests, none listed until listFeeds: "feed" of the full-receipt dialect over its
// database file, with the registers "1" (cameras "cam-a", one gone, "cam-c"), "" and "2"; "a-plain", a
// plain-receipt feed with the register "1"; "gate", a device that is no feed.
struct PosFixture : servertest::SqlFixture {
    PosFixture()
    {
        dvrWeakSharedObject<dvrCamera> const gone(dvrSharedObject<dvrCamera>(new NamedCamera("cam-b")));
        tillOne->setCameras({dvrWeakSharedObject<dvrCamera>(cameraA), gone, dvrWeakSharedObject<dvrCamera>(cameraC)});
        manager->setDevices({tillOne, makeRegister(""), makeRegister("2")});
        plainManager->setDevices({plainTill});
        deliverQueued();
    }
    ~PosFixture() { deliverQueued(); }

    void listFeeds()
    {
        feed->setLegacyName(dvr::US("feed"));
        plainFeed->setLegacyName(dvr::US("a-plain"));
        serverServices.addDevice("feed", dvrSharedObject<dvrDevice>(feed));
        serverServices.addDevice("a-plain", dvrSharedObject<dvrDevice>(plainFeed));
        serverServices.addDevice("gate", dvrSharedObject<dvrDevice>(new OtherDevice));
    }

    // Posts a receipt update of the register, as the feed's manager does when a line arrives.
    static void postReceipt(POSAbstractManager& to, dvrSharedObject<POSDevice> const& till, char const* receiptId)
    {
        POSReceipt receipt;
        receipt.setDevice(till);
        receipt.setTime(wxDateTime(10, wxDateTime::Feb, 2010, 20, 21, 22));
        receipt.setReceiptId(dvr::UString::fromUTF8(receiptId));
        to.AddPendingEvent(POSReceiptEvent(dvrEVT_POS_LIVE_RECEIPT_UPDATED, receipt));
    }

    // The bytes of the request's next run.
    static std::string runRequest(dvrServerRequest& request)
    {
        request.process();
        return request.hasResponse ? std::string(request.response()) : std::string("no response");
    }

    dvrSharedObject<dvrCamera> cameraA{new NamedCamera("cam-a")};
    dvrSharedObject<dvrCamera> cameraC{new NamedCamera("cam-c")};
    dvrSharedObject<POSDevice> tillOne = makeRegister("1");
    dvrSharedObject<POSManager> manager{new POSManager(dvr::UString::fromUTF8(folder.file("pos.db").string()))};
    dvrSharedObject<POSServer> feed{new POSServer(nullptr, manager)};
    dvrSharedObject<POSDevice> plainTill = makeRegister("1");
    dvrSharedObject<POSAbstractManager> plainManager{new PlainManager};
    dvrSharedObject<POSAbstractServer> plainFeed{new PlainFeed(plainManager)};
};

std::string answerTo(ProtocolClient& client, std::uint32_t id, std::string const& text)
{
    client.request(id, -1, text);
    std::optional<Response> const answer = client.readResponse();
    return answer && answer->id == id ? answer->payload : std::string("none");
}

// The frames of an SQL stream up to its end frame, joined with "|".
std::string askStream(ProtocolClient& client, std::uint32_t id, std::string const& text)
{
    client.request(id, -1, text);
    std::string frames;
    for (int frame = 0; frame < 10; ++frame) {
        std::optional<Response> const answer = client.readResponse();
        if (!answer || answer->id != id)
            return frames + "none";
        frames += (frames.empty() ? "" : "|") + answer->payload;
        if (answer->payload.find("\r\n") == std::string::npos)
            break;
    }
    return frames;
}

TEST_FIXTURE(PosFixture, ListsAnswerFromTheFeedsOfThisRecorder)
{
    REQUIRE CHECK(ready);
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    CHECK_EQUAL("{\"servers\":[]}\n", answerTo(client, 2, "listposservers"));
    listFeeds();

    struct Case {
        char const* text;
        char const* answer;
    } const cases[] = {
        {"getsupportedposversions", "2.0"},
        {"posconfigurations 2.0", ""},
        {"listposservers",
         "{\"servers\":[{\"id\":\"feed\",\"type\":\"gorabposserver\"},{\"id\":\"a-plain\",\"type\":\"genericposserver\"}]}\n"},
        {"listposdevices 2.0 feed", "1 2 "},
        {"listposdevices 2.0 a-plain", "1 "},
        {"listposdevices 1.0 feed", ""},
        {"listposdevices 2.0 gate", ""},
        {"listposdevices 2.0 nothing", ""},
        {"listposdevices", ""},
        {"listposdevicecameras 2.0 feed 1", "cam-a cam-c "},
        {"listposdevicecameras 2.0 feed 2", ""},
        {"listposdevicecameras 2.0 feed 9", ""},
        {"listposdevicecameras 1.0 feed 1", ""},
        {"listposdevicecameras 2.0 gate 1", ""},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.text, std::string(c.answer), answerTo(client, ++id, c.text));

    // The lists follow the manager.
    manager->setDevices({makeRegister("7")});
    CHECK_EQUAL("7 ", answerTo(client, 40, "listposdevices 2.0 feed"));
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

// The lists show what the point-of-sale queries would read: without the point-of-sale right they are
// empty, and a register's cameras are those the user may see.
TEST_FIXTURE(PosFixture, ListsNeedThePointOfSaleRightAndShowOnlyVisibleCameras)
{
    REQUIRE CHECK(ready);
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    listFeeds();
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());

    std::set<std::string> const others{"c_rec", "c_live", "c_setup", "c_devadjust"};
    std::set<std::string> const hiding{"c_pos", "hide cam-c"};
    struct Case {
        std::set<std::string> const& rights;
        char const* text;
        char const* answer;
    } const cases[] = {
        {others, "listposservers", ""},
        {others, "listposdevices 2.0 feed", ""},
        {others, "listposdevicecameras 2.0 feed 1", ""},
        {hiding, "listposdevices 2.0 feed", "1 2 "},
        {hiding, "listposdevicecameras 2.0 feed 1", "cam-a "},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases) {
        grantOnly(c.rights);
        CHECK_CASE_EQUAL(c.text, std::string(c.answer), answerTo(client, ++id, c.text));
    }
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

// A peer's query runs on the feed's database with the authorizer under the peer's login: only a login
// with the point-of-sale right asks at all, and it reads the feed's tables and nothing else; nothing
// writes, attaches or changes the schema, whatever the peer holds.
TEST_FIXTURE(PosFixture, PointOfSaleQueriesNeedThePointOfSaleRightAndOnlyRead)
{
    REQUIRE CHECK(ready);
    rightsFake.godMode = true;
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    dvrDBCustomQuery make(dvr::US("CREATE TABLE Receipt(id INTEGER PRIMARY KEY, total INTEGER);"
                                  "INSERT INTO Receipt VALUES(1, 199);"
                                  "CREATE TABLE Elsewhere(x);"));
    REQUIRE CHECK(manager->database() && manager->database()->executeQuery(make));
    listFeeds();
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());

    std::set<std::string> const others{"c_rec", "c_anpr_read", "c_viewuserlog", "c_plate_vehicle"};
    std::set<std::string> const pos{"c_pos"};
    std::string const refused("error 23 not authorized");
    struct Case {
        std::set<std::string> const& rights;
        char const* text;
        std::string answer; // the frames joined with "|", or their beginning when it ends in "..."
    } const cases[] = {
        {pos, "sqlpos feed select 6 * 7 as n", std::string("0 2 1\r\nn\0" "42\0|done", 17)},
        {pos, "sqlpos feed select total from Receipt", std::string("0 2 1\r\ntotal\0" "199\0|done", 22)},
        {pos, "sqlpos feed select * from Elsewhere", "error 23 ..."},
        {pos, "sqlpos feed insert into Receipt values(2, 5)", "error 23 ..."},
        {pos, "sqlpos feed update Receipt set total = 0", "error 23 ..."},
        {pos, "sqlpos feed delete from Receipt", "error 23 ..."},
        {pos, "sqlpos feed drop table Receipt", "error 23 ..."},
        {pos, "sqlpos feed create table Other(x)", "error 23 ..."},
        {pos, "sqlpos feed attach database ':memory:' as other", "error 23 ..."},
        {pos, "sqlpos feed pragma foreign_keys = off", "error 23 ..."},
        {pos, "sqlpos feed", std::string("done\0", 5)},
        {pos, "sqlpos gate select 1", std::string("done\0", 5)},
        {pos, "sqlpos nothing select 1", std::string("done\0", 5)},
        // Without the right nothing runs, not even a statement that touches no table.
        {others, "sqlpos feed select 6 * 7 as n", refused},
        {others, "sqlpos feed select * from Receipt", refused},
        {others, "sqlpos feed drop table Receipt", refused},
        {others, "sqlpos nothing select 1", std::string("done\0", 5)},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases) {
        grantOnly(c.rights);
        std::string const answer = askStream(client, ++id, c.text);
        bool const prefix = c.answer.size() > 3 && c.answer.compare(c.answer.size() - 3, 3, "...") == 0;
        std::string const expected = prefix ? c.answer.substr(0, c.answer.size() - 3) : c.answer;
        CHECK_CASE_EQUAL(c.text, expected, prefix ? answer.substr(0, expected.size()) : answer);
    }

    // The feed's tables are as they were.
    dvrDBCustomQuery read(dvr::US("SELECT group_concat(id || ':' || total) AS r FROM Receipt"));
    REQUIRE CHECK(manager->database()->executeQuery(read));
    REQUIRE CHECK_EQUAL(1u, read.getRows().size());
    CHECK_EQUAL("1:199", read.getRows()[0].get(dvr::US("r")).getUTF8());
    server.deinit();
}

TEST_FIXTURE(PosFixture, PointOfSaleRequestsNeedALogin)
{
    REQUIRE CHECK(ready);
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    char const* const requests[] = {"getsupportedposversions",        "listposservers",
                                    "listposdevices 2.0 feed",        "listposdevicecameras 2.0 feed 1",
                                    "sqlpos feed select 1",           "observepos 2.0 feed 1",
                                    "observeposmanager 2.0 feed",     "posconfigurations 2.0"};
    std::uint32_t id = 10;
    for (char const* const text : requests) {
        client.request(++id, -1, text);
        std::optional<std::string> const line = client.readLine();
        CHECK_CASE_EQUAL(text, std::string("403 Login required"), line.value_or("none"));
    }
    // After the login the same connection is answered.
    REQUIRE CHECK(client.login(30));
    CHECK_EQUAL("1 2 ", answerTo(client, 31, "listposdevices 2.0 feed"));
    CHECK_EQUAL("", answerTo(client, 32, "observepos 2.0 feed 1"));
    CHECK_EQUAL("", answerTo(client, 33, "observeposmanager 2.0 feed"));
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

// The observations stream receipts with card ids and operator names: a login without the
// point-of-sale right gets nothing, asked at each run, and what arrived meanwhile is dropped.
TEST_FIXTURE(PosFixture, ObservationsNeedThePointOfSaleRight)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    listFeeds();
    dvrServerRequest_observepos request(nullptr, "observepos 2.0 feed 1");
    dvrServerRequest_observeposmanager feedRequest(nullptr, "observeposmanager 2.0 feed");
    REQUIRE CHECK(request.isObserving() && feedRequest.isObserving());

    grantOnly({"c_rec", "c_live", "c_setup", "c_devadjust"});
    postReceipt(*manager, tillOne, "R-1");
    manager->setDevices({tillOne, makeRegister("3")});
    deliverQueued();
    CHECK_EQUAL("", runRequest(request));
    CHECK_EQUAL("", runRequest(feedRequest));

    grantOnly({"c_pos"});
    CHECK_EQUAL("", runRequest(request));
    CHECK_EQUAL("", runRequest(feedRequest));
    postReceipt(*manager, tillOne, "R-2");
    manager->setDevices({tillOne});
    deliverQueued();
    POSReceipt expected;
    expected.setTime(wxDateTime(10, wxDateTime::Feb, 2010, 20, 21, 22));
    expected.setReceiptId(dvr::US("R-2"));
    CHECK_EQUAL(expected.toString().getUTF8() + std::string(1, '\0'), runRequest(request));
    CHECK_EQUAL(std::string("!\0", 2), runRequest(feedRequest));
}

// Only the newest message of the watched register between two runs is sent, as one JSON line and a
// NUL; messages of other registers never are.
TEST_FIXTURE(PosFixture, ObservingARegisterSendsItsNewestMessage)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    dvrServerRequest_observepos request(nullptr, "observepos 2.0 feed 1");
    REQUIRE CHECK(request.isObserving());
    CHECK_EQUAL("", runRequest(request));

    postReceipt(*manager, tillOne, "R-1");
    postReceipt(*manager, tillOne, "R-2");
    postReceipt(*manager, manager->device(dvr::US("2")), "R-3");
    deliverQueued();
    POSReceipt expected;
    expected.setTime(wxDateTime(10, wxDateTime::Feb, 2010, 20, 21, 22));
    expected.setReceiptId(dvr::US("R-2"));
    CHECK_EQUAL(expected.toString().getUTF8() + std::string(1, '\0'), runRequest(request));
    CHECK_EQUAL("", runRequest(request));

    // The full-receipt feed passes its registers' actions on.
    POSMoneyAction pickup;
    pickup.setDevice(tillOne);
    pickup.setType(POSMoneyAction::MoneyOut);
    manager->AddPendingEvent(POSMoneyActionEvent(dvrEVT_POS_MONEY_ACTION_ADDED, pickup));
    deliverQueued();
    CHECK_EQUAL(pickup.toString().getUTF8() + std::string(1, '\0'), runRequest(request));

    // A register of the same id on another feed is another register.
    postReceipt(*plainManager, plainTill, "P-1");
    deliverQueued();
    CHECK_EQUAL("", runRequest(request));
}

TEST_FIXTURE(PosFixture, PlainReceiptFeedsPassOnlyReceiptUpdates)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    dvrServerRequest_observepos request(nullptr, "observepos 2.0 a-plain 1");
    REQUIRE CHECK(request.isObserving());
    POSLogAction login;
    login.setDevice(plainTill);
    plainManager->AddPendingEvent(POSLogActionEvent(dvrEVT_POS_LOG_ACTION_ADDED, login));
    deliverQueued();
    CHECK_EQUAL("", runRequest(request));

    POSSimpleReceipt receipt;
    receipt.setDevice(plainTill);
    receipt.setLines({POSSimpleReceiptLine(dvr::US("BREAD 1.20"))});
    plainManager->AddPendingEvent(POSSimpleReceiptEvent(dvrEVT_POS_LIVE_RECEIPT_UPDATED, receipt));
    deliverQueued();
    CHECK_EQUAL(receipt.toString().getUTF8() + std::string(1, '\0'), runRequest(request));
}

// Words that name no register leave the request silent: nothing is watched and every run is empty.
TEST_FIXTURE(PosFixture, ObservationRequestsWithoutTheirObjectStaySilent)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    char const* const silent[] = {"observepos 1.0 feed 1", "observepos 2.0 gate 1", "observepos 2.0 feed 9",
                                  "observepos 2.0 nothing 1", "observepos"};
    for (char const* const text : silent) {
        dvrServerRequest_observepos request(nullptr, text);
        CHECK_CASE(text, !request.isObserving());
        postReceipt(*manager, tillOne, "R-1");
        deliverQueued();
        CHECK_CASE_EQUAL(text, std::string(), runRequest(request));
    }
    char const* const silentManager[] = {"observeposmanager 2.0 a-plain", "observeposmanager 1.0 feed",
                                         "observeposmanager 2.0 gate", "observeposmanager"};
    for (char const* const text : silentManager) {
        dvrServerRequest_observeposmanager request(nullptr, text);
        CHECK_CASE(text, !request.isObserving());
        manager->setDevices({tillOne});
        plainManager->setDevices({plainTill});
        deliverQueued();
        CHECK_CASE_EQUAL(text, std::string(), runRequest(request));
    }
}

// Any number of register changes between two runs gives one mark.
TEST_FIXTURE(PosFixture, ObservingAFeedMarksChangesOfItsRegisters)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    dvrServerRequest_observeposmanager request(nullptr, "observeposmanager 2.0 feed");
    REQUIRE CHECK(request.isObserving());
    CHECK_EQUAL("", runRequest(request));

    struct Case {
        char const* name;
        std::function<void()> change;
    } const cases[] = {
        {"register list replaced", [this] { manager->setDevices({tillOne, makeRegister("3")}); }},
        {"register added", [this] { manager->AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_ADDED, dvr::US("4"))); }},
        {"a register's cameras changed",
         [this] { manager->AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_CAMERAS_CHANGED, dvr::US("1"))); }},
        {"three changes",
         [this] {
             manager->setDevices({});
             manager->setDevices({tillOne});
             manager->AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_ADDED, dvr::US("5")));
         }},
    };
    for (Case const& c : cases) {
        c.change();
        deliverQueued();
        CHECK_CASE_EQUAL(c.name, std::string("!\0", 2), runRequest(request));
        CHECK_CASE_EQUAL(c.name, std::string(), runRequest(request));
    }
    // Messages are no register changes.
    postReceipt(*manager, tillOne, "R-1");
    deliverQueued();
    CHECK_EQUAL("", runRequest(request));
}

// A request that goes while its feed's events wait in the queue is never called; runs on another
// thread take each hand-over whole while messages keep arriving.
TEST_FIXTURE(PosFixture, ObservationsHandOverWholeMessagesAcrossThreads)
{
    dvr::Installed<dvr::CoreServices, GrantedRights> requestRights(*this);
    grantOnly({"c_pos"});
    listFeeds();
    {
        auto gone = std::make_unique<dvrServerRequest_observepos>(nullptr, "observepos 2.0 feed 1");
        postReceipt(*manager, tillOne, "R-0");
        gone.reset();
        deliverQueued();
    }

    dvrServerRequest_observepos request(nullptr, "observepos 2.0 feed 1");
    std::atomic<bool> stop{false};
    std::vector<std::string> seen;
    std::thread runs([&] {
        while (!stop.load()) {
            std::string const reply = runRequest(request);
            if (!reply.empty())
                seen.push_back(reply);
        }
    });
    for (int n = 1; n <= 50; ++n) {
        postReceipt(*manager, tillOne, ("R-" + std::to_string(n)).c_str());
        deliverQueued();
    }
    stop = true;
    runs.join();
    std::string const last = runRequest(request);
    if (!last.empty())
        seen.push_back(last);
    REQUIRE CHECK(!seen.empty());
    for (std::string const& reply : seen)
        CHECK(reply.size() > 2 && reply.compare(reply.size() - 2, 2, std::string("\n\0", 2)) == 0 &&
              reply.find("\"receiptId\":\"R-") != std::string::npos);
    CHECK(seen.back().find("\"receiptId\":\"R-50\"") != std::string::npos);
}

} // namespace
