// The settings page opening its two heaviest editor windows, beside xsltproc rendering the same
// window XML with the same stylesheet, measured in the same run.
//
// Usage: bench_editors_window [rounds]   (default 21 rounds per window)
//
// A settings page runs on its own page thread over a loopback WebSocket, as for a browser, with a
// system login. Two windows are opened by the browser's menu message, round after round:
// - a camera's settings window, opened from the cameras submenu: the live picture, the mask choice,
//   the camera's buttons and the settings editor over every setting of a generic RTSP camera;
// - the rule window of a rule with 32 nodes (16 conditions of five kinds, 16 actions of three kinds).
// Each round times, on the browser's side, the writing of the menu message up to the arrival of the
// page's "openpage" message carrying the rendered window (so it holds the editors' construction, the
// window XML, the main stylesheet, the JSON and the frame). Then the window's XML as the page
// rendered it is written to a file and `xsltproc main.xsl window.xml` is run as many rounds (process
// start, stylesheet parse and transform, output discarded).
//
// Prints per window p50 and p90 of both (ms), the window XML's and the HTML's size, the ratio of the
// p50s (goal: at most 1.5) and the page's p50 against the 200 ms goal. Use the release preset.
#include "devices/device.h"
#include "devices/tests/camera_fixture.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "rules/rule.h"
#include "rules/rule_set.h"
#include "rules/tests/rules_fixture.h"
#include "runtime/service.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "tools/installation_layout.h"
#include "users/passwords.h"
#include "web/menu/tests/menu_fixture.h"
#include "web/ui/tests/page_client.h"
#include "web/ui/web_settings.h"
#include "window_open_timing.h"
#include "xml/xml_element.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using window_timing::Clock;
using window_timing::kXsltproc;
using window_timing::msSince;
using window_timing::percentile;
using window_timing::readOpenPage;
using window_timing::timeXsltproc;

// The settings page as the daemon serves it: both windows open through its own menu.
using BenchSettings = page_testing::TestablePage<WebSettings>;

// The web files of the source tree, and capture folders in a temporary folder.
struct Layout {
    Layout()
    {
        dvr::InstallationLayout layout = previous;
        layout.resourcesDirectory = dvr::US(VORELT_WEB_FILES_DIR);
        layout.captureRoot = dvr::UString::fromUTF8(folder.path().string());
        dvr::setInstallationLayout(layout);
    }
    ~Layout() { dvr::setInstallationLayout(previous); }

    dvr::InstallationLayout const previous = dvr::installationLayout();
    dvr::testing::TempFolder folder;
};

dvrCommand ruleLine(std::string const& rule, int type, int boolean, int value, int duration, std::string const& text)
{
    dvrCommand command(dvr::US("addrulenode"));
    command << dvr::UString::fromUTF8(rule) << type << boolean << value << duration << dvr::UString::fromUTF8(text);
    return command;
}

