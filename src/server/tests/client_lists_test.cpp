// Tests of the camera and object lists a client reads over the protocol: the exact text, what the
// user's rights and the mirrored things leave out, that no secret setting ever leaves, and the camera
// numbering of a connection.
#include "server/server_lists.h"
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "devices/analytics_object.h"
#include "devices/analytics_trip_wire.h"
#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "objects/setting.h"
#include "testing/case_check.h"
#include "tools/command.h"
#include "users/group.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using servertest::ProtocolClient;
using servertest::Response;
using servertest::ServerFixture;

namespace {

// A camera without device, with a login for its stream: the user name in clear and the password and
// a stored credential as secrets.
class ListedCamera : public dvrCamera {
public:
    explicit ListedCamera(char const* name, int client = 0) : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setLegacyName(dvr::UString::fromUTF8(name));
        dvrSettingSet& settings = *getSettingSet();
        if (settings.getNum(dvr::US("client")) < 0)
            settings.addHidden(dvr::US("client"), DVR_VALUE_INT);
        settings.setIn(dvr::US("client"), client);
        settings.addHidden(dvr::US("user"), DVR_VALUE_STRING);
        settings.setSn(dvr::US("user"), dvr::US("viewer"));
        settings.addHidden(dvr::US("password"), DVR_VALUE_STRING);
        settings.setSn(dvr::US("password"), dvr::US("cam-pass-1"));
        settings.addHidden(dvr::US("token"), DVR_VALUE_STRING, DVR_SETTING_SECRET);
        settings.setSn(dvr::US("token"), dvr::US("cam-token-2"));
        settings.addHidden(dvr::US("pin"), DVR_VALUE_STRING, DVR_SETTING_PASSWORD);
        settings.setSn(dvr::US("pin"), dvr::US("cam-pin-3"));
    }
    ~ListedCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }
};

// The link to another recorder that analytics mirrors come from.
class RemoteLink : public dvrDevice {
public:
    RemoteLink() : dvrObject(nullptr), dvrDevice(nullptr) {}
    dvr::UString getType() const override { return dvr::US("client"); }
};

// Three cameras (the second one received from another recorder), an administrator and a user whose
// group sees only the third camera, and the server.
struct ListsFixture : ServerFixture {
    ListsFixture()
    {
        for (dvrSharedObject<dvrCamera> const& camera : cameras)
            environment.cameras.push_back(camera);
        admin->makeAdmin();
        group->getSettingSet()->setI(dvr::US("permitallcameras"), 0);
        dvrCommand grant(dvr::US("set"));
        grant << dvr::US("group") << group->getName() << dvr::US("permittedcameras") << dvr::US("string")
              << cameras[2]->getName();
        group->handleCommand(grant);
        group->addMember(viewer);
    }

    // Logs the client in as the account (none: the fixture's login, which is no user account).
    void logIn(ProtocolClient& client, dvrSharedObject<dvrUser> const& account)
    {
        {
            std::lock_guard lock(loginLock);
            loginAs = account;
        }
        CHECK(client.login());
    }

    // The answer to one request.
    static std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text)
    {
        client.request(id, -1, text);
        std::optional<Response> const response = client.readResponse();
        return response && response->id == id ? response->payload : std::string("<no answer>");
    }

    users_fixture::Environment environment;
    // The environment runs without a core; the requests still need the scheduler.
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> scheduling{owner.scheduler};
    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> devices;
    std::vector<dvrSharedObject<dvrCamera>> cameras{dvrSharedObject<dvrCamera>(new ListedCamera("front")),
                                                   dvrSharedObject<dvrCamera>(new ListedCamera("mirrored", 1)),
                                                   dvrSharedObject<dvrCamera>(new ListedCamera("back"))};
    dvrSharedObject<dvrUser> admin = environment.looseUser(dvr::US("admin"));
    dvrSharedObject<dvrUser> viewer = environment.looseUser(dvr::US("viewer"));
    std::shared_ptr<dvrGroup> group = environment.groupManager->createGroup(dvr::US("Backyard"));
    std::mutex loginLock;
    dvrSharedObject<dvrUser> loginAs; // guarded by loginLock
    servertest::ScopedRequestKind realLogin{"login", [this](servertest::FunctionRequest& request) {
                                                std::lock_guard lock(loginLock);
                                                dvrSharedObject<dvr::LoginUser> const account =
                                                    loginAs ? dvrSharedObject<dvr::LoginUser>(loginAs) : user;
                                                request.connection()->setUser(dvrWeakSharedObject<dvr::LoginUser>(account));
                                                request.answer("ok");
                                            }};
};

// The record of one camera as the list gives it, from its settings text.
std::string record(std::string const& header, std::string const& settings)
{
    return header + " " + std::to_string(settings.size() + 2) + "\r\n" + settings + "\r\n";
}

