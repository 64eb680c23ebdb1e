// Tests of the builders that fill a select from the live system: which objects each lists, in which
// order, under which id and label, what a reference becomes and what each selects.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "database/tests/database_rights_fake.h"
#include "devices/analog_video_capturing_device.h"
#include "devices/analytics_motion_detector.h"
#include "devices/analytics_object.h"
#include "devices/analytics_trip_wire.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/digital_io.h"
#include "devices/internal_button.h"
#include "devices/tests/camera_fixture.h"
#include "devices/tests/device_services_fake.h"
#include "link/device_client.h"
#include "link/internal_button_client.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "rules/message_source.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "users/tests/users_fixture.h"
#include "window/window_select.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// "id=label" per choice, joined by "; ", a "*" before each selected one.
std::string choicesOf(WindowSelect const& select)
{
    // Entries follow the order of choices(). A selected id that no choice has leaves no trace in
    // this text, so tests that care about one also look at selected().
    std::string text;
    for (WindowSelect::Choice const& choice : select.choices()) {
        if (!text.empty())
            text += "; ";
        for (dvr::UString const& selected : select.selected())
            if (selected == choice.id) {
                // One match is enough, so an id selected twice still gets a single star. With an
                // empty selected id the result starts with "*=", as the gates test expects.
                text += "*";
                break;
            }
        text += choice.id.getUTF8() + "=" + choice.label.getUTF8();
    }
    return text;
}

std::string choicesAndRelease(WindowSelect* select)
{
    std::unique_ptr<WindowSelect> const owned(select);
    return select != nullptr ? choicesOf(*select) : "<none>";
}

// Sends the object a "set" command that begins with its own type and name, so the object must have
// been named before. Going through handleCommand() lets the object react to the setting, as the
// camera test needs for "disabled" and "dometype".
void setLine(dvrObject& object, char const* key, char const* type, char const* value)
{
    dvrCommand command(dvr::US("set"));
    command << object.getType() << object.getName() << dvr::UString::fromUTF8(key) << dvr::UString::fromUTF8(type)
            << dvr::UString::fromUTF8(value);
    object.handleCommand(command);
}

// The first text becomes the legacy name, which the lists use as the id of these objects, and the
// second the label, kept in the setting "name". Not every object has that setting from the start,
// so it is added as a hidden string before it is written.
void nameObject(dvrObject& object, char const* name, char const* label)
{
    object.setLegacyName(dvr::UString::fromUTF8(name));
    if (!object.getSettingSet()->has(dvr::US("name")))
        object.getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    object.getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
}

// A device with the digital inputs and outputs and the TV outputs a test gives it.
class IoDevice : public dvrDevice, public dvr::DigitalIO {
public:
    // dvrObject is a virtual base, so the most derived class has to initialise it itself, and the
    // initialiser inside dvrDevice is not used for it. The same holds for the two classes below.
    IoDevice(unsigned inputs, unsigned outputs, unsigned tvs)
        : dvrObject(nullptr), dvrDevice(nullptr), m_inputs(inputs), m_outputs(outputs), m_tvs(tvs)
    {
    }
    dvr::UString getType() const override { return dvr::US("iodevice"); }
    unsigned numDIOInputs() const override { return m_inputs; }
    unsigned numDIOOutputs() const override { return m_outputs; }
    unsigned getTVCount() const override { return m_tvs; }
    // The tests compare only the counts, so writing does nothing and inputs read as off.
    void writeDIOOutput(unsigned, bool) override {}
    bool readDIOInput(unsigned) override { return false; }

private:
    unsigned const m_inputs;
    unsigned const m_outputs;
    unsigned const m_tvs;
};

// The one capture board among the test devices, listed for kind 1.
class Board : public dvr::AnalogVideoCapturingDevice {
public:
    Board() : dvrObject(nullptr), AnalogVideoCapturingDevice(nullptr) {}
    dvr::UString getType() const override { return dvr::US("board"); }
    int getInputSignalStatus(int) const override { return 0; }
};

