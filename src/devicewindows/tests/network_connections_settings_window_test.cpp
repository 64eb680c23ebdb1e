// Tests of the network connections window over a real core and scheduler, with a recorder search
// that waits for the test: its XML and interface choice, the busy grid while a search runs and the
// recorders it ends with (a configured one disabled), the addition of submitted recorders, and the
// switches of the server tabs, each with the setup right asked when it is applied.
#include "devicewindows/network_connections_settings_window.h"

#include "devices/device.h"
#include "devices/type_registry.h"
#include "devicewindows/tests/device_windows_fixture.h"
#include "devicewindows/tests/lan_search_fakes.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "window/window_select.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/app.h>

#include <set>
#include <string>
#include <vector>

namespace {

using device_windows_fixture::allRights;
using device_windows_fixture::CoreAndPage;
using device_windows_fixture::u;
using dvr::UString;

std::set<std::string> const withoutSetup{"c_camadjust", "c_camsetup", "c_devadjust", "c_devsetup"};

// A recorder link as the search makes it for an answering recorder: a new identity, not in the core.
dvrSharedObject<dvrObject> recorder(char const* name, char const* host, int serial)
{
    auto* const link = new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary);
    link->setUUID(dvrObject::generateUUID());
    dvrSettingSet& settings = *link->getSettingSet();
    settings.setSn(dvr::US("name"), u(name));
    settings.setSn(dvr::US("host"), u(host));
    settings.setIn(dvr::US("sernr"), serial);
    return dvrSharedObject<dvrObject>(dvrSharedObject<dvrDevice>(link));
}

WindowGrid::Row submitted(char const* address)
{
    WindowGrid::Row row;
    row.values[dvr::US("ipaddress")] = u(address);
    return row;
}

struct ConnectionsFixture : CoreAndPage {
    ~ConnectionsFixture()
    {
        // The fake search goes before the core: no search may be inside it, or start afterwards.
        close();
        core.getScheduler()->stop();
    }
    NetworkConnectionsSettingsWindow& show(std::set<std::string> const& rights = allRights)
    {
        auto& shown = open<NetworkConnectionsSettingsWindow>(rights, sources);
        shown.onReady();
        return shown;
    }
    WindowGrid& grid() const { return *element<WindowGrid>("foundservers"); }
    bool refreshDisabled() const { return element<WindowButton>("refresh")->isDisabled(); }
    // Opens the gate and waits until the window shows the end of the search.
    void endSearch()
    {
        search.gate->open();
        dvr::testing::eventually("the end of the search on the page", [&] {
            page.settle();
            return !grid().isBusy();
        });
        search.gate->open(false);
    }
    // The rows as "label|address|disabled".
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (WindowGrid::Row const& row : grid().rows())
            shown.push_back(row.values.at(dvr::US("server")).getUTF8() + "|" +
                            row.values.at(dvr::US("ipaddress")).getUTF8() + "|" +
                            (row.disabled ? "disabled" : "enabled"));
        return shown;
    }
    void submitRows(std::vector<WindowGrid::Row> const& rows)
    {
        dynamic_cast<WindowContent*>(window->element(dvr::US("serversearch")))->submit({}, rows);
    }
    // The labels of the core's remote-recorder links, in list order.
    std::vector<std::string> links() const
    {
        std::vector<std::string> labels;
        for (dvrSharedObject<dvrDevice> const& device : *core.devices().getDevices())
            if (device->getType() == dvr::US("client"))
                labels.push_back(device->getLabel().getUTF8());
        return labels;
    }
    // The switch of the server tab: "checked", "unchecked" or "missing"; with the editor when
    // the tab shows one.
    std::string tab(char const* key)
    {
        page.settle();
        auto const* const content = element<WindowContent>(key);
        auto const* const box = element<WindowCheckBox>(("serverenabled" + std::string(key)).c_str());
        if (content == nullptr || box == nullptr)
            return "missing";
        std::string shown = box->isChecked() ? "checked" : "unchecked";
        for (WindowElement const* child : content->children())
            if (dynamic_cast<WindowContent const*>(child) != nullptr)
                shown += "+settings";
        return shown;
    }

    // What the main loop runs (the deletions of servers), then what it posted to the page's thread.
    void mainLoopPass()
    {
        wxTheApp->ProcessPendingEvents();
        page.settle();
    }

    lan_search_fakes::Sources sources;
    lan_search_fakes::ServerSearch search;
};

} // namespace

