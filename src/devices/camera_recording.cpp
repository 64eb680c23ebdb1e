// The per-frame processing of a capturing camera and the recording decision.
#include "devices/camera_recording.h"

#include "devices/camera.h"
#include "devices/plate_recognition.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "runtime/task_scheduler.h"
#include "tools/abort_checker.h"

#include <algorithm>
#include <cstdint>

using dvr::US;

namespace dvr {

namespace {

// Takes a capturing camera's frame through motion detection and plate recognition and decides
// whether it is recorded. processImage runs the steps in order: the motion result feeds plate
// recognition and the post-frame countdown, the reasons for continuous recording are gathered
// next, and shouldRecordNow weighs both against what the viewers allow. dvrFrameProcessing carries
// what must last between frames: the time of the last one, the countdown and the pending plate
// task. A recording asked for by a user is kept as an end time under its own lock, which
// processImage consults through isUserRecording.
class NoPlateRecognition final : public PlateRecognition {
public:
    void recognise(dvrCamera&, bool) override {}
};

ServiceRegistration const s_plateRecognitionRegistration = ServiceRegistration::of<PlateRecognition>();

} // namespace

void PlateRecognition::setUp(dvrCamera&, bool)
{
}

PlateRecognition& PlateRecognition::standIn()
{
    // Built on first use, so it is ready even if it is asked for while other static objects are
    // still being initialised.
    static NoPlateRecognition s_none;
    return s_none;
}

} // namespace dvr

namespace {

constexpr int s_recordRuleDepth = 64;

bool aborted(dvrAbortChecker* abortChecker)
{
    return abortChecker != nullptr && abortChecker->checkForAbort();
}

// Step 5: plate recognition at once or as the camera's one pending task.
void dispatchPlateRecognition(dvrCamera* camera, dvrFrameProcessing& state, bool motionFound)
{
    dvrSettingSet const& settings = *camera->getSettingSet();
    if (camera->frameSetting(dvrCamera::FrameSetting::plateRecognition) == 0)
        return;
    // Without motion the recogniser is still called, and is told through this flag to skip the
    // recognition.
    bool const skipRecognition = !motionFound && settings.getI(US("platereconmotiononly")) != 0;
    if (settings.getI(US("syncplaterec")) != 0) {
        dvrAdvancedDetectTask task(camera, skipRecognition);
        task.execute();
        return;
    }
    // While a recognition is running, new frames start none, so slow recognition passes over
    // frames instead of building a queue.
    if (state.plateTask && state.plateTask->executing())
        return;
    // The earlier task may still wait in the scheduler. Without its camera it does nothing when
    // its turn comes, so the newer frame's task takes its place.
    if (state.plateTask)
        state.plateTask->forgetCamera();
    state.plateTask = dvrSharedObject<dvrAdvancedDetectTask>(new dvrAdvancedDetectTask(camera, skipRecognition));
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    if (scheduler == nullptr || !scheduler->pushTask(dvrSharedObject<dvr::Task>(state.plateTask))) {
        state.plateTask->forgetCamera();
        state.plateTask = {};
    }
}

} // namespace

dvrAdvancedDetectTask::dvrAdvancedDetectTask(dvrCamera* camera, bool skipRecognition)
    : dvr::Task(0), m_camera(camera), m_skipRecognition(skipRecognition)
{
}

void dvrAdvancedDetectTask::execute()
{
    // Held for the whole recognition, so forgetCamera returns only once a running one has
    // finished. This is what allows the camera to go away afterwards.
    std::lock_guard<std::mutex> const locker(m_lock);
    if (m_camera != nullptr)
        dvr::service<dvr::PlateRecognition>().recognise(*m_camera, m_skipRecognition);
}

void dvrAdvancedDetectTask::forgetCamera()
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_camera = nullptr;
}

dvrFrameProcessing::dvrFrameProcessing() : lastTime(dvrTime::now()) {}

dvrFrameProcessing::~dvrFrameProcessing()
{
    // May block until a running recognition ends.
    if (plateTask)
        plateTask->forgetCamera();
}

// The default stands in each case where no rule can be found. Callers pass true for rules that
// restrict recording and false for "recordbyruleC", which starts it, so a missing rule neither
// blocks nor triggers a recording.
bool getRecordRuleStatus(dvrSettingSet const* settings, dvr::UString const& key, bool defaultValue)
{
    if (settings == nullptr || !settings->has(key))
        return defaultValue;
    dvr::UString const name = settings->getS(key);
    if (name.empty() || g_ruleset == nullptr)
        return defaultValue;
    dvrSharedObject<dvrRule> const rule = g_ruleset->getRuleByName(name);
    if (!rule)
        return defaultValue;
    return rule->isTrue(s_recordRuleDepth);
}

bool shouldRecordNow(dvrCamera const* camera, bool continuous, bool motion)
{
    // A passive camera or a refusal by the viewers outranks every reason to record.
    if (camera->isPassive() || !camera->viewers().recordingAllowed())
        return false;
    return continuous || motion || camera->viewers().recordingRequested();
}

bool motionIsRecorded(dvrCamera const* camera, dvrSettingSet const* globalSettings)
{
    // The same conditions under which processImage lets motion start a recording, without running
    // the detection; a change to one must be made in the other.
    return !camera->isPassive() && camera->viewers().motionDetectionRequested() &&
           getRecordRuleStatus(globalSettings, US("globalrecordrule"), true) &&
           getRecordRuleStatus(camera->getSettingSet(), US("recordbyrule"), true);
}

