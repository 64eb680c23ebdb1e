// Motion detection of a camera: the comparison with the reference picture under the masks, or the
// camera's motion detectors, the runs of its other analytics objects, the history of about one
// second of motion grids and the rectangle of recent motion.
#include "devices/camera_motion.h"

#include "devices/analytics_api.h"
#include "devices/analytics_responses.h"
#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace dvr {

namespace {

// Turns a camera's new picture into a motion score, a grid of cell scores and a rectangle in the
// camera's settings. detect drives one frame: one of two comparisons leaves its grid in
// m_lastMotion, and that grid then goes to the other analytics and into the history from which
// publishMotionRectangle draws. The masks travel apart from this, from a caller or a setting text
// into two members under m_maskLock, and the camera's own comparison reads them under the same
// lock. The order inside detect matters, because the analytics and the history take the grid that
// the comparison has just stored.
class NoCameraSettings final : public CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

// Without global settings useSSE2Add settles on the plain addition and compareWithOwnSettings
// applies no global cap.
NoCameraSettings s_cameraSettingsStandIn;
ServiceRegistration const s_cameraSettingsRegistration = ServiceRegistration::of<CameraSettings>();

// Whether grid sums add 16 cells at a time: "motionbufferaddsse2" read once, on the first detection.
bool useSSE2Add()
{
    // A function-local static is initialised once, even when several threads arrive together, so a
    // later change of the setting has no effect while the process runs.
    static bool const sse2 = [] {
        dvrSettingSet const* const globals = service<CameraSettings>().globalSettings();
        return globals != nullptr && globals->getI(US("motionbufferaddsse2")) == 1;
    }();
    return sse2;
}

void addGrid(dvrMotionBuffer& sum, dvrMotionBuffer const& grid, bool sse2)
{
    if (sse2)
        dvrMotionBuffer::addSSE2(sum, grid);
    else
        dvrMotionBuffer::add(sum, grid);
}

// Whether an object that the camera lists still belongs to it: one moved to another camera leaves
// the lists at its next walk.
struct BelongsTo {
    dvrCamera const& camera;
    bool operator()(analytics::BaseObject const& object) const { return analytics::belongsToCamera(object, camera); }
};

// The states of the objects after their runs in one walk, published as their responses once the
// walk has let go of the container's mutex: observers of the responses may then use the camera's
// analytics again.
class Runs {
public:
    explicit Runs(UString const& camera) : m_camera(camera) {}

    // Called inside a walk, while the container's mutex is held. It copies what the response
    // needs, so publish no longer depends on the object.
    void note(analytics::BaseObject const& object)
    {
        m_runs.push_back({object.getName(), object.getSettingSet()->getS(US("analytic_area")), object.isDetected()});
    }

    void publish()
    {
        for (Run const& run : m_runs)
            analytics::createAnalyticsResponse(m_camera, run.name, run.area, run.detected);
        // Emptying the list lets one Runs serve several walks in a row; otherwise runAnalytics
        // would publish the analyzers' runs a second time along with those of the trip wires.
        m_runs.clear();
    }

private:
    struct Run {
        UString name;
        UString area;
        bool detected;
    };

    UString const m_camera;
    std::vector<Run> m_runs;
};

} // namespace

CameraSettings& CameraSettings::standIn()
{
    return s_cameraSettingsStandIn;
}

} // namespace dvr

dvrCameraMotion::dvrCameraMotion(dvrCamera& camera)
    : m_camera(camera), m_motionMask(new dvrMotionBuffer()), m_altSensitivityMask(new dvrMotionBuffer())
{
}

dvrMotion dvrCameraMotion::getMotionMask(MaskMode mode) const
{
    std::lock_guard<std::mutex> const locker(m_maskLock);
    return mode == MaskMode::AlternativeSensitivity ? m_altSensitivityMask : m_motionMask;
}

