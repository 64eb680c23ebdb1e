// Tests of what a recorder link makes of the remote recorder's answers, fed to its handlers without a
// server: camera and object lists, the digital I/O list and input changes, events and the small facts
// (two-person state, server time).
#include "devices/camera_settings.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "link/camera_client.h"
#include "link/device_client.h"
#include "link/internal_button_client.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "rules/event.h"
#include "runtime/observer.h"
#include "tools/command.h"
#include "tools/string_conversion.h"
#include "tools/xml_serializer.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using dvr::US;

namespace {

// The objects of the core as the link sees them, and the cameras "addcamera" makes for the link.
class MirrorTestServices : public devices_fixture::DeviceServicesFake, public objects_fixture::CoreServicesFake {
public:
    // As the core: cameras are found by name and device, not among objects().
    std::vector<dvrSharedObject<dvrObject>> objects() override
    {
        // The result is a copy of the handles, so a caller can go on iterating over it while
        // addObject() or runCommand() appends to listed.
        std::vector<dvrSharedObject<dvrObject>> found;
        for (dvrSharedObject<dvrObject> const& object : listed)
            if (!object.dynamicCast<dvrCamera>())
                found.push_back(object);
        return found;
    }
    dvrSharedObject<dvrObject> camera(dvr::UString const& name, dvr::UString const& deviceName) override
    {
        for (dvrSharedObject<dvrObject> const& object : listed) {
            // The cast comes first because listed also holds proxies that are no cameras. The
            // device name is compared as well as the camera's name, so a camera of the same name
            // on another device does not match.
            dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
            if (camera && camera->nameMatches(name) && camera->getDevice()->getName() == deviceName)
                return object;
        }
        return {};
    }
    bool addObject(dvrSharedObject<dvrObject> const& object) override
    {
        // There is no check for duplicates. An object added twice is listed twice, so
        // listed.size() shows whether a repeated answer made a second proxy.
        listed.push_back(object);
        return true;
    }
    void runCommand(dvrCommand const& command) override
    {
        ran.push_back(command.command.getUTF8() + " " + command.param[0].getUTF8() + " " +
                      command.param[1].getUTF8() + " " + command.param[2].getUTF8());
        // A refusal looks like a command that ran and left no camera. As nothing is returned, the
        // caller can notice it only by looking for the camera afterwards.
        if (command.command != US("addcamera") || link == nullptr || refuseCameras)
            return;
        // The camera belongs to whichever device link points at. Its identity is parsed from the
        // third parameter before it is listed, so no lookup meets it without its key. It is in the
        // list when runCommand() returns.
        dvrSharedObject<dvrCamera_client> const camera(new dvrCamera_client(nullptr, link));
        camera->parseId(command.param[2]);
        listed.push_back(dvrSharedObject<dvrObject>(camera));
    }

    // Not owned. It has to point at the device whose camera list is fed next, because new cameras
    // are made for it. While it is null, "addcamera" makes nothing.
    dvrDevice_client* link = nullptr;
    bool refuseCameras = false;
    // These handles keep cameras and proxies alive, and the cameras refer to their device. The
    // list therefore has to be emptied before that device is destroyed.
    std::vector<dvrSharedObject<dvrObject>> listed;
    std::vector<std::string> ran;
};

// Counts the change notifications of one notifier.
class ChangeCounter : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_CHANGED)
            ++changes;
    }
    int changes = 0;
};

// A link named Office (no UUID) whose answers the tests write by hand.
struct MirrorFixture {
    MirrorFixture()
    {
        // This name is part of the keys the tests look up: channel 3 becomes "Office_3", and the
        // remote object 7 becomes "7_Office".
        link.setLegacyName(US("Office"));
        services.link = &link;
    }
    // Members are destroyed in reverse order, so the link would go before the services. Emptying
    // the list here drops the mirrored objects while their link still exists.
    ~MirrorFixture() { services.listed.clear(); }

