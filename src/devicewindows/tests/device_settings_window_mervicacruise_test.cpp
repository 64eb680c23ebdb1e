// Tests of the fire-alarm panel's settings page and registers dialog over a real core and a panel
// device fed by the test: the choice of the page, its XML, the rows after the panel's news posted from
// another thread, the registers of a clicked row, camera links made only with the right and only
// among the offered choices, and the dialog's meanings rewritten for register news alone.
#include "devicewindows/device_settings_window_mervicacruise.h"

#include "core/device_commands.h"
#include "devicewindows/device_settings_window_pos.h"
#include "devicewindows/mervica_device_registers_dialog.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "editors/tests/editors_fixture.h"
#include "fieldio/device_mervicacruise.h"
#include "objects/setting_set.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "testing/case_check.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_grid.h"
#include "window/window_text_input.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

// A panel whose configuration and register values the test stores, as reading the panel would.
class FedPanel : public dvrDevice_mervicacruise {
public:
    // dvrObject is a virtual base, so the most derived class has to initialise it itself; the
    // nullptr given here is the one that counts, whatever the classes in between pass on.
    FedPanel() : dvrObject(nullptr)
    {
        // The name is declared before it is set, and it comes back as the title of the generic
        // part of the page, "Hall panel".
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("name"), dvr::US("Hall panel"));
    }
    using dvrDevice_mervicacruise::storeConfiguration;
    using dvrDevice_mervicacruise::storeConfigurationFailure;
    using dvrDevice_mervicacruise::storeRegisterValues;
};

// Any feed device, to see that the panel's creator leaves it to the point-of-sale page.
class AnyManager : public POSAbstractManager {
public:
    // Both overrides return an empty shared object, so this manager works without a database.
    dvrSharedObject<dvrDB_sql> database() override { return {}; }
    dvrSharedObject<dvrDB_sql> peerDatabase(dvrAbortChecker*) override { return {}; }
};

// A minimal feed whose only part in the tests is its class: it derives from the point-of-sale
// server and not from the panel.
class AnyFeed : public POSAbstractServer {
public:
    // Each feed gets a manager of its own, so no cash register is shared between feeds made this
    // way.
    AnyFeed() : dvrObject(nullptr), POSAbstractServer(nullptr, dvrSharedObject<POSAbstractManager>(new AnyManager)) {}
    UString getType() const override { return dvr::US("devwinfeed"); }
};

// Builds one register record. Unit id and function code are the same for each record; the tests
// tell records apart by panel device, address, register number and kind.
MervicaData entry(int deviceId, int zone, int device, int registerNumber, char const* kind, char const* text,
                  char const* detail)
{
    MervicaData data;
    data.unit_id = 1;
    data.function_code = 4;
    data.device_id = deviceId;
    data.zone_address = zone;
    data.device_address = device;
    data.modbus_register = registerNumber;
    data.tag_type = u(kind);
    data.info_text = u(text);
    data.info_detail = u(detail);
    return data;
}

// Three panel devices: 12 with three registers, 13 without addresses, 14 in zone 2.
std::vector<MervicaDevice> configuration()
{
    // The position in this list is the device id minus 12, and the tests index it that way, so a
    // device added or moved here changes their expectations. Two records of device 12 share
    // register 32401 under different kinds: one register value then feeds two rows of the dialog.
    // The blank before "FaultUnit" is deliberate data, as it must survive into the field ids. The
    // -1 addresses of device 13 have to appear as empty cells.
    return {
        {{entry(12, 1, 1, 32400, "FireUnit", "SMOKE HEAT", "loop 1"), entry(12, 1, 1, 32401, "DisableUnit", "", ""),
          entry(12, 1, 1, 32401, " FaultUnit", "", "")}},
        {{entry(13, -1, -1, 32402, "FireZone", "MCP", "")}},
        {{entry(14, 2, 7, 32403, "FireUnit", "HEAT", "stairs")}},
    };
}

// The register kinds of a panel device, and those a registers dialog shows, joined by "/".
std::string kindsOf(MervicaDevice const& device)
{
    // Each kind is followed by a slash, the last one too: device 12 gives "FireUnit/DisableUnit/
    // FaultUnit/". kindsShownBy() uses the same form, so the two strings compare directly.
    std::string kinds;
    for (MervicaData const& data : device.m_data)
        kinds += data.tag_type.getUTF8() + "/";
    return kinds;
}

