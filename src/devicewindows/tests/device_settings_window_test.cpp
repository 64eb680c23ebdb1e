// Tests of the device settings window over a real core: what it shows under each set of rights and
// for each category, the camera choices it keeps, the title after a rename made on another thread,
// the removal after the question, and the device-specific windows asked first.
#include "devicewindows/device_settings_window.h"

#include "devicewindows/tests/device_windows_fixture.h"
#include "editors/window_setting_set.h"
#include "testing/case_check.h"
#include "window/device_settings_window_creators.h"
#include "window/window_element_events.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <wx/event.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using dvr::UString;

// The page of the I/O devices whose name starts with "Special".
class SpecialDeviceWindow : public DeviceSettingsWindow {
public:
    using DeviceSettingsWindow::DeviceSettingsWindow;
};

// Declines by returning null, for an empty handle as well as for a label that doesn't begin with
// the prefix. `rfind` with position 0 can match only at the start: "Special panel" gives 0 and is
// accepted, "Relay unit" gives npos and is declined.
DeviceSettingsWindow* makeSpecialWindow(dvrSharedObject<dvrDevice> const& device)
{
    if (!device || device->getLabel().getUTF8().rfind("Special", 0) != 0)
        return nullptr;
    return new SpecialDeviceWindow(device);
}

// Declines every device. As it is registered ahead of the others, a lookup that stopped at the
// first creator, whatever it answered, would never reach the special window.
DeviceSettingsWindow* makeNoWindow(dvrSharedObject<dvrDevice> const&)
{
    return nullptr;
}

DeviceSettingsWindow* makeLateWindow(dvrSharedObject<dvrDevice> const& device)
{
    // Would accept every special device too: the creator added first must win.
    return device && device->getLabel().getUTF8().rfind("Special", 0) == 0 ? new DeviceSettingsWindow(device) : nullptr;
}

// Objects at namespace scope in one source file are initialized in the order they are written, so
// these three lines fix the order of the creators: the declining one, the special one, the late
// one. Reordering them changes what the last test proves.
DeviceSettingsWindowSubtypeAdder const s_noneAdder(&makeNoWindow);
DeviceSettingsWindowSubtypeAdder const s_specialAdder(&makeSpecialWindow);
DeviceSettingsWindowSubtypeAdder const s_lateAdder(&makeLateWindow);

