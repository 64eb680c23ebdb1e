// The motion analyzer kind.
#include "devices/analytics_motion_analyzer.h"

#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "text/message_text.h"

#include <wx/intl.h>

#include <algorithm>
#include <string>

namespace analytics {

namespace {

dvrObject::Registrar<MotionAnalyzer_Object> const motionAnalyzerRegistrar(dvr::US("motionanalyzer"));

// The limits of "analyzer_samples", which also bound the window.
constexpr int sc_minSamples = 1;
constexpr int sc_maxSamples = 100;

} // namespace

MotionAnalyzer_Object::MotionAnalyzer_Object(dvrCore* core) : BaseObject(core, Type::MotionAnalyzer)
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::UString const group = dvr::US("grp_analytics");
    // This setting has to be added before the tooltip below is built, because the tooltip quotes
    // its label. It is an output: execute writes it.
    settings.addToGroup(group, dvr::US("analyzer_motionamount"), translated("Motion amount in the selected area"),
                        dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);

    wxString const amount = dvr::quote(settings.get(dvr::US("analyzer_motionamount"))->label).getWX();
    wxString const threshold = dvr::quote(translated("Threshold")).getWX();
    wxString const modeTip =
        wxString::Format(wxGetTranslation("Upper limit: An event is generated if the %s is greater than the %s. "),
                         amount, threshold) +
        "\n" +
        wxString::Format(wxGetTranslation("Lower limit: An event is generated if the %s is less than the %s."), amount,
                         threshold);
    settings.addToGroup(group, dvr::US("analyzer_mode"), translated("Mode"), dvr::UString::fromWX(modeTip),
                        {DVR_CHOICE, DVR_VALUE_STRING});
    settings.addOption(dvr::US("analyzer_mode"), translated("Upper limit"), 0, dvr::US("upper"));
    settings.addOption(dvr::US("analyzer_mode"), translated("Lower limit"), 0, dvr::US("lower"));

    // The upper limit of 9999 is provisional; execute replaces it with the number of cells in the
    // linked area.
    settings.addToGroup(
        group, dvr::US("analyzer_threshold"), translated("Threshold"),
        dvr::UString::fromWX(wxString::Format(
            wxGetTranslation("Depending on the %s setting this is either the upper or the lower limit of the motion."),
            dvr::quote(translated("Mode")).getWX())),
        {DVR_SLIDER, DVR_VALUE_INT}, {0, 9999}, 0);
    settings.addToGroup(group, dvr::US("analyzer_timelimit"), translated("Time limit"),
                        translated("This setting defines the time (in seconds) how long motion must be above or below "
                                   "the threshold before an event is generated."),
                        {DVR_NUMBER, DVR_VALUE_INT}, {0, 86400}, 0);
    // The setting accepts 0, which addCount raises to a window of one sample.
    settings.addHidden(dvr::US("analyzer_samples"), DVR_VALUE_INT, {0, sc_maxSamples}, 0);

    settings.setI(dvr::US("analyzer_samples"), 5);
    settings.setI(dvr::US("analyzer_threshold"), 50);
    settings.setS(dvr::US("analyzer_mode"), dvr::US("upper"));
}

void MotionAnalyzer_Object::setParams(dvrMotion const& motion)
{
    m_motion = motion;
}

