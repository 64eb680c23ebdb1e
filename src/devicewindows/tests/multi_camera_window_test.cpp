// Tests of the multi-camera window over a real core: its XML, the selection built by toggles and the
// select-all and clear buttons (without remote recorders' cameras and cameras the login may not
// see), cameras deleted elsewhere, and the removal of the listed cameras after the question, with the
// right asked again.
#include "devicewindows/camera_settings_windows.h"

#include "core/device_commands.h"
#include "devices/camera.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using dvr::UString;

// The login sees every camera but those named in `hidden`.
class HidingServices : public objects_fixture::CoreServicesFake {
public:
    // The set is looked up on each call, so a test can hide or show cameras while the window is
    // open. A name that is not in it counts as visible, and an empty set hides nothing.
    bool hasCamRights(UString const& name) override { return hidden.count(name.getUTF8()) == 0; }
    std::set<std::string> hidden;
};

// A camera of another recorder, in the core's list.
class RemoteRecorderCamera : public dvrCamera {
public:
    // dvrObject is a virtual base, so the most derived class has to initialise it here; whatever
    // dvrCamera would pass to it is ignored.
    RemoteRecorderCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) { setUUID(dvrObject::generateUUID()); }
    // deinit() runs in the body of the most derived destructor, while virtual calls still reach
    // this class. After this body they would resolve to dvrCamera's versions.
    ~RemoteRecorderCamera() override { deinit(); }
    UString getType() const override { return dvr::US("clientcam"); }
};

// The expected lists below follow the byte order of these ids, not the labels: "0b6e..." (Attic),
// "3e1c..." (Yard), "f47a..." (Gate). Changing an id can change the expected order in several
// tests.
char const* const gateId = "f47ac10b-58cc-4372-a567-0e02b2c3d479";
char const* const atticId = "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d";
char const* const yardId = "3e1c2f0a-7b6d-4c5e-8f9a-0b1c2d3e4f5a";

// Fills the core with five cameras: three network cameras, one on a capture board and one of a
// remote recorder. Select-all is expected to reach the first four at most.
struct MultiFixture : CoreAndPage {
    MultiFixture()
    {
        gate = netCamera(gateId, "Gate");
        attic = netCamera(atticId, "Attic");
        yard = netCamera(yardId, "Yard");
        // The board comes first because the addcamera command refers to it by the name the core
        // gave it.
        dvrSharedObject<dvrDevice> const board = core.addDevice(dvr::US("board"), UString());
        core.addCamera(device_fixture::command("addcamera", {board->getName().getUTF8(), "0", "boardcam"}));
        // "boardcam" finds the camera here, but getName() returns a different name, so
        // expectations about the selection have to use getName().
        boardCamera = core.devices().getCamera(dvr::US("boardcam"));
        // No handle is kept in the fixture, since the tests only need this camera to be in the
        // core's list and left out of the selection.
        core.addCamera(dvrSharedObject<dvrCamera>(new RemoteRecorderCamera));
    }
    // The id given to the netcam device also finds its camera. Setting "name" changes the label
    // only: getName() stays the id, which is why rows read "Gate=f47a...".
    dvrSharedObject<dvrCamera> netCamera(char const* id, char const* name)
    {
        core.addDevice(device_fixture::command("adddevice", {"netcam", id}));
        dvrSharedObject<dvrCamera> const camera = core.devices().getCamera(UString::fromUTF8(id));
        camera->getSettingSet()->setSn(dvr::US("name"), UString::fromUTF8(name));
        return camera;
    }
    MultiCameraWindow& show(std::vector<dvrSharedObject<dvrCamera>> const& cameras,
                            std::set<std::string> const& rights = allRights)
    {
        // Rights are handed over when the window is opened, and the cameras are toggled in
        // afterwards one by one. A camera passed twice would therefore end up unselected.
        auto& w = open<MultiCameraWindow>(rights);
        for (dvrSharedObject<dvrCamera> const& camera : cameras)
            w.toggle(camera);
        return w;
    }
    // The grid's rows as "label=name".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        // at() throws when a row lacks its title or uuid, so a missing value fails the test
        // instead of reading as an empty string.
        for (WindowGrid::Row const& row : element<WindowGrid>("selectedCameras")->rows())
            shown.push_back(row.values.at(dvr::US("title")).getUTF8() + "=" + row.values.at(dvr::US("uuid")).getUTF8());
        return shown;
    }
    // Unlike rows(), this reports the names the window holds even for cameras that no longer have
    // a row. Comparing the two shows which cameras are selected but not listed.
    std::vector<std::string> names(MultiCameraWindow const& w) const
    {
        std::vector<std::string> held;
        for (UString const& name : w.cameraNames())
            held.push_back(name.getUTF8());
        return held;
    }
    bool removeDisabled() const { return element<WindowButton>("removecameras")->isDisabled(); }
    // getCamera() gives an empty handle for an unknown name. It accepts the legacy name as well,
    // so "boardcam" works here.
    bool inCore(char const* id) const { return static_cast<bool>(core.devices().getCamera(UString::fromUTF8(id))); }

    // As a member it is installed before the constructor body adds cameras, and it is taken down
    // before the base fixture with the core is destroyed.
    dvr::Installed<dvr::CoreServices, HidingServices> services;
    // These handles keep a camera alive after the core has dropped it. A test that needs the
    // camera really gone must also reset its handle.
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> attic;
    dvrSharedObject<dvrCamera> yard;
    dvrSharedObject<dvrCamera> boardCamera;
};