// The base is constructed first, so the core is installed with every right held before the devices
// are added. On the way out these handles go before the base closes the window and restores the
// previous core.
struct DeviceFixture : CoreAndPage {
    DeviceFixture()
    {
        io = core.addDevice(dvr::US("devwinio"), UString());
        io->getSettingSet()->setSn(dvr::US("name"), dvr::US("Relay unit"));
        board = core.addDevice(dvr::US("board"), UString());
        link = core.addDevice(dvr::US("client"), UString());
        server = core.addDevice(dvr::US("devwinserver"), UString());
        // The ids are fixed so that the cameras can be fetched by them below; what `addDevice`
        // returns isn't needed here.
        core.addDevice(device_fixture::command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"}));
        core.addDevice(device_fixture::command("adddevice", {"netcam", "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"}));
        gate = core.devices().getCamera(dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        // Gate is added before Attic, so a camera list in order of adding would differ from the
        // list by label that a test expects.
        gate->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        attic = core.devices().getCamera(dvr::US("0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"));
        attic->getSettingSet()->setSn(dvr::US("name"), dvr::US("Attic"));
    }
    // Closes the window shown before and clears its dialogs and notices, so a reference from an
    // earlier call dangles once this is called again.
    DeviceSettingsWindow& show(dvrSharedObject<dvrDevice> const& device, std::set<std::string> const& rights)
    {
        return open<DeviceSettingsWindow>(rights, device);
    }

    // These handles keep the device objects usable after the core has removed them, which the
    // removal test relies on when it reads the name and shows the device again.
    dvrSharedObject<dvrDevice> io;
    dvrSharedObject<dvrDevice> board;
    dvrSharedObject<dvrDevice> link;
    dvrSharedObject<dvrDevice> server;
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> attic;
};

} // namespace

SUITE(DeviceSettingsWindow)
{
    TEST_FIXTURE(DeviceFixture, AnEmptyHandleLeavesThePageEmpty)
    {
        DeviceSettingsWindow& w = show({}, allRights);
        CHECK_EQUAL("devicesettings", w.id().getUTF8());
        CHECK(!w.isDialog() && w.rightsRequired().empty());
        CHECK(w.children().empty());
        CHECK(w.cameraLabels().empty() && w.cameraNames().empty());
        // Without a device there is no button to raise the event on, so both handlers are called
        // directly; neither may ask a question or post a notice.
        KWindowElementEvent click(KEVT_CLICKED, dvr::US("remove"));
        w.onRemoveClicked(click);
        w.onRemoveConfirmed(click);
        CHECK(page.dialogs.empty() && page.notices.empty());
    }

    TEST_FIXTURE(DeviceFixture, TheRightsAndTheCategoryDecideWhatIsShown)
    {
        // `remove` and `editor` state whether the button and the settings editor are expected. The
        // I/O rows vary the rights one at a time: "c_devsetup" brings the button, "c_devadjust"
        // the editor.
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice> device;
            std::set<std::string> rights;
            char const* icon;
            bool remove;
            bool editor;
        } const cases[] = {
            {"I/O device, all rights", io, allRights, "images/device.png", true, true},
            {"I/O device, adjusting only", io, {"c_devadjust"}, "images/device.png", false, true},
            {"I/O device, set-up only", io, {"c_devsetup"}, "images/device.png", true, false},
            {"I/O device, no right", io, {}, "images/device.png", false, false},
            {"capture board", board, allRights, "images/device.png", true, true},
            {"connection", link, allRights, "images/server.png", true, true},
            {"server of the recorder", server, allRights, "", true, true},
        };
        for (Case const& c : cases) {
            DeviceSettingsWindow& w = show(c.device, c.rights);
            // Ends the test on failure, because the next line dereferences the content.
            REQUIRE CHECK_CASE(c.name, w.content() != nullptr && w.children().size() == 1);
            WindowContent const& area = *w.content();
            CHECK_CASE_EQUAL(c.name, c.device->getLabel().getUTF8(), area.title().getUTF8());
            CHECK_CASE(c.name, !area.id().empty());
            CHECK_CASE_EQUAL(c.name, c.icon, area.icon().getUTF8());
            std::vector<std::string> kinds;
            for (WindowElement const* const child : area.children())
                kinds.push_back(child->name().getUTF8());
            // Builds the expected order of children: the button if allowed, the line break in
            // every case, then the editor if allowed. All rights give three entries, adjusting
            // only gives two, no right leaves just the line break.
            std::vector<std::string> expected;
            if (c.remove)
                expected.push_back("button");
            expected.push_back("linebreak");
            // The editor's element name is taken from the actual last child, so the comparison
            // checks only count and position here; the cast further down checks that this child
            // really is the settings editor.
            if (c.editor)
                expected.push_back(area.children().back()->name().getUTF8());
            CHECK_CASE(c.name, kinds == expected);
            CHECK_CASE_EQUAL(c.name, c.editor,
                             dynamic_cast<WindowSettingSet const*>(area.children().back()) != nullptr);
            WindowButton const* const remove = element<WindowButton>("remove");
            CHECK_CASE_EQUAL(c.name, c.remove, remove != nullptr);
            if (remove != nullptr)
                CHECK_CASE_EQUAL(c.name, "Remove...", remove->label().getUTF8());
        }
    }

    TEST_FIXTURE(DeviceFixture, TheCameraChoicesAreTheVisibleCamerasByLabel)
    {
        DeviceSettingsWindow& w = show(io, allRights);
        // The two lists run in parallel: index 0 is the "-" choice with an empty name, index 1
        // Attic, index 2 Gate. The extra parentheses keep the commas inside the braces from
        // splitting the macro's argument.
        CHECK((w.cameraLabels() == std::vector<UString>{dvr::US("-"), dvr::US("Attic"), dvr::US("Gate")}));
        CHECK((w.cameraNames() == std::vector<UString>{UString(), attic->getName(), gate->getName()}));
    }

