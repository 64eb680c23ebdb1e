// Tests of the camera action dialogs over a real core: their XML and choices, the replacement of the
// driver, the analyser made for the camera, the linked internal buttons, and that a crafted choice or
// a login that lost its right changes nothing.
#include "devicewindows/camera_action_dialogs.h"

#include "devices/analytics_object.h"
#include "devices/type_registry.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/serializable_parameters.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/uuid/uuid_io.hpp>

#include <string>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

// Runs the three dialogs that act on one existing camera and reads the outcome back from the core.
// A test opens a dialog with all rights, may narrow core.held afterwards, then submits the form or
// clicks a button and checks the driver type, the analytics objects or the linked-buttons setting.
// The dialogs require no right to open, so the submission is where the right counts, and this set
// with the single right c_camadjust is what the permitted rows hold. Table rows share one camera,
// so the rows that change it come last.
std::set<std::string> const adjusting{"c_camadjust"};

struct CameraFixture : CoreAndPage {
    // The id passed to the add command is the name the camera is then found under. It has to stay
    // equal to cameraName below, or the lookups by name would miss the camera.
    CameraFixture()
    {
        core.addDevice(device_fixture::command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"}));
        camera = core.devices().getCamera(dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        camera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Porch"));
        // The setting is added only where the camera does not bring it along, so the link tests
        // can write and read it in either case.
        if (!camera->getSettingSet()->has(dvr::US("linkedinternalbuttons")))
            camera->getSettingSet()->addHidden(dvr::US("linkedinternalbuttons"), DVR_VALUE_STRING);
    }
    // A new internal button with the label.
    UString addButton(char const* label)
    {
        // The test chooses the id itself, which lets it find the new button again without
        // searching the core's objects.
        UString const id = UString::fromASCII(boost::uuids::to_string(dvrObject::generateUUID()));
        // Widens the held rights for the add command and does not restore them, so a test that
        // needs fewer rights has to set core.held after its last button.
        core.held = allRights;
        core.add(device_fixture::command("add", {"internalbutton", id.getUTF8()}));
        dvrSharedObject<dvrObject> const button = core.getObject(id);
        if (button)
            button->getSettingSet()->setSn(dvr::US("name"), u(label));
        return id;
    }
    // Looks the camera up by name at each call instead of using the camera member, so it reports
    // the driver the core has now, also after a replacement.
    std::string deviceType() const { return core.devices().getCamera(cameraName)->getDevice()->getType().getUTF8(); }
    // The analytics objects of the core bound to the camera, as "kind name".
    std::vector<std::string> analyzers() const
    {
        std::vector<std::string> found;
        // Objects that are no analytics objects give an empty cast and are passed over, and those
        // bound to another camera are left out by the setting.
        for (dvrSharedObject<dvrObject> const& object : *core.getObjects())
            if (auto const analyzer = object.dynamicCast<analytics::BaseObject>())
                if (analyzer->getSettingSet()->getS(dvr::US("analytic_camera")) == cameraName)
                    found.push_back(analyzer->getType().getUTF8() + " " + analyzer->getLabel().getUTF8());
        return found;
    }

    dvrSharedObject<dvrCamera> camera;
    UString const cameraName = dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479");
};

} // namespace

SUITE(CameraActionDialogs)
{
    TEST_FIXTURE(CameraFixture, TheDialogsAreBuiltAsTheirFormsSay)
    {
        // The first two dialogs end in submit and close buttons. The link dialog has two plain
        // buttons with their own ids, which is why its tests raise clicks instead of submitting a
        // form.
        struct Case {
            char const* name;
            Window* window;
            char const* head;
            char const* content;
            char const* buttons;
        } const cases[] = {
            {"replace", new ReplaceCameraDialog(camera),
             "<window draggable=\"true\" fullscreen=\"false\" height=\"150\" id=\"replacecameradialog\" "
             "resizable=\"true\" title=\"Select camera type\" type=\"dialog\" width=\"400\">",
             "<content id=\"replacecamera\" title=\"\"><select id=\"newType\"",
             "<button controltype=\"submit\" id=\"ok\" label=\"OK\"/>"
             "<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/></row></content></window>"},
            {"analyser", new AddAnalyzerDialog(camera),
             "<window draggable=\"true\" fullscreen=\"false\" height=\"150\" id=\"addanalyzerdialog\" "
             "resizable=\"true\" title=\"Select analyzer type.\" type=\"dialog\" width=\"400\">",
             "<content id=\"addanalyzer\" title=\"\"><select id=\"analytictype\"",
             "<button controltype=\"submit\" id=\"ok\" label=\"OK\"/>"
             "<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/></row></content></window>"},
            {"buttons", new KSelectButtonsDialog(camera),
             "<window draggable=\"true\" fullscreen=\"false\" height=\"350\" id=\"linkbuttonsdialog\" "
             "resizable=\"true\" title=\"Select Cameras\" type=\"dialog\" width=\"400\">",
             "<content id=\"linkbuttons\" title=\"\"><list",
             "<row buttonrow=\"true\"><button id=\"acceptcertbutton\" label=\"Ok\"/>"
             "<button id=\"declinecertbutton\" label=\"Cancel\"/></row></content></window>"},
        };
        for (Case const& c : cases) {
            // Takes ownership of the window the table made with new, one on each pass.
            std::unique_ptr<Window> const held(c.window);
            std::string const xml = window_fixture::xmlOf(*c.window);
            CHECK_CASE_EQUAL(c.name, 0u, xml.find(c.head));
            CHECK_CASE(c.name, xml.find(c.content) != std::string::npos);
            // The expected text runs to the closing window tag, so nothing may follow the button
            // row.
            CHECK_CASE(c.name, xml.find(c.buttons) != std::string::npos);
            // Opening asks for no right. The tests with a lost right below show that the
            // submission checks it.
            CHECK_CASE(c.name, c.window->rightsRequired().empty());
        }
    }

    TEST_FIXTURE(CameraFixture, TheReplaceDialogOffersTheIpCameraTypesWithTheFirstChosen)
    {
        open<ReplaceCameraDialog>(allRights, core.devices().getCamera(cameraName));
        WindowSelect const* const select = element<WindowSelect>("newType");
        REQUIRE CHECK(select != nullptr);
        std::vector<UString> expected;
        // Filtered by the IP camera category in registry order; the comparison below therefore
        // covers the order of the choices too.
        for (PeripheralFactory<dvrDevice> const& type : getSupportedDevices())
            if (type.category == dvr::DeviceCategory::IPCamera)
                expected.push_back(type.typeKey);
        std::vector<UString> offered;
        for (WindowSelect::Choice const& choice : select->choices())
            offered.push_back(choice.id);
        CHECK(offered == expected);
        // Guards the front() call in the next check, which is undefined on an empty vector.
        REQUIRE CHECK(!expected.empty());
        CHECK(select->selected() == std::vector<UString>{expected.front()});
    }

    TEST_FIXTURE(CameraFixture, ReplacingTakesOnlyAnOfferedOtherTypeWithTheRight)
    {
        // The row that succeeds stands last, because it turns the camera into a "netcam2" and the
        // others expect "netcam". A key that was not offered leaves the dialog open for another
        // choice, while choosing the present type or having lost the right closes it without a
        // change.
        struct Case {
            char const* name;
            char const* key;
            std::set<std::string> rights;
            char const* type;
            bool closed;
        } const cases[] = {
            {"the same type", "netcam", adjusting, "netcam", true},
            {"a board type", "board", adjusting, "netcam", false},
            {"a connection type", "client", adjusting, "netcam", false},
            {"an unknown key", "nosuch", adjusting, "netcam", false},
            {"the right gone", "netcam2", {"c_camsetup"}, "netcam", true},
            {"another IP type", "netcam2", adjusting, "netcam2", true},
        };
        for (Case const& c : cases) {
            // Fetches the camera from the core for each row, so the dialog works on the one
            // registered at that moment.
            auto& w = open<ReplaceCameraDialog>(allRights, core.devices().getCamera(cameraName));
            core.held = c.rights;
            submit({{u("newType"), u(c.key)}});
            // deviceType() dereferences this same lookup, so the test has to stop if the camera
            // has gone.
            REQUIRE CHECK_CASE(c.name, core.devices().getCamera(cameraName));
            CHECK_CASE_EQUAL(c.name, c.type, deviceType());
            CHECK_CASE_EQUAL(c.name, c.closed, w.isCloseRequested());
        }
    }

    TEST_FIXTURE(CameraFixture, TheAnalyserDialogOffersTheFourKinds)
    {
        open<AddAnalyzerDialog>(allRights, camera);
        WindowSelect const* const select = element<WindowSelect>("analytictype");
        REQUIRE CHECK(select != nullptr);
        std::vector<std::string> shown;
        for (WindowSelect::Choice const& choice : select->choices())
            shown.push_back(choice.id.getUTF8() + "=" + choice.label.getUTF8());
        // The additional parentheses are needed: braces do not shield commas from the
        // preprocessor, which would split the list into several macro arguments.
        CHECK((shown == std::vector<std::string>{"motiondetector=Motion detector", "motionanalyzer=Motion analyzer",
                                                 "tripwire=Alert line", "tamperdetector=Tampering detector"}));
        CHECK(select->selected() == std::vector<UString>{dvr::US("motiondetector")});
    }

    TEST_FIXTURE(CameraFixture, AnAnalyserIsMadeOnlyOfAnOfferedKindWithTheRight)
    {
        // An empty kind is treated like one that was not offered and keeps the dialog open,
        // whereas the device dialog closes on an empty choice. The analyser made in the last row
        // would appear in analyzers() for any row placed after it.
        struct Case {
            char const* name;
            char const* kind;
            std::set<std::string> rights;
            std::vector<std::string> made;
            bool closed;
        } const cases[] = {
            {"another object type", "internalbutton", adjusting, {}, false},
            {"no kind", "", adjusting, {}, false},
            {"the right gone", "tripwire", {"c_camsetup"}, {}, true},
            {"an alert line", "tripwire", adjusting, {"tripwire Alert line"}, true},
        };
        for (Case const& c : cases) {
            // The count of all objects catches what analyzers() cannot see: an "internalbutton"
            // made by a crafted kind is no analytics object.
            std::size_t const objects = core.getObjects()->size();
            auto& w = open<AddAnalyzerDialog>(allRights, camera);
            core.held = c.rights;
            submit({{u("analytictype"), u(c.kind)}});
            CHECK_CASE(c.name, analyzers() == c.made);
            CHECK_CASE_EQUAL(c.name, objects + c.made.size(), core.getObjects()->size());
            CHECK_CASE_EQUAL(c.name, c.closed, w.isCloseRequested());
        }
    }

    TEST_FIXTURE(CameraFixture, TheLinkDialogShowsTheLinkedButtonsAndWritesTheChoice)
    {
        UString const bell = addButton("Bell");
        UString const gate = addButton("Gate");
        UString const lamp = addButton("Lamp");
        // The stored list names two existing buttons and one id without an object. The dialog has
        // to show only real buttons, so "gone-button" must not appear among the choices.
        dvr::SerializableStringVector linked;
        linked.push_back(bell);
        linked.push_back(lamp);
        linked.push_back(dvr::US("gone-button"));
        camera->getSettingSet()->setSn(dvr::US("linkedinternalbuttons"), UString::fromUTF8(linked.serialize()));

        open<KSelectButtonsDialog>(allRights, camera);
        WindowMultiChoice* const list = element<WindowMultiChoice>("cameraslist");
        REQUIRE CHECK(list != nullptr);
        CHECK_EQUAL(200, list->height());
        std::vector<std::string> shown;
        for (WindowMultiChoice::Choice const& choice : list->choices())
            shown.push_back(choice.name.getUTF8() + (choice.selected ? "+" : "-"));
        // A plus marks a linked button and a minus one that is not linked: Bell and Lamp come from
        // the stored list, Gate does not.
        CHECK((shown == std::vector<std::string>{"Bell+", "Gate-", "Lamp+"}));

        // Links Gate and unlinks Bell in the open dialog; Lamp is left alone to show that an
        // untouched choice keeps its state.
        list->change({{dvr::US("id"), gate}, {dvr::US("selected"), dvr::US("1")}});
        list->change({{dvr::US("id"), bell}, {dvr::US("selected"), dvr::US("0")}});
        raise("acceptcertbutton", KEVT_CLICKED);
        CHECK(window->isCloseRequested());
        dvr::SerializableStringVector written;
        CHECK(written.deserialize(camera->getSettingSet()->getS(dvr::US("linkedinternalbuttons")).getUTF8()));
        // From Bell, Lamp and the missing id, adding Gate and dropping Bell leaves Gate and Lamp,
        // in the order of the list. The id without a button is not written back.
        CHECK((std::vector<UString>(written) == std::vector<UString>{gate, lamp}));
    }

    TEST_FIXTURE(CameraFixture, TheLinkDialogChangesNothingOnCancelOrWithoutTheRight)
    {
        UString const bell = addButton("Bell");
        // Stores the bare id instead of a serialized list, as the test only compares the text
        // before and after.
        camera->getSettingSet()->setSn(dvr::US("linkedinternalbuttons"), bell);
        // The cancel row holds the right needed to write, so only the button pressed can keep the
        // setting as it was; the other row accepts but lacks that right.
        struct Case {
            char const* name;
            char const* button;
            std::set<std::string> rights;
        } const cases[] = {
            {"cancel", "declinecertbutton", adjusting},
            {"the right gone", "acceptcertbutton", {"c_camsetup"}},
        };
        for (Case const& c : cases) {
            auto& w = open<KSelectButtonsDialog>(allRights, camera);
            // Makes a change that would be written on acceptance. Without it an unchanged setting
            // would prove nothing.
            element<WindowMultiChoice>("cameraslist")
                ->change({{dvr::US("id"), bell}, {dvr::US("selected"), dvr::US("0")}});
            core.held = c.rights;
            raise(c.button, KEVT_CLICKED);
            CHECK_CASE(c.name, w.isCloseRequested());
            // Compares the raw text, so even writing the same ids back in another form would fail.
            CHECK_CASE_EQUAL(c.name, bell.getUTF8(),
                             camera->getSettingSet()->getS(dvr::US("linkedinternalbuttons")).getUTF8());
        }
    }

    TEST_FIXTURE(CameraFixture, WithoutButtonsTheLinkDialogWritesAnEmptyList)
    {
        // The old text has to be replaced although there is nothing to choose, so accepting an
        // empty list still writes.
        camera->getSettingSet()->setSn(dvr::US("linkedinternalbuttons"), dvr::US("old"));
        open<KSelectButtonsDialog>(allRights, camera);
        CHECK(element<WindowMultiChoice>("cameraslist")->choices().empty());
        raise("acceptcertbutton", KEVT_CLICKED);
        dvr::SerializableStringVector written;
        written.deserialize(camera->getSettingSet()->getS(dvr::US("linkedinternalbuttons")).getUTF8());
        // Both readings of an empty list are accepted, no entries or a single empty one; what
        // matters is that "old" is gone.
        CHECK(written.empty() || (written.size() == 1 && written.front().empty()));
    }
}
