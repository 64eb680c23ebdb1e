// The live view's pictures over a real WebSocket: 16 synthetic cameras on the in-process web server,
// a browser's live view page ("/webview") and its picture page ("/webviewimages") in binary mode at a
// 100 ms interval and a 320 x 240 tile, read by a small WebSocket client on loopback that decodes
// every JPEG with libjpeg-turbo. Beside it, in the same window, a thread of its own has
// libjpeg-turbo compress the same cameras' pictures at the same size every interval, from the form
// that costs it least (their 4:2:0 planes, scaled apart and untimed): the baseline of the server's
// processor time. The server's path stretches the pictures' studio-range levels to the full range
// JPEG holds; the baseline's tiles are stretched too, untimed with their scaling, so that both
// compress pictures of the same contrast.
//
// Usage: bench_live_socket [seconds]   (default 10 s of pictures after the first of every camera)
//
// The cameras (a real core's cameras of a capture board of 16 inputs) capture 800 x 600 planar 4:2:0
// pictures at 25 frames per second on a thread of their own; each picture carries its frame number
// as sixteen large black or white blocks, which survive the scaling and the JPEG compression, and
// the capture thread keeps a table of each frame number's capture time. The client reads the number
// off each decoded tile and prints p50 and p99 of the time from capture to arrival (goal: p99 at most
// the interval plus 50 ms; a picture is up to one frame old when the page's tick takes it). The
// server's processor time is the process's less that of the capture thread, the client, the
// baseline's thread and the main thread, per picture received; its ratio to the baseline's
// compression time per picture has the goal of at most 1.5. The busiest server thread, the picture
// page's, is shown apart. Figures of the sanitizer builds are not comparable; use the release preset.
#include "cpu_time.h"
#include "live_view_pictures.h"
#include "web_socket_client.h"

#include "core/tests/core_device_fixture.h"
#include "image/image.h"
#include "image/tests/picture_settings.h"
#include "records/frame_link.h"
#include "records/record_frame_caches.h"
#include "records/time_lookups.h"
#include "tools/installation_layout.h"
#include "web/server/device_http_server.h"
#include "web/server/web_server_services.h"
#include "web/ui/web_ui_page_factory.h"

#include <json/json.h>
#include <turbojpeg.h>
#include <wx/init.h>
#include <wx/log.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bench::live;
using Clock = std::chrono::steady_clock;

constexpr int kIntervalMs = 100;
constexpr auto kFramePeriod = std::chrono::milliseconds(40);
// The frame number's blocks: 16 bits, most significant first, each a square of kBlock pixels in
// one row from (kBlockLeft, kBlockTop) of the camera's picture.
constexpr unsigned kBits = 16;
constexpr unsigned kBlock = 40;
constexpr unsigned kBlockLeft = 80;
constexpr unsigned kBlockTop = 40;