    TEST_FIXTURE(DeviceFixture, ARenameOnAnotherThreadRetitlesOnceThePageRunsItsWork)
    {
        DeviceSettingsWindow& w = show(io, allRights);
        std::vector<std::string> titles;
        // Records only changes of the title, so other attributes modified on the content area
        // don't count.
        w.content()->Bind(wxEventTypeTag<wxEvent>(KEVT_MODIFIED), [&titles, &w](wxEvent& event) {
            if (auto const* const modified = dynamic_cast<KWindowElementModifiedEvent const*>(&event))
                if (modified->attribute == dvr::US("title"))
                    titles.push_back(w.content()->title().getUTF8());
        });
        // Joining at once makes the change complete before the queue runs. This setting isn't the
        // name, so running the queued work must not send a title event.
        std::thread([this] { io->getSettingSet()->setSn(dvr::US("ID"), dvr::US("4")); }).join();
        page.queue.runPending();
        CHECK(titles.empty());
        std::thread([this] { io->getSettingSet()->setSn(dvr::US("name"), dvr::US("Door relays")); }).join();
        // The rename is already done, but the old title stands until the page runs its queue: the
        // other thread doesn't touch the window itself.
        CHECK_EQUAL("Relay unit", w.content()->title().getUTF8());
        page.queue.runPending();
        // Comparing the whole list also fails if the title were sent twice.
        CHECK(titles == std::vector<std::string>{"Door relays"});
    }

    TEST_FIXTURE(DeviceFixture, RemovingAsksFirstAndActsOnlyWithTheRightAtTheAnswer)
    {
        DeviceSettingsWindow& w = show(io, allRights);
        raise("remove", KEVT_CLICKED);
        ConfirmDialog const* const question = page.lastDialog<ConfirmDialog>();
        REQUIRE CHECK(question != nullptr);
        CHECK_EQUAL("confirmdeviceremove", question->id().getUTF8());
        CHECK_EQUAL("Remove device Relay unit?", question->title().getUTF8());
        CHECK(core.devices().getDevice(io->getName()));

        // Rights are changed directly in the core, since `show` would rebuild the window and
        // discard the open question. "c_devsetup", which let the button appear, is now gone; the
        // two rights left must not be enough to remove the device.
        core.held = {"c_devadjust", "c_camsetup"};
        confirmLastDialog();
        CHECK(core.devices().getDevice(io->getName()));
        CHECK(page.notices.empty());
        CHECK(!w.isCloseRequested());
    }

    TEST_FIXTURE(DeviceFixture, AConfirmedRemovalRemovesTheDeviceOrSaysItIsGone)
    {
        DeviceSettingsWindow& w = show(io, allRights);
        raise("remove", KEVT_CLICKED);
        confirmLastDialog();
        CHECK(!core.devices().getDevice(io->getName()));
        // The page's record marks a success notice with "+" and a failure with "-". The label
        // still appears in the text although the device has left the core.
        CHECK(page.notices == std::vector<std::string>{"+Device Relay unit removed successfully."});
        CHECK(w.isCloseRequested());

        // Removed by someone else meanwhile: the page stays.
        DeviceSettingsWindow& again = show(io, allRights);
        raise("remove", KEVT_CLICKED);
        confirmLastDialog();
        // Showing the window again cleared the earlier success notice, so the list holds only this
        // failure.
        CHECK(page.notices == std::vector<std::string>{"-Failed to remove Relay unit."});
        CHECK(!again.isCloseRequested());
    }

    TEST_FIXTURE(DeviceFixture, TheFirstCreatorThatAcceptsTheDeviceMakesItsWindow)
    {
        dvrSharedObject<dvrDevice> const special = core.addDevice(dvr::US("devwinio"), UString());
        // The name must be set before `create` is called, because the creators judge the label at
        // that moment.
        special->getSettingSet()->setSn(dvr::US("name"), dvr::US("Special panel"));
        std::unique_ptr<DeviceSettingsWindow> const ofKind(DeviceSettingsWindow::create(special));
        // Had the late creator been asked first, the result would be a plain
        // `DeviceSettingsWindow` and this cast would give null.
        CHECK(dynamic_cast<SpecialDeviceWindow*>(ofKind.get()) != nullptr);
        CHECK(ofKind->device() == special);
        // "Relay unit" is declined by all three creators, and `create` must still return a window,
        // the general one.
        std::unique_ptr<DeviceSettingsWindow> const generic(DeviceSettingsWindow::create(io));
        REQUIRE CHECK(generic != nullptr);
        CHECK(dynamic_cast<SpecialDeviceWindow*>(generic.get()) == nullptr);
        CHECK(generic->device() == io);
    }
}
