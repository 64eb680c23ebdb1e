// The clip export dialog.
#include "windows/save_video_dialog.h"

#include "cameras/playback_camera.h"
#include "devices/camera.h"
#include "playback/view.h"
#include "users/directory.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_text.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cstdlib>

namespace {

dvr::UString localTime(dvrTime const& time)
{
    return dvr::UString::fromWX(wxDateTime(static_cast<time_t>(time.secs())).Format("%Y-%m-%d %H:%M:%S"));
}

// The playback cameras of the view that show the named cameras: a playback camera carries the id
// of the camera it shows.
dvrSharedObject<KVideoConfigEvent::Cameras> chosenViewers(dvrView const& view, std::vector<dvr::UString> const& names)
{
    dvrSharedObject<KVideoConfigEvent::Cameras> chosen(new KVideoConfigEvent::Cameras);
    std::vector<dvrCameraID> ids;
    for (dvrSharedObject<dvrObject> const& object : dvr::directory().cameras()) {
        auto const* const camera = dynamic_cast<dvrCamera const*>(object.operator->());
        if (camera != nullptr && std::find(names.begin(), names.end(), camera->getName()) != names.end())
            ids.emplace_back(camera->getDeviceID(), camera->getChannel());
    }
    for (dvrView::Camera const& shown : *view.getCameras()) {
        dvrSharedObject<dvrCamera_viewer> const viewer = shown.dynamicCast<dvrCamera_viewer>();
        if (viewer && std::find(ids.begin(), ids.end(), dvrCameraID(viewer->getDeviceID(), viewer->getChannel())) != ids.end())
            chosen->push_back(viewer);
    }
    return chosen;
}

} // namespace

KVideoConfigEvent::KVideoConfigEvent(wxObject* dialog, dvrTime begin, dvrTime end,
                                     dvrSharedObject<Cameras> const& cameras, int quality,
                                     math::Size_template<int> resolution, dvrCodec::Type codec)
    : wxEvent(0, KEVT_VIDEO_CONFIG_SUBMITTED), m_begin(begin), m_end(end), m_cameras(cameras),
      m_quality(quality), m_resolution(resolution), m_codec(codec)
{
    SetEventObject(dialog);
}

KVideoConfigEvent::KVideoConfigEvent(KVideoConfigEvent const& other) = default;
KVideoConfigEvent::~KVideoConfigEvent() = default;

KSaveVideoDialog::KSaveVideoDialog(dvrSharedObject<dvrView> const& view, std::vector<dvr::UString> const& cameras,
                                   dvrTime begin, dvrTime end)
    : Window(dvr::US("savevideo"), usa_(dvr::US("Export video")), {420, 300}), m_view(view), m_cameras(cameras),
      m_begin(begin), m_end(end)
{
    WindowContent* const content = addContent(dvr::UString(), dvr::US("savevideocontent"));
    content->addText(usa_(dvr::US("From")) + dvr::US(" ") + localTime(begin) + dvr::US(" ") + usa_(dvr::US("to")) +
                         dvr::US(" ") + localTime(end),
                     dvr::US("range"));
    content->addNumber(dvr::US("quality"), usa_(dvr::US("Quality")), {1, 100})->setValue(s_defaultQuality);
    WindowRow* const row = content->addRow(dvr::US("buttons"));
    row->buttonRow = true;
    row->addButton(dvr::US("export"), usa_(dvr::US("Export")))->setControlType(WindowButton::Submit);
    row->addButton(dvr::US("cancel"), usa_(dvr::US("Cancel")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &KSaveVideoDialog::onCancelClicked, this);
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &KSaveVideoDialog::onSubmitted, this);
}

KSaveVideoDialog::~KSaveVideoDialog() = default;

void KSaveVideoDialog::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    int quality = s_defaultQuality;
    if (submission != nullptr) {
        auto const found = submission->values().find(dvr::US("quality"));
        if (found != submission->values().end() && !found->second.empty())
            quality = std::clamp(std::atoi(found->second.getUTF8().c_str()), 1, 100);
    }
    dvrSharedObject<KVideoConfigEvent::Cameras> cameras =
        m_view ? chosenViewers(*m_view, m_cameras) : dvrSharedObject<KVideoConfigEvent::Cameras>(new KVideoConfigEvent::Cameras);
    // Raised before the close is asked: the page destroys close-requested dialogs when it opens the
    // next one, which the handler does.
    KVideoConfigEvent confirmed(this, m_begin, m_end, cameras, quality, {0, 0}, dvrCodec::MPEG4);
    ProcessEvent(confirmed);
    requestClose();
}

void KSaveVideoDialog::onCancelClicked(wxEvent&)
{
    requestClose();
}
