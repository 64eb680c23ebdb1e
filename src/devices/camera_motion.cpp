// Motion detection of a camera: the comparison with the reference picture under the masks, the
// history of about one second of motion grids and the rectangle of recent motion.
#include "devices/camera_motion.h"

#include "devices/camera.h"

#include "devices/camera_settings.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace dvr {

namespace {

class NoCameraSettings final : public CameraSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

NoCameraSettings s_cameraSettingsStandIn;
ServiceRegistration const s_cameraSettingsRegistration = ServiceRegistration::of<CameraSettings>();

// Whether grid sums add 16 cells at a time: "motionbufferaddsse2" read once, on the first detection.
bool useSSE2Add()
{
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
        std::lock_guard<std::mutex> const locker(m_maskLock);
        (mode == MaskMode::AlternativeSensitivity ? m_altSensitivityMask : m_motionMask) = mask;
    }
    syncMaskToSettings(mode);
}

void dvrCameraMotion::syncMaskToSettings(MaskMode mode)
{
    dvrMotion const mask = getMotionMask(mode);
    m_camera.getSettingSet()->setSn(dvr::maskSettingName(mode), dvr::motionMaskToBase64Value(mask));
}

bool dvrCameraMotion::applyMaskSetting(dvr::UString const& name, dvr::UString const& value)
{
    if (dvr::isLegacyMaskSettingName(name)) {
        int const slice = name.getUTF8()[4] - '0';
        {
            std::lock_guard<std::mutex> const locker(m_maskLock);
            m_motionMask = dvr::motionMaskFromSettingValue(slice, value, m_motionMask);
        }
        syncMaskToSettings(MaskMode::Motion);
        return true;
    }
    for (MaskMode const mode : {MaskMode::Motion, MaskMode::AlternativeSensitivity}) {
        if (name == dvr::maskSettingName(mode)) {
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
    dvrImage const current = m_camera.getImage();
    if (!current.isOk())
        return 0;

    dvrSettingSet const& settings = *m_camera.getSettingSet();
    int score = 0;
    dvrImage const reference = m_referenceImage;
    if (!reference.isOk() || reference.getWidth() != current.getWidth() ||
        reference.getHeight() != current.getHeight() || reference.getPixelFormat() != current.getPixelFormat()) {
        m_referenceImage = current;
    } else {
        // FIXME: analytics motion detectors attached to the camera take the place of this comparison
        // once cameras carry their analytics registration.
        CalcDiffArguments args;
        args.decisens1 = static_cast<unsigned>(settings.getI(dvr::US("mot_decisens1")));
        args.sens2 = settings.getI(dvr::US("mot_sens2"));
        args.deciedge = settings.getI(dvr::US("mot_deciedge"));
        args.tol = settings.getI(dvr::US("mot_tol"));
        int blockMaxDim = settings.getI(dvr::US("mot_blockmaxdim"));
        if (dvrSettingSet const* const globals = dvr::service<dvr::CameraSettings>().globalSettings())
            blockMaxDim = std::min(blockMaxDim, globals->getI(dvr::US("globalmot_blockmaxdim")));
        args.blockMaxDim = static_cast<unsigned>(blockMaxDim);
        args.altDecisens1 = static_cast<unsigned>(settings.getI(dvr::US("altmot_decisens1")));
        args.altDeciedge = settings.getI(dvr::US("altmot_deciedge"));
        args.emphAdjacent = settings.getI(dvr::US("mot_emphadjacent"));

        dvrMotion result;
        {
            std::lock_guard<std::mutex> const locker(m_maskLock);
            args.altMask = m_altSensitivityMask ? m_altSensitivityMask->getData() : nullptr;
            score = current.compare(reference, &m_motionMask, &result, args);
        }
        m_lastMotion = result;
        // With "md_type" 0 the reference stays the last picture with motion, so slow changes add up.
        if (score != 0 || settings.getI(dvr::US("md_type")) != 0)
            m_referenceImage = current;
    }

    dvrMotion const last = m_lastMotion;
    if (last)
        m_motionHistory.push_back(last);
    float const fps = m_camera.getStatus().fps.get();
    while (!m_motionHistory.empty() && static_cast<float>(m_motionHistory.size()) > fps)
        m_motionHistory.pop_front();
    publishMotionRectangle(score);
    return score;
}

void dvrCameraMotion::publishMotionRectangle(int score)
{
    dvrSettingSet& settings = *m_camera.getSettingSet();
    std::int64_t const now = dvrTime::now().toMilliSeconds() / 1000;
    if (score < 1 || m_motionHistory.empty()) {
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
    settings.setIn(dvr::US("md_lasttime"), static_cast<int>(now));
}