// The processor time of another thread of this process so far, in ms.
double threadCpuMs(std::thread& thread)
{
    clockid_t clock{};
    timespec now{};
    if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &now) != 0)
        return 0;
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Each thread of the process now, by its id, with its processor time so far in ms (from the
// kernel's per-thread clock, which any thread of the process may read).
std::map<long, double> threadTimes()
{
    std::map<long, double> times;
    for (std::filesystem::directory_entry const& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        long const tid = std::strtol(entry.path().filename().c_str(), nullptr, 10);
        clockid_t const clock = clockid_t((~tid) << 3 | 6); // the scheduler's clock of that thread
        timespec now{};
        if (tid > 0 && ::clock_gettime(clock, &now) == 0)
            times[tid] = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    return times;
}

double processCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](timeval const& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

std::string cameraName(int camera)
{
    char name[40];
    std::snprintf(name, sizeof name, "c0000000-0000-4000-8000-%012d", camera + 1);
    return name;
}

// Camera `camera`'s background: a texture of its own, made once.
dvrImage background(int camera)
{
    return makePicture(std::nullopt, [camera](unsigned plane, unsigned x, unsigned y) {
        return plane == 0 ? std::uint8_t((x * 3 + y * 2 + (x / 16) * (y / 16) * 7 + unsigned(camera) * 17) & 0xff)
                          : std::uint8_t(112 + ((x / 8 + y / 8 + unsigned(camera)) & 31));
    });
}

// A camera's picture of frame `frame`: its background with the frame number's blocks drawn over it
// (Y 16 for a 0 bit, 235 for a 1, neutral chroma under them).
dvrImage cameraPicture(dvrImage const& background, std::uint32_t frame, std::optional<dvrTime> time)
{
    dvrImage image(kWidth, kHeight, dvr::YUV420P, time, 32);
    for (unsigned plane = 0; plane < 3; ++plane) {
        auto* const bytes = const_cast<std::uint8_t*>(image.getPlane(plane));
        int const stride = image.getLinesize(plane);
        std::memcpy(bytes, background.getPlane(plane), std::size_t(background.getPlaneSize(plane)));
        unsigned const scale = plane == 0 ? 1 : 2;
        for (unsigned bit = 0; bit < kBits; ++bit) {
            bool const set = (frame >> (kBits - 1 - bit)) & 1;
            std::uint8_t const value = plane == 0 ? (set ? 235 : 16) : 128;
            unsigned const left = (kBlockLeft + bit * kBlock) / scale;
            for (unsigned y = kBlockTop / scale; y < (kBlockTop + kBlock) / scale; ++y)
                std::memset(bytes + y * stride + left, value, kBlock / scale);
        }
    }
    return image;
}

// The frame number drawn in a grey tile of the camera's picture scaled to width x height; nothing
// when a block is neither clearly black nor clearly white.
std::optional<std::uint32_t> readFrameNumber(std::vector<std::uint8_t> const& grey, int width, int height)
{
    double const sx = double(width) / kWidth;
    double const sy = double(height) / kHeight;
    std::uint32_t frame = 0;
    for (unsigned bit = 0; bit < kBits; ++bit) {
        int const cx = int((kBlockLeft + bit * kBlock + kBlock / 2) * sx);
        int const cy = int((kBlockTop + kBlock / 2) * sy);
        int sum = 0;
        for (int y = cy - 2; y < cy + 2; ++y)
            for (int x = cx - 2; x < cx + 2; ++x)
                sum += grey[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        int const mean = sum / 16;
        if (mean > 80 && mean < 170)
            return std::nullopt;
        frame = frame << 1 | (mean >= 170 ? 1u : 0u);
    }
    return frame;
}

// The cameras' pictures: captured together every 40 ms on the capture thread, each camera's newest
// taken by its camera object; and the table of capture times by frame number.
class SyntheticCameras {
public:
    void start()
    {
        m_thread = std::thread([this] {
            m_tid = long(::gettid());
            run();
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    dvrImage current(int camera) const
    {
        std::lock_guard lock(m_lock);
        return camera >= 0 && camera < kCameras ? m_current[std::size_t(camera)] : dvrImage();
    }
    std::optional<Clock::time_point> capturedAt(std::uint32_t frame) const
    {
        std::lock_guard lock(m_lock);
        return frame < m_captured.size() ? std::optional(m_captured[frame]) : std::nullopt;
    }
    double cpuMs() { return threadCpuMs(m_thread); }
    long tid() const { return m_tid; }
    std::uint32_t frames() const
    {
        std::lock_guard lock(m_lock);
        return std::uint32_t(m_captured.size());
    }

private:
    void run()
    {
        std::array<dvrImage, kCameras> backgrounds;
        for (int camera = 0; camera < kCameras; ++camera)
            backgrounds[std::size_t(camera)] = background(camera);
        auto next = Clock::now();
        for (std::uint32_t frame = 0; !m_stop && frame < (1u << kBits); ++frame) {
            std::array<dvrImage, kCameras> pictures;
            for (int camera = 0; camera < kCameras; ++camera)
                pictures[std::size_t(camera)] = cameraPicture(backgrounds[std::size_t(camera)], frame, dvrTime::now());
            {
                std::lock_guard lock(m_lock);
                m_current = pictures;
                m_captured.push_back(Clock::now());
            }
            next += kFramePeriod;
            std::this_thread::sleep_until(next);
        }
    }

    mutable std::mutex m_lock;
    std::array<dvrImage, kCameras> m_current;
    std::vector<Clock::time_point> m_captured;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_tid{0};
    std::thread m_thread;
};

SyntheticCameras* g_cameras = nullptr;

// A capture board of 16 inputs whose cameras show the synthetic cameras' pictures.
class SyntheticBoard : public dvrDevice {
public:
    SyntheticBoard() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::US("synthetic"); }
    int numCameraInputs() const override { return kCameras; }
};

class SyntheticCamera : public dvrCamera {
public:
    explicit SyntheticCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device) {}
    dvr::UString getType() const override { return dvr::US("synthetic"); }
    dvrImage getImage() const override { return g_cameras != nullptr ? g_cameras->current(getChannel()) : dvrImage(); }
};

dvrDevice* createBoard(char const*, void*)
{
    return new SyntheticBoard;
}
dvrCamera* createCamera(dvrDevice* device)
{
    return new SyntheticCamera(device);
}

// The web server's application services of a program without settings, watchdog or stored secrets.
class BenchWebServices : public dvr::WebServerServices {
public:
    bool createSettings(dvr::UString&) override { return false; }
    void watchdogAdd(void*, int, char const*) override {}
    void watchdogReport(void*) override {}
    void watchdogRemove(void*) override {}
    dvr::WebSecrets secrets() override { return {"abcdefghijkl", "Salt0123456789ab", {}, {}}; }
    void storeAdministrationLogin(std::string const&, std::string const&) override {}
};

// The in-process recorder: a real core holding the board and its cameras, and the web server on a
// loopback port with the web user interface's pages. Without users the core is in god mode: every
// request may watch every camera.
struct LiveWebServer : device_fixture::CoreFixture {
    LiveWebServer()
    {
        deviceTypes.push_back({0, "synthetic", "Synthetic cameras", createBoard, createCamera, nullptr,
                               dvr::Cameraness::NotCamera, dvr::DeviceCategory::CaptureBoard});
        board = makeDevice("synthetic");
        for (int camera = 0; camera < kCameras && board; ++camera)
            makeCamera(board, camera, cameraName(camera));
        server.setBindHost(dvr::US("127.0.0.1"));
        server.getSettingSet()->setIn(dvr::US("port"), 0);
    }
    ~LiveWebServer() { server.deinit(); }
    bool start() { return board && cameraCount() == std::size_t(kCameras) && server.init() && server.port() > 0; }

    // The source tree's browser files, whose stylesheets render the live menu.
    struct Layout {
        Layout()
        {
            dvr::InstallationLayout layout = previous;
            layout.resourcesDirectory = dvr::US(VORELT_WEB_FILES_DIR);
            dvr::setInstallationLayout(layout);
        }
        ~Layout() { dvr::setInstallationLayout(previous); }
        dvr::InstallationLayout const previous = dvr::installationLayout();
    } layout;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> pictureSettings;
    dvr::Installed<dvr::WebServerServices, BenchWebServices> web;
    // Nothing recorded: the view's timeline finds no recordings.
    dvr::ScopedService<dvr::RecordFrameCaches> const frameCaches{&dvr::RecordFrameCaches::standIn()};
    dvr::ScopedService<dvr::TimeLookups> const timeLookups{&dvr::TimeLookups::standIn()};
    dvr::ScopedService<dvr::FrameReadingServices> const frameReading{&dvr::FrameReadingServices::standIn()};
    WebUiPageFactory pages;
    dvr::ScopedService<dvr::WebPageFactory> pagesInstalled{&pages};
    dvrSharedObject<dvrDevice> board;
    dvrDevice_httpServer server{nullptr};
};

Json::Value parseJson(std::string const& text)
{
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// What the client saw in the timed window.
struct ClientFigures {
    std::vector<double> latencies; // ms, capture to arrival
    std::array<int, kCameras> pictures{};
    int unreadable = 0;
    int unpaired = 0;
    double cpuMs = 0;
    std::size_t bytes = 0;
};

// Opens the view page and its picture page, asks for the cameras in binary at the interval and
// tile size, waits for a picture of every camera, then reads pictures until `end`.
bool readPictures(int port, std::chrono::seconds duration, Clock::time_point& windowStart,
                  std::atomic<bool>& windowOpen, std::atomic<bool>& windowClosed, std::atomic<bool>& measured,
                  ClientFigures& figures)
{
    bench::WebSocketClient view(port, "/webview");
    if (!view.open()) {
        std::fprintf(stderr, "the view page did not open\n");
        return false;
    }
    int id = 0;
    for (auto frame = view.next(std::chrono::seconds(10)); frame.first != -1 && id == 0;
         frame = view.next(std::chrono::seconds(10))) {
        Json::Value const message = frame.first == 1 ? parseJson(frame.second) : Json::Value();
        if (message.isObject() && message["type"] == "id")
            id = message["id"].asInt();
    }
    if (id == 0) {
        std::fprintf(stderr, "the view page sent no id\n");
        return false;
    }
    std::string cameras = "[";
    for (int camera = 0; camera < kCameras; ++camera)
        cameras += (camera > 0 ? ",{\"uuid\":\"" : "{\"uuid\":\"") + cameraName(camera) + "\"}";
    view.sendView("cameras", ",\"arg1\":" + cameras + "]");

    bench::WebSocketClient images(port, "/webviewimages?webview=" + std::to_string(id));
    if (!images.open()) {
        std::fprintf(stderr, "the picture page did not open\n");
        return false;
    }
    images.sendView("base64", ",\"arg1\":false");
    images.sendView("interval", ",\"arg1\":" + std::to_string(kIntervalMs));
    images.sendView("size", ",\"arg1\":" + std::to_string(kTileWidth) + ",\"arg2\":" + std::to_string(kTileHeight));

    tjhandle const turbo = tjInitDecompress();
    Clock::time_point const opened = Clock::now();
    std::vector<std::uint8_t> grey;
    std::array<bool, kCameras> seen{};
    bool timing = false;
    Clock::time_point end{};
    int pending = -1; // the camera of the "image" message whose binary frame comes next, or -1
    double cpuStart = 0;
    for (;;) {
        // The view page's own messages ("time" every tick) are read and dropped.
        while (view.next(std::chrono::milliseconds(0)).first != -1) {
        }
        auto const frame = images.next(std::chrono::milliseconds(200));
        Clock::time_point const arrived = Clock::now();
        if (timing && arrived >= end)
            break;
        if (frame.first == -1) {
            if (!timing && Clock::now() > opened + std::chrono::seconds(30)) {
                std::fprintf(stderr, "no pictures of every camera within 30 s\n");
                break;
            }
            continue;
        }
        if (frame.first == 1) {
            Json::Value const message = parseJson(frame.second);
            pending = -1;
            if (message.isObject() && message["type"] == "image" && message["encoding"] == "binary") {
                std::string const uuid = message["uuid"].asString();
                for (int camera = 0; camera < kCameras; ++camera)
                    if (cameraName(camera) == uuid)
                        pending = camera;
            }
            continue;
        }
        if (frame.first != 2)
            continue;
        if (pending < 0) {
            ++figures.unpaired;
            continue;
        }
        int const camera = pending;
        pending = -1;
        if (!timing) {
            seen[std::size_t(camera)] = true;
            if (std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) {
                timing = true;
                windowStart = Clock::now();
                windowOpen = true;
                end = windowStart + duration;
                cpuStart = bench::threadCpuMs();
            }
            continue;
        }
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colourspace = 0;
        auto const* const jpeg = reinterpret_cast<unsigned char const*>(frame.second.data());
        unsigned long const size = frame.second.size();
        std::optional<std::uint32_t> number;
        if (tjDecompressHeader3(turbo, jpeg, size, &width, &height, &subsampling, &colourspace) == 0 && width > 0 &&
            height > 0) {
            grey.resize(std::size_t(width) * std::size_t(height));
            if (tjDecompress2(turbo, jpeg, size, grey.data(), width, 0, height, TJPF_GRAY, 0) == 0)
                number = readFrameNumber(grey, width, height);
        }
        std::optional<Clock::time_point> const captured = number ? g_cameras->capturedAt(*number) : std::nullopt;
        if (!captured) {
            ++figures.unreadable;
            continue;
        }
        figures.latencies.push_back(std::chrono::duration<double, std::milli>(arrived - *captured).count());
        ++figures.pictures[std::size_t(camera)];
        figures.bytes += frame.second.size();
    }
    figures.cpuMs = bench::threadCpuMs() - cpuStart;
    tjDestroy(turbo);
    // The server's threads are measured while the pages are still open.
    if (timing) {
        windowClosed = true;
        while (!measured)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return timing;
}

// The baseline, run beside the server through the timed window on a thread of its own: every
// interval it takes each camera's newest picture, scales it to the tile size and stretches its levels
// to the full range (untimed; the general scaling with its cached halving) and has libjpeg-turbo
// compress the tile from its 4:2:0 planes, the form that costs it least (timed).
class Baseline {
public:
    void start(SyntheticCameras& cameras)
    {
        m_thread = std::thread([this, &cameras] {
            m_tid = long(::gettid());
            run(cameras);
        });
    }
    // Stops and joins the thread; afterwards the figures hold.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    double compressMs() const { return m_compressMs; }
    int pictures() const { return m_pictures; }
    std::size_t bytes() const { return m_bytes; }
    // The thread's whole processor time, scaling included.
    double threadMs() const { return m_threadMs; }
    long tid() const { return m_tid; }

private:
    void run(SyntheticCameras& cameras)
    {
        tjhandle const turbo = tjInitCompress();
        auto next = Clock::now();
        while (!m_stop) {
            for (int camera = 0; camera < kCameras; ++camera) {
                if (!m_tile.make(cameras.current(camera)))
                    continue;
                m_compressMs += m_tile.compress(turbo, m_bytes);
                ++m_pictures;
            }
            next += std::chrono::milliseconds(kIntervalMs);
            std::this_thread::sleep_until(next);
        }
        tjDestroy(turbo);
        m_threadMs = bench::threadCpuMs();
    }

    std::atomic<bool> m_stop{false};
    std::atomic<long> m_tid{0};
    double m_compressMs = 0;
    int m_pictures = 0;
    std::size_t m_bytes = 0;
    double m_threadMs = 0;
    FullRangeTile m_tile;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    int const seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 600) : 10;
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    wxLog::SetLogLevel(wxLOG_Error);

    SyntheticCameras cameras;
    g_cameras = &cameras;
    int status = 0;
    {
        LiveWebServer server;
        if (!server.start()) {
            std::fprintf(stderr, "the web server or its cameras did not start\n");
            g_cameras = nullptr;
            return 2;
        }
        cameras.start();
        ClientFigures figures;
        std::atomic<bool> done{false};
        std::atomic<bool> windowOpen{false};
        std::atomic<bool> windowClosed{false};
        std::atomic<bool> measured{false};
        bool read = false;
        Clock::time_point windowStart = Clock::now();
        std::atomic<long> clientTid{0};
        std::thread client([&] {
            clientTid = long(::gettid());
            read = readPictures(server.server.port(), std::chrono::seconds(seconds), windowStart, windowOpen,
                                windowClosed, measured, figures);
            done = true;
        });
        // The window starts when the client has a picture of every camera; the process's time is
        // taken from the first check after that.
        while (!done && !windowOpen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double const processStart = processCpuMs();
        std::map<long, double> const threadsStart = threadTimes();
        double const cameraStart = cameras.cpuMs();
        double const mainWindowStart = bench::threadCpuMs();
        Baseline baseline;
        baseline.start(cameras);
        while (!done && !windowClosed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        baseline.stop();
        std::map<long, double> const threadsEnd = threadTimes();
        double const processMs = processCpuMs() - processStart;
        double const cameraMs = cameras.cpuMs() - cameraStart;
        double const mainMs = bench::threadCpuMs() - mainWindowStart;
        double const windowSeconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
        measured = true;
        client.join();
        cameras.stop();
        if (!read || figures.latencies.empty()) {
            std::fprintf(stderr, "the client got no pictures\n");
            status = 1;
        } else {
            int sent = 0;
            int fewest = figures.pictures[0];
            for (int count : figures.pictures) {
                sent += count;
                fewest = std::min(fewest, count);
            }
            double const serverMs = processMs - cameraMs - figures.cpuMs - mainMs - baseline.threadMs();
            // The server's threads: all but the cameras', the client's, the baseline's and this one.
            long const own[] = {cameras.tid(), clientTid, baseline.tid(), long(::gettid())};
            std::vector<double> busiest;
            for (auto const& [tid, ms] : threadsEnd)
                if (std::find(std::begin(own), std::end(own), tid) == std::end(own))
                    busiest.push_back(ms - (threadsStart.count(tid) != 0 ? threadsStart.at(tid) : 0.0));
            std::sort(busiest.rbegin(), busiest.rend());
            double const perPicture = serverMs / sent;
            int const baselinePictures = std::max(1, baseline.pictures());
            double const baselineMs = baseline.compressMs() / baselinePictures;
            std::size_t const baselineBytes = baseline.bytes() / std::size_t(baselinePictures);
            std::printf("live pictures over WebSocket: %d cameras %ux%u at 25 fps, binary tiles %dx%d every %d ms, "
                        "quality %d, %.1f s\n",
                        kCameras, kWidth, kHeight, kTileWidth, kTileHeight, kIntervalMs, kQuality, windowSeconds);
            std::printf("  pictures received %d (%.2f per camera and second, fewest of a camera %d), %zu bytes each, "
                        "%d unreadable, %d without their message\n",
                        sent, sent / (windowSeconds * kCameras), fewest, figures.bytes / std::size_t(sent),
                        figures.unreadable, figures.unpaired);
            std::printf("  capture to arrival: p50 %.2f ms, p99 %.2f ms, worst %.2f ms (goal p99 <= %d ms)\n",
                        percentile(figures.latencies, 0.5), percentile(figures.latencies, 0.99),
                        percentile(figures.latencies, 1.0), kIntervalMs + 50);
            std::printf("  server                          %8.3f ms CPU per camera and picture (%.2f %% of a core per "
                        "camera)\n",
                        perPicture, serverMs / (windowSeconds * 10 * kCameras));
            std::printf("  of it the busiest server thread (the picture page's) %.3f ms; the server's busiest threads "
                        "in the window (ms):",
                        busiest.empty() ? 0.0 : busiest[0] / sent);
            for (std::size_t i = 0; i < busiest.size() && i < 6; ++i)
                std::printf(" %.0f", busiest[i]);
            std::printf("\n");
            std::printf(
                "  libjpeg-turbo at the tile size  %8.3f ms CPU per camera and picture, %zu bytes (%d pictures)\n",
                baselineMs, baselineBytes, baseline.pictures());
            std::printf("  ratio %.2f (goal <= 1.5); not counted, per picture: the cameras' capture %.3f ms, the "
                        "client %.3f ms, the baseline's thread %.3f ms\n",
                        baselineMs > 0 ? perPicture / baselineMs : 0.0, cameraMs / sent, figures.cpuMs / sent,
                        baseline.threadMs() / sent);
        }
    }
    g_cameras = nullptr;
    return status;
}