void dvrCameraMotion::setMotionMask(MaskMode mode, dvrMotion const& mask)
{
    {
        // The inner scope gives up the mutex before syncMaskToSettings, which takes it again
        // through getMotionMask. The mutex is not recursive, so holding on to it would deadlock.
        std::lock_guard<std::mutex> const locker(m_maskLock);
        (mode == MaskMode::AlternativeSensitivity ? m_altSensitivityMask : m_motionMask) = mask;
    }
    syncMaskToSettings(mode);
}

void dvrCameraMotion::syncMaskToSettings(MaskMode mode)
{
    // Works on its own handle, so that encoding the grid and notifying the setting's observers
    // happen without m_maskLock.
    dvrMotion const mask = getMotionMask(mode);
    m_camera.getSettingSet()->setSn(dvr::maskSettingName(mode), dvr::motionMaskToBase64Value(mask));
}

bool dvrCameraMotion::applyMaskSetting(dvr::UString const& name, dvr::UString const& value)
{
    if (dvr::isLegacyMaskSettingName(name)) {
        // The digit follows the four letters of "mask": "mask3" gives '3' - '0' = 3. This relies
        // on the name check above.
        int const slice = name.getUTF8()[4] - '0';
        {
            // The old mask is read and the merged one stored under one lock, so slices that arrive
            // on different threads cannot lose each other's part.
            std::lock_guard<std::mutex> const locker(m_maskLock);
            m_motionMask = dvr::motionMaskFromSettingValue(slice, value, m_motionMask);
        }
        syncMaskToSettings(MaskMode::Motion);
        return true;
    }
    for (MaskMode const mode : {MaskMode::Motion, MaskMode::AlternativeSensitivity}) {
        if (name == dvr::maskSettingName(mode)) {
            // Decoded before the lock is taken, which keeps the locked part down to swapping the
            // handle. Unlike a legacy slice, this form is not written back.
            dvrMotion const mask = dvr::motionMaskFromBase64Value(value);
            std::lock_guard<std::mutex> const locker(m_maskLock);
            (mode == MaskMode::Motion ? m_motionMask : m_altSensitivityMask) = mask;
            return true;
        }
    }
    return false;
}

int dvrCameraMotion::detect()
{
    analytics::AnalyticsContainer& analytics = m_camera.getAnalyticsAPI().container();
    analytics.cleanInvalids();
    // One picture serves the whole run, so the comparison, the next reference and the tamper
    // detectors all work on the same frame.
    dvrImage const current = m_camera.getImage();
    if (!current.isOk())
        return 0;

    int score = 0;
    dvrImage const reference = m_referenceImage;
    // Cells can be compared only between pictures of the same size and format. After a change from
    // 640x480 to 1280x720, one frame passes with score 0 and the previous grid stays the last
    // motion.
    if (!reference.isOk() || reference.getWidth() != current.getWidth() ||
        reference.getHeight() != current.getHeight() || reference.getPixelFormat() != current.getPixelFormat()) {
        m_referenceImage = current;
    } else {
        // Enabled motion detectors take the place of the camera's own comparison.
        score = analytics.isEnabled(analytics::Type::MotionDetector) ? runMotionDetectors(reference, current)
                                                                     : compareWithOwnSettings(reference, current);
        // With "md_type" 0 the reference stays the last picture with motion, so slow changes add up.
        if (score != 0 || m_camera.getSettingSet()->getI(dvr::US("md_type")) != 0)
            m_referenceImage = current;
    }
    runAnalytics(current);

    // Pushed whatever the score, so the length of the history counts frames and not motion events.
    dvrMotion const last = m_lastMotion;
    if (last)
        m_motionHistory.push_back(last);
    float const fps = m_camera.getStatus().fps.get();
    // A loop, since the frame rate may have dropped by more than one. At 12.5 fps a 13th grid
    // pushes out the oldest and 12 stay; at 0 fps the history empties, and the rectangle is then
    // handled as if there were no motion.
    while (!m_motionHistory.empty() && static_cast<float>(m_motionHistory.size()) > fps)
        m_motionHistory.pop_front();
    publishMotionRectangle(score);
    return score;
}