void MotionAnalyzer_Object::execute(MotionAnalyzer_Result& result)
{
    // When the analyzer is disabled or the area fails the check, the result and the sample window
    // stay as they were.
    ROI const area = getLinkedArea();
    if (!isEnabled() || !checkArea(area))
        return;
    // The mask holds 0 inside the area and 1 outside, so the loop skips the cells that are not 0.
    dvrMotion const mask = convertROIToMotionMask(area, 0, 1);
    unsigned char const* const inside = mask->getData();
    // Without a motion buffer each cell counts as still. The amount then sinks towards 0, which
    // can fulfil the "lower" mode.
    unsigned char const* const levels = m_motion ? m_motion->getData() : nullptr;
    std::int32_t cells = 0;
    std::int32_t moving = 0;
    std::int32_t levelSum = 0;
    for (unsigned i = 0; i < dvrMotionBuffer::s_cells; ++i) {
        if (inside[i] != 0)
            continue;
        ++cells;
        unsigned char const level = levels != nullptr ? levels[i] : 0;
        if (level != 0)
            ++moving;
        // Two measures are kept: levels 0, 3 and 7 give 2 moving cells and a level sum of 10. The
        // threshold is compared with the averaged cell count, not with the level sum.
        levelSum += level;
    }

    dvrSettingSet& settings = *getSettingSet();
    // Until the window has filled there is no amount, and the step ends without touching the
    // limits, the displayed amount or the detection state.
    std::optional<std::int32_t> const amount = addCount(moving, settings.getI(dvr::US("analyzer_samples")));
    if (!amount)
        return;
    int const threshold = settings.getI(dvr::US("analyzer_threshold"));
    dvr::UString const mode = settings.getS(dvr::US("analyzer_mode"));
    // Both comparisons are strict, so an amount equal to the threshold fulfils neither mode.
    bool const holds =
        (mode == dvr::US("upper") && *amount > threshold) || (mode == dvr::US("lower") && *amount < threshold);
    // This must be called also when the condition fails, because that call clears the running
    // deadline.
    if (holdsLongEnough(holds, settings.getI(dvr::US("analyzer_timelimit"))))
        result.detected = true;

    // The decision above has used the threshold as it was; the limits clamp it from now on.
    settings.setLimits(dvr::US("analyzer_threshold"), {0, cells});
    settings.setS(dvr::US("analyzer_motionamount"), dvr::UString::fromUTF8(std::to_string(*amount)));
    result.motionSum = levelSum;
    setDetected(result.detected ? 1 : 0);
}

std::int32_t MotionAnalyzer_Object::getMotionAmount() const
{
    return getSettingSet()->getI(dvr::US("analyzer_motionamount"));
}

std::int32_t MotionAnalyzer_Object::getMotionLimit() const
{
    return getSettingSet()->getI(dvr::US("analyzer_threshold"));
}

void MotionAnalyzer_Object::onReset()
{
    // With the window emptied, the next amount comes only after it has filled again, and a running
    // time limit starts over.
    std::lock_guard<std::mutex> const locker(m_lock);
    m_deadline.reset();
    m_sampleWindow.clear();
}

std::optional<std::int32_t> MotionAnalyzer_Object::addCount(std::int32_t movingCells, int samples)
{
    std::size_t const n = static_cast<std::size_t>(std::clamp(samples, sc_minSamples, sc_maxSamples));
    std::lock_guard<std::mutex> const locker(m_lock);
    m_sampleWindow.push_back(movingCells);
    // With 5 samples the first five calls give nothing; the sixth drops the oldest count and
    // returns the first mean.
    if (m_sampleWindow.size() <= n)
        return std::nullopt;
    // More than one count may have to go when the setting is lowered: from 20 to 5, the window
    // holds 21 counts and loses 16.
    while (m_sampleWindow.size() > n)
        m_sampleWindow.pop_front();
    std::uint32_t sum = 0;
    for (std::int32_t const count : m_sampleWindow)
        sum += static_cast<std::uint32_t>(count);
    // The division drops the fraction: counts 3, 4, 4, 4 and 4 add up to 19 and give 3.
    return static_cast<std::int32_t>(sum / n);
}

bool MotionAnalyzer_Object::holdsLongEnough(bool holds, int timeLimit)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    if (!holds) {
        m_deadline.reset();
        return false;
    }
    // The deadline is set once, when the condition begins to hold, so a changed time limit applies
    // only from the next start. With a limit of 10 and a start at second 100, the answer is false
    // at 109 and true from 110 until the condition fails. A limit of 0 is met at once.
    if (!m_deadline)
        m_deadline = dvrTime::now() + dvrTime(timeLimit);
    return *m_deadline <= dvrTime::now();
}

} // namespace analytics
