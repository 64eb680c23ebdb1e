// WindowCameraPanel: the element that shows one camera in a window: its picture, status and error
// texts, whether it records, its live motion levels and its motion mask, which the user paints in the
// browser.
#pragma once

#include "devices/analytics_object.h"
#include "devices/motion_mask.h"
#include "image/image.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "tools/geometry.h"
#include "window/window_element.h"

#include <cstdint>
#include <map>

class WebCameraPanelReply;
class dvrCamera;

namespace analytics {
class ROI;
} // namespace analytics

// Made by addCameraPanel (800 x 600) and owned by its container. While it lives it holds the
// camera's focus request and a picture-size wish of its size, and watches the camera's settings.
// Each refresh of its window (refreshRate 500) compares the camera with what it last saw and raises
// modifications of the attributes "error", "status", "frame" and "motion"; the page answers each by
// reading the accessor of that name. Browser replies paint the camera's mask (or hand a painted
// custom mask to the window as KEVT_CAMERA_MASK_MODIFIED). In area mode the panel shows the camera's
// analytics areas for one analytics object and applies the areas the browser creates, changes,
// selects and removes, through console lines of the camera's area settings.
//
// Threads: everything runs on the page's thread except receiveNotify, which runs on the thread that
// changed a camera setting and only posts the recording status update with call. The camera's own
// locks guard what is read of it.
class WindowCameraPanel : public WindowElement {
public:
    enum Mode : std::int32_t { Simple = 0, Status = 1, Brush = 2, AreaSet = 3 };

    // Mask texts have one character per cell of the motion grid; motion texts three.
    static constexpr std::size_t maskLength = 1584;

    // The camera handle must not be empty.
    WindowCameraPanel(WindowElement* parent, dvr::UString const& id, dvrSharedObject<dvrCamera> const& camera,
                      math::Size_template<int> const& size);
    ~WindowCameraPanel() override;

    dvr::UString name() const override;
    // "label" (the camera's label), "mask", "mode", "name" (the camera's object name) and, while the
    // attached analytics object lives, "selectedarea" (its "analytic_area").
    Attributes confs() const override;
    // In area mode one "areas" child (empty without a live analytics object) with an "area" per area
    // of the object's kind: first those linked to the camera's objects of that kind, then every other
    // valid area of a fitting kind but the object's own (trip wires take lines, the others closed areas).
    void onAddXml(_xmlNode* node) const override;
    void onReply(WebWindowReply* reply) override;
    std::int32_t refreshRate() const override;
    void refresh() override;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // "simple", "status", "brush", "areaset"; the empty text for any other value.
    static dvr::UString toString(Mode mode);
    // The text of a network state: 2 "Waiting Video...", 3 "Connecting...", 4 "No Connection",
    // 5 "No Signal", 6 "Buffering...", translated; the empty text for any other state.
    static dvr::UString toString(std::int32_t networkState);
    // The camera's status text; empty for an empty handle.
    static dvr::UString statusMessage(dvrSharedObject<dvrCamera> const& camera);

    Mode mode() const { return m_mode; }
    // Each raises its modification only on a change: "mode"; "maskColor", then "mask".
    void setMode(Mode mode);
    void setMaskMode(MaskMode mode);
    // From now on mask() is this text and a painted mask goes to the window, not the camera. Raises
    // nothing.
    void setCustomMask(dvr::UString const& text);
    void setShowMotion(bool show);
    // The analytics object whose areas the area mode shows; the panel keeps a weak handle.
    void setAnalyzer(dvrSharedObject<analytics::BaseObject> const& analyzer);
    // The camera's id of an area the browser created under the given id; the id itself otherwise.
    int toValidAreaId(int id) const;

    // What the page reads when it forwards a modification.
    dvr::UString statusMessage() const;
    // The text of the state last seen; "No Connection" while the camera was last seen disabled.
    dvr::UString errorMessage() const;
    dvr::UString recordingStatus() const;
    // "#ff2323" for the alternative mask, else "#3367d5".
    dvr::UString maskColor() const;
    // The custom mask when set, else the camera's mask of the mask mode as 1584 "0"/"1" characters.
    dvr::UString mask() const;
    // Three decimal digits per cell of the camera's last motion grid; "000" for every cell without one.
    dvr::UString motionMask() const;
    // The last picture scaled to fit the panel, keeping its proportions; empty when there is none.
    dvrImage frame() const;

    // Runs on the page's thread, posted by receiveNotify: "recordingStatus" when it changed.
    void updateRecordingStatus();

private:
    void applyPaintedMask(dvr::UString const& text);
    void applyAreaReply(WebCameraPanelReply const& reply);
    void createArea(analytics::ROI area);

    dvrSharedObject<dvrCamera> const m_camera;
    dvrWeakSharedObject<analytics::BaseObject> m_analyzer;
    std::map<int, int> m_areaIds; // the browser's id of a created area to the camera's
    int const m_width;
    int const m_height;
    Mode m_mode = Simple;
    bool m_showMotion = false;
    MaskMode m_maskMode = MaskMode::Motion;
    bool m_customMaskSet = false;
    dvr::UString m_customMask;
    dvr::RequestHandle m_resolutionRequest;
    dvr::RequestHandle m_focusRequest;
    dvrImage m_picture;
    std::int32_t m_networkState = 0;
    bool m_enabled = true;
    bool m_recording = false;
};
