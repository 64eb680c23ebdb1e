// Tests of the camera search window over a real core and scheduler, with searchers that wait for the
// test: its XML and interface choice, the busy grid while a search runs and the rows it ends with,
// the choices the browser cannot make up, the addition of submitted rows with the camera setup right
// asked when they arrive, and a search that ends before the page shows the window or after it closed.
#include "devicewindows/network_cameras_settings_window.h"

#include "devices/camera.h"
#include "devices/type_registry.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "devicewindows/tests/lan_search_fakes.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_select.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

// The driver is a type key the window looks up in the registry. It may be unknown on purpose,
// which gives a row without a type.
dvrCameraSearchResult found(char const* address, char const* maker, char const* model, char const* driver)
{
    dvrCameraSearchResult result;
    result.address = u(address);
    result.manufacturer = u(maker);
    result.model = u(model);
    result.cameraType = u(driver);
    return result;
}

// The position of the driver among the camera drivers of the registry, as the window lists them.
std::string driverIndex(char const* key)
{
    // Only camera drivers are counted. With a camera, a board and another camera in the registry,
    // the second camera has index 1, not 2.
    int index = 0;
    for (PeripheralFactory<dvrDevice> const& type : getSupportedDevices())
        if (type.isCamera) {
            if (type.typeKey == u(key))
                return std::to_string(index);
            ++index;
        }
    // Not a number, so a driver that is not registered cannot be mistaken for a valid index.
    return "none";
}

// A null pointer leaves the value out of the row, while an empty string puts an empty value in it.
// The two are different inputs to the window, and the "no address" case uses both.
WindowGrid::Row submitted(char const* address, char const* type)
{
    WindowGrid::Row row;
    if (address != nullptr)
        row.values[dvr::US("ipaddress")] = u(address);
    if (type != nullptr)
        row.values[dvr::US("type")] = u(type);
    return row;
}

struct SearchFixture : CoreAndPage {
    NetworkCamerasSettingsWindow& show(std::set<std::string> const& rights = allRights)
    {
        // The window starts searching as soon as it is built, so adapters and cameras must be put
        // into sources before this call.
        return open<NetworkCamerasSettingsWindow>(rights, sources);
    }
    // Dereferenced without a check, so a window must be open.
    WindowGrid& grid() const { return *element<WindowGrid>("foundcameras"); }
    bool refreshDisabled() const { return element<WindowButton>("refresh")->isDisabled(); }
    // Opens the gate and waits until the window shows the end of the search.
    void endSearch()
    {
        // The searchers wait at the gate; opening it lets the running search finish on its own
        // thread.
        sources.gate->open();
        // The result reaches the window as work posted to the page, so each attempt settles the
        // page first and then looks at the grid.
        dvr::testing::eventually("the end of the search on the page", [&] {
            page.settle();
            return !grid().isBusy();
        });
        // Closed again so that the next search waits too, and the test can look at the window
        // while that one runs.
        sources.gate->open(false);
    }
    // The rows as "maker|model|address|type|disabled".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (WindowGrid::Row const& row : grid().rows()) {
            // A driver the registry does not know leaves the row without a type value, shown here
            // as "-". The other columns are read with at(), so a missing one throws.
            auto const type = row.values.find(dvr::US("type"));
            shown.push_back(row.values.at(dvr::US("camera")).getUTF8() + "|" +
                            row.values.at(dvr::US("model")).getUTF8() + "|" +
                            row.values.at(dvr::US("ipaddress")).getUTF8() + "|" +
                            (type == row.values.end() ? "-" : type->second.getUTF8()) + "|" +
                            (row.disabled ? "disabled" : "enabled"));
        }
        return shown;
    }
    // The rows come from the test and not from the grid, since a browser can send back values the
    // window never offered.
    void submitRows(std::vector<WindowGrid::Row> const& rows) { window->content()->submit({}, rows); }
    // The hosts of the core's cameras, in list order.
    std::vector<std::string> hosts() const
    {
        std::vector<std::string> listed;
        for (dvrSharedObject<dvrCamera> const& camera : *core.devices().getCameras())
            listed.push_back(camera->getSettingSet()->getS(dvr::US("host")).getUTF8());
        return listed;
    }
    // A configured camera of the fixture's driver at the address.
    void configureCamera(char const* address)
    {
        // The host is what the window compares with a found address to decide that the camera is
        // already configured.
        core.addDevice(dvr::US("devwincam"), UString())->getSettingSet()->setSn(dvr::US("host"), u(address));
    }

    lan_search_fakes::Sources sources;
};

} // namespace