// A rule of 32 nodes: schedules, motion, video loss, timers and area motion as conditions,
// bookmarks, event texts and global settings as actions. Its id; -1 when a node was refused.
int addBigRule(dvrRuleSet& rules, std::string const& camera)
{
    std::string const name = "Night_watch";
    dvrCommand add(dvr::US("addrule"));
    add << dvr::UString::fromUTF8(name);
    rules.Create(add);
    std::string const week(168, 'A');
    std::string nights;
    for (int hour = 0; hour < 24; ++hour)
        for (int day = 0; day < 7; ++day)
            nights += hour < 7 || hour >= 20 ? 'A' : '_';
    std::string const area = camera + "|" + std::string(396, '0');
    struct Node {
        int type;
        int duration;
        std::string text;
    } const nodes[] = {
        {DVR_RULE_SCHEDULE, 0, week},     {DVR_RULE_SCHEDULE, 0, nights},  {DVR_RULE_SCHEDULE, 0, nights},
        {DVR_RULE_SCHEDULE, 0, week},     {DVR_RULE_MOTION, 5, camera},    {DVR_RULE_MOTION, 10, camera},
        {DVR_RULE_MOTION, 30, camera},    {DVR_RULE_VIDEOLOSS, 0, camera}, {DVR_RULE_VIDEOLOSS, 5, camera},
        {DVR_RULE_TIMER, 60, ""},         {DVR_RULE_TIMER, 600, ""},       {DVR_RULE_AREAMOTION, 0, area},
        {DVR_RULE_AREAMOTION, 5, area},   {DVR_RULE_MOTION, 60, camera},   {DVR_RULE_SCHEDULE, 0, nights},
        {DVR_RULE_VIDEOLOSS, 30, camera},
    };
    int added = 0;
    for (Node const& node : nodes)
        added += rules.Create(ruleLine(name, node.type, 0, 0, node.duration, node.text)) ? 1 : 0;
    for (int i = 0; i < 16; ++i) {
        std::string const action = i % 3 == 0   ? "bookmark Night_" + std::to_string(i)
                                   : i % 3 == 1 ? "event text 0 0 ff0000 Door_" + std::to_string(i)
                                                : "set global global recordername string Watch_" + std::to_string(i);
        added += rules.Create(ruleLine(name, DVR_RULE_ACTION, 0, 0, 0, action)) ? 1 : 0;
    }
    dvrSharedObject<dvrRule> const rule = rules.getRuleByName(dvr::UString::fromUTF8(name));
    if (!rule || added != 32 || rule->getNodeCount() != 32)
        return -1;
    return rule->getId();
}

struct Figures {
    std::vector<double> page;
    std::vector<double> xsltproc;
    std::size_t xmlBytes = 0;
    std::size_t messageBytes = 0;
    std::string shown; // how often the window's XML holds each expected marker
};

// A text the window's XML must hold at least `least` times, such as the id of one of its rows.
struct Expected {
    char const* marker;
    std::size_t least;
};

struct Bench {
    Bench()
    {
        services.rights.held = {};
        services.rights.seesAllCameras = true;
        dvrDevice* const device = createDeviceOfType(dvr::US("rtsp"));
        camera = system.addDevice(device);
        camera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door"));
        dvr::LoginState login;
        login.forceAdminMode = true;
        dvr::LoginState::current() = login;
        ruleId = addBigRule(*g_ruleset, camera->getName().getUTF8());

        page = browser.open<BenchSettings>("/websettings", login);
        opened = browser.opened && !readOpenPage(browser.client).empty();
    }
    ~Bench()
    {
        page.reset();
        dvr::LoginState::current() = dvr::LoginState();
    }

    // Opens the window with the menu message, rounds times, then runs xsltproc on its XML as often.
    // False when the window did not open, its XML holds an expected marker fewer times than asked
    // (the window is not the one meant), or xsltproc failed.
    bool measure(std::string const& menuMessage, std::vector<Expected> const& expected, int rounds, Figures& figures)
    {
        std::string const frame = page_testing::textFrame(menuMessage);
        std::string message;
        for (int round = -1; round < rounds; ++round) {
            Clock::time_point const start = Clock::now();
            browser.client.write(frame);
            message = readOpenPage(browser.client);
            double const elapsed = msSince(start);
            if (message.empty())
                return false;
            if (round >= 0) // the first opening warms the caches and is not counted
                figures.page.push_back(elapsed);
        }
        figures.messageBytes = message.size();
        std::string xml;
        page->onPageThread([&] {
            if (Window const* const main = page->mainWindow())
                xml = XMLElement::toString(XMLElement::toDoc(main->toXml()), true).getUTF8();
        });
        figures.xmlBytes = xml.size();
        for (Expected const& wanted : expected) {
            std::string const marker = wanted.marker;
            std::size_t found = 0;
            for (std::size_t at = xml.find(marker); at != std::string::npos; at = xml.find(marker, at + 1))
                ++found;
            figures.shown += (figures.shown.empty() ? "" : ", ") + std::to_string(found) + " '" + marker + "'";
            if (found < wanted.least) {
                std::fprintf(stderr, "the window shows %zu of %zu '%s'\n", found, wanted.least, wanted.marker);
                return false;
            }
        }
        std::string const document = (folder.path() / "window.xml").string();
        std::ofstream(document, std::ios::binary) << xml;
        std::string const sheet = std::string(VORELT_WEB_FILES_DIR) + "/xsl/main.xsl";
        for (int round = -1; round < rounds; ++round) {
            double const elapsed = timeXsltproc(sheet, document);
            if (elapsed < 0)
                return false;
            if (round >= 0)
                figures.xsltproc.push_back(elapsed);
        }
        return true;
    }

