// Tests of the point-of-sale page and its dialogs over a real core and test feed devices: their XML,
// the add dialog's hint and its checks of the typed id, the select following the manager's news (once
// the main loop dispatched it and the page ran its queue) on every page of the feed, the removal of the
// cash register the question named, the cameras ticked before OK, and the right asked again when a
// change is applied.
#include "devicewindows/device_settings_window_pos.h"

#include "core/device_commands.h"
#include "devicewindows/cash_register_dialogs.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "objects/setting_set.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_device.h"
#include "pos/pos_remote_manager.h"
#include "pos/pos_udp_server.h"
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"
#include "windows/confirm_dialog.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

// A manager whose cash registers may not be removed.
class KeepingManager : public POSAbstractManager {
public:
    // No database here either: the cash registers of this manager exist only in memory for the
    // length of a test.
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

// A UDP feed, with "idtype" when it is given one.
class UdpFeed : public POSUDPServer {
public:
    // An absent "idtype" and one with an unfamiliar value are different cases: nullopt leaves the
    // setting undeclared, and the add dialog then shows its general hint instead of the one about
    // an IP address.
    UdpFeed(dvrSharedObject<POSAbstractManager> const& manager, std::optional<char const*> idType)
        : dvrObject(nullptr), POSUDPServer(nullptr, manager)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("name"), dvr::US("Tills"));
        if (idType) {
            getSettingSet()->addHidden(dvr::US("idtype"), DVR_VALUE_STRING);
            getSettingSet()->setSn(dvr::US("idtype"), u(*idType));
        }
    }
    UString getType() const override { return dvr::US("devwinudpfeed"); }
};

// A feed of another kind.
class OtherFeed : public POSAbstractServer {
public:
    // Takes its manager from outside, so a test decides whether the feed shares one and whether
    // cash registers can be removed. As in the other feeds, the virtual base dvrObject is
    // initialised here, by the most derived class.
    explicit OtherFeed(dvrSharedObject<POSAbstractManager> const& manager)
        : dvrObject(nullptr), POSAbstractServer(nullptr, manager)
    {
    }
    UString getType() const override { return dvr::US("devwinfeed"); }
};

// What the page offers, in display order. Together with idsOf(), which asks the manager, it shows
// whether a page has caught up with its manager yet.
std::vector<std::string> registerIdsOf(WindowSelect const& select)
{
    std::vector<std::string> ids;
    for (WindowSelect::Choice const& choice : select.choices())
        ids.push_back(choice.id.getUTF8());
    return ids;
}

// Each id ends with a semicolon, so an id with a trailing blank stays visible: "1234 ;" is not
// "1234;".
std::string idsOf(POSAbstractManager const& manager)
{
    std::string ids;
    for (dvrSharedObject<POSDevice> const& device : manager.devices())
        ids += device->id().getUTF8() + ";";
    return ids;
}