int dvrCameraMotion::compareWithOwnSettings(dvrImage const& reference, dvrImage const& current)
{
    dvrSettingSet const& settings = *m_camera.getSettingSet();
    CalcDiffArguments args;
    args.decisens1 = static_cast<unsigned>(settings.getI(dvr::US("mot_decisens1")));
    args.sens2 = settings.getI(dvr::US("mot_sens2"));
    args.deciedge = settings.getI(dvr::US("mot_deciedge"));
    args.tol = settings.getI(dvr::US("mot_tol"));
    int blockMaxDim = settings.getI(dvr::US("mot_blockmaxdim"));
    // The global value can lower the camera's block limit but not raise it: 20 under a global 12
    // becomes 12, while 8 stays 8.
    if (dvrSettingSet const* const globals = dvr::service<dvr::CameraSettings>().globalSettings())
        blockMaxDim = std::min(blockMaxDim, globals->getI(dvr::US("globalmot_blockmaxdim")));
    args.blockMaxDim = static_cast<unsigned>(blockMaxDim);
    args.altDecisens1 = static_cast<unsigned>(settings.getI(dvr::US("altmot_decisens1")));
    args.altDeciedge = settings.getI(dvr::US("altmot_deciedge"));
    args.emphAdjacent = settings.getI(dvr::US("mot_emphadjacent"));

    dvrMotion result;
    int score = 0;
    {
        // Held for the whole comparison, because altMask is a bare pointer into the grid and the
        // motion mask is passed by address. A mask swapped in meanwhile could free the grid being
        // read, so setMotionMask waits instead.
        std::lock_guard<std::mutex> const locker(m_maskLock);
        args.altMask = m_altSensitivityMask ? m_altSensitivityMask->getData() : nullptr;
        score = current.compare(reference, &m_motionMask, &result, args);
    }
    m_lastMotion = result;
    return score;
}

int dvrCameraMotion::runMotionDetectors(dvrImage const& reference, dvrImage const& current)
{
    analytics::AnalyticsContainer& analytics = m_camera.getAnalyticsAPI().container();
    dvr::Runs runs(m_camera.getName());
    std::vector<analytics::MotionDetector_Result> results;
    analytics.walk(analytics.motionDetectors(), dvr::BelongsTo{m_camera},
                   [&](analytics::MotionDetector_Object& detector) {
                       detector.setParams(reference, current);
                       analytics::MotionDetector_Result result;
                       detector.execute(result);
                       // Has to follow execute, as it records the detected state that the run
                       // leaves in the object.
                       runs.note(detector);
                       results.push_back(std::move(result));
                   });
    runs.publish();

    // The handle on the next line owns the grid; the bare pointer is kept just to fill it. It
    // becomes the last motion after the sum is complete, so other threads do not see a partial
    // one.
    auto* const merged = new dvrMotionBuffer();
    dvrMotion const motion(merged);
    int score = 0;
    for (analytics::MotionDetector_Result const& result : results) {
        // A detector that did not detect adds neither cells nor score: scores 5 (detected), 3 (not
        // detected) and 4 (detected) give 9. If none detects, the result is still a grid and not a
        // null handle, so the motion analyzers run.
        if (!result.detected || !result.motion)
            continue;
        dvr::addGrid(*merged, *result.motion, dvr::useSSE2Add());
        score += result.score;
    }
    merged->setStale();
    m_lastMotion = motion;
    return score;
}