std::string row(char const* label, char const* name)
{
    return std::string(label) + "=" + name;
}

} // namespace

SUITE(MultiCameraWindow)
{
    TEST_FIXTURE(MultiFixture, TheWindowIsBuiltAsItsFormSays)
    {
        MultiCameraWindow& w = show({});
        CHECK(!w.isDialog() && w.rightsRequired().empty());
        std::string const xml = window_fixture::xmlOf(w);
        // The content's id is generated, so the test checks only that it consists of digits and
        // then inserts it into the expected XML.
        std::string const id = w.content()->id().getUTF8();
        CHECK(!id.empty() && id.find_first_not_of("0123456789") == std::string::npos);
        // The remove button has no disabled attribute here although nothing is listed yet; later
        // tests see it disabled after clearing and after toggles that leave no rows.
        CHECK_EQUAL("<window id=\"multicamerasettings\"><content icon=\"/images/camera.png\" id=\"" + id +
                        "\" title=\"Selected cameras\"><list>"
                        "<grid height=\"200\" id=\"selectedCameras\" multiselect=\"true\" width=\"-1\">"
                        "<column id=\"title\" name=\"Name\" width=\"300\"/>"
                        "<column id=\"uuid\" name=\"ID\" width=\"300\"/></grid>"
                        "<row><button id=\"addall\" label=\"Select all cameras\"/>"
                        "<button id=\"clearall\" label=\"Clear camera selection\"/></row>"
                        "<row><button controltype=\"submit\" id=\"removecameras\" label=\"Remove all listed cameras\"/>"
                        "</row></list></content></window>",
                    xml);
        CHECK(rows().empty());
    }

    TEST_FIXTURE(MultiFixture, TogglesAndTheButtonsMakeTheSelection)
    {
        MultiCameraWindow& w = show({gate, attic});
        // Gate was toggled in first but is listed second: the order comes from the names, not from
        // the order of selection.
        CHECK(rows() == (std::vector<std::string>{row("Attic", atticId), row("Gate", gateId)}));
        CHECK(!removeDisabled());
        // A second toggle takes the camera out again; an empty handle changes nothing.
        w.toggle(attic);
        w.toggle({});
        CHECK(names(w) == std::vector<std::string>{gateId});
        // Attic is out at this point, so this pair puts it in and takes it out again, leaving Gate
        // alone.
        w.toggle(attic);
        w.toggle(attic);
        CHECK(rows() == std::vector<std::string>{row("Gate", gateId)});

        // Select all: every camera but the remote recorder's and the one the login may not see.
        services.hidden = {yardId};
        // Gate is still selected here, so select-all must keep what is already chosen; toggling
        // each camera would drop Gate.
        raise("addall", KEVT_CLICKED);
        // The board's camera has a made-up name, so its place among the names (byte order) varies.
        std::string const board = boardCamera->getName().getUTF8();
        // The name comes first in each pair, so sorting orders by name, as the window does, and
        // the label moves along with it.
        std::vector<std::pair<std::string, std::string>> all{
            {atticId, "Attic"}, {board, boardCamera->getLabel().getUTF8()}, {gateId, "Gate"}};
        std::sort(all.begin(), all.end());
        std::vector<std::string> allNames, allRows;
        for (auto const& [name, label] : all) {
            allNames.push_back(name);
            allRows.push_back(row(label.c_str(), name.c_str()));
        }
        CHECK(names(w) == allNames);
        CHECK(rows() == allRows);
        raise("clearall", KEVT_CLICKED);
        CHECK(names(w).empty() && rows().empty());
        CHECK(removeDisabled());
        services.hidden.clear();
        raise("addall", KEVT_CLICKED);
        // The four are Gate, Attic, Yard and the board's camera. Yard is back because nothing is
        // hidden now, while the remote recorder's camera is still left out.
        CHECK_EQUAL(4u, w.cameraNames().size());
    }

    TEST_FIXTURE(MultiFixture, CamerasGoneOrHiddenKeepTheirNamesWithoutRows)
    {
        MultiCameraWindow& w = show({gate, attic});
        CHECK(removeCameraOrDevice(UString::fromUTF8(gateId)) && removeCameraOrDevice(UString::fromUTF8(atticId)));
        // With the fixture's handles dropped too, the test no longer keeps the removed cameras
        // alive, unlike Yard in the next test.
        gate = {};
        attic = {};
        // Hidden before the toggle: the window still takes the name of a camera the login may not
        // see, but shows no row for it.
        services.hidden = {yardId};
        w.toggle(yard);
        CHECK(rows().empty());
        // Three names are held, yet the button is disabled, so its state follows the listed rows
        // and not the names.
        CHECK(removeDisabled());
        CHECK(names(w) == (std::vector<std::string>{atticId, yardId, gateId}));
        // Nothing listed: nothing to ask.
        submit({});
        CHECK(page.dialogs.empty() && page.notices.empty());
        CHECK(inCore(yardId));
    }

    TEST_FIXTURE(MultiFixture, TheListedCamerasAreRemovedTogetherAfterTheQuestion)
    {
        MultiCameraWindow& w = show({gate, attic, yard});
        // Gone from the core meanwhile, though the test still holds it.
        CHECK(removeCameraOrDevice(UString::fromUTF8(yardId)));
        submit({});
        // REQUIRE ends the test here if no question was opened; back() on an empty vector would be
        // undefined.
        REQUIRE CHECK_EQUAL(1u, page.dialogs.size());
        auto const* const question = dynamic_cast<ConfirmDialog const*>(page.dialogs.back().get());
        REQUIRE CHECK(question != nullptr);
        CHECK_EQUAL("confirmcamerasremove", question->id().getUTF8());
        // Yard is counted although the core has already dropped it, because the test's handle
        // keeps it alive and listed. The notice after the answer counts just the two cameras
        // actually removed.
        CHECK_EQUAL("Remove 3 listed cameras?", question->title().getUTF8());
        CHECK(inCore(gateId) && inCore(atticId));
        confirmLastDialog();
        CHECK(!inCore(gateId) && !inCore(atticId));
        CHECK(page.notices == std::vector<std::string>{"+2 cameras removed successfully."});
        // Names of removed cameras leave the selection. Yard was not removed by this window, so
        // its name stays.
        CHECK(names(w) == std::vector<std::string>{yardId});
        CHECK(inCore("boardcam"));
    }

    TEST(TheRemovalAsksTheRightAndTheCamerasAgain)
    {
        // The rights are given twice, for the click and for the answer, so a case can take a right
        // or a camera away while the question is open.
        struct Case {
            char const* name;
            std::set<std::string> atClick;
            std::set<std::string> atConfirmation;
            std::set<std::string> hiddenAtConfirmation;
            bool asked;
            // Must be in the order the check loop uses: gateId first, then "boardcam".
            std::vector<std::string> removed;
            std::vector<std::string> notices;
        } const cases[] = {
            {"no right at the click", {"c_camadjust", "c_devsetup"}, allRights, {}, false, {}, {}},
            {"the right lost before the answer", allRights, {"c_camadjust", "c_devsetup"}, {}, true, {}, {}},
            {"the camera setup right alone",
             {"c_camsetup"},
             {"c_camsetup"},
             {},
             true,
             {gateId, "boardcam"},
             {"+2 cameras removed successfully."}},
            {"one camera hidden before the answer",
             allRights,
             allRights,
             {gateId},
             true,
             {"boardcam"},
             {"+1 cameras removed successfully."}},
            {"every camera hidden before the answer", allRights, allRights, {gateId, "boardcam"}, true, {}, {}},
        };
        for (Case const& c : cases) {
            // Each case gets its own core, since a removal in one case would otherwise be missing
            // in the next.
            MultiFixture fresh;
            MultiCameraWindow& w = fresh.show({fresh.gate, fresh.boardCamera}, c.atClick);
            fresh.submit({});
            CHECK_CASE_EQUAL(c.name, c.asked, fresh.page.dialogs.size() == 1);
            // Replaces the rights after the question has been asked and before it is answered.
            fresh.core.held = c.atConfirmation;
            // The board's camera is named by its UUID; "boardcam" is its legacy name.
            fresh.services.hidden.clear();
            for (std::string const& hidden : c.hiddenAtConfirmation)
                fresh.services.hidden.insert(hidden == "boardcam" ? fresh.boardCamera->getName().getUTF8() : hidden);
            fresh.confirmLastDialog();
            std::vector<std::string> removed;
            for (char const* id : {gateId, "boardcam"})
                if (!fresh.inCore(id))
                    removed.push_back(id);
            CHECK_CASE(c.name, removed == c.removed);
            CHECK_CASE(c.name, fresh.page.notices == c.notices);
            // Two cameras were toggled in, and those not removed stay selected: with one hidden
            // before the answer, 2 - 1 = 1 name remains.
            CHECK_CASE_EQUAL(c.name, 2 - c.removed.size(), w.cameraNames().size());
        }
    }
}