TEST_FIXTURE(ListsFixture, CameraListsGiveEachUserTheCamerasItMaySee)
{
    REQUIRE CHECK(start());
    std::string const frontSettings = dvr::peerSettingsText(*cameras[0]->getSettingSet(), dvr::US("tmpID"));
    std::string const backSettings = dvr::peerSettingsText(*cameras[2]->getSettingSet(), dvr::US("tmpID"));
    std::string const front = cameras[0]->getName().getUTF8();
    std::string const back = cameras[2]->getName().getUTF8();

    ProtocolClient administrator(port());
    logIn(administrator, admin);
    CHECK_EQUAL("2\r\n" + record("0 0 0 12 " + front, frontSettings) + record("1 0 0 12 " + back, backSettings),
                ask(administrator, 10, "listcameras"));
    std::string const ids = " " + std::to_string(cameras[2]->getDeviceID()) + " " +
                            std::to_string(cameras[2]->getChannel());
    std::string const withIds = ask(administrator, 11, "listcameras includerecordids");
    CHECK(withIds.find(record("1 0 0 12 " + back + ids, backSettings)) != std::string::npos);

    ProtocolClient limited(port());
    logIn(limited, viewer);
    CHECK_EQUAL("1\r\n" + record("0 0 0 12 " + back, backSettings), ask(limited, 12, "listcameras"));

    // A login that is no user account of this recorder sees no camera.
    ProtocolClient nobody(port());
    logIn(nobody, dvrSharedObject<dvrUser>());
    CHECK_EQUAL("0\r\n", ask(nobody, 13, "listcameras"));
}

// Secrets stay home: a camera's password, stored credential and login password appear nowhere in
// the lists, in clear or scrambled; the user name does.
TEST_FIXTURE(ListsFixture, NoSecretSettingLeavesInAnyList)
{
    devices.listed = {cameras[0], admin};
    REQUIRE CHECK(start());
    REQUIRE CHECK(admin->setPassword(dvr::US("admin-pass-4")));
    ProtocolClient client(port());
    logIn(client, admin);
    std::string const texts[] = {ask(client, 20, "listcameras"), ask(client, 21, "listobjects t=all"),
                                 ask(client, 22, "listobjects t=testcamera")};
    std::vector<std::string> secrets;
    for (char const* name : {"password", "token", "pin"})
        secrets.push_back(cameras[0]->getSettingSet()->getS(dvr::UString::fromUTF8(name)).getUTF8());
    secrets.push_back(admin->getPassword().getUTF8());
    for (std::string const& text : texts) {
        CHECK_CASE(text, text.find("string viewer\n") != std::string::npos);
        for (char const* name : {" password ", " token ", " pin ", " pass "})
            CHECK_CASE(text + name, text.find(name) == std::string::npos);
        for (std::string const& secret : secrets)
            CHECK_CASE(text + secret, !secret.empty() && text.find(secret) == std::string::npos);
    }
}

TEST_FIXTURE(ListsFixture, ObjectListsFollowTheTypeAndLeaveOutMirrors)
{
    dvrSharedObject<analytics::TripWire_Object> const own(new analytics::TripWire_Object);
    dvrSharedObject<analytics::TripWire_Object> const mirror(new analytics::TripWire_Object);
    RemoteLink link;
    mirror->setClientDevice(&link);
    devices.listed = {own, mirror, cameras[0]};
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    logIn(client, admin);

    std::string const tripWire = "tripwire " + own->getName().getUTF8() + "\r\n" +
                                 dvr::peerSettingsText(*own->getSettingSet()) + "\r\n";
    std::string const camera = "testcamera " + cameras[0]->getName().getUTF8() + "\r\n" +
                               dvr::peerSettingsText(*cameras[0]->getSettingSet()) + "\r\n";
    struct Case {
        char const* query;
        std::string expected;
    };
    Case const cases[] = {
        {"listobjects t=all", tripWire + camera},
        {"listobjects t=tripwire", tripWire},
        {"listobjects t=TripWire", ""},
        {"listobjects t=nosuchtype", ""},
        {"listobjects all", ""},
        {"listobjects", ""},
    };
    std::uint32_t id = 30;
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.query, c.expected, ask(client, ++id, c.query));
    CHECK(tripWire.find(" " + own->getName().getUTF8() + " analytic_area int -1\n") != std::string::npos);
}

// A connection's numbering comes from its last list: indexes close up over cameras it may not see,
// and a camera that went answers nothing.
TEST_FIXTURE(ListsFixture, TheLastListNumbersTheCamerasOfItsConnection)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    logIn(client, admin);
    CHECK(server.connectionCount() == 1);
    std::atomic<dvrServerThread*> seen{nullptr};
    servertest::ScopedRequestKind peek{"peek", [&seen](servertest::FunctionRequest& request) {
                                           seen = request.connection();
                                           request.answer("");
                                       }};
    ask(client, 40, "peek");
    dvrServerThread* const connection = seen.load();
    REQUIRE CHECK(connection != nullptr);

    CHECK(!connection->getLocalCam(0));
    ask(client, 41, "listcameras");
    struct Case {
        unsigned index;
        dvrCamera const* camera;
    };
    Case const cases[] = {{0, cameras[0].operator->()}, {1, cameras[2].operator->()}, {2, nullptr}, {99, nullptr}};
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(std::to_string(c.index), c.camera, connection->getLocalCam(c.index).operator->());

    // The back camera is deleted: its number names nothing, the others keep theirs. (Taking the
    // connection's task lock orders the change after the listing's run, which read the cameras.)
    std::set<unsigned> ids;
    connection->listActiveRequestIds(ids);
    environment.cameras.pop_back();
    cameras.pop_back();
    CHECK(!connection->getLocalCam(1));
    CHECK_EQUAL(cameras[0].operator->(), connection->getLocalCam(0).operator->());
}

} // namespace
