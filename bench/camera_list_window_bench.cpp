// The settings page opening the camera list and the several-cameras window of a recorder with 256
// cameras over a loopback WebSocket, beside xsltproc rendering the same window XML with the same
// stylesheet, measured in the same run.
//
// Usage: bench_camera_list_window [rounds]   (default 20 rounds per window)
//
// A settings page runs on its own page thread over a loopback WebSocket, as for a browser, with a
// system login, in a system of 256 generic RTSP cameras. Each round times, on the browser's side,
// the writing of the menu message up to the arrival of the page's "openpage" message carrying the
// rendered window:
// - the camera list: the cameras submenu clicked itself;
// - the several-cameras window: a second camera selected beside the one whose settings window is
//   open (that window is opened first in each round, untimed).
// Then the window's XML as the page rendered it is written to a file and `xsltproc main.xsl
// window.xml` is run as many rounds (process start, stylesheet parse and transform). Prints per
// window the median and p90 of both (ms), the window XML's and the message's size and the ratio of
// the medians (goal: at most 1.5). One warm-up round each is not counted. Use the release preset.
#include "devices/device.h"
#include "devices/tests/camera_fixture.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "users/passwords.h"
#include "web/menu/tests/menu_fixture.h"
#include "web/ui/tests/page_client.h"
#include "web/ui/web_settings.h"
#include "window_open_timing.h"
#include "xml/xml_element.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using window_timing::Clock;
using window_timing::msSince;
using window_timing::percentile;
using window_timing::readOpenPage;

constexpr int kCameras = 256;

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

struct Figures {
    std::vector<double> page;
    std::vector<double> xsltproc;
    std::size_t xmlBytes = 0;
    std::size_t messageBytes = 0;
};

std::string menu(std::string const& command, std::string const& id)
{
    return R"({"messagetype":"menu","command":")" + command + R"(","submenu":"networkCameras","id":")" + id + "\"}";
}

struct Bench {
    Bench()
    {
        services.rights.held = {};
        services.rights.seesAllCameras = true;
        for (int i = 0; i < kCameras; ++i) {
            dvrSharedObject<dvrDevice> const camera = system.addDevice(createDeviceOfType(dvr::US("rtsp")));
            if (!camera)
                return;
            camera->getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8("Camera " + std::to_string(i)));
            cameras.push_back(camera->getName().getUTF8());
        }
        dvr::LoginState login;
        login.forceAdminMode = true;
        dvr::LoginState::current() = login;
        page = browser.open<BenchSettings>("/websettings", login);
        opened = browser.opened && !readOpenPage(browser.client).empty();
    }
    ~Bench()
    {
        page.reset();
        dvr::LoginState::current() = dvr::LoginState();
    }

    // Opens the window rounds times (before, untimed, then the timed message), then runs xsltproc on
    // its XML as often. False when the window did not open, is not the one named, or xsltproc failed.
    bool measure(std::string const& before, std::string const& message, char const* windowId, int rounds,
                 Figures& figures)
    {
        std::string last;
        for (int round = -1; round < rounds; ++round) {
            if (!before.empty()) {
                browser.client.write(page_testing::textFrame(before));
                if (readOpenPage(browser.client).empty())
                    return false;
            }
            Clock::time_point const start = Clock::now();
            browser.client.write(page_testing::textFrame(message));
            last = readOpenPage(browser.client);
            double const elapsed = msSince(start);
            if (last.empty())
                return false;
            if (round >= 0) // the first opening warms the caches and is not counted
                figures.page.push_back(elapsed);
        }
        figures.messageBytes = last.size();
        std::string xml;
        page->onPageThread([&] {
            if (Window const* const main = page->mainWindow(); main != nullptr && main->id() == windowId)
                xml = XMLElement::toString(XMLElement::toDoc(main->toXml()), true).getUTF8();
        });
        if (xml.empty()) {
            std::fprintf(stderr, "the page's window is not %s\n", windowId);
            return false;
        }
        figures.xmlBytes = xml.size();
        std::string const document = (folder.path() / "window.xml").string();
        std::ofstream(document, std::ios::binary) << xml;
        std::string const sheet = std::string(VORELT_WEB_FILES_DIR) + "/xsl/main.xsl";
        for (int round = -1; round < rounds; ++round) {
            double const elapsed = window_timing::timeXsltproc(sheet, document);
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
    camera_fixture::Services& services = environment.services;
    menu_fixture::System& system = environment.system;
    std::vector<std::string> cameras;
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
    std::printf("%-24s  page median %8.2f ms  p90 %8.2f ms | xsltproc median %8.2f ms  p90 %8.2f ms | ratio %5.2f "
                "(goal <= 1.50: %s)\n",
                name, page50, percentile(figures.page, 0.9), tool50, percentile(figures.xsltproc, 0.9), ratio,
                ratio <= 1.5 ? "met" : "MISSED");
    std::printf("%-24s  window XML %zu bytes, openpage message %zu bytes, %zu rounds\n", "", figures.xmlBytes,
                figures.messageBytes, figures.page.size());
}

} // namespace

int main(int argc, char** argv)
{
    int const rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    if (::access(window_timing::kXsltproc, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing: run scripts/install-deps.sh\n", window_timing::kXsltproc);
        return 2;
    }
    Bench bench;
    if (bench.cameras.size() != kCameras || !bench.opened) {
        std::fprintf(stderr, "the cameras or the settings page could not be set up\n");
        return 1;
    }
    std::printf("%d cameras\n", kCameras);
    Figures list;
    if (!bench.measure({}, menu("go", ""), "networkcameras", rounds, list)) {
        std::fprintf(stderr, "the camera list did not open\n");
        return 1;
    }
    report("camera list window", list);
    Figures several;
    if (!bench.measure(menu("go", bench.cameras[0]), menu("select", bench.cameras[1]), "multicamera", rounds,
                       several)) {
        std::fprintf(stderr, "the several-cameras window did not open\n");
        return 1;
    }
    report("several-cameras window", several);
    return 0;
}