    Layout layout;
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> scrambler{&scrambling};
    menu_fixture::Environment environment;
    dvr::Installed<dvr::RuleServices, rules_fixture::FakeRuleServices> ruleServices;
    camera_fixture::Services& services = environment.services;
    menu_fixture::System& system = environment.system;
    dvrSharedObject<dvrDevice> camera;
    int ruleId = -1;
    dvr::testing::TempFolder folder;
    page_testing::PageClient browser;
    std::unique_ptr<BenchSettings> page;
    bool opened = false;
};

void report(char const* name, Figures const& figures)
{
    double const page50 = percentile(figures.page, 0.5);
    double const tool50 = percentile(figures.xsltproc, 0.5);
    double const ratio = tool50 > 0 ? page50 / tool50 : 0;
    std::printf("%-28s  page p50 %8.2f ms  p90 %8.2f ms | xsltproc p50 %8.2f ms  p90 %8.2f ms | ratio %5.2f (goal <= "
                "1.50: %s) | 200 ms goal: %s\n",
                name, page50, percentile(figures.page, 0.9), tool50, percentile(figures.xsltproc, 0.9), ratio,
                ratio <= 1.5 ? "met" : "MISSED", page50 < 200 ? "met" : "MISSED");
    std::printf("%-28s  window XML %zu bytes with %s, openpage message %zu bytes, %zu rounds\n", "", figures.xmlBytes,
                figures.shown.c_str(), figures.messageBytes, figures.page.size());
}

} // namespace

int main(int argc, char** argv)
{
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    if (::access(kXsltproc, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing: run scripts/install-deps.sh\n", kXsltproc);
        return 2;
    }
    Bench bench;
    if (!bench.camera || bench.ruleId < 0 || !bench.opened) {
        std::fprintf(stderr, "the camera, the rule or the settings page could not be set up\n");
        return 1;
    }
    std::printf("camera settings: %u settings; rule: 32 nodes\n", bench.camera->getSettingSet()->getCount());
    Figures camera;
    if (!bench.measure(R"({"messagetype":"menu","command":"go","submenu":"networkCameras","id":")" +
                           bench.camera->getName().getUTF8() + "\"}",
                       {{"id=\"networkcamerasettings\"", 1},
                        {"id=\"camerapanel\"", 1},
                        {"id=\"motionmaskrow\"", 1},
                        {"id=\"buttonrow\"", 1},
                        {"id=\"replace\"", 1},
                        {"id=\"remove\"", 1},
                        {"id=\"settingrow-", 20}},
                       rounds, camera)) {
        std::fprintf(stderr, "the camera's settings window did not open\n");
        return 1;
    }
    report("camera settings window", camera);
    Figures rule;
    if (!bench.measure(R"({"messagetype":"menu","command":"go","submenu":"rules","id":")" +
                           std::to_string(bench.ruleId) + "\"}",
                       {{"id=\"rulenode-", 16}}, rounds, rule)) {
        std::fprintf(stderr, "the rule window did not open\n");
        return 1;
    }
    report("32-node rule window", rule);
    return 0;
}
