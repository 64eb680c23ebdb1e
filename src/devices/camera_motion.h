// dvrCameraMotion: a camera's two motion masks and the state of its motion detection.
#pragma once

#include "devices/motion_mask.h"
#include "image/image.h"
#include "image/motion_buffer.h"

#include <deque>
#include <mutex>

class dvrCamera;

// The motion state of one camera, owned by it (dvrCamera forwards its mask and motion methods here).
// The two masks are read by any thread and swapped whole under m_maskLock (a mask is never changed
// in place); the reference picture and the history belong to the capture thread, which runs detect;
// the last grid's handle guards itself.
class dvrCameraMotion {
public:
    explicit dvrCameraMotion(dvrCamera& camera);
    dvrCameraMotion(dvrCameraMotion const&) = delete;
    dvrCameraMotion& operator=(dvrCameraMotion const&) = delete;

    // A new handle on the mask of the mode (the grid is shared).
    dvrMotion getMotionMask(MaskMode mode) const;
    // Installs the grid and writes its setting text (syncMaskToSettings).
    void setMotionMask(MaskMode mode, dvrMotion const& mask);
    // Writes the mask of the mode into "motionmask" (or "altsenszone" for the alternative mask) in its
    // Base64 form with the direct setter: observers hear of it, a save is asked for, no "set" command
    // comes back to the camera.
    void syncMaskToSettings(MaskMode mode);
    // A stored mask setting: the legacy slices "mask0".."mask5" are merged into the motion mask, which
    // is then written back to "motionmask"; "motionmask" and "altsenszone" replace their masks. False
    // for every other name.
    bool applyMaskSetting(dvr::UString const& name, dvr::UString const& value);

    // The motion score of the camera's current picture against the reference picture (0 = no motion),
    // keeping the cell scores as the last motion, about one second of them (the camera's frame rate)
    // as history and the rectangle of recent motion in "md_top", "md_left", "md_bottom" and
    // "md_right". While one of the camera's motion detectors is enabled, the detectors compare in
    // place of the camera's own settings. Then the motion analyzers, trip wires and tamper detectors
    // run, and every analytics run is published as its response entity. The first picture, and a
    // picture of another size or format than the reference, become the reference and score 0 (the
    // other analytics still run on the last motion); a camera without a picture scores 0 and runs
    // nothing. Capture thread only; holds the container's mutex for each walk of its lists and
    // publishes the walk's runs once it has let go of it.
    int detect();
    // The grid of the last comparison; no grid before the first.
    dvrMotion getMotion() const { return m_lastMotion; }
    // Makes the grid the last motion, for cameras whose grids come with their frames.
    void setMotion(dvrMotion const& motion) { m_lastMotion = motion; }
    // Forgets the reference picture (capture stopped): the next picture starts afresh.
    void clearReferenceImage() { m_referenceImage = dvrImage(); }

private:
    // The comparison with the camera's own motion settings and masks; its grid becomes the last
    // motion.
    int compareWithOwnSettings(dvrImage const& reference, dvrImage const& current);
    // Runs the camera's motion detectors on the pictures and publishes each run; the grids of the
    // detecting ones, added up, become the last motion, and the sum of their scores is the answer.
    int runMotionDetectors(dvrImage const& reference, dvrImage const& current);
    // Runs the camera's motion analyzers (while there is a last motion grid), trip wires and tamper
    // detectors, and publishes each run.
    void runAnalytics(dvrImage const& current);
    // The rectangle of the cells whose recent motion passes, with margins.
    void publishMotionRectangle(int score);

    dvrCamera& m_camera;
    mutable std::mutex m_maskLock;
    dvrMotion m_motionMask;         // guarded by m_maskLock
    dvrMotion m_altSensitivityMask; // guarded by m_maskLock
    dvrMotion m_lastMotion;         // the handle guards itself
    dvrImage m_referenceImage;      // capture thread only
    std::deque<dvrMotion> m_motionHistory; // oldest first; capture thread only
};
