// Tests of the camera settings window over a real core: what it offers for an IP camera, a capture
// board's camera and a remote recorder's camera under each set of rights, the mask choice, the action
// dialogs, the title after a rename made on another thread, and the confirmed removal.
#include "devicewindows/network_camera_settings_window.h"

#include "core/tests/core_device_fixture.h"
#include "devicewindows/camera_action_dialogs.h"
#include "editors/tests/editors_fixture.h"
#include "editors/window_setting_set.h"
#include "testing/case_check.h"
#include "window/window_camera_panel.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "windows/confirm_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::UString;

// A core whose login holds exactly the rights in `held`, for the window and the console alike.
class RightsCore : public dvrCore {
public:
    using dvrCore::dvrCore;
    using dvrCore::hasRights;
    // Reads the set on each call, so a test can change the rights between a question and its
    // answer. The using declaration above keeps the base class's other overloads visible, which
    // this override would otherwise hide.
    bool hasRights(UString const& right) const override { return held.count(right.getUTF8()) != 0; }
    std::set<std::string> held;
};

// A connection to another recorder, outside the core; its camera is shown only.
class RemoteDevice : public dvrDevice {
public:
    // The virtual base dvrObject has to be initialised by this class itself, as the most derived
    // one.
    RemoteDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    // The same key is registered in windowTypes() with the Remote category, which is how a lookup
    // by type finds that this is another recorder.
    UString getType() const override { return dvr::US("camwinremote"); }
};

class RemoteCamera : public dvrCamera {
public:
    // The device may be null: the dome test and the refused removal use a camera that belongs to
    // no device at all.
    explicit RemoteCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device)
    {
        // Gives the camera a known label, which the expected titles and the failure notice rely
        // on.
        getSettingSet()->setSn(dvr::US("name"), dvr::US("Branch camera"));
    }
    // Called here so that virtual calls made during deinit() still reach this class.
    ~RemoteCamera() override { deinit(); }
    UString getType() const override { return dvr::US("camwinremote"); }
};

// The device types of the core, registered for the window's category lookup as well.
DeviceTypeList const& windowTypes()
{
    // The lambda runs once, on the first call. The list then lives until the program ends, so
    // fixtures can keep a reference to it.
    static DeviceTypeList const types = [] {
        DeviceTypeList list = device_fixture::types();
        list.push_back({0, "camwinremote", "Recorder", nullptr, nullptr, nullptr, dvr::Cameraness::NotCamera,
                        dvr::DeviceCategory::Remote});
        // Registers only keys the registry does not know yet, so types registered earlier in the
        // same test program are not registered a second time.
        for (PeripheralFactory<dvrDevice> const& type : list)
            if (getDeviceType(type.typeKey) == nullptr)
                registerDeviceType(type);
        return list;
    }();
    return types;
}

// In the table of cases below, c_camadjust brings the brush, the mask choice, the camera buttons
// and the editor, and c_camsetup brings removal. No case grants c_devsetup alone.
std::set<std::string> const everyRight{"c_camadjust", "c_camsetup", "c_devsetup"};

