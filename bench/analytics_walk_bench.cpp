// The camera's motion step per picture with its analytics objects on the 44 x 36 motion grid: a motion
// detector on an area, a motion analyzer on the same area, a trip wire on a line and a tamper
// detector, each kind alone and all four together, beside the camera's own motion step without
// analytics objects measured in the same run. The pictures are 704 x 576 (cells of 16 x 16 pixels):
// a fixed low noise that the comparisons ignore and a bright square sweeping across the line.
//
// Usage: bench_analytics_walk [pictures per round [walk]]   (default 1,000 pictures; three rounds per
// walk, the best kept; a walk number 1 to 6 runs only that walk beside the baseline, for a profile).
// Figures are the capture thread's processor time per picture, responses published into an entity
// tree of the bench's own.
#include "cpu_time.h"

#include "devices/analytics_motion_analyzer.h"
#include "devices/analytics_motion_detector.h"
#include "devices/analytics_tamper_detector.h"
#include "devices/analytics_trip_wire.h"
#include "devices/tests/analytics_fixture.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "testing/locale.h"

#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using dvr::US;

constexpr unsigned sc_width = 704;
constexpr unsigned sc_height = 576;
constexpr unsigned sc_square = 64;                               // side of the moving square, pixels
constexpr unsigned sc_step = 8;                                  // its move per picture, pixels
constexpr unsigned sc_sweep = (sc_height - sc_square) / sc_step; // pictures of one sweep down
constexpr unsigned sc_sequence = 4 * sc_sweep;                   // four sweeps side by side
constexpr int sc_rounds = 3;

// The sweeps: the square goes down the picture across the line, then starts again at the top a
// little further right, so that each sweep crosses the line once.
std::vector<dvrImage> makePictures()
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(sc_width * sc_height);
    for (std::uint8_t& value : noise)
        value = static_cast<std::uint8_t>(96 + random() % 8);
    std::vector<dvrImage> pictures;
    for (unsigned n = 0; n < sc_sequence; ++n) {
        dvrImage picture(sc_width, sc_height, dvr::YUV420P, std::nullopt, 16);
        auto* const luma = const_cast<std::uint8_t*>(picture.getPlane(0));
        auto const lineSize = static_cast<unsigned>(picture.getLinesize(0));
        for (unsigned y = 0; y < sc_height; ++y)
            std::memcpy(luma + y * lineSize, noise.data() + y * sc_width, sc_width);
        unsigned const left = 160 + (n / sc_sweep) * sc_square;
        unsigned const top = (n % sc_sweep) * sc_step;
        for (unsigned y = top; y < top + sc_square; ++y)
            std::memset(luma + y * lineSize + left, 230, sc_square);
        for (unsigned plane = 1; plane < 3; ++plane)
            std::memset(const_cast<std::uint8_t*>(picture.getPlane(plane)), 128,
                        static_cast<std::size_t>(picture.getLinesize(plane)) * picture.getPlaneHeight(plane));
        pictures.push_back(picture);
    }
    return pictures;
}

struct Walk {
    char const* name;
    bool detector;
    bool analyzer;
    bool wire;
    bool tamper;
    int blockMaxDim = 0; // samples per cell side of the camera's own comparison; 0: its default, 8
};

struct Figures {
    double msPerPicture = 0;
    unsigned detecting = 0; // pictures after which some object detected, or with the camera's motion
};

// One camera with the walk's objects, enabled; area 0 is the left three quarters of the picture,
// area 1 a line across its middle.
struct WalkCamera : analytics_fixture::AnalyticsFixture {
    explicit WalkCamera(Walk const& walk)
    {
        if (walk.blockMaxDim != 0)
            camera.getSettingSet()->setI(US("mot_blockmaxdim"), walk.blockMaxDim);
        api.changeArea(0, [](analytics::ROI& area) { area.readPointsFromString(US("0,0,0.75,0,0.75,1,0,1")); });
        api.changeArea(1, [](analytics::ROI& area) {
            area.readPointsFromString(US("0.05,0.5,0.95,0.5"));
            area.setType(analytics::RoiType::Line);
        });
        if (walk.detector)
            objects.push_back(attach(add<analytics::MotionDetector_Object>(""), 0));
        if (walk.analyzer) {
            auto const analyzer = attach(add<analytics::MotionAnalyzer_Object>(""), 0);
            analyzer->getSettingSet()->setI(US("analyzer_threshold"), 4);
            objects.push_back(analyzer);
        }
        if (walk.wire)
            objects.push_back(attach(add<analytics::TripWire_Object>(""), 1));
        if (walk.tamper)
            objects.push_back(attach(add<analytics::TamperDetector_Object>(""), -1));
    }

