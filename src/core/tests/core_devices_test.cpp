// Tests of the core's device and camera verbs and lookups on a core whose containers make test
// devices: numbering, additions and deletions with their notifications, the deletion of all devices,
// channels, domes, user recording, buttons, numbering by site, lookups and camera replacement.
#include "core/core.h"

#include "core/console.h"
#include "core/device_commands.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_device_fixture.h"
#include "devices/analytics_api.h"
#include "devices/device_services.h"
#include "devices/internal_button.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>
#include <vector>

using device_fixture::BoardCamera;
using device_fixture::command;
using device_fixture::CoreFixture;
using dvr::UString;

namespace {

// Keeps the order of the list, so one comparison checks both the labels and their sequence.
std::vector<std::string> labelsOf(dvrCore::CameraList const& cameras)
{
    std::vector<std::string> labels;
    for (auto const& camera : cameras)
        labels.push_back(camera->getLabel().getUTF8());
    return labels;
}

void setNumber(dvrSharedObject<dvrCamera> const& camera, int number)
{
    camera->getSettingSet()->setIn(dvr::US("number"), number);
}

// This recorder's serial number is 4711.
class ThisRecorder : public core_fixture::ApplicationFake {
public:
    int unitSerial() override { return 4711; }
};

// A real core whose login holds exactly the rights a test grants, installed as g_core for its life.
class GrantingCore : public dvrCore {
public:
    // The previous core is stored in the initializer list, before the body overwrites g_core.
    explicit GrantingCore(dvrSettingSet* globals, DeviceTypeList const* types = nullptr)
        : dvrCore(globals, std::nullopt, types), m_previous(g_core)
    {
        g_core = this;
    }
    // Puts back the core that was there before, so cores that are nested must be destroyed in
    // reverse order.
    ~GrantingCore() override { g_core = m_previous; }

    // An exact match by name. With an empty set every right is refused, which is the state right
    // after construction.
    bool hasRights(dvr::UString const& right) const override { return granted.count(right.getUTF8()) != 0; }

    std::set<std::string> granted;

private:
    dvrCore* const m_previous;
};

} // namespace