// Puts its own core in g_core for the length of a test and restores the previous one afterwards.
// The base class is set up before the members and outlives them, so the core services are
// installed while the core exists.
struct WindowFixture : private core_fixture::CoreServicesInstalled {
    // The old pointer is saved in the initialiser list, before the body replaces g_core.
    WindowFixture() : previous(g_core)
    {
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        g_core = &core;
        // The set starts empty, which denies all rights, so they are granted before the devices
        // and cameras are added.
        core.held = everyRight;
        // Added before its camera, because the addcamera command names the board by the name the
        // core gave it.
        dvrSharedObject<dvrDevice> const board = core.addDevice(dvr::US("board"), UString());
        core.addCamera(device_fixture::command("addcamera", {board->getName().getUTF8(), "0", "boardcam"}));
        boardCamera = core.devices().getCamera(dvr::US("boardcam"));
        boardCamera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Yard"));
        core.addDevice(device_fixture::command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"}));
        // The id given to the netcam device also finds its camera, so no separate addcamera
        // command is needed.
        ipCamera = core.devices().getCamera(dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        ipCamera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door"));
    }
    ~WindowFixture()
    {
        // The window is withdrawn and destroyed while g_core still points at the core it was built
        // on. Only then is the old pointer restored.
        close();
        g_core = previous;
    }
    // A copy would restore g_core a second time in its destructor, and its core reference would
    // still point into the original fixture.
    WindowFixture(WindowFixture const&) = delete;
    WindowFixture& operator=(WindowFixture const&) = delete;

    // Replaces any window that is still open. The rights are set before the window is built, so
    // its contents reflect them. The returned reference is valid until the next open() or close().
    NetworkCameraSettingsWindow& open(dvrSharedObject<dvrCamera> const& camera, std::set<std::string> const& rights)
    {
        close();
        core.held = rights;
        window = std::make_unique<NetworkCameraSettingsWindow>(camera);
        page.present(*window);
        return *window;
    }
    // Does no harm when nothing is open. The page lets go of the window before it is destroyed,
    // and the dialogs are cleared so that counts and indexes start from zero for the next window.
    // Notices are not cleared.
    void close()
    {
        if (window)
            page.withdraw(*window);
        window.reset();
        page.dialogs.clear();
    }
    template <typename T> T* element(char const* id) const
    {
        // Null means either that no such element exists or that it has another type, so the tests
        // can use it to check that something is not offered. A window must be open.
        return dynamic_cast<T*>(window->element(UString::fromUTF8(id)));
    }
    // Raises a browser event of the type on the element, with the value.
    void raise(char const* id, wxEventType type, char const* value = "")
    {
        // An element that was not offered stops the test here, before it is dereferenced.
        WindowElement* const target = window->element(UString::fromUTF8(id));
        REQUIRE CHECK(target != nullptr);
        KWindowElementEvent event(type, UString::fromUTF8(id));
        event.setValue(UString::fromUTF8(value));
        // ProcessEvent runs the handlers before it returns, so their effects can be checked on the
        // next line.
        target->ProcessEvent(event);
    }
    // Clicks "remove" and answers the question with yes.
    void removeAndConfirm()
    {
        raise("remove", KEVT_CLICKED);
        // Exactly one dialog is expected, so this must be called with none open, as is the case
        // right after open().
        REQUIRE CHECK_EQUAL(1u, page.dialogs.size());
        KWindowEvent confirmed(KEVT_CONFIRMED, page.dialogs.back().get());
        // The dialog handles its own confirmation, just as if the question had been answered with
        // yes.
        page.dialogs.back()->ProcessEvent(confirmed);
    }

    DeviceTypeList const& types = windowTypes();
    dvrSettingSet globals;
    // The core takes the addresses of globals and types, so both are declared above it: members
    // are built in this order and destroyed in the reverse one.
    core_fixture::HeapHeld<RightsCore> const heldCore{&globals, std::nullopt, &types};
    RightsCore& core = heldCore.object();
    dvrCore* const previous;
    dvrSharedObject<dvrCamera> boardCamera;
    dvrSharedObject<dvrCamera> ipCamera;
    editors_fixture::Page page;
    // Declared last so that it is destroyed first, before the page and the camera handles.
    std::unique_ptr<NetworkCameraSettingsWindow> window;
};

} // namespace

SUITE(NetworkCameraSettingsWindow)
{
    TEST_FIXTURE(WindowFixture, AnEmptyHandleLeavesTheWindowEmpty)
    {
        // Even with all rights the window has nothing to build without a camera. It keeps its id
        // but has no content and no panel.
        NetworkCameraSettingsWindow& w = open({}, everyRight);
        CHECK_EQUAL("networkcamerasettings", w.id().getUTF8());
        CHECK(!w.isDialog());
        CHECK(w.children().empty());
        CHECK(w.cameraPanel() == nullptr);
    }

    TEST_FIXTURE(WindowFixture, TheCameraAndTheRightsDecideWhatIsOffered)
    {
        dvrSharedObject<RemoteDevice> const peer(new RemoteDevice);
        dvrSharedObject<dvrCamera> const remoteCamera(new RemoteCamera(&*peer));
        std::set<std::string> const adjustOnly{"c_camadjust"};
        std::set<std::string> const setupOnly{"c_camsetup"};
        struct Case {
            char const* name;
            dvrSharedObject<dvrCamera> camera;
            std::set<std::string> rights;
            // Follows the adjusting right whatever the kind of camera; without it the panel stays
            // in Simple mode.
            bool brush;
            // Needs both the adjusting right and an IP camera: the board's and the remote camera
            // have no mask choice even with all rights.
            bool maskRow;
            // One flag for three buttons, which appear or stay away together under the same
            // conditions as the mask choice.
            bool cameraButtons;
            // Needs the set-up right and a camera of this recorder. A remote camera never gets the
            // button in these cases, even with all rights.
            bool remove;
            // The settings editor is a second child of the window, present whenever the adjusting
            // right is held.
            bool editor;
        } const cases[] = {
            {"IP camera, all rights", ipCamera, everyRight, true, true, true, true, true},
            {"IP camera, adjusting only", ipCamera, adjustOnly, true, true, true, false, true},
            {"IP camera, set-up only", ipCamera, setupOnly, false, false, false, true, false},
            {"IP camera, no right", ipCamera, {}, false, false, false, false, false},
            {"board camera, all rights", boardCamera, everyRight, true, false, false, true, true},
            {"remote camera, all rights", remoteCamera, everyRight, true, false, false, false, true},
            {"remote camera, set-up only", remoteCamera, setupOnly, false, false, false, false, false},
        };
        for (Case const& c : cases) {
            NetworkCameraSettingsWindow& w = open(c.camera, c.rights);
            REQUIRE CHECK_CASE(c.name, w.cameraPanel() != nullptr && w.content() != nullptr);
            CHECK_CASE_EQUAL(c.name, c.camera->getLabel().getUTF8(), w.content()->title().getUTF8());
            CHECK_CASE_EQUAL(c.name, "/images/camera.png", w.content()->icon().getUTF8());
            CHECK_CASE(c.name, element<WindowCameraPanel>("camerapanel") == w.cameraPanel());
            CHECK_CASE_EQUAL(c.name, c.brush ? WindowCameraPanel::Brush : WindowCameraPanel::Simple,
                             w.cameraPanel()->mode());
            CHECK_CASE_EQUAL(c.name, c.maskRow, element<WindowSelect>("cameramasktype") != nullptr);
            // The row is there in each case, even for a login without any right, where none of the
            // buttons checked below is in it.
            REQUIRE CHECK_CASE(c.name, element<WindowRow>("buttonrow") != nullptr);
            CHECK_CASE(c.name, !element<WindowRow>("buttonrow")->buttonRow);
            for (char const* const button : {"replace", "addanalyzerbutton", "linkinternalbuttonsbutton"})
                CHECK_CASE_EQUAL(c.name + std::string(" ") + button, c.cameraButtons,
                                 element<WindowButton>(button) != nullptr);
            CHECK_CASE_EQUAL(c.name, c.remove, element<WindowButton>("remove") != nullptr);
            CHECK_CASE_EQUAL(c.name, c.editor ? 2u : 1u, w.children().size());
            // The size is tested again because a failed CHECK does not stop the test, and back()
            // would then return the wrong child.
            if (c.editor && w.children().size() == 2) {
                auto const* const settings = dynamic_cast<WindowContent const*>(w.children().back());
                REQUIRE CHECK_CASE(c.name, settings != nullptr && settings->children().size() == 1);
                CHECK_CASE(c.name, settings->borderless);
                CHECK_CASE(c.name, dynamic_cast<WindowSettingSet const*>(settings->children().front()) != nullptr);
            }
        }
    }

    TEST_FIXTURE(WindowFixture, ACameraWithADomeShowsThePtzIcon)
    {
        // A camera without a device is enough here, because the icon depends on the camera's own
        // settings.
        dvrSharedObject<dvrCamera> const dome(new RemoteCamera(nullptr));
        dvrSettingSet& settings = *dome->getSettingSet();
        // The setting is added only if the camera does not already have it, so the line below has
        // something to write to in both cases.
        if (!settings.has(dvr::US("dometype")))
            settings.addHidden(dvr::US("dometype"), DVR_VALUE_STRING);
        settings.setSn(dvr::US("dometype"), dvr::US("pelcod"));
        // Opened with no rights at all: the icon depends on the dome setting and not on what the
        // login may do.
        CHECK_EQUAL("/images/ptz.png", open(dome, {}).content()->icon().getUTF8());
    }

    TEST_FIXTURE(WindowFixture, TheMaskChoicePicksThePaintedMask)
    {
        open(ipCamera, everyRight);
        WindowSelect* const select = element<WindowSelect>("cameramasktype");
        REQUIRE CHECK(select != nullptr);
        // Stops here if the number of choices differs, as the lines below index both of them.
        REQUIRE CHECK_EQUAL(2u, select->choices().size());
        CHECK_EQUAL("nomotiondetectionarea", select->choices()[0].id.getUTF8());
        CHECK_EQUAL("Area where motion detection is disabled", select->choices()[0].label.getUTF8());
        CHECK_EQUAL("highsensmotiondetectionarea", select->choices()[1].id.getUTF8());
        CHECK_EQUAL("Alternative motion detection area", select->choices()[1].label.getUTF8());
        // Neither mask is preselected, so the page shows no choice until one is made.
        CHECK(select->selected().empty());

        // A reference to the live panel, so each check reads the colour after the event just
        // raised.
        WindowCameraPanel const& panel = *window->cameraPanel();
        raise("cameramasktype", KEVT_CHANGED, "highsensmotiondetectionarea");
        CHECK_EQUAL("#ff2323", panel.maskColor().getUTF8());
        // Going back to the other colour also prepares the last check: the panel is at #3367d5
        // when the unknown value arrives, so #ff2323 there cannot be left over from earlier.
        raise("cameramasktype", KEVT_CHANGED, "nomotiondetectionarea");
        CHECK_EQUAL("#3367d5", panel.maskColor().getUTF8());
        raise("cameramasktype", KEVT_CHANGED, "anything else");
        // A value that is not one of the choices gives the same colour as the alternative area; of
        // the values tried here, only "nomotiondetectionarea" gives #3367d5.
        CHECK_EQUAL("#ff2323", panel.maskColor().getUTF8());
    }

    TEST_FIXTURE(WindowFixture, TheCameraButtonsOpenTheirDialogsOnTheCamera)
    {
        open(ipCamera, everyRight);
        raise("replace", KEVT_CLICKED);
        raise("addanalyzerbutton", KEVT_CLICKED);
        raise("linkinternalbuttonsbutton", KEVT_CLICKED);
        // The page keeps the dialogs in the order they were opened, so the indexes below match the
        // order of the three clicks.
        REQUIRE CHECK_EQUAL(3u, page.dialogs.size());
        auto const* const replace = dynamic_cast<ReplaceCameraDialog const*>(page.dialogs[0].get());
        auto const* const analyzer = dynamic_cast<AddAnalyzerDialog const*>(page.dialogs[1].get());
        auto const* const buttons = dynamic_cast<KSelectButtonsDialog const*>(page.dialogs[2].get());
        REQUIRE CHECK(replace != nullptr && analyzer != nullptr && buttons != nullptr);
        CHECK(replace->camera() == ipCamera && replace->isDialog());
        CHECK(analyzer->camera() == ipCamera && analyzer->isDialog());
        CHECK(buttons->camera() == ipCamera && buttons->isDialog());
    }

    TEST_FIXTURE(WindowFixture, ARenameOnAnotherThreadRetitlesOnceThePageRunsItsWork)
    {
        NetworkCameraSettingsWindow& w = open(ipCamera, everyRight);
        std::vector<std::string> titles;
        // The event type is known only as a plain wxEventType, and the tag gives Bind the event
        // class to go with it. The handler then sorts out the events itself with a cast.
        w.content()->Bind(wxEventTypeTag<wxEvent>(KEVT_MODIFIED), [&titles, &w](wxEvent& event) {
            // Modifications of other attributes are ignored. The title is read when the event
            // arrives, so the list holds the new text.
            if (auto const* const modified = dynamic_cast<KWindowElementModifiedEvent const*>(&event))
                if (modified->attribute == dvr::US("title"))
                    titles.push_back(w.content()->title().getUTF8());
        });
        // Joined at once, so the change is complete before the test goes on and the outcome does
        // not depend on timing. What remains is only work queued for the page.
        std::thread([this] {
            ipCamera->getSettingSet()->setSn(dvr::US("stream"), dvr::US("rtsp://127.0.0.1/other"));
        }).join();
        page.queue.runPending();
        // Changing a setting other than the name must not raise a title event, even after the
        // queue has run.
        CHECK(titles.empty());

        std::thread([this] { ipCamera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Back door")); }).join();
        // The setting is already changed but the title is still the old one: the other thread does
        // not touch the window, it leaves the work to the page's queue.
        CHECK_EQUAL("Front door", w.content()->title().getUTF8());
        page.queue.runPending();
        // Exactly one entry, so a single rename retitles the window once.
        CHECK(titles == std::vector<std::string>{"Back door"});
    }

    TEST_FIXTURE(WindowFixture, RemovingAsksFirstAndActsOnlyWithTheRightAtTheAnswer)
    {
        NetworkCameraSettingsWindow& w = open(ipCamera, everyRight);
        raise("remove", KEVT_CLICKED);
        REQUIRE CHECK_EQUAL(1u, page.dialogs.size());
        auto const* const question = dynamic_cast<ConfirmDialog const*>(page.dialogs[0].get());
        REQUIRE CHECK(question != nullptr);
        CHECK_EQUAL("confirmcameraremove", question->id().getUTF8());
        CHECK_EQUAL("Remove camera Front door?", question->title().getUTF8());
        // Asking alone must not remove anything.
        CHECK(core.devices().getCamera(ipCamera->getName()));

        // The right is taken away while the question is open. This is why the test builds the
        // confirmation itself instead of using removeAndConfirm(), which leaves no gap between
        // click and answer.
        core.held = {"c_camadjust"};
        KWindowEvent confirmed(KEVT_CONFIRMED, page.dialogs[0].get());
        page.dialogs[0]->ProcessEvent(confirmed);
        CHECK(core.devices().getCamera(ipCamera->getName()));
        // A missing right is met with silence: neither a success nor a failure notice, and the
        // window stays open.
        CHECK(page.notices.empty());
        CHECK(!w.isCloseRequested());
    }

    TEST_FIXTURE(WindowFixture, AConfirmedRemovalRemovesTheCameraAndSaysSo)
    {
        struct Case {
            char const* name;
            dvrSharedObject<dvrCamera> camera;
            char const* notice;
        } const cases[] = {
            {"an IP camera", ipCamera, "+Camera Front door removed successfully."},
            {"a board's camera", boardCamera, "+Camera Yard removed successfully."},
        };
        for (Case const& c : cases) {
            // Copied before the removal, so that the core can be asked for the same name
            // afterwards.
            UString const name = c.camera->getName();
            NetworkCameraSettingsWindow& w = open(c.camera, everyRight);
            // Opening a window does not clear the notices, so the second case would otherwise see
            // the first one's as well.
            page.notices.clear();
            removeAndConfirm();
            CHECK_CASE(c.name, !core.devices().getCamera(name));
            REQUIRE CHECK_CASE_EQUAL(c.name, 1u, page.notices.size());
            CHECK_CASE_EQUAL(c.name, c.notice, page.notices[0]);
            // After a successful removal the window asks to be closed, as its camera no longer
            // exists in the core.
            CHECK_CASE(c.name, w.isCloseRequested());
        }
    }

    TEST_FIXTURE(WindowFixture, ARemovalTheCoreRefusesSaysSoAndKeepsTheWindow)
    {
        // A camera the core does not hold: nothing of its name can be removed.
        dvrSharedObject<dvrCamera> const stray(new RemoteCamera(nullptr));
        // All rights are held, so the refusal below comes from the core and not from a missing
        // right.
        NetworkCameraSettingsWindow& w = open(stray, everyRight);
        removeAndConfirm();
        // Failure notices begin with a minus where the successful removals above begin with a
        // plus.
        CHECK(page.notices == std::vector<std::string>{"-Failed to remove Branch camera."});
        CHECK(!w.isCloseRequested());
    }
}