void dvrCameraMotion::runAnalytics(dvrImage const& current)
{
    analytics::AnalyticsContainer& analytics = m_camera.getAnalyticsAPI().container();
    dvr::Runs runs(m_camera.getName());
    dvrMotion const motion = m_lastMotion;
    if (motion) {
        analytics.walk(analytics.motionAnalyzers(), dvr::BelongsTo{m_camera},
                       [&](analytics::MotionAnalyzer_Object& analyzer) {
                           analyzer.setParams(motion);
                           // execute fills this result, but it is not read here: the published
                           // response rests on the state that note takes from the object.
                           analytics::MotionAnalyzer_Result result;
                           analyzer.execute(result);
                           runs.note(analyzer);
                       });
        runs.publish();
    }
    // Trip wires run without a grid as well: their history fades.
    analytics.walk(analytics.lineDetectors(), dvr::BelongsTo{m_camera}, [&](analytics::TripWire_Object& wire) {
        wire.setParams(motion);
        analytics::TripWire_Result result;
        wire.execute(result);
        runs.note(wire);
    });
    runs.publish();
    analytics.walk(analytics.tamperDetectors(), dvr::BelongsTo{m_camera},
                   [&](analytics::TamperDetector_Object& tamper) {
                       tamper.setParams(current);
                       analytics::TamperDetector_Result result;
                       tamper.execute(result);
                       runs.note(tamper);
                   });
    runs.publish();
}

void dvrCameraMotion::publishMotionRectangle(int score)
{
    dvrSettingSet& settings = *m_camera.getSettingSet();
    std::int64_t const now = dvrTime::now().toMilliSeconds() / 1000;
    if (score < 1 || m_motionHistory.empty()) {
        // The last rectangle outlives its motion by a few seconds: with md_lasttime 100 it stands
        // until 104 and is reset at 105, to the widest rectangle that the limits below allow.
        if (now - settings.getI(dvr::US("md_lasttime")) > 4) {
            settings.setIn(dvr::US("md_top"), 0);
            settings.setIn(dvr::US("md_left"), 0);
            settings.setIn(dvr::US("md_bottom"), 35);
            settings.setIn(dvr::US("md_right"), 43);
        }
        return;
    }

    // The history is summed only here, where a rectangle is drawn from it: frames without motion
    // skip the sum.
    dvrMotionBuffer sum;
    for (dvrMotion const& grid : m_motionHistory)
        dvr::addGrid(sum, *grid, dvr::useSSE2Add());
    sum.setStale();

    // Scales the sum by the number of grids, so the threshold does not depend on the frame rate.
    // With 20 grids the weight is 0.2: a cell sum of 1 gives 0.2 and fails, 2 gives 0.4 and
    // passes. The early return above keeps the divisor from being zero.
    float const weight = 4.0F / static_cast<float>(m_motionHistory.size());
    int top = 35;
    int left = 43;
    int bottom = 0;
    int right = 0;
    unsigned char const* const cells = sum.getData();
    for (int r = 0; r < static_cast<int>(dvrMotionBuffer::s_height); ++r) {
        for (int c = 0; c < static_cast<int>(dvrMotionBuffer::s_width); ++c) {
            if (static_cast<float>(cells[r * dvrMotionBuffer::s_width + c]) * weight <= 0.3F)
                continue;
            // An edge moves only for a cell beyond it, and then takes a margin of 4, cut off at
            // the border. Column 10 sets left to 6 and right to 14; column 12 then changes
            // neither, and column 2 moves left to 0.
            if (c < left)
                left = c < 4 ? 0 : c - 4;
            if (c > right)
                right = c > 39 ? 43 : c + 4;
            if (r < top)
                top = r < 4 ? 0 : r - 4;
            if (r > bottom)
                bottom = r > 31 ? 35 : r + 4;
        }
    }
    settings.setIn(dvr::US("md_top"), top);
    settings.setIn(dvr::US("md_left"), left);
    settings.setIn(dvr::US("md_bottom"), bottom);
    settings.setIn(dvr::US("md_right"), right);
    // Starts the wait after which a run without motion resets the rectangle.
    settings.setIn(dvr::US("md_lasttime"), static_cast<int>(now));
}