// Has no digital inputs or outputs and no capture side, so only the unfiltered device list shows
// it.
class PlainDevice : public dvrDevice {
public:
    PlainDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    dvr::UString getType() const override { return dvr::US("plaindevice"); }
};

// The live system the builders read: the users area's directory and user manager, the cameras'
// services and the object tree.
struct Live {
    // Members are built from top to bottom and destroyed in reverse. The listed objects therefore
    // go first, while the services, the directory and the main loop they may still need exist, so
    // keep this order when adding members.
    objects_fixture::MainLoopFake mainLoop;
    users_fixture::Environment environment;
    camera_fixture::Services services;
    dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> objects;

    // Adds a camera to the directory and returns a shared reference, so a test can go on changing
    // it. The order of these calls is the order in which the builders list the cameras.
    dvrSharedObject<dvrCamera> camera(char const* name, char const* label)
    {
        dvrSharedObject<dvrCamera> const added(new camera_fixture::PlainCamera());
        nameObject(*added, name, label);
        environment.cameras.push_back(dvrSharedObject<dvrObject>(added));
        return added;
    }
    // Takes over a newly made device: the directory's shared reference owns it from here on. The
    // returned reference keeps the concrete type, which lets a test pass a dvrDevice_client on to
    // the objects mirrored from it.
    template <typename Device> Device& device(Device* made, char const* name, char const* label)
    {
        nameObject(*made, name, label);
        environment.devices.push_back(dvrSharedObject<dvrObject>(made));
        return *made;
    }
    // Hands the object to the list that the device services report, not to the directory. The
    // caller's plain pointer stays usable only as long as that list holds the object.
    void object(dvrObject* made, char const* name, char const* label)
    {
        nameObject(*made, name, label);
        objects.listed.push_back(dvrSharedObject<dvrObject>(made));
    }
};

} // namespace

