// The motion detector kind.
#include "devices/analytics_motion_detector.h"

#include "image/motion_buffer.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "text/message_text.h"

#include <wx/intl.h>

namespace analytics {

namespace {

// Compares a current picture with a reference inside the linked area and turns the difference into
// a motion grid, a score and a detection value. The constructor declares the kind's two sliders,
// setParams stores the picture pair, and execute works on the stored pair, so setParams has to run
// first. Both sliders are read anew on each run, so a change takes effect with the next execute
// and needs no reset.
dvrObject::Registrar<MotionDetector_Object> const motionfilterRegistrar(dvr::US("motiondetector"));

// The score is the sum of the cell levels divided by this, and counts only above the tolerance: the
// same fixed values the camera's own motion detection uses by default.
constexpr int sc_scoreDivisor = 8;
constexpr int sc_scoreTolerance = 7;

} // namespace

MotionDetector_Object::MotionDetector_Object(dvrCore* core) : BaseObject(core, Type::MotionDetector)
{
    dvrSettingSet& settings = *getSettingSet();
    dvrSettingSet::Type const slider{DVR_SLIDER, DVR_VALUE_INT};
    settings.addToGroup(
        dvr::US("grp_analytics"), dvr::US("motiondetector_sensitivity"), translated("Sensitivity"),
        dvr::UString::fromWX(wxString::Format(
            wxGetTranslation("This setting adjusts the sensitivity of the motion detection on this camera. Smaller "
                             "values mean more sensitivity: the smaller the value, the smaller changes are "
                             "registered as motion. Enable the %s option to preview the effect."),
            dvr::quote(translated("Highlight motion")).getWX())),
        slider, {1, 100}, 0);
    settings.addToGroup(dvr::US("grp_analytics"), dvr::US("motiondetector_noisefilter"), translated("Noise filter"),
                        translated("The greater the value, the larger differences in pixels are ignored as noise. "
                                   "Increasing this value will reduce the amount of camera noise misinterpreted as "
                                   "motion, but too large value may cause real motion to be ignored as well."),
                        slider, {1, 100}, 0);
    // Both sliders start at 50, about the middle of their range of 1 to 100.
    settings.setI(dvr::US("motiondetector_sensitivity"), 50);
    settings.setI(dvr::US("motiondetector_noisefilter"), 50);
}

void MotionDetector_Object::setParams(dvrImage const& reference, dvrImage const& current)
{
    m_reference = reference;
    m_current = current;
}

void MotionDetector_Object::execute(MotionDetector_Result& result)
{
    ROI const area = getLinkedArea();
    // The enabled test comes first because checkArea can write: a disabled detector returns before
    // it and keeps its area link.
    if (!isEnabled() || !checkArea(area))
        return;
    dvrSettingSet const& settings = *getSettingSet();
    CalcDiffArguments args;
    args.decisens1 = static_cast<unsigned>(settings.getI(dvr::US("motiondetector_sensitivity")));
    args.sens2 = sc_scoreDivisor;
    args.deciedge = settings.getI(dvr::US("motiondetector_noisefilter"));
    args.tol = sc_scoreTolerance;
    dvrMotion const mask = convertROIToMotionMask(area, 0, 1);
    dvrMotion grid;
    // The divisor and the tolerance are applied inside compare: levels adding up to 63 give 7 and
    // so a score of 0, while 64 gives 8.
    int const score = m_current.compare(m_reference, &mask, &grid, args);
    result.motion = grid;
    result.score = score;
    result.detected = score != 0;
    // Successive detecting runs signal once, since setDetected emits only on a change.
    setDetected(result.detected ? 1 : 0);
}

} // namespace analytics