    template <typename T> dvrSharedObject<analytics::BaseObject> attach(dvrSharedObject<T> const& object, int area)
    {
        dvrSettingSet& settings = *object->getSettingSet();
        settings.setS(US("analytic_camera"), camera.getName());
        if (area >= 0)
            settings.setI(US("analytic_area"), area);
        settings.setI(US("analytic_enabled"), 1);
        return dvrSharedObject<analytics::BaseObject>(object);
    }

    // The pictures one after the other, from the given one on; the pictures after which an object
    // detected (without objects: in which the camera found motion).
    unsigned run(std::vector<dvrImage> const& pictures, unsigned first, unsigned count)
    {
        unsigned detecting = 0;
        for (unsigned i = 0; i < count; ++i) {
            camera.setImage(pictures[(first + i) % pictures.size()]);
            int const score = camera.motionDetect();
            if (objects.empty())
                detecting += score > 0 ? 1 : 0;
            else
                detecting +=
                    std::any_of(objects.begin(), objects.end(),
                                [](dvrSharedObject<analytics::BaseObject> const& o) { return o->isDetected(); })
                        ? 1
                        : 0;
        }
        return detecting;
    }

    std::unique_ptr<dvrEntityManager> manager = std::make_unique<dvrEntityManager>();
    dvr::LocalHost::ThreadOverride host{1};
    dvr::EntityManagerOverride managerOverride{manager.get()};
    std::vector<dvrSharedObject<analytics::BaseObject>> objects;
};

Figures measure(Walk const& walk, std::vector<dvrImage> const& pictures, unsigned count)
{
    Figures best;
    for (int round = 0; round < sc_rounds; ++round) {
        WalkCamera camera(walk);
        // The first pictures set the reference and fill the analyzer's window and the tamper
        // detector's history (20 analysed pictures are 100 pictures).
        camera.run(pictures, 0, 120);
        double const begin = bench::threadCpuMs();
        unsigned const detecting = camera.run(pictures, 120, count);
        double const perPicture = (bench::threadCpuMs() - begin) / count;
        if (round == 0 || perPicture < best.msPerPicture)
            best = {perPicture, detecting};
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk() || !dvr::testing::useUtf8Locale()) {
        std::fprintf(stderr, "cannot initialise the framework or a UTF-8 locale\n");
        return 1;
    }
    wxLog::EnableLogging(false);
    unsigned const count = argc > 1 ? static_cast<unsigned>(std::max(1, std::atoi(argv[1]))) : 1000;
    int const only = argc > 2 ? std::atoi(argv[2]) : 0;
    std::vector<dvrImage> const pictures = makePictures();

    Walk const baseline{"camera's own motion step, no analytics objects", false, false, false, false};
    Walk const walks[] = {
        {"own motion step sampling every pixel of a cell, as a detector does", false, false, false, false, 100},
        {"motion detector (in place of the own comparison)", true, false, false, false},
        {"motion analyzer (on the own comparison's grid)", false, true, false, false},
        {"trip wire (on the own comparison's grid)", false, false, true, false},
        {"tamper detector (every fifth picture analysed)", false, false, false, true},
        {"all four kinds", true, true, true, true},
    };

    Figures const base = measure(baseline, pictures, count);
    std::printf("%u pictures of %u x %u per round, best of %d rounds; ms of processor time per picture\n\n", count,
                sc_width, sc_height, sc_rounds);
    std::printf("| walk | ms per picture | pictures with a detection | ratio to the own step |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| %s | %.4f | %u | 1.00 |\n", baseline.name, base.msPerPicture, base.detecting);
    for (Walk const& walk : walks) {
        if (only > 0 && &walk != &walks[only - 1])
            continue;
        Figures const figures = measure(walk, pictures, count);
        std::printf("| %s | %.4f | %u | %.2f |\n", walk.name, figures.msPerPicture, figures.detecting,
                    figures.msPerPicture / base.msPerPicture);
    }
    return 0;
}