SUITE(NetworkCamerasSettingsWindow)
{
    TEST_FIXTURE(SearchFixture, TheWindowIsBuiltAsItsFormSaysAndSearchesFromTheChosenInterface)
    {
        NetworkCamerasSettingsWindow& w = show();
        CHECK(!w.isDialog() && w.rightsRequired().empty());
        std::string names;
        // Builds the choices of the type column in registry order. The index a row submits is a
        // position in this list, the same one driverIndex() computes.
        for (PeripheralFactory<dvrDevice> const& type : getSupportedDevices())
            if (type.isCamera)
                names += (names.empty() ? "" : "|") + UString::fromWX(type.getName()).getUTF8();
        // The gate is closed, so the search cannot have ended: the grid is busy and Refresh is
        // disabled in the expected XML. The preselected interface is eth0, although lo is listed
        // first.
        CHECK_EQUAL("<window id=\"networkcamerassettings\">"
                    "<content icon=\"/images/camera.png\" id=\"camerasearch\" title=\"Camera search\"><list>"
                    "<grid busy=\"true\" height=\"200\" id=\"foundcameras\" multiselect=\"true\" selectable=\"true\" "
                    "width=\"-1\">"
                    "<column id=\"camera\" name=\"Camera\" width=\"150\"/>"
                    "<column id=\"model\" name=\"Model\" width=\"150\"/>"
                    "<column id=\"ipaddress\" name=\"IP address\" width=\"150\"/>"
                    "<column id=\"type\" name=\"Type\" width=\"150\" edittype=\"select\" editable=\"true\" "
                    "editvalues=\"" +
                        names +
                        "\" hidden=\"true\"/></grid></list>"
                        "<list><row><button disabled=\"true\" id=\"refresh\" label=\"Refresh\"/>"
                        "<button controltype=\"submit\" id=\"add\" label=\"Add\"/>"
                        "<select id=\"networkinterface\"><choice id=\"127.0.0.1\" label=\"lo (127.0.0.1)\"/>"
                        "<choice id=\"192.0.2.20\" label=\"eth0 (192.0.2.20)\" selected=\"true\"/></select>"
                        "</row></list></content></window>",
                    window_fixture::xmlOf(w));
        // Both searchers, from the interface chosen for the user.
        CHECK(sources.asked == std::vector<std::string>{"3 192.0.2.20"});

        struct Case {
            char const* name;
            // The order of the adapters matters to the first case: the expected one stands last,
            // so taking the first in the list would fail.
            std::vector<dvrNetworkAdapter> adapters;
            // Expected both as the selected interface and as the one the search is started from;
            // empty when there is no adapter.
            char const* chosen;
        } const cases[] = {
            {"a virtual machine's adapter only when nothing else qualifies",
             {lan_search_fakes::adapter("VirtualBox0", "192.168.56.1", "255.255.255.0", "192.168.56.255"),
              lan_search_fakes::adapter("lo", "127.0.0.1", "255.0.0.0", "127.255.255.255"),
              lan_search_fakes::adapter("eth1", "10.1.2.3", "255.0.0.0", "10.255.255.255")},
             "10.1.2.3"},
            {"loopback alone",
             {lan_search_fakes::adapter("lo", "127.0.0.1", "255.0.0.0", "127.255.255.255")},
             "127.0.0.1"},
            {"no interface: an empty choice and the default interface", {}, ""},
        };
        for (Case const& c : cases) {
            // A new fixture for each case, because the adapters must be replaced before the window
            // is built and starts its search.
            SearchFixture fresh;
            fresh.sources.adapters = c.adapters;
            NetworkCamerasSettingsWindow& shown = fresh.show();
            CHECK_CASE_EQUAL(c.name, std::string(c.chosen), shown.interfaceAddress().getUTF8());
            auto const* const select = fresh.element<WindowSelect>("networkinterface");
            // Adapters passed over in the choice are still listed, so the user can pick them.
            CHECK_CASE_EQUAL(c.name, c.adapters.size(), select->choices().size());
            CHECK_CASE(c.name, fresh.sources.asked == std::vector<std::string>{std::string("3 ") + c.chosen});
        }
    }

    TEST_FIXTURE(SearchFixture, ASearchKeepsTheGridBusyAndShowsWhatItFound)
    {
        // Configured before the search so that the result at this address comes back as a disabled
        // row.
        configureCamera("192.0.2.31");
        // One result for each kind of row: a new camera with a known driver, one already
        // configured, and one whose driver is not registered.
        sources.cameras = {found("192.0.2.30", "Upnp Maker", "U-1", "devwincam2"),
                           found("192.0.2.31", "Onvif Maker", "O-1", "devwincam"),
                           found("192.0.2.32", "Other", "X", "nosuchdriver")};
        NetworkCamerasSettingsWindow& w = show();
        CHECK(grid().isBusy() && refreshDisabled() && grid().rows().empty());
        // The search begins on another thread, so the test waits until it is under way before it
        // tries to disturb it.
        REQUIRE CHECK(dvr::testing::eventually([&] { return sources.gate->beganCount() == 1; }));
        // While it runs: Refresh starts nothing, and another interface waits for the next search; an
        // interface the window did not list is no choice at all.
        raise("refresh", KEVT_CLICKED);
        raise("networkinterface", KEVT_CHANGED, "10.9.9.9");
        // The unlisted address was ignored and the earlier choice is kept.
        CHECK_EQUAL("192.0.2.20", w.interfaceAddress().getUTF8());
        raise("networkinterface", KEVT_CHANGED, "127.0.0.1");
        CHECK_EQUAL("127.0.0.1", w.interfaceAddress().getUTF8());
        // Still one search: neither the Refresh click nor the change of interface has started
        // another.
        CHECK_EQUAL(1u, sources.asked.size());

        endSearch();
        CHECK(!refreshDisabled());
        // The rows keep the order of the results. The unknown driver costs the third one its type
        // but does not disable it.
        CHECK(rows() ==
              (std::vector<std::string>{"Upnp Maker|U-1|192.0.2.30|" + driverIndex("devwincam2") + "|enabled",
                                        "Onvif Maker|O-1|192.0.2.31|" + driverIndex("devwincam") + "|disabled",
                                        "Other|X|192.0.2.32|-|enabled"}));

        raise("refresh", KEVT_CLICKED);
        // The second search starts from the interface picked during the first one, so the choice
        // was remembered until now.
        CHECK(sources.asked == (std::vector<std::string>{"3 192.0.2.20", "3 127.0.0.1"}));
        // Starting a search empties the grid at once; the old results are not kept while the new
        // ones are awaited.
        CHECK(grid().isBusy() && refreshDisabled() && grid().rows().empty());
        // Closed while the search runs: it ends unobserved, and the page gets nothing.
        close();
        sources.gate->open();
        // Two are gone: the first search, which was shown, and the abandoned one. Without this
        // wait the check below could pass simply because the search had not ended yet.
        CHECK(dvr::testing::eventually("both searches gone", [&] { return sources.gate->goneCount() == 2; }));
        // Zero pieces of work were run, so the abandoned search posted nothing to the page.
        CHECK_EQUAL(0, page.queue.runPending());
    }

    TEST_FIXTURE(SearchFixture, ASearchThatEndsBeforeThePageShowsTheWindowIsShownWhenItIsReady)
    {
        // Opened in advance, so the search runs straight through as soon as the window is built.
        sources.gate->open();
        sources.cameras = {found("192.0.2.30", "Upnp Maker", "U-1", "devwincam")};
        // Built by hand instead of with show(), so that the search can end before the window is
        // presented to a page.
        window = std::make_unique<NetworkCamerasSettingsWindow>(sources);
        // The search's end found no page to post to.
        REQUIRE CHECK(dvr::testing::eventually([&] { return sources.gate->goneCount() == 1; }));
        page.present(*window);
        // Presenting the window does not yet bring in the finished result; the grid is still as it
        // was built.
        CHECK(grid().isBusy());
        // Here the window collects the result that had no page to go to, and the grid and the
        // Refresh button change together.
        window->onReady();
        CHECK(!grid().isBusy() && !refreshDisabled());
        CHECK(rows() == std::vector<std::string>{"Upnp Maker|U-1|192.0.2.30|" + driverIndex("devwincam") + "|enabled"});
    }

    TEST_FIXTURE(SearchFixture, TheSubmittedRowsBecomeCamerasWithTheirAddresses)
    {
        sources.cameras = {found("192.0.2.30", "Upnp Maker", "U-1", "devwincam"),
                           found("192.0.2.40", "Onvif Maker", "O-1", "devwincam2")};
        show();
        // The search has to end first, so that the found cameras are in the grid and can be shown
        // as disabled after they are added.
        endSearch();
        submitRows({submitted("192.0.2.30", driverIndex("devwincam").c_str()),
                    submitted("192.0.2.40", driverIndex("devwincam2").c_str())});
        CHECK(page.notices == std::vector<std::string>{"+2 cameras added successfully."});
        CHECK(hosts() == (std::vector<std::string>{"192.0.2.30", "192.0.2.40"}));
        std::vector<std::string> types;
        for (dvrSharedObject<dvrCamera> const& camera : *core.devices().getCameras())
            types.push_back(camera->getType().getUTF8());
        // Two different drivers are submitted, so a mix-up of the indexes would show in this list.
        CHECK(types == (std::vector<std::string>{"devwincam", "devwincam2"}));
        // Both are configured now: shown disabled, and never added again.
        CHECK(rows() ==
              (std::vector<std::string>{"Upnp Maker|U-1|192.0.2.30|" + driverIndex("devwincam") + "|disabled",
                                        "Onvif Maker|O-1|192.0.2.40|" + driverIndex("devwincam2") + "|disabled"}));
        page.notices.clear();
        // The camera is configured by now, so the row is passed over in silence, with no notice
        // and no second camera.
        submitRows({submitted("192.0.2.30", driverIndex("devwincam").c_str())});
        CHECK(page.notices.empty());
        CHECK_EQUAL(2u, hosts().size());
    }

    TEST(OnlyListedDriversAndNumericAddressesAreAddedAndOnlyWithTheRightAtTheSubmission)
    {
        // The index depends on which drivers are registered, so it is computed and not written
        // into the cases.
        std::string const driver = driverIndex("devwincam");
        struct Case {
            char const* name;
            std::vector<WindowGrid::Row> rows;
            // Applied after the search has ended, so the window is always opened with all rights
            // and only the submission is tested with these.
            std::set<std::string> rightsAtSubmission;
            std::vector<std::string> hosts;
            // In the order they appear: when one driver makes no camera, the failure comes before
            // the count of the cameras added.
            std::vector<std::string> notices;
        } const cases[] = {
            {"one row",
             {submitted("192.0.2.30", driver.c_str())},
             allRights,
             {"192.0.2.30"},
             {"+1 camera added successfully."}},
            {"an IPv6 address",
             {submitted("fd00::30", driver.c_str())},
             allRights,
             {"fd00::30"},
             {"+1 camera added successfully."}},
            {"without the camera setup right",
             {submitted("192.0.2.30", driver.c_str())},
             {"c_camadjust", "c_devsetup", "c_setup"},
             {},
             {}},
            {"a driver index past the listed ones", {submitted("192.0.2.30", "9999")}, allRights, {}, {}},
            {"a negative driver index", {submitted("192.0.2.30", "-1")}, allRights, {}, {}},
            {"no address", {submitted(nullptr, driver.c_str()), submitted("", driver.c_str())}, allRights, {}, {}},
            {"control characters in the address", {submitted("192.0.2.30\nx", driver.c_str())}, allRights, {}, {}},
            {"a name, not an address", {submitted("camera.example", driver.c_str())}, allRights, {}, {}},
            {"an address with a port", {submitted("192.0.2.30:80", driver.c_str())}, allRights, {}, {}},
            {"an address twice",
             {submitted("192.0.2.30", driver.c_str()), submitted("192.0.2.30", driver.c_str())},
             allRights,
             {"192.0.2.30"},
             {"+1 camera added successfully."}},
            // Without a type the first listed driver is taken; here no driver stands behind it, so it
            // makes no camera: the rows before it are added, the rows after it are not.
            {"a driver that makes no camera",
             {submitted("192.0.2.30", driver.c_str()), submitted("192.0.2.31", nullptr),
              submitted("192.0.2.32", driver.c_str())},
             allRights,
             {"192.0.2.30"},
             {"-Failed to add camera.", "+1 camera added successfully."}},
        };
        // The last case needs the driver at index 0 to be a different one, because a row without a
        // type falls back to it. If devwincam stood first, that row would make a camera and the
        // case would prove nothing.
        REQUIRE CHECK(driverIndex("devwincam") != "0" && getDeviceType(u("devwincam")) != nullptr);
        for (Case const& c : cases) {
            // A new core for each case, so a camera added by one case does not make the same
            // address count as configured in the next.
            SearchFixture fresh;
            fresh.show();
            fresh.endSearch();
            // Takes effect between the search and the submission, so the right must be asked for
            // when the rows arrive, not just when the window opens.
            fresh.core.held = c.rightsAtSubmission;
            fresh.submitRows(c.rows);
            CHECK_CASE(c.name, fresh.hosts() == c.hosts);
            // Rows refused for their address, their index or a missing right leave no notice. In
            // these cases only a driver that makes no camera is reported as a failure.
            CHECK_CASE(c.name, fresh.page.notices == c.notices);
        }
    }
}