// Holds a feed with two cash registers that can be removed, a manager that keeps its own, and two
// cameras. A change reaches a page in two steps: deliver() dispatches the manager's news, and
// page.queue.runPending() lets the page act on it.
struct PosFixture : CoreAndPage {
    PosFixture()
    {
        core.addDevice(device_fixture::command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"}));
        core.addDevice(device_fixture::command("adddevice", {"netcam", "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"}));
        gate = core.devices().getCamera(dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        gate->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        attic = core.devices().getCamera(dvr::US("0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"));
        attic->getSettingSet()->setSn(dvr::US("name"), dvr::US("Attic"));
        for (char const* id : {"10.0.0.7", "10.0.0.9"})
            removable->addDevice(new POSDevice(u(id)));
        // Dispatches the news of these two additions now, before any page exists, so that a later
        // deliver() carries only what the test itself changed.
        deliver();
    }
    DeviceSettingsWindow_pos& show(dvrSharedObject<dvrDevice> const& device, std::set<std::string> const& rights)
    {
        return open<DeviceSettingsWindow_pos>(rights, device);
    }
    WindowSelect& select() const { return *element<WindowSelect>("posdeviceselect"); }
    // The managers' queued news, dispatched as the main loop does; the pages' refreshes wait for their
    // page's queue all the same.
    static void deliver()
    {
        // Without an application object there is no event queue to work through, and the call does
        // nothing.
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
    }
    // The last dialog, presented so that its notices and requests reach the page.
    template <typename T> T& lastDialog()
    {
        // The result is dereferenced unchecked: the test must have raised a dialog of type T
        // first. Tests that expect no dialog look at page.dialogs instead.
        T* const dialog = page.lastDialog<T>();
        page.present(*dialog);
        return *dialog;
    }

    // Declared before feed, whose initialiser takes this manager; members are built in the order
    // of declaration, so the two must not change places.
    dvrSharedObject<POSAbstractManager> const removable{new POSSimpleRemoteManager};
    dvrSharedObject<POSAbstractManager> const keeping{new KeepingManager};
    dvrSharedObject<dvrDevice> const feed{new UdpFeed(removable, "ipaddress")};
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> attic;
};

} // namespace

SUITE(PointOfSaleWindow)
{
    TEST_FIXTURE(PosFixture, TheCashRegistersSectionFollowsTheGenericPage)
    {
        // The first cash register is selected without anyone choosing it, and only the selected
        // choice carries the attribute.
        std::string const select = "<select id=\"posdeviceselect\">"
                                   "<choice id=\"10.0.0.7\" label=\"10.0.0.7\" selected=\"true\"/>"
                                   "<choice id=\"10.0.0.9\" label=\"10.0.0.9\"/></select>";
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice> device;
            std::string row;
        } const cases[] = {
            {"removable", feed,
             select + "<button id=\"setposdevicecameras\" label=\"Set cameras...\"/>"
                      "<button id=\"removeposdevice\" label=\"Remove cash register...\"/>"},
            {"kept, empty", dvrSharedObject<dvrDevice>(new OtherFeed(keeping)),
             "<select id=\"posdeviceselect\"/><button id=\"setposdevicecameras\" label=\"Set cameras...\"/>"},
        };
        // The second case has no cash registers and a manager that does not let them go: the
        // select is empty, the remove button is missing, and the button for cameras stays.
        for (Case const& c : cases) {
            DeviceSettingsWindow_pos& w = show(c.device, allRights);
            CHECK_CASE_EQUAL(c.name, "devicesettings", w.id().getUTF8());
            CHECK_CASE(c.name, !w.isDialog() && w.rightsRequired().empty());
            REQUIRE CHECK_CASE_EQUAL(c.name, 2u, w.children().size());
            CHECK_CASE_EQUAL(c.name, c.device->getLabel().getUTF8(), w.content()->title().getUTF8());
            CHECK_CASE_EQUAL(c.name,
                             "<content id=\"cashregisters\" title=\"Cash registers\"><list>"
                             "<button id=\"addcashregister\" label=\"Add...\"/><row>" +
                                 c.row + "</row></list></content>",
                             window_fixture::xmlOf(*w.children().back()));
        }
        // A device that is no feed shows the generic page alone.
        dvrSharedObject<dvrDevice> const io = core.addDevice(dvr::US("devwinio"), UString());
        // The page is built directly over a device that its creator would turn down. It must cope
        // without a manager: one child, no section for cash registers, and an empty selected id.
        DeviceSettingsWindow_pos& plain = show(io, allRights);
        CHECK_EQUAL(1u, plain.children().size());
        CHECK(creator_DeviceSettingsWindow_pos(io) == nullptr);
        CHECK(plain.selectedId().empty());
    }

