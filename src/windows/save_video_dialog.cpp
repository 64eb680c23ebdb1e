// The clip export dialog and the request it raises.
#include "windows/save_video_dialog.h"

#include "backup/live_camera.h"
#include "cameras/playback_camera.h"
#include "devices/camera.h"
#include "playback/view.h"
#include "text/text_extraction.h"
#include "users/global_state.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_multi_choice.h"
#include "window/window_select.h"
#include "window/window_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

dvr::UString exportDecimal(long value)
{
    return dvr::UString() << value;
}

// A decimal integer as the browser sent it: leading blanks and a sign accepted, reading stops at the
// first other character, no digits give 0; a number beyond the int range gives that range's end.
int leadingExportInteger(std::string const& text)
{
    long long const value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

dvr::UString submittedText(KWindowElementContainerEvent::Values const& values, char const* id)
{
    auto const found = values.find(dvr::UString::fromUTF8(id));
    return found != values.end() ? found->second : dvr::UString();
}

// The recorded camera a playback camera shows; empty when the core has none.
dvrSharedObject<dvrCamera> viewerRecordedCamera(dvrCamera_viewer const& viewer)
{
    return dvr::findLiveCamera(dvrCameraID(viewer.getRecordDeviceID(), viewer.getRecordChannel()));
}

} // namespace

KVideoConfigEvent::KVideoConfigEvent(dvrTime begin, dvrTime end, int quality, math::Size_template<int> resolution,
                                     dvrCodec::Type codec, dvrSharedObject<Cameras> cameras)
    : wxEvent(0, KEVT_VIDEO_CONFIG_SUBMITTED), m_begin(begin), m_end(end), m_quality(quality), m_resolution(resolution),
      m_codec(codec), m_cameras(std::move(cameras))
{
}

KVideoConfigEvent::KVideoConfigEvent(KVideoConfigEvent const& other) = default;
KVideoConfigEvent::~KVideoConfigEvent() = default;

wxEvent* KVideoConfigEvent::Clone() const
{
    return new KVideoConfigEvent(*this);
}

dvrSharedObject<KVideoConfigEvent::Cameras> KVideoConfigEvent::cameras() const
{
    return m_cameras;
}

KSaveVideoDialog::KSaveVideoDialog(dvrSharedObject<dvrView> const& view, std::vector<dvr::UString> const& cameras,
                                   dvrTime begin, dvrTime end)
    : Window(dvr::US("savevideo"), usa_(dvr::US("Save Video")), {400, 450}), m_begin(begin), m_end(end), m_view(view),
      m_selectedNames(cameras)
{
    WindowList* const list = addList(dvr::UString(), -1);
    list->addText(usa_(dvr::US("Quality")), dvr::UString());
    WindowSelect* const quality = list->addSelect(dvr::US("quality"));
    bool first = true;
    for (dvrCodec::Quality const& entry : dvrCodec::getQualities(dvr::globalState().globalSettings())) {
        quality->addChoice(exportDecimal(entry.value), usa_(dvr::UString::fromUTF8(entry.label)), false, first);
        first = false;
    }
    list->addText(usa_(dvr::US("Resolution")), dvr::UString());
    WindowSelect* const resolution = list->addSelect(dvr::US("resolution"));
    for (dvrCodec::Resolution const& entry : dvrCodec::getResolutions()) {
        dvr::UString const id = exportDecimal(entry.width) + dvr::US("x") + exportDecimal(entry.height);
        resolution->addChoice(id, dvr::UString::fromUTF8(entry.label), false, id == dvr::US("1280x720"));
    }
    list->addText(usa_(dvr::US("Cameras")), dvr::UString());
    auto* const choices = new WindowMultiChoice(this, dvr::US("videocameras"), 100);
    if (m_view)
        for (dvrView::Camera const& shown : *m_view->getCameras()) {
            dvrSharedObject<dvrCamera_viewer> const viewer = shown.dynamicCast<dvrCamera_viewer>();
            dvrSharedObject<dvrCamera> const camera =
                viewer ? viewerRecordedCamera(*viewer) : dvrSharedObject<dvrCamera>();
            if (!camera)
                continue;
            dvr::UString const name = camera->getName();
            bool const selected = std::find(cameras.begin(), cameras.end(), name) != cameras.end();
            choices->addChoice({name, camera->getLabel(), selected});
        }
    list->addChild(choices, WindowElementContainer::Append);
    addOkCancelRow();
    choices->Bind(wxEventTypeTag<wxEvent>(KEVT_MULTICHOICE_CHANGED), &KSaveVideoDialog::onSelectedCamerasChanged, this);
    content()->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &KSaveVideoDialog::onSubmitted, this);
}

KSaveVideoDialog::~KSaveVideoDialog() = default;

dvrSharedObject<KVideoConfigEvent::Cameras> KSaveVideoDialog::cameras() const
{
    dvrSharedObject<KVideoConfigEvent::Cameras> chosen(new KVideoConfigEvent::Cameras);
    if (!m_view)
        return chosen;
    for (dvr::UString const& name : m_selectedNames)
        for (dvrView::Camera const& shown : *m_view->getCameras()) {
            dvrSharedObject<dvrCamera_viewer> const viewer = shown.dynamicCast<dvrCamera_viewer>();
            dvrSharedObject<dvrCamera> const camera =
                viewer ? viewerRecordedCamera(*viewer) : dvrSharedObject<dvrCamera>();
            if (camera && camera->getName() == name) {
                chosen->push_back(viewer);
                break;
            }
        }
    return chosen;
}

void KSaveVideoDialog::onSelectedCamerasChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowMultiChoiceEvent const*>(&event);
    if (change == nullptr)
        return;
    auto const found = std::find(m_selectedNames.begin(), m_selectedNames.end(), change->choiceId);
    if (change->selected && found == m_selectedNames.end())
        m_selectedNames.push_back(change->choiceId);
    else if (!change->selected && found != m_selectedNames.end())
        m_selectedNames.erase(found);
}

void KSaveVideoDialog::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    KWindowElementContainerEvent::Values const values =
        submission != nullptr ? submission->values() : KWindowElementContainerEvent::Values();
    m_quality = leadingExportInteger(submittedText(values, "quality").getUTF8());
    dvrCodec::toValidQuality(m_quality);
    std::vector<std::string> const sides = dvr::splitStdString(submittedText(values, "resolution").getUTF8(), 'x');
    bool const twoSides = sides.size() == 2;
    if (twoSides) {
        m_width = leadingExportInteger(sides[0]);
        m_height = leadingExportInteger(sides[1]);
    }
    auto const inSideRange = [](int side) { return side >= 1 && side <= s_maxSide; };
    bool const valid = m_begin.secs() > 0 && m_end.secs() > 0 && m_begin.secs() <= m_end.secs() && twoSides &&
                       inSideRange(m_width) && inSideRange(m_height);
    if (valid) {
        KVideoConfigEvent request(m_begin, m_end, m_quality, {m_width, m_height}, m_codec, cameras());
        request.SetEventObject(this);
        // The opener's handler runs here, before the close is asked: it opens the progress dialog.
        ProcessEvent(request);
    } else {
        requestNegativeNotice(usa_(dvr::US("Error")));
    }
    requestClose();
}