SUITE(CoreDevices)
{
    TEST_FIXTURE(CoreFixture, DevicesAreNumberedByTheirTypeId)
    {
        // An ID is the type's ID times 65536 plus a running number that is counted per type. The
        // second board therefore gets 2 although a netcam came between, and the link gets 6522 *
        // 65536 + 1 = 427425793.
        struct Case {
            char const* type;
            int expectedId;
        } const cases[] = {
            {"board", dvr::deviceTypeId(dvr::US("board")) * 65536 + 1},
            {"netcam", dvr::deviceTypeId(dvr::US("netcam")) * 65536 + 1},
            {"board", dvr::deviceTypeId(dvr::US("board")) * 65536 + 2},
            {"client", 6522 * 65536 + 1},
        };
        for (Case const& c : cases) {
            dvrSharedObject<dvrDevice> const device = makeDevice(c.type);
            REQUIRE CHECK(device);
            CHECK_CASE_EQUAL(c.type, c.expectedId, device->getID());
            CHECK_CASE(c.type, device->initialized());
            // The number must lead back to the same object, not just to one of the same type.
            CHECK_CASE(c.type, core.devices().findDevice(c.expectedId) == device);
        }
        // One notification per device, also for the netcam, which is a device and a camera at
        // once.
        CHECK_EQUAL(4, observer.changes);
        CHECK_EQUAL(4u, observer.addedObjects.size());
    }

    TEST_FIXTURE(CoreFixture, AddAndDeleteDeviceVerbs)
    {
        CHECK(core.addDevice(command("adddevice", {"netcam", "front-door"})));
        // The name is already taken, so the second device is refused.
        CHECK(!core.addDevice(command("adddevice", {"netcam", "front-door"})));
        CHECK(!core.addDevice(command("adddevice", {"nosuchtype", ""})));
        dvrSharedObject<dvrDevice> const netcam = core.devices().getDevice(dvr::US("front-door"));
        REQUIRE CHECK(netcam);
        // A network camera is listed as a camera too, under the same identity.
        CHECK(core.devices().getCamera(dvr::US("front-door")) == netcam.dynamicCast<dvrCamera>());

        // An empty identity is passed for this one, so the test asks the board for its name when
        // deleting it.
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const input = makeCamera(board, 0, "input-0");
        REQUIRE CHECK(input);
        // The additions have been counted as well, so only the growth from here on says anything
        // about the deletion.
        int const before = observer.changes;

        // Deleting the board takes its camera out of the list too.
        CHECK(core.delDevice(command("deldevice", {board->getName().getUTF8()})));
        CHECK(!core.devices().getCamera(dvr::US("input-0")));
        // The shared pointers held by the test keep both objects alive, so their state can still
        // be read after they have left the core.
        CHECK(!input->initialized());
        CHECK(!board->initialized());
        CHECK(observer.changes > before);
        CHECK(!core.delDevice(command("deldevice", {"nosuchdevice"})));

        // One deletion clears both lists, as the netcam's device and camera are the same object.
        CHECK(core.delDevice(command("deldevice", {"front-door"})));
        CHECK_EQUAL(0u, deviceCount());
        CHECK_EQUAL(0u, cameraCount());
    }

    TEST(DeletingANetworkCameraNeedsTheCameraRight)
    {
        core_fixture::CoreServicesInstalled const services;
        // Each type is tried with both rights. A device that is a camera itself needs the camera
        // right, any other the device right, and neither right stands in for the other.
        struct Case {
            char const* type;
            char const* right;
            bool deleted;
        } const cases[] = {
            {"netcam", "c_camsetup", true},
            {"netcam", "c_devsetup", false},
            {"board", "c_devsetup", true},
            {"board", "c_camsetup", false},
        };
        // Each core gets a pointer to this list, so it is declared outside the loop and outlives
        // them all.
        DeviceTypeList const types = device_fixture::types();
        for (Case const& c : cases) {
            std::string const name = std::string(c.type) + " with " + c.right;
            dvrSettingSet globals;
            // A new core per case, so that no device or right is carried over. It is declared
            // after globals and thus destroyed before the settings it points to.
            core_fixture::HeapHeld<GrantingCore> const heldCore(&globals, &types);
            GrantingCore& core = heldCore.object();
            // Succeeds although no right has been granted yet: the direct call does not depend on
            // the rights, unlike the console line below.
            REQUIRE CHECK(core.addDevice(UString::fromASCII(c.type), dvr::US("gate")));
            CHECK_CASE_EQUAL(name, std::string(c.type) == "netcam", core.deviceIsCamera(dvr::US("gate")));

            // Granted only now, so that the deletion is the first step to run with exactly this
            // one right.
            core.granted = {c.right};
            dvrConsole console;
            console.parseLine("deldevice gate");
            // The outcome is read from the core: the device is gone if the right was enough and
            // still there if not.
            CHECK_CASE_EQUAL(name, c.deleted, !core.devices().getDevice(dvr::US("gate")));
        }
        dvrSettingSet globals;
        core_fixture::HeapHeld<GrantingCore> const heldCore(&globals);
        GrantingCore& core = heldCore.object();
        // A name that belongs to no device is answered with false, here on a core without any
        // devices.
        CHECK(!core.deviceIsCamera(dvr::US("gate")));
    }

    TEST_FIXTURE(CoreFixture, DeleteAllDevicesTakesTheirCamerasAlong)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        makeCamera(board, 0, "input-0");
        makeCamera(board, 1, "input-1");
        makeDevice("netcam");
        // A camera without a device.
        core.addCamera(dvrSharedObject<dvrCamera>(new BoardCamera(nullptr)));
        // Two inputs of the board, the netcam as its own camera, and the one without a device.
        CHECK_EQUAL(4u, cameraCount());

        dvr::testing::LogCapture log;
        // Although the verb speaks of devices, the camera without a device goes as well, as the
        // camera count of 0 below shows.
        CHECK(core.delDevices(command("deldevices")));
        CHECK_EQUAL(0u, deviceCount());
        // No camera is left pointing at a deleted device.
        CHECK_EQUAL(0u, cameraCount());
        CHECK(log.contains("All devices deleted."));

        // Cleared so that the message checked next can only come from the second call.
        log.clear();
        // With no devices left the verb reports failure, not an empty success.
        CHECK(!core.delDevices(command("deldevices")));
        CHECK(log.contains("Device delete failed!"));
    }

    TEST_FIXTURE(CoreFixture, AddCameraReadsTheChannelAsANumber)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        // Leading digits count and the rest is dropped: "2x" gives 2, and "x" without any digit
        // gives 0. Channel 17 is accepted although the board has only two inputs, so the number is
        // not held against the input count.
        struct Case {
            char const* channel;
            int expected;
        } const cases[] = {{"2x", 2}, {"x", 0}, {"17", 17}};
        int index = 0;
        for (Case const& c : cases) {
            std::string const id = "cam-" + std::to_string(index++);
            // Made once and deleted again, so each case also shows that a deleted camera's
            // identity can be used anew.
            dvrSharedObject<dvrCamera> const added = makeCamera(board, 0, id);
            static_cast<void>(added);
            core.delCamera(command("delcamera", {id}));
            CHECK_CASE(c.channel,
                       core.addCamera(command("addcamera", {board->getName().getUTF8(), c.channel, id})));
            dvrSharedObject<dvrCamera> const made = core.devices().getCamera(UString::fromUTF8(id));
            REQUIRE CHECK(made);
            CHECK_CASE_EQUAL(c.channel, c.expected, made->getChannel());
            CHECK_CASE(c.channel, made->initialized());
            // getDevice() answers with a plain pointer, so the one inside the shared object is
            // compared.
            CHECK_CASE(c.channel, made->getDevice() == board.operator->());
        }
        CHECK(!core.addCamera(command("addcamera", {"nosuchdevice", "0", "x"})));
        CHECK(!core.delCamera(command("delcamera", {"nosuchcamera"})));
    }

    TEST_FIXTURE(CoreFixture, DelCamerasLeavesTheCamerasOfDevices)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        makeCamera(board, 0, "input-0");
        makeDevice("netcam");
        // Both cameras belong to a device, so there is nothing to delete and the answer is false.
        CHECK(!core.delCameras(command("delcameras")));
        core.addCamera(dvrSharedObject<dvrCamera>(new BoardCamera(nullptr)));
        CHECK(core.delCameras(command("delcameras")));
        // The two left are the board's input and the netcam; only the camera without a device was
        // removed.
        CHECK_EQUAL(2u, cameraCount());
    }

    TEST_FIXTURE(CoreFixture, DomeUserRecordingAndButtonVerbs)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const input = makeCamera(board, 0, "input-0");
        REQUIRE CHECK(input);

        CHECK(core.controlDome(command("dome", {"input-0", "gotopreset", "3"})));
        CHECK(!core.controlDome(command("dome", {"nosuchcamera", "left"})));
        // BoardCamera keeps param[1], the dome's verb, so the preset number "3" does not appear.
        // The single entry also shows that the line for the unknown camera did not end up here.
        CHECK(dynamic_cast<BoardCamera&>(*input).domeLines == std::vector<std::string>{"gotopreset"});

        dvrTime end;
        CHECK(core.controlUserRecording(command("userrecord", {"input-0", "30"})));
        CHECK_EQUAL(1, input->getSettingSet()->getI(dvr::US("user_recording")));
        // The answer tells whether an end is set, and the time itself comes back through the
        // argument.
        CHECK(input->getUserRecordEnd(end));
        // A shorter request keeps the later end.
        core.controlUserRecording(command("userrecord", {"input-0", "5"}));
        dvrTime later;
        input->getUserRecordEnd(later);
        // The request with 5 leaves the end set by the one with 30 in place.
        CHECK(later == end);
        // The camera name alone stops the recording.
        CHECK(core.controlUserRecording(command("userrecord", {"input-0"})));
        CHECK_EQUAL(0, input->getSettingSet()->getI(dvr::US("user_recording")));
        // Stopping also clears the end, so there is no time left to report.
        CHECK(!input->getUserRecordEnd(end));
        CHECK(!core.controlUserRecording(command("userrecord", {"nosuchcamera", "30"})));

        // Holds from here to the end of the test, for adding and pressing the button.
        dvr::testing::SystemLogin const system;
        REQUIRE CHECK(core.add(command("add", {"internalbutton", "button-1"})));
        core.pressButton(command("pressbutton", {"button-1"}));
        // This name belongs to a camera, so the press must have no effect; the count of 1 below
        // proves it.
        core.pressButton(command("pressbutton", {"input-0"}));
        auto const button = core.getObject(dvr::US("button-1")).dynamicCast<dvrInternalButton>();
        REQUIRE CHECK(button);
        CHECK_EQUAL(1, button->getPressCount());
    }

    TEST_FIXTURE(CoreFixture, CameraLookups)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const first = makeCamera(board, 0, "input-0");
        dvrSharedObject<dvrCamera> const second = makeCamera(board, 1, "input-1");
        dvrSharedObject<dvrDevice> const netcam = makeDevice("netcam");
        dvrSharedObject<dvrCamera> const netcamCamera = netcam.dynamicCast<dvrCamera>();
        // Gives the netcam the address that getCameraByIp() is asked for below.
        netcamCamera->getSettingSet()->setSn(dvr::US("host"), dvr::US("10.0.0.7"));
        dvrSharedObject<dvrDevice> const link = makeDevice("client");
        dvrSharedObject<dvrCamera> const remote = makeCamera(link, 0, "remote-0");
        // The name this camera has on the recorder behind the link, in contrast to its own name
        // here, "remote-0".
        remote->getSettingSet()->setSn(dvr::US("original"), dvr::US("lobby"));
        UString const boardName = board->getName();

        // An empty device name puts no limit on the device, so the camera's own name is enough.
        CHECK(core.devices().getCamera(dvr::US("input-1"), UString()) == second);
        CHECK(core.devices().getCamera(dvr::US("input-1"), boardName) == second);
        // The camera exists, but under the board and not under this link.
        CHECK(!core.devices().getCamera(dvr::US("input-1"), link->getName()));
        // Together with the link's name a camera is also found by its name on the other recorder.
        CHECK(core.devices().getCamera(dvr::US("lobby"), link->getName()) == remote);
        // Without the link that other name finds nothing, as it says little about which recorder
        // is meant.
        CHECK(!core.devices().getCamera(dvr::US("lobby"), UString()));
        CHECK(core.devices().findCamera(board->getID(), 1) == second);
        CHECK(!core.devices().findCamera(board->getID(), 2));
        // The device services find a camera by its number too, though cameras are not among objects().
        CHECK(dvr::deviceServices().cameraById(board->getID(), 1).operator->() == second.operator->());
        CHECK(!dvr::deviceServices().cameraById(board->getID(), 2));
        CHECK(core.devices().getCameraByIp(dvr::US("10.0.0.7")) == netcamCamera);
        CHECK(!core.devices().getCameraByIp(dvr::US("10.0.0.70")));

        CHECK(core.devices().getCamerasByDevice(boardName) == (dvrCore::CameraList{first, second}));
        CHECK(core.devices().getCamerasByDevice(board->getID()) == (dvrCore::CameraList{first, second}));
        // -1 stands for all devices: two inputs, the netcam and the remote camera make 4.
        CHECK_EQUAL(4u, core.devices().getCamerasByDevice(-1).size());
        CHECK(core.devices().getCamerasByDevice(dvr::US("nosuchdevice")).empty());

        dvrCore::CameraList local;
        // Fills the list passed in. The camera of the link is left out, while the netcam counts as
        // local.
        core.devices().getLocalCameras(&local);
        CHECK(local == (dvrCore::CameraList{first, second, netcamCamera}));

        // The setting now holds the same text as the camera's name, and the lookup must still lead
        // to this camera.
        first->getSettingSet()->setSn(dvr::US("uuid"), first->getName());
        CHECK(core.devices().getCamera(dvr::US("input-0")) == first);
    }

    TEST_FIXTURE(CoreFixture, DeviceLookups)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrDevice> const netcam = makeDevice("netcam");
        dvrSharedObject<dvrDevice> const secondBoard = makeDevice("board");
        dvrSharedObject<dvrDevice> const link = makeDevice("client");

        // A position in the order of adding, counted from 0. The u suffix makes the argument
        // unsigned, in contrast to findDevice(), which takes the device's ID.
        CHECK(core.devices().getDevice(0u) == board);
        CHECK(core.devices().getDevice(3u) == link);
        // One past the last of the four devices: the answer is empty, not an error.
        CHECK(!core.devices().getDevice(4u));
        CHECK(core.devices().getDevice(netcam->getName()) == netcam);
        // Two boards exist, and the one added first is returned.
        CHECK(core.devices().getDeviceByType("board") == board);
        CHECK(!core.devices().getDeviceByType("nosuchtype"));
        // By type entry instead of name, all boards are returned in the order they were added.
        CHECK(core.devices().getDevices(dvr::findDeviceType(deviceTypes, dvr::US("board"))) ==
              (dvrCore::DeviceList{board, secondBoard}));
        std::vector<dvrSharedObject<dvrDevice_client>> const links = core.devices().getClientDevices();
        REQUIRE CHECK_EQUAL(1u, links.size());
        CHECK(links[0] == link);
        // No device has this ID, so the answer is empty.
        CHECK(!core.devices().findDevice(12345));
    }

    TEST_FIXTURE(CoreFixture, AlphabeticalOrderComparesNumbersAsNumbers)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        for (char const* id : {"a", "b", "c"})
            makeCamera(board, 0, id);
        // A copy of the list, so the loop below works on a fixed order while the labels change.
        dvrCore::CameraList const cameras = *core.devices().getCameras();
        // Compared as plain text, "Cam 2" would come first for its capital letter and "cam 10"
        // before any "cam 2". The expected order needs both case to be ignored and 2 to count as
        // less than 10.
        char const* const labels[] = {"cam 10", "Cam 2", "cam 1"};
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            // BoardCamera's constructor adds no such setting, so it is added before it is given a
            // value.
            cameras[i]->getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
            cameras[i]->getSettingSet()->setSn(dvr::US("name"), UString::fromUTF8(labels[i]));
        }
        CHECK(labelsOf(core.devices().getCamerasAlphabetically()) == (std::vector<std::string>{"cam 1", "Cam 2", "cam 10"}));
    }

    TEST_FIXTURE(CoreFixture, CamerasByNumberWithinTheirSite)
    {
        // The site of this recorder's own cameras; those of a link take theirs from the link.
        globals.setIn(dvr::US("sitenumber"), 1);
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        dvrSharedObject<dvrCamera> const one = makeCamera(board, 0, "one");
        dvrSharedObject<dvrCamera> const five = makeCamera(board, 1, "five");
        dvrSharedObject<dvrCamera> const three = makeCamera(board, 2, "three");
        // The numbers do not follow the order of adding (1, 5, 3), so a search that just took the
        // next camera in the list would fail.
        setNumber(one, 1);
        setNumber(five, 5);
        setNumber(three, 3);
        // A remote camera numbered 3 in site 2.
        dvrSharedObject<dvrDevice> const link = makeDevice("client");
        // Set on the link, and it holds for the link's cameras: getCameraNumber() reports site 2
        // for the remote one below.
        link->getSettingSet()->setIn(dvr::US("sitenumber"), 2);
        dvrSharedObject<dvrCamera> const remote = makeCamera(link, 0, "remote");
        setNumber(remote, 3);

        // Direction 0 accepts only the exact number. With 1 or -1 an exact match still wins, then
        // the nearest number upwards or downwards is taken, and past the end the search wraps
        // round. From 4 upwards comes 5, from 6 upwards comes 1, and from 0 downwards comes 5. A
        // site without cameras gives nothing.
        struct Case {
            char const* name;
            int number;
            int site;
            int direction;
            dvrSharedObject<dvrCamera> expected;
            int expectedNumber;
        } const cases[] = {
            {"exact", 3, 1, 0, three, 3},        {"no exact match", 4, 1, 0, {}, 4},
            {"exact upwards", 3, 1, 1, three, 3}, {"next higher", 4, 1, 1, five, 5},
            {"wraps to lowest", 6, 1, 1, one, 1}, {"next lower", 4, 1, -1, three, 3},
            {"wraps to highest", 0, 1, -1, five, 5}, {"other site", 3, 2, 0, remote, 3},
            {"empty site", 3, 7, 1, {}, 3},
        };
        for (Case const& c : cases) {
            // A copy, because the call writes to it: the found camera's number on success, while a
            // miss leaves the asked number standing.
            int number = c.number;
            CHECK_CASE(c.name, core.devices().getCameraByNumber(number, c.site, c.direction) == c.expected);
            CHECK_CASE_EQUAL(c.name, c.expectedNumber, number);
        }

        int site = 0;
        CHECK_EQUAL(3, core.devices().getCameraNumber(remote.operator->(), &site));
        CHECK_EQUAL(2, site);
        CHECK_EQUAL(5, core.devices().getCameraNumber(five.operator->(), &site));
        CHECK_EQUAL(1, site);
        // A value that no camera here has, to show that the call without a camera leaves the site
        // untouched.
        site = 99;
        CHECK_EQUAL(-1, core.devices().getCameraNumber(nullptr, &site));
        CHECK_EQUAL(99, site);
    }

    TEST_FIXTURE(CoreFixture, TheLinkToARecorderBySerialNumber)
    {
        // Makes 4711 this recorder's own serial number for the length of the test.
        core_fixture::InstalledApplication<ThisRecorder> serial;
        dvrSharedObject<dvrDevice> const first = makeDevice("client");
        dvrSharedObject<dvrDevice> const second = makeDevice("client");
        dvrSharedObject<dvrDevice> const other = makeDevice("client");
        // Two links to the same recorder, so the serial number alone cannot decide between them.
        for (auto const& link : {first, second})
            link->getSettingSet()->setIn(dvr::US("sernr"), 77);
        // A link that carries this recorder's own serial number, for the special cases at the end.
        other->getSettingSet()->setIn(dvr::US("sernr"), 4711);
        // Only the second link has a camera that is called "gate" on the other recorder.
        makeCamera(second, 0, "remote")->getSettingSet()->setSn(dvr::US("original"), dvr::US("gate"));
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        makeCamera(board, 0, "local");
        makeCamera(other, 0, "mirror")->getSettingSet()->setSn(dvr::US("original"), dvr::US("yard"));

        // Links that were never opened are Disconnected and score alike: the first wins unless the
        // camera bonus lifts another.
        CHECK(core.devices().findClientBySerialNumber(77, std::nullopt) == first);
        // The first link would win on equal terms, but the camera lifts the second above it.
        CHECK(core.devices().findClientBySerialNumber(77, dvr::US("gate")) == second);
        // The camera is only a bonus: it does not make up for a serial number that no link has.
        CHECK(!core.devices().findClientBySerialNumber(78, dvr::US("gate")));
        // This recorder's own serial: never for a camera of its own, else only a link with the camera.
        CHECK(!core.devices().findClientBySerialNumber(4711, std::nullopt));
        // A camera of this recorder itself, so no link is needed to reach it.
        CHECK(!core.devices().findClientBySerialNumber(4711, dvr::US("local")));
        CHECK(!core.devices().findClientBySerialNumber(4711, dvr::US("nothere")));
        // No local camera is called "yard", but the link has one with that original name, so here
        // the link is the answer.
        CHECK(core.devices().findClientBySerialNumber(4711, dvr::US("yard")) == other);
    }

    TEST_FIXTURE(CoreFixture, FreeInputsOfADevice)
    {
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        // BoardDevice reports two inputs and has no camera yet, so both are free.
        CHECK_EQUAL(2, getMaxCamerasToAdd(*board));
        core.addCamerasToDevice(board, 1);
        CHECK_EQUAL(1, getMaxCamerasToAdd(*board));
        CHECK(core.devices().getCameras()->at(0)->initialized());
        core.addCamerasToDevice(board, 2);
        // One camera plus two more makes 3 on a board with two inputs: adding does not stop at the
        // number of inputs.
        CHECK_EQUAL(3u, cameraCount());
        // 2 inputs minus 3 cameras would be -1, but the answer does not go below 0.
        CHECK_EQUAL(0, getMaxCamerasToAdd(*board));
    }

    TEST_FIXTURE(CoreFixture, RemovingACameraOrDeviceByName)
    {
        dvr::testing::SystemLogin const system;
        dvrSharedObject<dvrDevice> const board = makeDevice("board");
        makeCamera(board, 0, "input-0");
        REQUIRE CHECK(core.addDevice(command("adddevice", {"netcam", "front-door"})));

        // The cases run one after another on the same core, so each count builds on the row
        // before. It starts with two devices and two cameras; removing input-0 leaves 2 and 1, the
        // netcam takes one of each, and the board is the last to go.
        struct Case {
            char const* name;
            std::string target;
            bool answer;
            std::size_t devicesAfter;
            std::size_t camerasAfter;
        } const cases[] = {
            {"a camera of a device", "input-0", true, 2, 1},
            {"a camera that is its own device", "front-door", true, 1, 0},
            {"a device", board->getName().getUTF8(), true, 0, 0},
            {"nothing of that name", "nosuchthing", false, 0, 0},
        };
        for (Case const& c : cases) {
            // One function serves both kinds of name, and false means that neither a camera nor a
            // device was found.
            CHECK_CASE(c.name, removeCameraOrDevice(UString::fromUTF8(c.target)) == c.answer);
            CHECK_CASE_EQUAL(c.name, c.devicesAfter, deviceCount());
            CHECK_CASE_EQUAL(c.name, c.camerasAfter, cameraCount());
        }
    }

    TEST_FIXTURE(CoreFixture, ReplacingACameraKeepsItsPlaceAndIdentity)
    {
        dvr::testing::SystemLogin const system;
        // A board is added before the netcam and another after it, so keeping position 1 differs
        // from being put at the front or at the end.
        makeDevice("board");
        REQUIRE CHECK(core.addDevice(command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"})));
        makeDevice("board");
        UString const name = dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479");
        // Belongs to the camera about to be replaced, so it is used only up to the replacement.
        dvrSettingSet& old = *core.devices().getCamera(name)->getSettingSet();
        old.setSn(dvr::US("stream"), dvr::US("main"));
        // NetCamera adds this as a hidden setting, as it does "areamask"; the checks below show
        // that the two are treated differently.
        old.setSn(dvr::US("token"), dvr::US("abc"));
        old.setSn(dvr::US("areamask"), dvr::US("ff"));
        old.setIn(dvr::US("number"), 12);
        // An analytics object watching the camera follows it to its replacement.
        dvrSharedObject<analytics::MotionDetector_Object> const detector(new analytics::MotionDetector_Object());
        detector->getSettingSet()->setSn(dvr::US("analytic_camera"), name);
        REQUIRE CHECK(core.add(dvrSharedObject<dvrObject>(detector)));
        // Registered with the old camera's own analytics, so the replacement has to take the
        // registration over.
        REQUIRE CHECK(core.devices().getCamera(name)->getAnalyticsAPI().registerAnalytics(detector));

        core.replaceCamera(name, dvr::US("netcam2"));
        // Looked up by position, to show that the new device stands where the old one did.
        dvrSharedObject<dvrDevice> const replaced = core.devices().getDevice(1u);
        REQUIRE CHECK(replaced);
        CHECK_EQUAL("netcam2", replaced->getType().getUTF8());
        CHECK(replaced->getName() == name);
        // Fetched anew by name, as the earlier reference leads to the settings of the old camera.
        dvrSettingSet const& now = *core.devices().getCamera(name)->getSettingSet();
        CHECK_EQUAL("main", now.getS(dvr::US("stream")).getUTF8());
        CHECK_EQUAL(12, now.getI(dvr::US("number")));
        // Hidden like the token, yet carried over, since the areas are to stay with the camera.
        CHECK_EQUAL("ff", now.getS(dvr::US("areamask")).getUTF8());
        // The token stays behind and is empty on the new camera.
        CHECK_EQUAL("", now.getS(dvr::US("token")).getUTF8());
        CHECK_EQUAL(3u, deviceCount());
        std::vector<dvrSharedObject<analytics::MotionDetector_Object>> const attached =
            core.devices().getCamera(name)->getAnalyticsAPI().getMotionDetectors();
        // Exactly one, and the same object as before: the detector was moved over, neither copied
        // nor registered twice.
        CHECK(attached.size() == 1 && attached.front() == detector);

        core.replaceCamera(dvr::US("nosuchcamera"), dvr::US("netcam2"));
        // A camera that does not exist is not replaced, and no device of the new type is left
        // behind.
        CHECK_EQUAL(3u, deviceCount());
    }
}