bool processImage(dvrCamera* camera, dvrFrameProcessing& state, dvrAbortChecker* abortChecker,
                  dvrSettingSet const* globalSettings)
{
    dvrTime const now = dvrTime::now();
    std::int64_t const elapsed = (now - state.lastTime).toMilliSeconds();
    state.lastTime = now;
    // Read once, so motion and continuous recording follow the same answer within a frame.
    bool const ruleAllows = getRecordRuleStatus(globalSettings, US("globalrecordrule"), true);
    if (aborted(abortChecker))
        return false;

    dvrSettingSet* const settings = camera->getSettingSet();
    dvrCamStatus& status = camera->getStatus();
    bool motionFound = false;
    bool motionRecording = false;
    if (!camera->isPassive() && camera->viewers().motionDetectionRequested()) {
        int const amount = camera->motionDetect();
        status.motionAmount.set(amount);
        if (amount > 0) {
            // Set even where the rules forbid recording, because plate recognition depends on
            // motion and not on the recording.
            motionFound = true;
            if (ruleAllows && getRecordRuleStatus(settings, US("recordbyrule"), true)) {
                // One more than the setting, because the countdown below already takes one for
                // this frame: with 3 post frames it goes to 4, this frame leaves 3, and three
                // further frames are recorded.
                state.postFrames = camera->frameSetting(dvrCamera::FrameSetting::postFrames) + 1;
                motionRecording = true;
            }
        }
    }

    dispatchPlateRecognition(camera, state, motionFound);

    int const remaining = camera->frameSetting(dvrCamera::FrameSetting::recordMilliseconds);
    bool continuousRecording = false;
    // isUserRecording comes last and is skipped when an earlier reason holds, so the clearing of
    // an expired user request waits until then.
    if (ruleAllows &&
        (remaining > 0 || getRecordRuleStatus(settings, US("recordbyruleC"), false) ||
         camera->frameSetting(dvrCamera::FrameSetting::continuous) != 0 || camera->isUserRecording())) {
        continuousRecording = true;
        // Time runs down only while continuous recording is on: 500 ms left and 40 elapsed gives
        // 460. At or below zero it is no longer a reason to record, and an exact 0 is not written
        // again.
        if (remaining != 0) {
            // Held at the lower end: a count that keeps running under another reason must not wrap
            // around into a new positive time after some weeks.
            std::int64_t const left = std::max<std::int64_t>(std::int64_t{remaining} - elapsed, INT32_MIN);
            settings->setI(US("recordmilliseconds"), static_cast<int>(left));
        }
    }
    // A stop at this point leaves the frame uncounted and unrecorded, though its motion has been
    // measured.
    if (aborted(abortChecker))
        return false;

    if (state.postFrames > 0) {
        --state.postFrames;
        motionRecording = true;
    }
    status.framesReceived.increment();
    // Reads 1 through the post frames too, and 0 for motion that the rules do not let record.
    camera->setLiveI(US("motion_detected"), motionRecording ? 1 : 0);
    camera->setLiveI(US("continuous_recording"), continuousRecording ? 1 : 0);
    if (shouldRecordNow(camera, continuousRecording, motionRecording) && camera->queueRecord() != 0)
        status.framesRecorded.increment();
    status.update();
    // Tied to the frames, so the patrol gets at most one step for each completed frame.
    camera->updatePatrol();
    return true;
}

void dvrCamera::startUserRecord(int seconds)
{
    std::lock_guard<std::mutex> const locker(m_userRecordLock);
    dvrTime const end = dvrTime::now() + dvrTime(seconds);
    // A request can extend the recording but not shorten it: with 30 seconds left, asking for 10
    // changes nothing.
    if (end > m_userRecordEnd)
        m_userRecordEnd = end;
    // Set under the lock, so that the setting and the end time change together.
    getSettingSet()->setI(US("user_recording"), 1);
}

void dvrCamera::stopUserRecord()
{
    std::lock_guard<std::mutex> const locker(m_userRecordLock);
    m_userRecordEnd = dvrTime();
    getSettingSet()->setI(US("user_recording"), 0);
}

bool dvrCamera::isUserRecording()
{
    std::lock_guard<std::mutex> const locker(m_userRecordLock);
    if (!m_userRecordEnd.isValid())
        return false;
    if (m_userRecordEnd >= dvrTime::now())
        return true;
    // No timer ends the recording here; the first question after the end time clears both the time
    // and the setting.
    m_userRecordEnd = dvrTime();
    getSettingSet()->setI(US("user_recording"), 0);
    return false;
}

bool dvrCamera::getUserRecordEnd(dvrTime& end) const
{
    std::lock_guard<std::mutex> const locker(m_userRecordLock);
    // Leaves end untouched when there is no user recording. An end time already past is still
    // given until isUserRecording clears it.
    if (m_userRecordEnd.isValid())
        end = m_userRecordEnd;
    return m_userRecordEnd.isValid();
}

void dvrCamera::validateCaptureTime(dvrTime& time)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    // Keeps capture times strictly increasing: a second frame at 1000 ms becomes 1001. If the
    // clock is set back, frames follow 1 ms apart until it catches up.
    if (time <= m_lastCaptureTime)
        time = m_lastCaptureTime + dvrTime::convertMillis(1);
    m_lastCaptureTime = time;
}