    static void feed(dvrDevice_client& device, void (dvrDevice_client::*handler)(unsigned char*, unsigned, unsigned),
                     std::string answer)
    {
        // The handlers get a writable buffer that ends in a zero byte the length does not count:
        // "abc" is passed as 4 bytes with length 3. An empty answer is a pointer to that zero byte
        // with length 0, not a null pointer. Taking the answer by value keeps the caller's string
        // unchanged.
        answer.push_back('\0');
        (device.*handler)(reinterpret_cast<unsigned char*>(answer.data()), static_cast<unsigned>(answer.size() - 1),
                          1);
    }
    void feed(void (dvrDevice_client::*handler)(unsigned char*, unsigned, unsigned), std::string const& answer)
    {
        feed(link, handler, answer);
    }

    // Searches the list itself and not services.camera(), so the device plays no part. The first
    // object matching the key decides: if it is not a client camera, the result is empty.
    dvrSharedObject<dvrCamera_client> camera(std::string const& key)
    {
        for (dvrSharedObject<dvrObject> const& object : services.listed)
            if (object->nameMatches(dvr::UString::fromUTF8(key)))
                return object.dynamicCast<dvrCamera_client>();
        return {};
    }
    dvrSharedObject<dvrObject> object(std::string const& key)
    {
        for (dvrSharedObject<dvrObject> const& listed : services.listed)
            if (listed->nameMatches(dvr::UString::fromUTF8(key)))
                return listed;
        return {};
    }

    // The order of these members matters. The main loop, the camera settings and both service
    // installations come before the link, so they are in place when it is built and still there
    // when it is destroyed.
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    MirrorTestServices services;
    dvr::ScopedDeviceServices const devicesInstalled{services};
    dvr::ScopedService<dvr::CoreServices> const coreInstalled{&services};
    // On the heap: the thread checker keeps the locks of stack objects of earlier tests, and a later
    // test's object at the same place would seem to take them in the other order.
    std::unique_ptr<dvrDevice_client> const ownLink =
        std::make_unique<dvrDevice_client>(nullptr, dvrDevice_client::Mode::Ordinary);
    // The tests use this reference. It has to stay below ownLink, since members are initialised in
    // the order of their declaration.
    dvrDevice_client& link = *ownLink;
};

// One camera record: header fields, then the settings text with its length.
std::string cameraRecord(std::string const& header, std::string const& settings)
{
    // The length counts the bytes of the settings text after the line break. "set camera tmpID
    // name string Door 1" with its newline has 36 bytes, so the header line ends in " 36". An
    // empty text gives " 0" and nothing after the line break.
    return header + " " + std::to_string(settings.size()) + "\r\n" + settings;
}

// Used both as the name token of a camera, where it becomes the key, and as the value of a "uuid"
// line, which must not change a camera.
char const* const s_uuid = "4c0b5f1e-2d3a-4b6c-8d9e-0f1a2b3c4d5e";

} // namespace