// Reads the kinds back from the built dialog by walking its text inputs in order, which checks the
// order of the rows as well as their content.
std::string kindsShownBy(MervicaDeviceRegistersDialog const& dialog)
{
    std::string kinds;
    // A dialog row has two inputs, "mervica-<kind>" and "mervicadesc-<kind>". rfind with position
    // 0 matches at the start alone, and the hyphen in the prefix leaves the meaning fields out.
    for (WindowTextInput const* const field : editors_fixture::all<WindowTextInput>(dialog))
        if (field->id().getUTF8().rfind("mervica-", 0) == 0)
            kinds += field->value().getUTF8() + "/";
    return kinds;
}

// Gives each test a core with two cameras and a panel with three devices already stored. Tests
// change the panel through fed(), open the page with show(), and read the result as plain strings
// from rows() and links().
struct PanelFixture : CoreAndPage {
    PanelFixture()
    {
        // Gate is added before Attic, yet the page offers "-", Attic, Gate. The tests therefore
        // count camera choices as 0 for none, 1 for Attic and 2 for Gate, not in the order of
        // creation.
        core.addDevice(device_fixture::command("adddevice", {"netcam", "f47ac10b-58cc-4372-a567-0e02b2c3d479"}));
        core.addDevice(device_fixture::command("adddevice", {"netcam", "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"}));
        gate = core.devices().getCamera(dvr::US("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        gate->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        attic = core.devices().getCamera(dvr::US("0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d"));
        attic->getSettingSet()->setSn(dvr::US("name"), dvr::US("Attic"));
        // Stored before any page exists, so a page opened later finds the devices on its first
        // fill and needs no news for them.
        fed().storeConfiguration(configuration());
    }
    // The panel is kept as a plain dvrDevice because that is what the pages take. The cast to a
    // reference throws std::bad_cast on a wrong class instead of yielding null.
    FedPanel& fed() const { return dynamic_cast<FedPanel&>(*panel); }
    DeviceSettingsWindow_mervicacruise& show(std::set<std::string> const& rights)
    {
        // Opening alone leaves the grid empty; onReady() is what fills it. Tests that need rows go
        // through here, while the XML test opens the page directly.
        auto& shown = open<DeviceSettingsWindow_mervicacruise>(rights, panel);
        shown.onReady();
        return shown;
    }
    // Dereferences the lookup without a check, so a page with the grid has to be open before
    // rows() or editCell() is called.
    WindowGrid& grid() const { return *element<WindowGrid>("mervicacruisedevicegrid"); }
    // Each row as "zone|device|info|camera|button".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (WindowGrid::Row const& row : grid().rows()) {
            std::string text;
            for (char const* column : {"zoneaddress", "deviceaddress", "info", "cameralink", "showregisters"}) {
                auto const cell = row.values.find(u(column));
                text += (cell != row.values.end() ? cell->second.getUTF8() : "<none>") + "|";
            }
            // Drops the separator after the last column; the text is never empty here, since each
            // of the five columns adds one.
            text.pop_back();
            shown.push_back(text);
        }
        return shown;
    }
    void editCell(char const* row, char const* column, char const* value)
    {
        // Row, column and value travel as text, so a test can send numbers out of range or no
        // number at all, just as it can send valid ones.
        grid().change({{u("row"), u(row)}, {u("column"), u(column)}, {u("value"), u(value)}});
    }
    // Copies the panel's links into a map from (zone, device) to camera name. They are keyed by
    // address and not by row or device id, so they can outlive a change of configuration.
    std::map<std::pair<int, int>, std::string> links() const
    {
        std::map<std::pair<int, int>, std::string> result;
        for (auto const& [pair, name] : fed().getCameraLinks())
            result[pair] = name.getUTF8();
        return result;
    }

    // Initialised before the constructor's body runs, which already calls fed(). As members of the
    // derived fixture, the panel and the cameras are released before the core in the base class
    // goes.
    dvrSharedObject<dvrDevice> const panel{new FedPanel};
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> attic;
};

} // namespace

