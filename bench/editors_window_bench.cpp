// The settings page opening its two heaviest editor windows, beside xsltproc rendering the same
// window XML with the same stylesheet, measured in the same run.
//
// Usage: bench_editors_window [rounds]   (default 21 rounds per window)
//
// A settings page runs on its own page thread over a loopback WebSocket, as for a browser, with a
// system login. Two windows are opened by the browser's menu message, round after round:
// - a camera's full settings window: the settings editor over every setting of a generic RTSP camera
//   (the camera page of the device windows holds this same editor below its picture and buttons);
// - the rule window of a rule with 32 nodes (16 conditions of six kinds, 16 actions of three kinds).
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
#include "editors/settings_window.h"
#include "network/http_request.h"
#include "network/network.h"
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
#include "web/tests/loopback_peer.h"
#include "web/ui/web_settings.h"
#include "websocket/websocket_header.h"
#include "xml/xml_element.h"

#include <json/json.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char const* kXsltproc = "/usr/bin/xsltproc";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t const index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The browser's end of the page: masked text frames out, the server's frames in.
std::string textFrame(std::string const& payload)
{
    WebSocketHeader header(true, WebSocketHeader::Opcode(1), payload.size(), true);
    std::string bytes = header.header();
    std::uint8_t const key[4] = {0x11, 0x22, 0x33, 0x44};
    bytes.append(reinterpret_cast<char const*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        bytes += static_cast<char>(payload[i] ^ key[i % 4]);
    return bytes;
}

// The next text frame's payload; empty when the connection ended.
std::string readText(web_testing::RawClient& client)
{
    for (;;) {
        std::string const head = client.read(2);
        if (head.size() < 2)
            return {};
        std::uint64_t length = std::uint8_t(head[1]) & 0x7F;
        int const extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (extra != 0) {
            std::string const bytes = client.read(std::size_t(extra));
            length = 0;
            for (char const c : bytes)
                length = length << 8 | std::uint8_t(c);
        }
        std::string payload = client.read(length);
        int const opcode = std::uint8_t(head[0]) & 0x0F;
        if (opcode == 8 || payload.size() < length)
            return {};
        if (opcode == 1)
            return payload;
    }
}

// The payload of the next "openpage" command; empty when the connection ended first. The page's
// messages are compact JSON with sorted keys, so the command is found without parsing the HTML.
std::string readOpenPage(web_testing::RawClient& client)
{
    for (std::string text = readText(client); !text.empty(); text = readText(client))
        if (text.find("\"command\":\"openpage\"") != std::string::npos)
            return text;
    return {};
}

// The settings page, whose camera entry opens the settings editor of the whole camera.
class BenchSettings : public WebSettings {
public:
    using WebSettings::WebSettings;
    ~BenchSettings() override { end(); }

    // Set before the page starts.
    dvrSettingSet* cameraSettings = nullptr;
    std::string cameraName;
    dvr::UString cameraLabel;

    // Runs the function on the page thread and waits for it.
    void onPageThread(std::function<void()> const& function)
    {
        std::atomic<bool> done{false};
        call(this, [&] {
            function();
            done = true;
        });
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

protected:
    bool processMessage(Json::Value const& message) override
    {
        if (message.isObject() && message["messagetype"] == "menu" && message["command"] == "go" &&
            message["submenu"] == "networkCameras" && message["id"] == cameraName) {
            open(new SettingsWindow(cameraSettings, dvr::UString(), cameraLabel, dvr::US("camerasettings")));
            return true;
        }
        return WebSettings::processMessage(message);
    }
};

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

// A rule of 32 nodes: schedules, motion, video loss, timers, settings and area motion as conditions,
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
        {DVR_RULE_SCHEDULE, 0, week},      {DVR_RULE_SCHEDULE, 0, nights},   {DVR_RULE_SCHEDULE, 0, nights},
        {DVR_RULE_SCHEDULE, 0, week},      {DVR_RULE_MOTION, 5, camera},     {DVR_RULE_MOTION, 10, camera},
        {DVR_RULE_MOTION, 30, camera},     {DVR_RULE_VIDEOLOSS, 0, camera},  {DVR_RULE_VIDEOLOSS, 5, camera},
        {DVR_RULE_TIMER, 60, ""},          {DVR_RULE_TIMER, 600, ""},        {DVR_RULE_AREAMOTION, 0, area},
        {DVR_RULE_AREAMOTION, 5, area},    {DVR_RULE_MOTION, 60, camera},    {DVR_RULE_SCHEDULE, 0, nights},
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

// The wall time of one `xsltproc sheet document` with its output discarded (ms); negative when it
// could not run or failed.
double timeXsltproc(std::string const& sheet, std::string const& document)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{kXsltproc, sheet, document};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Clock::time_point const start = Clock::now();
    pid_t child = 0;
    int const spawned = posix_spawn(&child, kXsltproc, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return msSince(start);
}

struct Figures {
    std::vector<double> page;
    std::vector<double> xsltproc;
    std::size_t xmlBytes = 0;
    std::size_t messageBytes = 0;
    std::string marker;
    std::size_t markers = 0; // how often the window's XML holds the marker
};

struct Bench {
    Bench()
    {
        services.rights.held = {};
        services.rights.seesAllCameras = true;
        dvrDevice* const device = createDeviceOfType(dvr::US("rtsp"));
        camera = system.addDevice(device);
        camera->setLegacyName(dvr::US("frontdoor"));
        camera->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front door"));
        dvr::LoginState login;
        login.forceAdminMode = true;
        dvr::LoginState::current() = login;
        ruleId = addBigRule(*g_ruleset, "frontdoor");

        client.write("GET /websettings HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        dvrSharedObject<dvrNetwork> const connection = endpoint.next();
        http::HttpRequest request;
        bool headerEnd = false;
        char line[8192];
        while (connection && !headerEnd && connection->receiveLine(line, sizeof line, nullptr, 10000) > 0)
            request.addHeaderLine(dvr::UString::fromUTF8(line), headerEnd);
        page = std::make_unique<BenchSettings>(login, &request, connection, nullptr);
        page->cameraSettings = camera->getSettingSet();
        page->cameraName = "frontdoor";
        page->cameraLabel = camera->getLabel();
        page->start();
        opened = client.head().find(" 101 ") != std::string::npos && !readOpenPage(client).empty();
    }
    ~Bench()
    {
        page.reset();
        dvr::LoginState::current() = dvr::LoginState();
    }

    // Opens the window with the menu message, rounds times, then runs xsltproc on its XML as often.
    // False when the window did not open, its XML holds the marker fewer than markers times (the
    // window is not the one meant), or xsltproc failed.
    bool measure(std::string const& menuMessage, char const* marker, std::size_t markers, int rounds, Figures& figures)
    {
        std::string const frame = textFrame(menuMessage);
        std::string message;
        for (int round = -1; round < rounds; ++round) {
            Clock::time_point const start = Clock::now();
            client.write(frame);
            message = readOpenPage(client);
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
        std::size_t found = 0;
        for (std::size_t at = xml.find(marker); at != std::string::npos; at = xml.find(marker, at + 1))
            ++found;
        figures.marker = marker;
        figures.markers = found;
        if (found < markers) {
            std::fprintf(stderr, "the window shows %zu of %zu \"%s\"\n", found, markers, marker);
            return false;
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
    web_testing::Endpoint endpoint;
    web_testing::RawClient client{endpoint.port(), 30};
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
    std::printf("%-28s  window XML %zu bytes with %zu '%s', openpage message %zu bytes, %zu rounds\n", "",
                figures.xmlBytes, figures.markers, figures.marker.c_str(), figures.messageBytes, figures.page.size());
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
    if (!bench.measure(R"({"messagetype":"menu","command":"go","submenu":"networkCameras","id":"frontdoor"})",
                       "id=\"settingrow-", 20, rounds, camera)) {
        std::fprintf(stderr, "the camera's settings window did not open\n");
        return 1;
    }
    report("camera settings window", camera);
    Figures rule;
    if (!bench.measure(R"({"messagetype":"menu","command":"go","submenu":"rules","id":")" +
                           std::to_string(bench.ruleId) + "\"}",
                       "id=\"rulenode-", 16, rounds, rule)) {
        std::fprintf(stderr, "the rule window did not open\n");
        return 1;
    }
    report("32-node rule window", rule);
    return 0;
}
