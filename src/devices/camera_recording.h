// The per-frame processing of a capturing camera: motion, plate recognition, the recording decision
// and the statistics, and the rules that control recording.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <mutex>

class dvrAbortChecker;
class dvrCamera;
class dvrSettingSet;

// The plate recognition of one frame of a camera, run on the task scheduler (or at once on the
// capture thread when "syncplaterec" is on). The capture thread keeps the pending task and lets go of
// the camera (forgetCamera) before the camera can go, so a task that runs late does nothing.
class dvrAdvancedDetectTask : public dvr::Task {
public:
    dvrAdvancedDetectTask(dvrCamera* camera, bool skipRecognition);

    // Recognises plates in the camera's picture unless skipRecognition, then posts the events that
    // passed the camera's plate filter (dvr::PlateRecognition). Nothing once the camera is forgotten.
    void execute() override;
    // Waits for a run in progress, then leaves the camera alone for good. Any thread.
    void forgetCamera();

private:
    std::mutex m_lock; // held for a whole run, so forgetCamera waits for it
    dvrCamera* m_camera;
    bool const m_skipRecognition;
};

// What one capture thread keeps from frame to frame: the post-motion frame counter, the time of the
// previous frame and the pending plate task. Owned by the capture thread; its destructor forgets the
// camera in a pending task.
struct dvrFrameProcessing {
    dvrFrameProcessing();
    ~dvrFrameProcessing();
    dvrFrameProcessing(dvrFrameProcessing const&) = delete;
    dvrFrameProcessing& operator=(dvrFrameProcessing const&) = delete;

    int postFrames = 0;
    // The replaceable clock's time at the previous frame; the thread's start time at first.
    dvrTime lastTime;
    dvrSharedObject<dvrAdvancedDetectTask> plateTask;
};

// One processing step for the frame the camera has just captured, on its capture thread: motion
// detection while requested, plate recognition when "platerec" is on, the recording decision with
// the camera's queueRecord, the statistics and one patrol step. False when the abort checker (may be
// null) asks to stop, and the capture thread then leaves its loop; true otherwise. globalSettings may
// be null: "globalrecordrule" then reads as empty.
//
// A frame is recorded when the camera is not passive, recording is allowed and any of these holds:
// - motion recording: motion was found and the rules of "globalrecordrule" and "recordbyrule" hold,
//   or post-motion frames remain ("postframes" further frames after the last frame with motion);
// - continuous recording: "globalrecordrule" holds and one of "recordmilliseconds" > 0 (which then
//   counts down by the time since the previous frame), the rule of "recordbyruleC", the camera kind's
//   "continuous" setting, a running user recording;
// - a recording request is held.
// "motion_detected" and "continuous_recording" show the two reasons on every frame.
bool processImage(dvrCamera* camera, dvrFrameProcessing& state, dvrAbortChecker* abortChecker,
                  dvrSettingSet const* globalSettings);

// The truth of the rule that the text setting `key` names: defaultValue when the setting is missing
// or empty or names no rule of the rule set.
bool getRecordRuleStatus(dvrSettingSet const* settings, dvr::UString const& key, bool defaultValue);

// The recording decision: the camera is not passive, recording is allowed and a recording request is
// held, or continuous, or motion.
bool shouldRecordNow(dvrCamera const* camera, bool continuous, bool motion);

// Whether motion the camera sees is recorded, as processImage decides it: motion detection runs for
// the camera (not passive, asked for) and the global rule of "globalrecordrule" and the camera's rule
// of "recordbyrule" are true (a missing or unknown rule counts as true).
bool motionIsRecorded(dvrCamera const* camera, dvrSettingSet const* globalSettings);