    TEST_FIXTURE(PosFixture, TheAddDialogsHintSaysWhatTheIdIs)
    {
        // A new manager per feed, so that the feeds in the table share no state.
        auto manager = [] { return dvrSharedObject<POSAbstractManager>(new KeepingManager); };
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice> device;
            char const* hint;
        } const cases[] = {
            {"by port", dvrSharedObject<dvrDevice>(new UdpFeed(manager(), "port")),
             "The name should be the UDP port where the cash register is sending its data."},
            {"by address", dvrSharedObject<dvrDevice>(new UdpFeed(manager(), "ipaddress")),
             "The name should be the IP address of the cash register."},
            {"any other way", dvrSharedObject<dvrDevice>(new UdpFeed(manager(), "serial")),
             "The name should be the IP address of the cash register."},
            {"udp without idtype", dvrSharedObject<dvrDevice>(new UdpFeed(manager(), std::nullopt)),
             "Enter cash register name"},
            {"another feed", dvrSharedObject<dvrDevice>(new OtherFeed(manager())), "Enter cash register name"},
        };
        // The hint depends on the feed's class first and its "idtype" second. "port" has a text of
        // its own, any other value gets the one about the IP address, and a feed without the
        // setting or of another class gets the general one.
        for (Case const& c : cases) {
            show(c.device, allRights);
            raise("addcashregister", KEVT_CLICKED);
            auto* const dialog = page.lastDialog<AddCashRegisterDialog>();
            REQUIRE CHECK_CASE(c.name, dialog != nullptr);
            CHECK_CASE((dialog->rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Setup}), c.name);
            // Only the hint varies between the cases; the rest of the dialog, from its size to its
            // buttons, has to be identical for each feed.
            CHECK_CASE_EQUAL(
                c.name,
                std::string("<window draggable=\"true\" fullscreen=\"false\" height=\"200\" "
                            "id=\"addcashregisterdialog\" resizable=\"true\" title=\"Add cash register\" "
                            "type=\"dialog\" width=\"400\"><content id=\"addcashregister\" title=\"\">"
                            "<list><text text=\"") +
                    c.hint +
                    "\" type=\"normal\"/><textinput id=\"cashregistername\" label=\"\" placeholder=\"\" "
                    "silent=\"true\" size=\"20\" value=\"\"/></list><row buttonrow=\"true\">"
                    "<button controltype=\"submit\" id=\"ok\" label=\"OK\"/>"
                    "<button controltype=\"close\" id=\"cancel\" label=\"Cancel\"/></row></content></window>",
                window_fixture::xmlOf(*dialog));
        }
        // Without a manager the dialog is empty, and a submission does nothing at all.
        AddCashRegisterDialog empty{dvrSharedObject<POSAbstractManager>()};
        CHECK(empty.children().empty());
        // The event is made by hand because the empty dialog has no form to submit. It must not
        // ask to be closed either, whereas a dialog with a manager closes after a submission.
        KWindowElementContainerEvent submitted(KEVT_SUBMITTED, nullptr);
        empty.onSubmitted(submitted);
        CHECK(!empty.isCloseRequested());
    }

    TEST_FIXTURE(PosFixture, TheAddDialogTakesTheIdAsTypedAndClosesAfterEachSubmission)
    {
        // The notice has three states: an empty string means the id is added, a text means it is
        // refused with that notice, and nullptr means it is refused without a word because the
        // right is missing.
        struct Case {
            char const* typed;
            std::set<std::string> rights;
            char const* notice; // empty: added
        } const cases[] = {
            {"1234", allRights, ""},
            {"1234 ", allRights, ""},
            {"Till", allRights, ""},
            {"till", allRights, ""},
            {"", allRights, "-A cash register must have a name."},
            {"10.0.0.7", allRights, "-A cash register with name 10.0.0.7 already exists."},
            {"Till", allRights, "-A cash register with name Till already exists."},
            {"till\t2", allRights, "-A cash register name cannot contain a control character."},
            {"till\n", allRights, "-A cash register name cannot contain a control character."},
            {"5678", {"c_devsetup", "c_devadjust", "c_camsetup"}, nullptr},
        };
        // All cases work on one manager, so their order matters: the second "Till" is refused only
        // because the first was added. "1234 " and "till" are accepted next to "1234" and "Till",
        // since ids are neither trimmed nor compared without regard to case.
        std::string expected = "10.0.0.7;10.0.0.9;";
        for (Case const& c : cases) {
            show(feed, allRights);
            raise("addcashregister", KEVT_CLICKED);
            AddCashRegisterDialog& dialog = lastDialog<AddCashRegisterDialog>();
            // The right is taken away after the dialog has opened, so the refusal has to come from
            // the submission itself.
            core.held = c.rights;
            dialog.content()->submit({{dvr::US("cashregistername"), u(c.typed)}}, {});
            CHECK_CASE(c.typed, dialog.isCloseRequested());
            // nullptr is ruled out before the text is read. Only an added id extends the expected
            // list; after a refusal the manager must hold exactly what it held before.
            if (c.notice != nullptr && *c.notice == '\0')
                expected += std::string(c.typed) + ";";
            CHECK_CASE_EQUAL(c.typed, expected, idsOf(*removable));
            CHECK_CASE((page.notices == (c.notice != nullptr && *c.notice != '\0' ? std::vector<std::string>{c.notice}
                                                                                  : std::vector<std::string>{})),
                       c.typed);
        }
        // Two dialogs adding one id: the manager keeps one.
        CHECK(!removable->addDevice(new POSDevice(u("1234"))));
        CHECK_EQUAL(expected, idsOf(*removable));
    }

    TEST_FIXTURE(PosFixture, EveryPageOfTheFeedFollowsTheManagersNews)
    {
        DeviceSettingsWindow_pos& first = show(feed, allRights);
        // A second page over the same feed, presented beside the first, so one change in the
        // manager has to reach two selects.
        auto second = std::make_unique<DeviceSettingsWindow_pos>(feed);
        page.present(*second);
        auto* const otherSelect = dynamic_cast<WindowSelect*>(second->element(dvr::US("posdeviceselect")));
        raise("posdeviceselect", KEVT_CHANGED, "10.0.0.9");
        CHECK_EQUAL("10.0.0.9", first.selectedId().getUTF8());

        // Running the page's queue at once changes nothing, because the manager's news has not
        // been dispatched. deliver() alone changes nothing visible either: it only places the
        // refresh in the queue, and the next runPending() applies it.
        removable->addDevice(new POSDevice(u("10.0.0.1")));
        page.queue.runPending();
        CHECK_EQUAL(2u, select().choices().size());
        deliver();
        CHECK_EQUAL(2u, select().choices().size());
        page.queue.runPending();
        for (WindowSelect const* const shown : {&select(), otherSelect}) {
            // The new id comes last although it would sort first, so the select keeps the
            // manager's order.
            CHECK((registerIdsOf(*shown) == std::vector<std::string>{"10.0.0.7", "10.0.0.9", "10.0.0.1"}));
            CHECK((shown->selected() == std::vector<UString>{u("10.0.0.7")}));
        }
        CHECK_EQUAL("10.0.0.7", first.selectedId().getUTF8());
        CHECK_EQUAL("10.0.0.7", second->selectedId().getUTF8());

        // A replaced list that is empty keeps the old selected id, which then finds nothing.
        removable->setDevices({});
        deliver();
        page.queue.runPending();
        CHECK(select().choices().empty());
        CHECK_EQUAL("10.0.0.7", first.selectedId().getUTF8());
        // Both buttons look the selected id up in the manager when they are clicked. It is no
        // longer there, so neither opens a dialog.
        raise("setposdevicecameras", KEVT_CLICKED);
        raise("removeposdevice", KEVT_CLICKED);
        CHECK(page.dialogs.empty());
        // Withdrawn by hand, because the page must not hold on to a window that the unique_ptr
        // destroys at the end of the test.
        page.withdraw(*second);
    }

    TEST_FIXTURE(PosFixture, AnIdTheSelectDoesNotOfferChangesNothing)
    {
        DeviceSettingsWindow_pos& w = show(feed, allRights);
        // An unknown id, an empty one, and a valid one with a line feed behind it: the id has to
        // match a choice exactly. The selection stays on the first entry, and each attempt leaves
        // one notice.
        for (char const* crafted : {"10.0.0.8", "", "10.0.0.7\n"}) {
            page.notices.clear();
            raise("posdeviceselect", KEVT_CHANGED, crafted);
            CHECK_CASE_EQUAL(crafted, "10.0.0.7", w.selectedId().getUTF8());
            CHECK_CASE((page.notices == std::vector<std::string>{"-This choice is not offered."}), crafted);
        }
    }

    TEST_FIXTURE(PosFixture, TheQuestionNamesTheCashRegisterThatTheAnswerRemoves)
    {
        show(feed, allRights);
        // Moves off the default, so that the question must take its id from the current selection
        // and not from the first entry.
        raise("posdeviceselect", KEVT_CHANGED, "10.0.0.9");
        raise("removeposdevice", KEVT_CLICKED);
        auto* const question = page.lastDialog<ConfirmDialog>();
        REQUIRE CHECK(question != nullptr);
        CHECK_EQUAL("confirmcashregisterremove", question->id().getUTF8());
        CHECK_EQUAL("Remove cash register 10.0.0.9?", question->title().getUTF8());
        CHECK_EQUAL(400, question->size().GetWidth());
        CHECK_EQUAL(110, question->size().GetHeight());
        // Answering no closes the question in the browser: nothing reaches the page.
        CHECK_EQUAL("10.0.0.7;10.0.0.9;", idsOf(*removable));

        // The selection moves while the question is open: the one asked about goes.
        raise("posdeviceselect", KEVT_CHANGED, "10.0.0.7");
        // The rights are reduced while the question is open. The first yes is refused without a
        // notice, and the same question answered again with all rights then removes the cash
        // register.
        core.held = {"c_devsetup", "c_devadjust", "c_camsetup"};
        confirmLastDialog();
        CHECK_EQUAL("10.0.0.7;10.0.0.9;", idsOf(*removable));
        core.held = allRights;
        confirmLastDialog();
        CHECK_EQUAL("10.0.0.7;", idsOf(*removable));
        deliver();
        page.queue.runPending();
        // The select follows only after both steps, the dispatch and the page's queue.
        CHECK((registerIdsOf(select()) == std::vector<std::string>{"10.0.0.7"}));
        CHECK(page.notices.empty());

        // Without the right no question is asked.
        page.dialogs.clear();
        core.held = {"c_devsetup", "c_devadjust"};
        raise("removeposdevice", KEVT_CLICKED);
        CHECK(page.dialogs.empty());
    }

    TEST_FIXTURE(PosFixture, OnlyOKLinksTheCamerasTickedInTheDialog)
    {
        // One camera is linked beforehand, so the dialog has to open with Attic ticked and Gate
        // not.
        removable->device(u("10.0.0.7"))->setCameras({dvrWeakSharedObject<dvrCamera>(attic)});
        show(feed, allRights);
        raise("setposdevicecameras", KEVT_CLICKED);
        EditPOSCamerasDialog& dialog = lastDialog<EditPOSCamerasDialog>();
        CHECK((dialog.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Setup}));
        // Here the cameras stand in the order they were added, Gate before Attic. Their names
        // serve as ids and their labels as the visible text.
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"350\" id=\"editposdevicecamerasdialog\" "
                    "resizable=\"true\" title=\"Set cameras\" type=\"dialog\" width=\"400\">"
                    "<content id=\"editposdevicecameras\" title=\"\">"
                    "<multichoice height=\"200\" id=\"posdevicecameras\" width=\"-1\">"
                    "<choice id=\"" +
                        gate->getName().getUTF8() +
                        "\" name=\"Gate\"/>"
                        "<choice id=\"" +
                        attic->getName().getUTF8() +
                        "\" name=\"Attic\" selected=\"true\"/>"
                        "</multichoice><row buttonrow=\"true\"><button controltype=\"submit\" id=\"ok\" label=\"OK\"/>"
                        "</row></content></window>",
                    window_fixture::xmlOf(dialog));
        auto* const choice = dynamic_cast<WindowMultiChoice*>(dialog.element(dvr::US("posdevicecameras")));
        // Sends one tick to the list as text, "1" for on and "0" for off; nothing is written to
        // the cash register by it.
        auto tick = [choice](dvrSharedObject<dvrCamera> const& camera, bool on) {
            choice->change(
                {{dvr::US("id"), camera->getName()}, {dvr::US("selected"), on ? dvr::US("1") : dvr::US("0")}});
        };
        // Reads the links from the manager's cash register and not from the dialog. They are weak,
        // so one whose camera object is gone would show as "<gone>"; an empty list thus proves
        // that the link itself was dropped.
        auto linked = [this] {
            std::vector<std::string> names;
            for (dvrWeakSharedObject<dvrCamera> const& held : removable->device(u("10.0.0.7"))->cameras())
                names.push_back(held.get() ? held.get()->getLabel().getUTF8() : "<gone>");
            return names;
        };
        // Ticked and unticked again, then a new tick: nothing changes before OK.
        tick(gate, true);
        tick(gate, false);
        tick(gate, true);
        // An unknown camera id gives a notice and leaves the ticks made so far in place.
        choice->change({{dvr::US("id"), dvr::US("no-such-camera")}, {dvr::US("selected"), dvr::US("1")}});
        CHECK((page.notices == std::vector<std::string>{"-This choice is not offered."}));
        CHECK((linked() == std::vector<std::string>{"Attic"}));

        // Without the right OK only closes.
        core.held = {"c_devsetup"};
        // The submission carries no values, as the ticks already live in the dialog. They outlast
        // this refused attempt, which is why the same dialog can link Gate once the right is back.
        dialog.content()->submit({}, {});
        CHECK(dialog.isCloseRequested());
        CHECK((linked() == std::vector<std::string>{"Attic"}));
        core.held = allRights;
        dialog.content()->submit({}, {});
        // The existing link keeps its place and the new one follows it, so Attic comes before Gate
        // here, the reverse of the list in the dialog.
        CHECK((linked() == std::vector<std::string>{"Attic", "Gate"}));

        // Unticking a linked camera removes only its link.
        raise("setposdevicecameras", KEVT_CLICKED);
        // A new dialog, filled from the links as they are now, with both cameras ticked.
        EditPOSCamerasDialog& again = lastDialog<EditPOSCamerasDialog>();
        dynamic_cast<WindowMultiChoice*>(again.element(dvr::US("posdevicecameras")))
            ->change({{dvr::US("id"), attic->getName()}, {dvr::US("selected"), dvr::US("0")}});
        again.content()->submit({}, {});
        CHECK((linked() == std::vector<std::string>{"Gate"}));

        // A linked camera gone before OK is not offered and is dropped.
        raise("setposdevicecameras", KEVT_CLICKED);
        EditPOSCamerasDialog& last = lastDialog<EditPOSCamerasDialog>();
        // The dialog is already open with Gate ticked when the camera leaves the core, so OK has
        // to ask again which cameras exist.
        CHECK(removeCameraOrDevice(gate->getName()));
        // The fixture's own reference is given up too, as it would keep the camera object alive
        // behind the weak link.
        gate = dvrSharedObject<dvrCamera>();
        last.content()->submit({}, {});
        CHECK(linked().empty());
    }

    TEST_FIXTURE(PosFixture, TheCamerasDialogOfNoCashRegisterIsEmpty)
    {
        // The braces matter: with round brackets this line would declare a function. Without a
        // cash register the dialog keeps its frame and size but has neither list nor OK button, so
        // there is nothing to submit.
        EditPOSCamerasDialog dialog{dvrSharedObject<POSDevice>()};
        CHECK_EQUAL("<window draggable=\"true\" fullscreen=\"false\" height=\"350\" id=\"editposdevicecamerasdialog\" "
                    "resizable=\"true\" title=\"Set cameras\" type=\"dialog\" width=\"400\">"
                    "<content id=\"editposdevicecameras\" title=\"\"/></window>",
                    window_fixture::xmlOf(dialog));
    }
}