SUITE(FireAlarmPanelWindow)
{
    TEST_FIXTURE(PanelFixture, EachDeviceClassGetsItsOwnPage)
    {
        // The I/O unit stands for a device that neither special page claims: it must still get a
        // page, but one of neither class.
        dvrSharedObject<dvrDevice> const io = core.addDevice(dvr::US("devwinio"), UString());
        dvrSharedObject<dvrDevice> const feed(new AnyFeed);
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice> device;
            bool panelPage;
            bool posPage;
        } const cases[] = {
            {"panel", panel, true, false},
            {"feed", feed, false, true},
            {"I/O unit", io, false, false},
        };
        // Each device goes through the general factory and then straight to the panel's creator.
        // The creator must return null for a foreign device, because a page from it would keep the
        // other kinds from getting theirs.
        for (Case const& c : cases) {
            std::unique_ptr<DeviceSettingsWindow> const made(DeviceSettingsWindow::create(c.device));
            // REQUIRE ends the test on failure, so the lines below can dereference the page.
            REQUIRE CHECK_CASE(c.name, made != nullptr);
            CHECK_CASE(c.name, made->device() == c.device);
            CHECK_CASE_EQUAL(c.name, c.panelPage,
                             dynamic_cast<DeviceSettingsWindow_mervicacruise*>(made.get()) != nullptr);
            CHECK_CASE_EQUAL(c.name, c.posPage, dynamic_cast<DeviceSettingsWindow_pos*>(made.get()) != nullptr);
            std::unique_ptr<DeviceSettingsWindow> const own(creator_DeviceSettingsWindow_mervicacruise(c.device));
            CHECK_CASE_EQUAL(c.name, c.panelPage, own != nullptr);
        }
        // No device at all gives no page either.
        CHECK(creator_DeviceSettingsWindow_mervicacruise({}) == nullptr);
    }

    TEST_FIXTURE(PanelFixture, TheDevicesSectionFollowsTheGenericPage)
    {
        // Opened without onReady(), so that the last checks of this test see the grid before its
        // first fill.
        DeviceSettingsWindow_mervicacruise& w = open<DeviceSettingsWindow_mervicacruise>(allRights, panel);
        CHECK_EQUAL("devicesettings", w.id().getUTF8());
        CHECK(!w.isDialog() && w.rightsRequired().empty());
        // The first child is the generic content with the device's name and icon, the second the
        // section for the panel devices.
        REQUIRE CHECK_EQUAL(2u, w.children().size());
        CHECK_EQUAL("Hall panel", w.content()->title().getUTF8());
        CHECK_EQUAL("images/device.png", w.content()->icon().getUTF8());
        // Compared as one string, so order, attributes and column widths are all fixed by it. The
        // edit values "-|Attic|Gate" define the numbers a camera cell holds: Gate is 2.
        CHECK_EQUAL("<content icon=\"/images/device.png\" id=\"mervicacruisedevices\" title=\"Devices\"><list>"
                    "<text text=\"Double click on row to open a register dialog.\" type=\"normal\"/>"
                    "<grid height=\"300\" id=\"mervicacruisedevicegrid\" selectable=\"true\" width=\"-1\">"
                    "<column id=\"zoneaddress\" name=\"Zone address\" width=\"150\"/>"
                    "<column id=\"deviceaddress\" name=\"Device address\" width=\"150\"/>"
                    "<column id=\"info\" name=\"Info\" width=\"150\"/>"
                    "<column id=\"cameralink\" name=\"Camera\" width=\"150\" edittype=\"select\" editable=\"true\" "
                    "editvalues=\"-|Attic|Gate\" hidden=\"true\"/>"
                    "<column id=\"showregisters\" name=\"Registers\" width=\"60\" button=\"true\"/>"
                    "</grid></list></content>",
                    window_fixture::xmlOf(*w.children().back()));
        // Empty until the page has been shown.
        CHECK(grid().rows().empty());
        CHECK(w.rowDeviceIds().empty());
    }

    TEST_FIXTURE(PanelFixture, TheRowsFollowThePanelsNewsOnThePagesThread)
    {
        // Links are keyed by zone and device address, so (1, 1) is panel device 12 and (2, 7) is
        // device 14.
        fed().linkCamera(1, 1, attic->getName());
        fed().linkCamera(2, 7, u("9d3b1a2c-0000-4000-8000-000000000000")); // a camera that is gone
        DeviceSettingsWindow_mervicacruise& w = show(allRights);
        // The camera cell holds the index of the choice: Attic gives 1, while a link to a camera
        // that does not exist gives 0, the same as no link. The info joins text and detail with a
        // blank even when the detail is empty, hence "MCP " with its trailing blank.
        CHECK((rows() ==
               std::vector<std::string>{"1|1|SMOKE HEAT loop 1|1|Show", "||MCP |0|Show", "2|7|HEAT stairs|0|Show"}));
        // The ids run parallel to the rows; a row number from the browser is turned into a panel
        // device through this list.
        CHECK((w.rowDeviceIds() == std::vector<std::int32_t>{12, 13, 14}));

        // A camera added after the page was built is not among its choices.
        core.addDevice(device_fixture::command("adddevice", {"netcam", "5f0c3c1e-7d2a-4b8e-9c61-2a4b6d8e0f13"}));
        // The new link points to a camera that exists but is missing from the choices, so its cell
        // must show 0 and not an index past the end of the list.
        fed().linkCamera(2, 7, u("5f0c3c1e-7d2a-4b8e-9c61-2a4b6d8e0f13"));
        // Linking the same address again replaces the old camera: the cell goes from 1 for Attic
        // to 2 for Gate.
        fed().linkCamera(1, 1, gate->getName());
        // The join makes sure the panel has stored and posted everything before the next check.
        // The grid still has its three old rows then, because the refresh waits in the page's
        // queue until runPending().
        std::thread([this] { fed().storeConfiguration({configuration()[2], configuration()[0]}); }).join();
        CHECK_EQUAL(3u, grid().rows().size());
        page.queue.runPending();
        // Rows come in the order of the new configuration, not sorted by address, and the ids are
        // rebuilt with them.
        CHECK((rows() == std::vector<std::string>{"2|7|HEAT stairs|0|Show", "1|1|SMOKE HEAT loop 1|2|Show"}));
        CHECK((w.rowDeviceIds() == std::vector<std::int32_t>{14, 12}));

        // A configuration that could not be read leaves the panel without devices: so does the grid.
        std::thread([this] { fed().storeConfigurationFailure(); }).join();
        page.queue.runPending();
        CHECK(rows().empty() && w.rowDeviceIds().empty());
    }

    TEST_FIXTURE(PanelFixture, WithoutCamerasEveryCameraCellIsNone)
    {
        // The fixture's references keep both camera objects alive after removal, so
        // attic->getName() below still works and makes a link to a camera the core no longer has.
        removeCameraOrDevice(gate->getName());
        removeCameraOrDevice(attic->getName());
        fed().linkCamera(1, 1, attic->getName());
        DeviceSettingsWindow_mervicacruise& w = show(allRights);
        // Choice 0 stays even without cameras, which leaves each cell with a valid index.
        CHECK((w.cameraLabels() == std::vector<UString>{dvr::US("-")}));
        CHECK((rows() ==
               std::vector<std::string>{"1|1|SMOKE HEAT loop 1|0|Show", "||MCP |0|Show", "2|7|HEAT stairs|0|Show"}));
    }

    TEST_FIXTURE(PanelFixture, AClickedRowOpensTheRegistersOfItsPanelDevice)
    {
        show(allRights);
        // The value is a row number. "abc" opens row 0, so text without a number reads as zero
        // here, unlike in a camera cell, where it is refused. "3" is one past the last row, and
        // "99999999999" does not fit in 32 bits; neither may open a dialog.
        struct Case {
            char const* value;
            int deviceId; // -1: no dialog
        } const cases[] = {{"1", 13}, {"2", 14}, {"0", 12}, {"abc", 12}, {"3", -1}, {"-1", -1}, {"99999999999", -1}};
        for (Case const& c : cases) {
            // Cleared for each case, or a dialog from an earlier click would pass for the result
            // of this one.
            page.dialogs.clear();
            raise("mervicacruisedevicegrid", KEVT_CLICKED, c.value);
            if (c.deviceId < 0) {
                CHECK_CASE(c.value, page.dialogs.empty());
                continue;
            }
            auto* const dialog = page.lastDialog<MervicaDeviceRegistersDialog>();
            REQUIRE CHECK_CASE(c.value, dialog != nullptr);
            // Device id minus 12 is the index in configuration(): a click on row "1" opens device
            // 13, whose dialog must show "FireZone/".
            CHECK_CASE_EQUAL(c.value, kindsOf(configuration()[static_cast<std::size_t>(c.deviceId - 12)]),
                             kindsShownBy(*dialog));
        }
        // A click outside the rows is ignored silently, whereas a refused camera edit leaves a
        // notice.
        CHECK(page.notices.empty());
    }

    TEST_FIXTURE(PanelFixture, AChosenCameraIsLinkedOnlyWithTheRightAndAmongTheChoices)
    {
        show(allRights);
        // Row 0 is the device at (1, 1) and choice 2 is Gate.
        editCell("0", "cameralink", "2");
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{1, 1}, gate->getName().getUTF8()}}));
        // The panel raises nothing for a link: the cell shows it after the panel's next news.
        CHECK_EQUAL("1|1|SMOKE HEAT loop 1|0|Show", rows()[0]);
        // Row 2 is the device at (2, 7) and choice 1 is Attic. Choice 0 on row 0 then takes the
        // first link away altogether instead of storing an empty name, so a single link remains.
        editCell("2", "cameralink", "1");
        editCell("0", "cameralink", "0");
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{2, 7}, attic->getName().getUTF8()}}));
        CHECK(page.notices.empty());

        // Two kinds of refusal: an edit of another column or without the right is dropped
        // silently, while a row or choice that is not offered gives a notice. "1\n" is refused
        // although it starts with a valid number, so the whole text has to be one.
        struct Case {
            char const* name;
            char const* row;
            char const* column;
            char const* value;
            std::set<std::string> rights;
            bool notice;
        } const refused[] = {
            {"another column", "0", "info", "2", allRights, false},
            {"without the right", "0", "cameralink", "2", {"c_devsetup", "c_setup"}, false},
            {"camera past the choices", "0", "cameralink", "3", allRights, true},
            {"negative camera", "0", "cameralink", "-1", allRights, true},
            {"camera not a number", "0", "cameralink", "gate", allRights, true},
            {"camera with a line feed", "0", "cameralink", "1\n", allRights, true},
            {"row past the rows", "3", "cameralink", "1", allRights, true},
            {"negative row", "-1", "cameralink", "1", allRights, true},
        };
        for (Case const& c : refused) {
            page.notices.clear();
            // The rights change while the page stays open, which shows that they are asked at each
            // edit and not just when the page opens.
            core.held = c.rights;
            editCell(c.row, c.column, c.value);
            // The one link made above must survive each case unchanged; both a new link and a lost
            // one would show here.
            CHECK_CASE((links() == std::map<std::pair<int, int>, std::string>{{{2, 7}, attic->getName().getUTF8()}}),
                       c.name);
            CHECK_CASE_EQUAL(c.name, c.notice ? 1u : 0u, page.notices.size());
            // The check for an empty list keeps a failed count from turning into an access past
            // the end of the notices.
            if (c.notice && !page.notices.empty())
                CHECK_CASE_EQUAL(c.name, "-This choice is not offered.", page.notices[0]);
        }

        // A panel device gone from the configuration since the rows were made is left alone.
        core.held = allRights;
        // The queue is not run, so the grid still shows three rows and row 2 still means device
        // 14, which the panel no longer has. The edit would set Gate; the old link to Attic stays
        // instead.
        fed().storeConfiguration({configuration()[0]});
        editCell("2", "cameralink", "2");
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{2, 7}, attic->getName().getUTF8()}}));
    }

    TEST_FIXTURE(PanelFixture, TheRegistersDialogShowsEachRegisterAndItsMeaning)
    {
        // Only register 32400 has a value, so its row shows a meaning and the two rows of register
        // 32401 show "No value".
        fed().storeRegisterValues({{32400, 0x0002}});
        MervicaDeviceRegistersDialog dialog(panel.dynamicCast<dvrDevice_mervicacruise>(), 12);
        page.present(dialog);
        CHECK((dialog.rightsRequired().rights() == std::vector<Window::AccessRight>{Window::Setup}));
        // Template of one register row: %k stands for the kind, in both ids and in the first
        // field's value, and %m for the meaning.
        std::string const row = "<row optionrow=\"true\"><row>"
                                "<textinput id=\"mervica-%k\" label=\"\" placeholder=\"\" readonly=\"true\" "
                                "silent=\"true\" size=\"20\" style=\"borderless\" value=\"%k\"/>"
                                "<textinput id=\"mervicadesc-%k\" label=\"\" placeholder=\"\" readonly=\"true\" "
                                "size=\"20\" value=\"%m\"/>"
                                "</row></row>";
        // Searches from the start again after each replacement, which ends because no kind
        // contains "%k" itself. The meaning is put in once, after the kinds.
        auto rowOf = [&row](std::string const& kind, std::string const& meaning) {
            std::string text = row;
            for (std::size_t at = text.find("%k"); at != std::string::npos; at = text.find("%k"))
                text.replace(at, 2, kind);
            text.replace(text.find("%m"), 2, meaning);
            return text;
        };
        CHECK_EQUAL(
            "<window draggable=\"true\" fullscreen=\"false\" height=\"220\" id=\"mervicadeviceregistersdialog\" "
            "resizable=\"true\" title=\"Device registers\" type=\"dialog\" width=\"440\">"
            "<content id=\"mervicadeviceregisters\" title=\"\"><list>" +
                rowOf("FireUnit", "Fire Smoke") + rowOf("DisableUnit", "No value") + rowOf(" FaultUnit", "No value") +
                "</list></content></window>",
            window_fixture::xmlOf(dialog));

        // Finds the fields by id, with the leading blank of " FaultUnit" kept. The cast result is
        // used unchecked, so all three rows must exist.
        auto meanings = [&dialog] {
            std::vector<std::string> texts;
            for (char const* id : {"mervicadesc-FireUnit", "mervicadesc-DisableUnit", "mervicadesc- FaultUnit"})
                texts.push_back(dynamic_cast<WindowTextInput*>(dialog.element(u(id)))->value().getUTF8());
            return texts;
        };
        // New values rewrite the meanings on the page's thread; a configuration read leaves them.
        std::thread([this] { fed().storeRegisterValues({{32400, std::nullopt}, {32401, 0x0100}}); }).join();
        // The values are already stored, but the fields change only when the page runs its queue,
        // so the old texts still stand.
        CHECK((meanings() == std::vector<std::string>{"Fire Smoke", "No value", "No value"}));
        page.queue.runPending();
        // A register without a value goes back to "No value". The single value 0x0100 of register
        // 32401 is read twice, once per kind: as a text for DisableUnit and as an empty meaning
        // for " FaultUnit".
        CHECK((meanings() == std::vector<std::string>{"No value", "The device is not disabled", ""}));
        // This news names register 32400 alone; the meanings from register 32401 have to stay as
        // they were.
        fed().storeRegisterValues({{32400, 0x0001}});
        std::thread([this] { fed().storeConfiguration(configuration()); }).join();
        page.queue.runPending();
        CHECK((meanings() == std::vector<std::string>{"Fire is detected. Detector type is unknown",
                                                      "The device is not disabled", ""}));
        // The dialog is a local object, so the page has to let go of it before the scope ends.
        page.withdraw(dialog);
    }

    TEST_FIXTURE(PanelFixture, ARegistersDialogOfAnUnknownDeviceShowsItsTitleOnly)
    {
        auto const shown = panel.dynamicCast<dvrDevice_mervicacruise>();
        struct Case {
            char const* name;
            dvrSharedObject<dvrDevice_mervicacruise> device;
            int deviceId;
        } const cases[] = {{"unknown id", shown, 77}, {"no device", {}, 12}};
        // Both cases must build a dialog with a title and no children: an id the panel does not
        // know, and no panel at all.
        for (Case const& c : cases) {
            MervicaDeviceRegistersDialog dialog(c.device, c.deviceId);
            page.present(dialog);
            CHECK_CASE_EQUAL(c.name, "Device registers", dialog.title().getUTF8());
            CHECK_CASE(c.name, dialog.children().empty());
            // Register news after the dialog is presented must neither add rows nor fail where
            // there are none to rewrite.
            fed().storeRegisterValues({{32400, 0x0004}});
            page.queue.runPending();
            CHECK_CASE(c.name, dialog.children().empty());
            page.withdraw(dialog);
        }
    }
}