SUITE(NetworkConnectionsSettingsWindow)
{
    TEST_FIXTURE(ConnectionsFixture, TheWindowIsBuiltAsItsFormSaysAndSearchesThroughTheChosenInterface)
    {
        NetworkConnectionsSettingsWindow& w = show();
        CHECK(!w.isDialog() && w.rightsRequired().empty());
        std::string const id = w.content()->id().getUTF8();
        CHECK(!id.empty() && id.find_first_not_of("0123456789") == std::string::npos);
        // The recorder protocol server is not registered here: it has no tab, the others keep their order.
        CHECK_EQUAL(
            "<window id=\"networkConnectionSettings\">"
            "<content icon=\"images/sprite_32[78].png\" id=\"" +
                id +
                "\" title=\"Connections\"><tabarea id=\"networkConnectionSettings-tabs\">"
                "<tab id=\"serversearch-tab\" title=\"Server search\">"
                "<content borderless=\"true\" icon=\"images/sprite_32[78].png\" id=\"serversearch\" title=\"\"><list>"
                "<grid busy=\"true\" height=\"200\" id=\"foundservers\" multiselect=\"true\" selectable=\"true\" "
                "width=\"-1\"><column id=\"server\" name=\"Server\" width=\"300\"/>"
                "<column id=\"ipaddress\" name=\"IP address\" width=\"200\"/></grid></list>"
                "<list><row><button disabled=\"true\" id=\"refresh\" label=\"Refresh\"/>"
                "<button controltype=\"submit\" id=\"add\" label=\"Add selected servers\"/>"
                "<select id=\"networkinterface\"><choice id=\"127.255.255.255\" label=\"lo (127.0.0.1)\"/>"
                "<choice id=\"192.0.2.255\" label=\"eth0 (192.0.2.20)\" selected=\"true\"/></select></row></list>"
                "</content></tab>"
                "<tab id=\"httpserver-tab\" title=\"Web server\"><content borderless=\"true\" id=\"httpserver\" "
                "title=\"\"><list><checkbox id=\"serverenabledhttpserver\" label=\"Enabled\"/></list></content></tab>"
                "<tab id=\"smtpserver-tab\" title=\"SMTP alarm receiver\"><content borderless=\"true\" "
                "id=\"smtpserver\" title=\"\"><list><checkbox id=\"serverenabledsmtpserver\" label=\"Enabled\"/>"
                "</list></content></tab>"
                "<tab id=\"rtspserver-tab\" title=\"RTSP server\"><content borderless=\"true\" id=\"rtspserver\" "
                "title=\"\"><list><checkbox id=\"serverenabledrtspserver\" label=\"Enabled\"/></list></content>"
                "</tab></tabarea></content></window>",
            window_fixture::xmlOf(w));
        // The interface's directed broadcast address, chosen for the user.
        CHECK_EQUAL("192.0.2.255", w.selectedInterface().getUTF8());
        REQUIRE CHECK(dvr::testing::eventually([&] { return search.gate->beganCount() == 1; }));
        CHECK(search.searchedAddresses() == std::vector<std::string>{"192.0.2.255"});
    }

    TEST_FIXTURE(ConnectionsFixture, ASearchKeepsTheGridBusyAndShowsTheRecordersItFound)
    {
        dvrSharedObject<dvrObject> const configured = recorder("Depot", "192.0.2.50", 7);
        search.setAnswers({recorder("Depot", "192.0.2.50", 7), recorder("Yard", "192.0.2.60", 8)}, {configured});
        NetworkConnectionsSettingsWindow& w = show();
        CHECK(grid().isBusy() && refreshDisabled() && grid().rows().empty());
        REQUIRE CHECK(dvr::testing::eventually([&] { return search.gate->beganCount() == 1; }));
        // While it runs: Refresh starts nothing, another interface waits, and one the window did not
        // list is no choice at all.
        raise("refresh", KEVT_CLICKED);
        raise("networkinterface", KEVT_CHANGED, "203.0.113.9");
        CHECK_EQUAL("192.0.2.255", w.selectedInterface().getUTF8());
        raise("networkinterface", KEVT_CHANGED, "127.255.255.255");
        CHECK_EQUAL("127.255.255.255", w.selectedInterface().getUTF8());
        CHECK_EQUAL(1u, search.searchedAddresses().size());

        endSearch();
        CHECK(!refreshDisabled());
        // The recorder with a configured serial number is one of ours already.
        CHECK(rows() == (std::vector<std::string>{"Depot|192.0.2.50|disabled", "Yard|192.0.2.60|enabled"}));

        search.setAnswers({});
        raise("refresh", KEVT_CLICKED);
        CHECK(grid().isBusy() && refreshDisabled() && grid().rows().empty());
        endSearch();
        CHECK(search.searchedAddresses() == (std::vector<std::string>{"192.0.2.255", "127.255.255.255"}));
        CHECK(grid().rows().empty() && !refreshDisabled());
    }

    TEST(TheSubmittedRecordersAreAddedOnceAndOnlyWithTheSetupRight)
    {
        struct Case {
            char const* name;
            std::vector<WindowGrid::Row> rows;
            std::set<std::string> rightsAtSubmission;
            std::vector<std::string> links;
            bool searchedAgain;
        } const cases[] = {
            {"two rows", {submitted("192.0.2.60"), submitted("192.0.2.61")}, allRights, {"Yard", "Gate"}, true},
            {"without the setup right", {submitted("192.0.2.60")}, withoutSetup, {}, false},
            {"an address no recorder was found at", {submitted("192.0.2.99"), submitted("")}, allRights, {}, false},
            {"a configured recorder", {submitted("192.0.2.50")}, allRights, {}, false},
            // Two recorders answered from one address: the first found is taken, and only once.
            {"an address twice", {submitted("192.0.2.61"), submitted("192.0.2.61")}, allRights, {"Gate"}, true},
        };
        for (Case const& c : cases) {
            ConnectionsFixture fresh;
            fresh.search.setAnswers({recorder("Depot", "192.0.2.50", 7), recorder("Yard", "192.0.2.60", 8),
                                     recorder("Gate", "192.0.2.61", 9), recorder("Gate 2", "192.0.2.61", 10)},
                                    {recorder("Depot", "192.0.2.50", 7)});
            fresh.show();
            fresh.endSearch();
            fresh.core.held = c.rightsAtSubmission;
            fresh.submitRows(c.rows);
            CHECK_CASE(c.name, fresh.links() == c.links);
            // A new search shows at once as a busy grid.
            CHECK_CASE_EQUAL(c.name, c.searchedAgain, fresh.grid().isBusy());
            CHECK_CASE(c.name, fresh.page.notices.empty());
            if (c.searchedAgain) {
                // The servers of the last search stay while the next one runs: nothing is added twice.
                fresh.submitRows(c.rows);
                CHECK_CASE(c.name, fresh.links() == c.links);
            }
        }
    }

    TEST(TheServerSwitchesCreateAndDeleteTheServiceOnlyWithTheSetupRight)
    {
        struct Case {
            char const* name;
            int devicesBefore;
            char const* value;
            std::set<std::string> rightsAtChange;
            char const* tabBefore;
            std::size_t devicesAfter;
            char const* tabAfter;
        } const cases[] = {
            {"switched on", 0, "true", allRights, "unchecked", 1, "checked+settings"},
            {"switched on without the right", 0, "true", withoutSetup, "unchecked", 0, "unchecked"},
            {"switched off", 1, "false", allRights, "checked+settings", 0, "unchecked"},
            {"switched off without the right", 1, "false", withoutSetup, "checked+settings", 1, "checked+settings"},
            {"switched on while two exist", 2, "true", allRights, "unchecked", 2, "unchecked"},
            {"switched off while two exist", 2, "false", allRights, "unchecked", 1, "checked+settings"},
            {"switched on while one exists", 1, "true", allRights, "checked+settings", 1, "checked+settings"},
        };
        for (Case const& c : cases) {
            ConnectionsFixture fresh;
            for (int i = 0; i < c.devicesBefore; ++i)
                fresh.core.addDevice(dvr::US("rtspserver"), UString());
            fresh.show();
            CHECK_CASE_EQUAL(c.name, std::string(c.tabBefore), fresh.tab("rtspserver"));
            fresh.core.held = c.rightsAtChange;
            fresh.raise("serverenabledrtspserver", KEVT_CHANGED, c.value);
            fresh.mainLoopPass();
            CHECK_CASE_EQUAL(c.name, std::string(c.tabAfter), fresh.tab("rtspserver"));
            CHECK_CASE_EQUAL(c.name, c.devicesAfter, fresh.devicesOfTypeAfterQueue("rtspserver"));
            // The other servers' tabs are left as they were.
            CHECK_CASE_EQUAL(c.name, std::string("unchecked"), fresh.tab("httpserver"));
        }
    }

    // The web server's deletion ends the pages it serves, this one perhaps among them, and waits for
    // their threads: it runs on the main thread, and asks the right again there.
    TEST_FIXTURE(ConnectionsFixture, AServerIsDeletedOnTheMainThreadWithTheRightAskedAgain)
    {
        core.addDevice(dvr::US("httpserver"), UString());
        core.addDevice(dvr::US("rtspserver"), UString());
        show();
        raise("serverenabledhttpserver", KEVT_CHANGED, "false");
        CHECK_EQUAL(1u, core.devices().getDevices(getDeviceType(dvr::US("httpserver"))).size());
        CHECK_EQUAL("checked+settings", tab("httpserver"));
        mainLoopPass();
        CHECK_EQUAL(0u, core.devices().getDevices(getDeviceType(dvr::US("httpserver"))).size());
        CHECK_EQUAL("unchecked", tab("httpserver"));

        raise("serverenabledrtspserver", KEVT_CHANGED, "false");
        core.held = withoutSetup;
        mainLoopPass();
        CHECK_EQUAL(1u, core.devices().getDevices(getDeviceType(dvr::US("rtspserver"))).size());
        CHECK_EQUAL("checked+settings", tab("rtspserver"));
    }
}