// Each test starts with a MirrorFixture of its own and an empty object list. Within a test the
// answers work on the state the earlier ones left, so their order is part of the test.
SUITE(ClientMirror)
{
    // Keys, identity and record ids of mirrored cameras, per header form and name token.
    TEST_FIXTURE(MirrorFixture, CamerasAreKeyedByTheirUUIDOrByTheLinkAndChannel)
    {
        struct Case {
            char const* name;
            std::string header;
            char const* key;
            int recordDevice;
            int recordChannel;
        };
        // The first field is the channel and the fifth the name token; two record ids may follow.
        // The second case has 12 in its fourth field and still expects -1, so that field must not
        // be taken for the record device.
        Case const cases[] = {
            {"UUID with record ids", std::string("3 0 0 12 ") + s_uuid + " 12 4", s_uuid, 12, 4},
            {"UUID without record ids", std::string("5 0 0 12 ") + s_uuid, s_uuid, -1, -1},
            {"legacy name", "3 640 480 1 front -1 -1", "Office_3", -1, -1},
        };
        for (Case const& c : cases) {
            feed(&dvrDevice_client::receiveCameraList,
                 "1\r\n" + cameraRecord(c.header, "set camera tmpID name string Door 1\n"));
            dvrSharedObject<dvrCamera_client> const found = camera(c.key);
            // REQUIRE ends the test when the check fails, which keeps the lines below from using
            // an empty handle.
            REQUIRE CHECK_CASE(c.name, found);
            CHECK_CASE_EQUAL(c.name, c.recordDevice, found->getRecordDeviceID());
            CHECK_CASE_EQUAL(c.name, c.recordChannel, found->getRecordChannel());
            CHECK_CASE_EQUAL(c.name, "Door 1", found->getSettingSet()->getS(US("name")).getUTF8());
            CHECK_CASE(c.name, found->getDevice() == &link);
        }
        // The same UUID twice is one camera, now on channel 5; the legacy one got "original" = token.
        CHECK_EQUAL(2u, services.listed.size());
        CHECK_EQUAL(5, camera(s_uuid)->getChannel());
        // The legacy name follows the channel, here 5 since the second list. "Office_3" of the
        // third list therefore names a new camera and not this one.
        CHECK_EQUAL("Office_5", camera(s_uuid)->getLegacyName().getUTF8());
        CHECK_EQUAL("front", camera("Office_3")->getSettingSet()->getS(US("original")).getUTF8());
        // Two cameras are listed by now, but the count is that of the last answer, which held one
        // record.
        CHECK_EQUAL(1, link.numCameraInputs());
        // The camera list handler turns this setting on itself. The mirrors of errors and sessions
        // wait for it before they send their requests.
        CHECK_EQUAL(1, link.getSettingSet()->getI(US("receivedcameras")));

        // A link with a UUID and a legacy name keys by the legacy name.
        dvrDevice_client old{nullptr, dvrDevice_client::Mode::Ordinary};
        old.setUUID(dvrObject::generateUUID());
        old.setLegacyName(US("Old"));
        // Without this the fake would make the new camera for the Office link, although the list
        // is fed to the other one.
        services.link = &old;
        feed(old, &dvrDevice_client::receiveCameraList, "1\r\n" + cameraRecord("3 0 0 12 front", ""));
        CHECK(camera("Old_3"));
        // The second link ends with the test body, before the fixture's destructor empties the
        // list, so its camera has to go now.
        services.listed.clear();
    }

    // What a peer's camera settings may change: camera "set" lines of settings the camera has, not
    // its identity, unsaved or local settings; the remote legacy name becomes "original".
    TEST_FIXTURE(MirrorFixture, OnlyPlainCameraSettingsAreTakenFromThePeer)
    {
        // The lines address the camera as tmpID, whatever its key is. Several refused lines come
        // after an accepted one for the same setting, so taking them would show: "Elsewhere" would
        // replace "Door", and "forged" would replace "Lobby".
        std::string const settings = "set camera tmpID name string Door\n"
                                     "set user tmpID name string Mallory\n"
                                     "set camera other name string Elsewhere\n"
                                     "set camera tmpID legacyname string Lobby\n"
                                     "set camera tmpID uuid string " +
                                     std::string(s_uuid) +
                                     "\n"
                                     "set camera tmpID original string forged\n"
                                     "set camera tmpID nosuchsetting string x\n"
                                     "set camera tmpID visualtextevent string unsaved\n"
                                     "set camera tmpID localonly string stolen\n";
        std::string const list = "1\r\n" + cameraRecord("3 0 0 12 front 1 2", settings);
        feed(&dvrDevice_client::receiveCameraList, list);
        dvrSharedObject<dvrCamera_client> const found = camera("Office_3");
        REQUIRE CHECK(found);
        dvrSettingSet& taken = *found->getSettingSet();
        CHECK_EQUAL("Door", taken.getS(US("name")).getUTF8());
        // The name token "front" would be the value without a "legacyname" line; the line sent by
        // the peer takes precedence over it.
        CHECK_EQUAL("Lobby", taken.getS(US("original")).getUTF8());
        // The camera's own legacy name is still made of link and channel. Taking "Lobby" here
        // would change the key under which the next list has to find the camera.
        CHECK_EQUAL("Office_3", found->getLegacyName().getUTF8());
        CHECK(found->getUUID().is_nil());
        CHECK(!taken.has(US("nosuchsetting")));
        CHECK_EQUAL("", taken.getS(US("visualtextevent")).getUTF8());
        // Nor is a setting local to this recorder.
        taken.addHidden(US("localonly"), DVR_VALUE_STRING, DVR_SETTING_LOCAL);
        // During the first list the camera had no such setting. Now that it exists with the local
        // flag, feeding the same list again tests the flag and not just an unknown name.
        taken.setSn(US("localonly"), US("mine"));
        feed(&dvrDevice_client::receiveCameraList, list);
        CHECK_EQUAL("mine", taken.getS(US("localonly")).getUTF8());
    }

    // Broken records are skipped one by one; the rest of the list still counts.
    TEST_FIXTURE(MirrorFixture, MalformedCameraRecordsAreSkipped)
    {
        struct Case {
            char const* name;
            std::string answer;
            int cameras;
        };
        std::string const good = cameraRecord("1 0 0 12 good 1 1", "");
        // Broken headers carry no settings text, so the next line starts the good record. Without
        // a count nothing is read, hence 0 cameras. A count of 5 with one record gives 1, so the
        // count is taken from the records found and not from the announcement.
        Case const cases[] = {
            {"no count", "x\r\n" + good, 0},
            {"header short of a field", "2\r\n1 0 0 12 1\r\n" + good, 1},
            {"length not a number", "2\r\n1 0 0 12 bad x\r\n" + good, 1},
            {"oversized settings", "2\r\n1 0 0 12 big 1 1 262145\r\n" + good, 1},
            {"count beyond the records", "5\r\n" + good, 1},
        };
        for (Case const& c : cases) {
            feed(&dvrDevice_client::receiveCameraList, c.answer);
            CHECK_CASE_EQUAL(c.name, c.cameras, link.numCameraInputs());
        }
        CHECK(camera("Office_1"));

        // A camera the core cannot make is logged and skipped.
        services.refuseCameras = true;
        dvr::testing::LogCapture const captured;
        feed(&dvrDevice_client::receiveCameraList, "1\r\n" + cameraRecord("7 0 0 12 gone", ""));
        // wxLog can hold messages back, for instance those of other threads. Flushing hands them
        // on before the capture is searched.
        wxLog::FlushActive();
        CHECK(captured.contains("Failed to create a client camera: Office_7"));
        CHECK(!camera("Office_7"));
    }

    // Object lines make proxies once; set lines reach existing proxies of this link only, never their
    // identity; types other than the proxied ones make nothing.
    TEST_FIXTURE(MirrorFixture, ObjectListsMakeProxiesOnceAndApplyTheirSettings)
    {
        // Only the first line may make a proxy. The escape \x01 ends before the "i" because that
        // is no hex digit; an id going on with a letter from a to f would become part of the
        // escape.
        feed(&dvrDevice_client::receiveObjectList, "internalbutton 7\r\n"
                                                   "set internalbutton 7 name string Gate button\r\n"
                                                   "set internalbutton 7 original string x\r\n"
                                                   "set internalbutton 8 name string nobody\r\n"
                                                   "user mallory\r\n"
                                                   "internalbutton bad\x01id\r\n");
        // The key of a proxy has the remote id first and the link's name second, the reverse of a
        // camera's "Office_3".
        dvrSharedObject<dvrObject> const proxy = object("7_Office");
        REQUIRE CHECK(proxy);
        CHECK_EQUAL("internalbutton_client", proxy->getType().getUTF8());
        // "original" holds the remote id the proxy stands for. Had the "set" line put "x" there,
        // the proxy would no longer name its remote object.
        CHECK_EQUAL("7", proxy->getSettingSet()->getS(US("original")).getUTF8());
        CHECK_EQUAL("Gate button", proxy->getSettingSet()->getS(US("name")).getUTF8());
        CHECK_EQUAL(1u, services.listed.size());

        feed(&dvrDevice_client::receiveObjectList, "internalbutton 7\r\nset internalbutton 7 name string Door\r\n");
        CHECK_EQUAL(1u, services.listed.size());
        // The count alone would also be right if the proxy had been replaced, so this checks that
        // it is the same object.
        CHECK(proxy == object("7_Office"));
        CHECK_EQUAL("Door", proxy->getSettingSet()->getS(US("name")).getUTF8());
        services.listed.clear();
    }

    // Devices of the I/O list in one row of inputs and outputs; the keyed form needs both counts
    // non-zero, the older form one of them above zero.
    TEST_FIXTURE(MirrorFixture, TheIOListNumbersInputsAndOutputsInOneRow)
    {
        ChangeCounter observer;
        // The link outlives this observer, which lives on the stack of the test body. It has to be
        // removed again at the end of the test.
        link.addObserver(&observer, DVR_NOTIFY_CHANGED);
        feed(&dvrDevice_client::receiveDIOList, "devicelabel=Door devicename=dio1 inputcount=4 outputcount=2\r\n"
                                                "devicelabel=Gate devicename=dio2 inputcount=2 outputcount=0\r\n"
                                                "dio2 2 3\r\n"
                                                "dio3 0 0\r\n"
                                                "dio4 1 x\r\n");
        // Accepted are dio1 with 4 and 2 and the older form of dio2 with 2 and 3, which gives 4 +
        // 2 = 6 inputs and 2 + 3 = 5 outputs. The keyed dio2 line has no outputs, dio3 has nothing
        // at all and dio4 has a count that is no number.
        CHECK_EQUAL(6u, link.numDIOInputs());
        CHECK_EQUAL(5u, link.numDIOOutputs());
        struct Case {
            unsigned number;
            char const* inputDevice;
            char const* inputLabel;
            char const* outputDevice;
        };
        // Inputs 0 to 3 belong to dio1 and 4 to 5 to dio2; outputs 0 to 1 belong to dio1 and 2 to
        // 4 to dio2. So number 3 is an input of dio1 but an output of dio2, and 5 is an input
        // only. The older form has no label, so the device name takes its place.
        Case const cases[] = {{0, "dio1", "Door", "dio1"}, {3, "dio1", "Door", "dio2"}, {5, "dio2", "dio2", ""},
                              {6, "", "", ""}};
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.number);
            CHECK_CASE_EQUAL(name, c.inputDevice, link.getRealDeviceNameForDIN(c.number).getUTF8());
            CHECK_CASE_EQUAL(name, c.inputLabel, link.getRealDeviceLabelForDIN(c.number).getUTF8());
            CHECK_CASE_EQUAL(name, c.outputDevice, link.getRealDeviceNameForDOUT(c.number).getUTF8());
        }

        // Each pair is an input number and its state. With 6 inputs the last number is 5, so 6 and
        // -1 are ignored without spoiling the valid pair beside them.
        link.receiveDI({{5, 1}, {6, 1}, {-1, 1}});
        CHECK(link.readDIOInput(5));
        CHECK(!link.readDIOInput(6));
        // The observer was there before the list was fed, so a count of 1 also shows that the list
        // itself sent no change notification.
        CHECK_EQUAL(1, observer.changes);
        // The input is already on, and a repeated state is no change.
        link.receiveDI({{5, 1}});
        CHECK_EQUAL(1, observer.changes);

        // A new list starts the mirror afresh.
        feed(&dvrDevice_client::receiveDIOList, "dio9 1 0");
        // The line counts although no line break ends it. One input instead of seven shows that
        // the earlier devices are gone.
        CHECK_EQUAL(1u, link.numDIOInputs());
        CHECK_EQUAL(0u, link.numDIOOutputs());
        CHECK(!link.readDIOInput(0));
        link.removeObserver(&observer, DVR_NOTIFY_CHANGED);
    }

    // Events of known kinds (text, plate, media with its picture, input and output) are posted again
    // with their own values; others are logged and dropped.
    TEST_FIXTURE(MirrorFixture, RemoteEventsOfKnownKindsArePostedAgain)
    {
        std::vector<std::string> posted;
        struct Catcher : dvr::EventSlot {
            explicit Catcher(std::vector<std::string>& into) : seen(into) { dvr::Event::getSignal().connect(*this); }
            void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override
            {
                // Every line begins with time, type and link; the casts below add the values of
                // the event's class. An empty link leaves two spaces in a row, as in the text
                // event expected below.
                std::string line = std::to_string(event->getTime()) + " " + event->getType().getUTF8() + " " +
                                   event->getLink().getUTF8();
                if (auto const* const text = dynamic_cast<dvr::PlainTextEvent const*>(&*event))
                    line += " " + text->get().getUTF8() + " " + text->getExtraText().getUTF8();
                if (auto const* const media = dynamic_cast<dvr::MediaEvent const*>(&*event)) {
                    dvrImage const picture = media->getImage();
                    line += " " + media->get().getUTF8() + " " + std::to_string(picture.getWidth()) + "x" +
                            std::to_string(picture.getHeight());
                }
                if (auto const* const io = dynamic_cast<dvr::IOEvent const*>(&*event))
                    line += " " + dvr::toString(io->getIOType()) + " " + std::to_string(io->getPort()) + " " +
                            io->getText().getUTF8();
                // The relaying state has to be read here, during the signal, because it is off
                // again once the handler has returned.
                seen.push_back(line + (dvrDevice_client::isRelayingRemoteEvent() ? " relayed" : ""));
            }
            std::vector<std::string>& seen;
        } catcher(posted);

        dvr::testing::LogCapture const captured;
        dvr::PlainTextEvent const original(1700000000, US("gate opened"), US("north"));
        std::string const xml = dvr::XMLSerializer().serialize(original);
        feed(&dvrDevice_client::receiveEvent, xml);
        dvrImage picture(640, 480, dvr::PixelFormat::RGB24, std::nullopt, 1);
        // The rows are filled one by one because a line in memory may be longer than its 640 * 3 =
        // 1920 bytes of pixels.
        for (unsigned row = 0; row < 480; ++row)
            std::memset(const_cast<std::uint8_t*>(picture.getPlane(0)) + row * picture.getLinesize(0), 90,
                        640 * 3);
        dvr::MediaEvent motion(1700000001, US("camera-1"), picture);
        motion.setText(US("Motion"));
        feed(&dvrDevice_client::receiveEvent, dvr::XMLSerializer().serialize(motion));
        // Despite the variable's name this is an output event, and "output 3" is what must arrive.
        dvr::IOEvent input(1700000002, US("dio1"), dvr::IOEventType::Output, 3);
        input.setText(US("Door"));
        feed(&dvrDevice_client::receiveEvent, dvr::XMLSerializer().serialize(input));
        // Both tags of the root element are renamed, 15 and 17 characters long, so the XML stays
        // well formed. The event is then dropped for its unknown type and not for broken XML,
        // which the unclosed element fed afterwards covers.
        std::string unknown = xml;
        unknown.replace(unknown.find("<PlainTextEvent"), 15, "<TextEvent");
        unknown.replace(unknown.rfind("</PlainTextEvent>"), 17, "</TextEvent>");
        feed(&dvrDevice_client::receiveEvent, unknown);
        feed(&dvrDevice_client::receiveEvent, "<PlainTextEvent>");
        wxLog::FlushActive();
        // Stops the test unless three events arrived, since the lines below index into the list.
        REQUIRE CHECK_EQUAL(3u, posted.size());
        CHECK_EQUAL("1700000000 text  gate opened north relayed", posted[0]);
        // The picture went in with 640x480 and arrives with 160x120, a quarter of each side.
        CHECK_EQUAL("1700000001 media camera-1 Motion 160x120 relayed", posted[1]);
        CHECK_EQUAL("1700000002 io dio1 output 3 Door relayed", posted[2]);
        CHECK(captured.contains("Received event of unknown type: TextEvent"));
        CHECK(captured.contains("Failed to deserialize event"));
        CHECK(!dvrDevice_client::isRelayingRemoteEvent());
    }

    // The two-person flag changes only on exactly one boolean value; the server time needs both numbers.
    TEST_FIXTURE(MirrorFixture, ServerFactsChangeOnlyOnWellFormedAnswers)
    {
        struct Case {
            char const* answer;
            bool expected;
        };
        // The cases build on each other. After the first one the flag is on, so the next three
        // show that two values, another key and a word that is no boolean leave it alone. Then 0
        // turns it off, and the empty answer must not turn it on again.
        Case const cases[] = {{"dualauthorized=1", true},     {"dualauthorized=[1][0]", true},
                              {"other=0", true},              {"dualauthorized=maybe", true},
                              {"dualauthorized=0", false},    {"", false}};
        for (Case const& c : cases) {
            feed(&dvrDevice_client::receiveDualAuthorizationState, c.answer);
            CHECK_CASE_EQUAL(c.answer, c.expected, link.isDualAuthorized());
        }

        feed(&dvrDevice_client::receiveTime, "1700000000 250");
        CHECK(link.getServerViewPos() == dvrTime(1700000000, 250));
        // Two of the broken answers carry a later first number, so taking just that half would
        // show in the check below.
        for (char const* broken : {"1700000100", "1700000100 x", "x 250", ""})
            feed(&dvrDevice_client::receiveTime, broken);
        CHECK(link.getServerViewPos() == dvrTime(1700000000, 250));
    }
}