// Each test fills a Live with named objects, calls a static builder of WindowSelect and compares
// the choices as one text. Live has to exist before the builder runs, because the builders take no
// list of objects and read the installed environment instead. Most lists begin with a prompt that
// has an empty id, seen as "=Select user". Where a builder takes a reference by pointer, it may
// rewrite the caller's string, so the tests look at the string afterwards too.
SUITE(WindowSelectBuilders)
{
    // The reference is both input and output: a legacy name is replaced by the user's current
    // name, so "oldbob" becomes what getName() returns for bob. Unknown or empty texts stay as
    // they are, and a null pointer is accepted.
    TEST(UsersAndTheirReferences)
    {
        Live live;
        CHECK_EQUAL("=Select user", choicesAndRelease(WindowSelect::usersSelect(nullptr, dvr::US("u"), nullptr)));
        dvrSharedObject<dvrUser> const first = live.environment.userManager->addUser(dvr::US("ann"), {}, boost::none);
        dvrSharedObject<dvrUser> const second = live.environment.userManager->addUser(dvr::US("bob"), {}, boost::none);
        // The new user's getName() is still the generated name after this call, so the legacy name
        // serves only as an older way to refer to bob.
        second->setLegacyName(dvr::US("oldbob"));
        std::string const bob = second->getName().getUTF8();
        std::string const expected =
            "=Select user; " + first->getName().getUTF8() + "=" + first->getLabel().getUTF8() + "; " + bob + "=bob";
        struct Case {
            char const* reference;
            std::string after;
        } const cases[] = {
            {"oldbob", bob},
            {"nobody", "nobody"},
            {"", ""},
            {"00000000-0000-4000-8000-000000000000", "00000000-0000-4000-8000-000000000000"},
        };
        for (auto const& test : cases) {
            // Made anew for each case, since the builder may overwrite it.
            dvr::UString reference = dvr::UString::fromUTF8(test.reference);
            WindowSelect* const select = WindowSelect::usersSelect(nullptr, dvr::US("u"), &reference);
            // Resolving a reference does not select the user. This must be checked before the next
            // line, which destroys the select.
            CHECK_CASE(test.reference, select->selected().empty());
            CHECK_CASE_EQUAL(test.reference, expected, choicesAndRelease(select));
            CHECK_CASE_EQUAL(test.reference, test.after, reference.getUTF8());
        }
        // A reference that already holds the current name must come back unchanged.
        dvr::UString byUuid = second->getName();
        delete WindowSelect::usersSelect(nullptr, dvr::US("u"), &byUuid);
        CHECK_EQUAL(bob, byUuid.getUTF8());
    }

    // A referenced camera is listed even if it is disabled or, in a list of domes, has no PTZ. It
    // takes its usual place: "yard" stands between "front" and "gate". An unknown reference adds
    // no entry and is left alone.
    TEST(CamerasListTheEnabledAndTheReferencedOne)
    {
        Live live;
        live.camera("front", "Front");
        dvrSharedObject<dvrCamera> const off = live.camera("yard", "Yard");
        setLine(*off, "disabled", "int", "1");
        dvrSharedObject<dvrCamera> const dome = live.camera("gate", "Gate");
        setLine(*dome, "dometype", "string", "testdome");
        // The table relies on both settings having taken effect, so this is checked first.
        // Otherwise a wrong list could be blamed on the builder.
        CHECK(!off->enabled() && dome->ptz().ptzEnabled());
        struct Case {
            char const* name;
            bool ptzOnly;
            char const* reference; // null: none
            char const* expected;
            char const* after;
        } const cases[] = {
            {"all enabled", false, nullptr, "=Select camera; front=Front; gate=Gate", ""},
            {"a disabled camera when referenced", false, "yard", "=Select camera; front=Front; yard=Yard; gate=Gate",
             "yard"},
            {"domes only", true, nullptr, "=Select camera; gate=Gate", ""},
            {"domes and the referenced one", true, "front", "=Select camera; front=Front; gate=Gate", "front"},
            {"unknown reference", false, "nobody", "=Select camera; front=Front; gate=Gate", "nobody"},
        };
        for (auto const& test : cases) {
            // For cases without a reference the builder gets a null pointer, and this string
            // merely stays empty for the comparison afterwards.
            dvr::UString reference = dvr::UString::fromUTF8(test.reference != nullptr ? test.reference : "");
            WindowSelect* const select = WindowSelect::camerasSelect(nullptr, dvr::US("c"), test.ptzOnly,
                                                                     test.reference != nullptr ? &reference : nullptr);
            CHECK_CASE_EQUAL(test.name, std::string(test.expected), choicesAndRelease(select));
            CHECK_CASE_EQUAL(test.name, std::string(test.after), reference.getUTF8());
        }
    }

    // The kinds are bits, and 0 lists every device. Bits 2 and 4 add up, so 6 gives both inputs
    // and outputs. Bits 1 and 8 count only without bit 2 in these cases: 3 and 10 list just the
    // inputs, not the board or the TV device. A bit that fits no device, such as 16, leaves the
    // prompt alone.
    TEST(DevicesOfEachKind)
    {
        Live live;
        // Each device has a single ability or none, so an entry in the result shows exactly which
        // bit let it in.
        live.device(new PlainDevice, "plain", "Plain");
        live.device(new Board, "board", "Board");
        live.device(new IoDevice(4, 0, 0), "inputs", "Inputs");
        live.device(new IoDevice(0, 2, 0), "outputs", "Outputs");
        live.device(new IoDevice(0, 0, 3), "tv", "TV");
        struct Case {
            int kinds;
            char const* expected;
        } const cases[] = {
            {0, "=Select device; plain=Plain; board=Board; inputs=Inputs; outputs=Outputs; tv=TV"},
            {1, "=Select device; board=Board"},
            {2, "=Select device; inputs=Inputs"},
            {3, "=Select device; inputs=Inputs"},
            {4, "=Select device; outputs=Outputs"},
            {6, "=Select device; inputs=Inputs; outputs=Outputs"},
            {10, "=Select device; inputs=Inputs"},
            {8, "=Select device; tv=TV"},
            {16, "=Select device"},
        };
        for (auto const& test : cases) {
            WindowSelect* const select = WindowSelect::devicesSelect(nullptr, dvr::US("d"), test.kinds, nullptr);
            CHECK_CASE_EQUAL(test.kinds, std::string(test.expected), choicesAndRelease(select));
        }
        // The device's id is already the current one, so the reference is not rewritten.
        dvr::UString reference = dvr::US("inputs");
        delete WindowSelect::devicesSelect(nullptr, dvr::US("d"), 0, &reference);
        CHECK(reference == "inputs");
    }

    TEST(DigitalInputsByIndex)
    {
        Live live;
        dvrSharedObject<dvrDevice> const eight(new IoDevice(8, 0, 0));
        dvrSharedObject<dvrDevice> const none(new IoDevice(0, 4, 0));
        dvrSharedObject<dvrDevice> const plain(new PlainDevice);
        CHECK_EQUAL("0=Input 1; 1=Input 2; 2=Input 3; 3=Input 4; 4=Input 5; 5=Input 6; 6=Input 7; 7=Input 8",
                    choicesAndRelease(WindowSelect::digitalInputsSelect(nullptr, dvr::US("i"), eight)));
        CHECK_EQUAL("", choicesAndRelease(WindowSelect::digitalInputsSelect(nullptr, dvr::US("i"), none)));
        CHECK_EQUAL("", choicesAndRelease(WindowSelect::digitalInputsSelect(nullptr, dvr::US("i"), plain)));
        CHECK_EQUAL("", choicesAndRelease(WindowSelect::digitalInputsSelect(nullptr, dvr::US("i"), {})));
    }

    // A source is either the local system, with a fixed id such as "internalbutton", or a client
    // device. The plain device is in the directory but is not offered as a source, and asking for
    // its buttons gives only the prompt.
    TEST(SourcesButtonsAndCounters)
    {
        Live live;
        // Kept as a reference because the mirrored button has to be tied to this very device
        // further down.
        dvrDevice_client& site =
            live.device(new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary), "site", "Site");
        live.device(new PlainDevice, "plain", "Plain");
        live.object(new dvrInternalButton, "door", "Door");
        auto* const mirrored = new dvrInternalButton_client;
        live.object(mirrored, "remote", "Remote door");
        // This link decides where the button is listed: with it, "remote" appears under "site" and
        // no longer among the local buttons, where only "door" is left.
        mirrored->setDevice(&site);
        CHECK_EQUAL("=Select source; internalbutton=Local; site=Site",
                    choicesAndRelease(WindowSelect::buttonSourceSelector(nullptr, dvr::US("s"), nullptr)));
        // The selection stands even when no choice has it.
        WindowSelect* const counters = WindowSelect::counterSourceSelector(nullptr, dvr::US("s"), dvr::US("zz"));
        // Uses choicesOf() because selected() is still read below, so the select is deleted by
        // hand afterwards.
        CHECK_EQUAL("=Select source; internalcounter=Local; site=Site", choicesOf(*counters));
        CHECK(counters->selected() == std::vector<dvr::UString>{dvr::US("zz")});
        delete counters;
        struct Case {
            char const* source;
            char const* expected;
        } const cases[] = {
            {"internalbutton", "=Select button; door=Door"},
            {"site", "=Select button; remote=Remote door"},
            {"plain", "=Select button"},
            {"", "=Select button"},
        };
        for (auto const& test : cases) {
            WindowSelect* const select =
                WindowSelect::buttonSelector(nullptr, dvr::US("b"), dvr::UString::fromUTF8(test.source), nullptr);
            CHECK_CASE_EQUAL(test.source, std::string(test.expected), choicesAndRelease(select));
        }
        WindowSelect* const counter =
            WindowSelect::counterSelector(nullptr, dvr::US("c"), dvr::US("internalcounter"), dvr::US("gone"));
        // As with the sources, the selection "gone" survives although the list holds nothing but
        // the prompt.
        CHECK_EQUAL("=Select counter", choicesOf(*counter));
        CHECK(counter->selected() == std::vector<dvr::UString>{dvr::US("gone")});
        delete counter;
        // Undo the link first, while the button surely exists: clearing the list drops its
        // reference and may destroy the button, and the plain pointer must not be used after that.
        mirrored->setDevice(nullptr);
        live.objects.listed.clear();
    }

    // An object is listed when its type is asked for and its "analytic_camera" setting names the
    // camera. The id has the form object@host, so the detector "md" on this host becomes
    // "md@1234".
    TEST(AnalyticsObjectsOfTheCamera)
    {
        Live live;
        // Fixes the local host number for the length of the test. Without it the expected ids
        // would depend on the machine.
        dvr::LocalHost::ThreadOverride const host(1234);
        dvrSharedObject<dvrCamera> const front = live.camera("front", "Front");
        auto* const detector = new analytics::MotionDetector_Object;
        live.object(detector, "md", "Motion");
        detector->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("front"));
        auto* const wire = new analytics::TripWire_Object;
        live.object(wire, "tw", "Wire");
        wire->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("front"));
        auto* const elsewhere = new analytics::MotionDetector_Object;
        live.object(elsewhere, "md2", "Other camera");
        // Has a wanted type but belongs to "yard", so it must stay out of the lists for "front".
        elsewhere->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("yard"));
        std::vector<analytics::Type> const motion{analytics::Type::MotionDetector};
        // The trip wire is named first here, yet the result shows the detector first: the order
        // comes from the listed objects, not from this vector.
        std::vector<analytics::Type> const both{analytics::Type::TripWire, analytics::Type::MotionDetector};
        CHECK_EQUAL("=Select; md@1234=Motion",
                    choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), front, motion)));
        CHECK_EQUAL("=Select; md@1234=Motion; tw@1234=Wire",
                    choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), front, both)));
        // Without a camera nothing matches, and the prompt is all that remains.
        CHECK_EQUAL("=Select", choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), {}, both)));

        // Mirrored from the recorder "site": matched by the camera's id there, listed by the object's.
        dvrDevice_client& site =
            live.device(new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary), "site", "Site");
        dvrSharedObject<dvrCamera> const remote = live.camera("site-cam", "Remote");
        remote->setDevicehost(dvr::US("site"));
        if (!remote->getSettingSet()->has(dvr::US("original")))
            remote->getSettingSet()->addHidden(dvr::US("original"), DVR_VALUE_STRING);
        // On the recorder the camera is called "cam7", while its id in the local directory is
        // "site-cam". Both have to differ for the test to show which one is used.
        remote->getSettingSet()->setSn(dvr::US("original"), dvr::US("cam7"));
        auto* const mirror = new analytics::MotionDetector_Object;
        live.object(mirror, "mirror", "Mirrored");
        // The mirrored detector needs the same device host as the camera, besides the client
        // device it came through.
        mirror->setDevicehost(dvr::US("site"));
        mirror->setClientDevice(&site);
        mirror->getSettingSet()->addHidden(dvr::US("original"), DVR_VALUE_STRING);
        mirror->getSettingSet()->setSn(dvr::US("original"), dvr::US("md9"));
        // Names the camera by its id on the recorder, "cam7", so a search for "site-cam" would not
        // find it. The entry is then listed as "md9", the detector's original id, with host 0 in
        // place of the local 1234.
        mirror->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("cam7"));
        CHECK_EQUAL("=Select; md9@0=Mirrored",
                    choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), remote, motion)));
        // The mirrored detector must not turn up under the local camera, so this list is the same
        // as before it was added.
        CHECK_EQUAL("=Select; md@1234=Motion",
                    choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), front, motion)));
        // Drops the plain pointer to the recorder while both objects are still alive.
        mirror->setClientDevice(nullptr);
        // An empty list of types means no objects, not all of them, even though "front" has two.
        CHECK_EQUAL("=Select", choicesAndRelease(WindowSelect::analyticsSelect(nullptr, dvr::US("a"), front, {})));
    }

    // The star in "*=No gates defined." is the mark of a selected choice, followed by an empty id;
    // it is not an id itself. A known camera adds the "Any license plate" entry in front, while
    // the unknown "nobody" leaves only the notice.
    TEST(GatesWithoutAPlateDatabase)
    {
        Live live;
        live.camera("front", "Front");
        CHECK_EQUAL("*=No gates defined.", choicesAndRelease(WindowSelect::gatesSelect(nullptr, dvr::US("g"), {},
                                                                                       dvr::US("nobody"), nullptr)));
        CHECK_EQUAL("Any license plate=Any; *=No gates defined.",
                    choicesAndRelease(WindowSelect::gatesSelect(nullptr, dvr::US("g"), {}, dvr::US("front"), nullptr)));
    }

    // Of the four rows the login "ann" gets two: North has no creator and South is her own. Hidden
    // belongs to bob, and the fourth has an empty name and is skipped. Once there are gates, the
    // "Any" entry moves to the end and the notice disappears.
    TEST(GatesTheLoginMayAccessInResultOrder)
    {
        Live live;
        live.camera("front", "Front");
        // Declared before the databases and the index path that point into it, so the folder
        // outlasts their use in this test.
        dvr::testing::TempFolder const folder;
        // Plate tables are read with the right to read plates; the login sees the gates without creator
        // and its own.
        database_fixture::DatabaseRightsFake rights(
            [](dvr::UString const& right) { return right == dvr::US("c_anpr_read"); });
        rights.user = dvr::DatabaseRights::LoginUserView{dvr::US("ann"), false, std::nullopt};
        {
            // The plate table goes into event.db, while the path set below names index.db in the
            // same folder. The builder is told only the index path, so both file names and their
            // shared folder matter.
            auto const plates =
                dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                                  dvr::UString::fromUTF8(folder.file("event.db").string()));
            dvrDBCustomQuery create(dvr::US(
                "CREATE TABLE Plate_Permit_Object(id INTEGER PRIMARY KEY, name TEXT, description TEXT, creator TEXT);"
                "INSERT INTO Plate_Permit_Object VALUES (1, 'North', '', NULL), (2, 'South', '', 'ann'), "
                "(3, 'Hidden', '', 'bob'), (4, '', '', NULL);"));
            CHECK(plates->executeQuery(create));
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                              dvr::UString::fromUTF8(folder.file("index.db").string()));
        }
        // The index path is shared by the whole process, so the old value is kept and put back at
        // the end; later tests would otherwise look into a folder that is gone. A failed check
        // does not skip that step.
        dvr::UString const previousIndex = dvr::RecordingIndexPath::instance().get();
        dvr::RecordingIndexPath::instance().set(dvr::UString::fromUTF8(folder.file("index.db").string()));
        CHECK_EQUAL("North=North; South=South; Any license plate=Any",
                    choicesAndRelease(WindowSelect::gatesSelect(nullptr, dvr::US("g"), {}, dvr::US("front"), nullptr)));
        dvr::RecordingIndexPath::instance().set(previousIndex);
    }

    // The first call shows that a named device alone is not a message source. It is listed once a
    // MessageSource has been built for it, under the id and label of its owner.
    TEST(MessageSourcesByOwner)
    {
        Live live;
        // Declared before the source, so it is destroyed after it and the source's owner exists
        // for as long as the source does. It is not added to Live, which shows that the list does
        // not come from the directory.
        PlainDevice intercom;
        nameObject(intercom, "intercom", "Intercom");
        CHECK_EQUAL("=Select message source",
                    choicesAndRelease(WindowSelect::messagesourceSelector(nullptr, dvr::US("m"), dvr::US("x"))));
        dvr::MessageSource const source(intercom);
        CHECK_EQUAL("=Select message source; intercom=Intercom",
                    choicesAndRelease(WindowSelect::messagesourceSelector(nullptr, dvr::US("m"), dvr::US("x"))));
    }

    // The ports depend on the machine, so the list cannot be compared whole. Only its start is
    // fixed, and "; =" is searched for because it would mean a later entry with an empty id, which
    // could not be told from "None".
    TEST(SerialPortsLeadWithNone)
    {
        Live live;
        std::string const ports = choicesAndRelease(WindowSelect::serialPortsSelect(nullptr, dvr::US("p")));
        CHECK_EQUAL("=None", ports.substr(0, 5));
        CHECK(ports.find("; =") == std::string::npos);
    }
}
