// WindowCameraPanel: the camera's attributes, the periodic comparison with the camera, the recording
// status and the browser's painted masks.
#include "window/window_camera_panel.h"

#include "devices/analytics_api.h"
#include "devices/analytics_roi.h"
#include "devices/analytics_roi_commands.h"
#include "devices/camera.h"
#include "image/motion_buffer.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "window/web_window_reply.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "xml/xml_element.h"

#include <cstdio>

namespace {

// The stream state of a connected camera that delivers pictures.
constexpr std::int32_t connectedState = 1;

dvr::UString cellText(dvrMotion const& grid)
{
    // Starts as all zeros, so a missing grid gives a full-length mask with nothing marked rather
    // than an empty text.
    std::string text(WindowCameraPanel::maskLength, '0');
    if (grid) {
        unsigned char const* const cells = grid->getData();
        for (std::size_t k = 0; k < text.size(); ++k)
            text[k] = cells[k] != 0 ? '1' : '0';
    }
    return dvr::UString::fromASCII(text);
}

// Appends the valid area that each live object of the list works on.
template <typename T> void forEachLinkedArea(std::vector<dvrSharedObject<T>> const& objects,
                                             AnalyticsAPI const& api, std::vector<analytics::ROI>& areas)
{
    for (dvrSharedObject<T> const& object : objects) {
        if (!object)
            continue;
        int const linked = object->getLinkedAreaId();
        // An id of -1 means the object works on no area, so the camera is not asked for one.
        if (linked == -1)
            continue;
        analytics::ROI area = api.getArea(linked);
        if (area.isValid())
            areas.push_back(std::move(area));
    }
}

void addAreaNode(_xmlNode* areas, analytics::ROI const& area)
{
    _xmlNode* const node = XMLElement::addChild(areas, dvr::US("area"), {}, dvr::UString());
    XMLElement::addAttribute(node, dvr::US("id"), dvr::UString() << area.getId());
    XMLElement::addAttribute(node, dvr::US("title"), area.getTitle());
    XMLElement::addAttribute(node, dvr::US("type"), area.isLine() ? dvr::US("line") : dvr::US("closed"));
    XMLElement::addAttribute(node, dvr::US("points"), area.serializePoints());
}

} // namespace

WindowCameraPanel::WindowCameraPanel(WindowElement* parent, dvr::UString const& id,
                                     dvrSharedObject<dvrCamera> const& camera, math::Size_template<int> const& size)
    : WindowElement(parent, id), m_camera(camera), m_width(size.GetWidth()), m_height(size.GetHeight())
{
    m_focusRequest = m_camera->viewers().requestFocus();
    m_resolutionRequest = m_camera->viewers().requestResolution(m_width, m_height);
    // From here on receiveNotify can be called, so this comes last, when the members it relies on
    // are set.
    m_camera->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

WindowCameraPanel::~WindowCameraPanel()
{
    // Done while the members still exist, because receiveNotify and the update it starts use them.
    detachNotifiers();
}

dvr::UString WindowCameraPanel::name() const
{
    return dvr::US("camerapanel");
}

WindowElement::Attributes WindowCameraPanel::confs() const
{
    Attributes attributes{{dvr::US("name"), m_camera->getName()},
                          {dvr::US("label"), m_camera->getLabel()},
                          {dvr::US("mode"), toString(m_mode)},
                          {dvr::US("mask"), mask()}};
    // The analyzer may be unset or gone; the attribute is then left out instead of being sent with
    // a made-up id.
    if (dvrSharedObject<analytics::BaseObject> const analyzer = m_analyzer.get())
        attributes[dvr::US("selectedarea")] = dvr::UString() << analyzer->getSettingSet()->getI(dvr::US("analytic_area"));
    return attributes;
}

void WindowCameraPanel::onAddXml(_xmlNode* node) const
{
    if (m_mode != AreaSet)
        return;
    // Added before the analyzer is looked up, so in AreaSet mode the browser finds an "areas" node
    // even when there is nothing to list.
    _xmlNode* const areas = XMLElement::addChild(node, dvr::US("areas"), {}, dvr::UString());
    dvrSharedObject<analytics::BaseObject> const analyzer = m_analyzer.get();
    if (!analyzer)
        return;
    analytics::Type const type = analyzer->getAnalyticType();
    int const linked = analyzer->getLinkedAreaId();
    AnalyticsAPI& api = m_camera->getAnalyticsAPI();
    std::vector<analytics::ROI> shown;
    if (type == analytics::Type::MotionDetector)
        forEachLinkedArea(api.getMotionDetectors(), api, shown);
    else if (type == analytics::Type::MotionAnalyzer)
        forEachLinkedArea(api.getMotionAnalyzers(), api, shown);
    else if (type == analytics::Type::TripWire)
        forEachLinkedArea(api.getTripwires(), api, shown);
    for (analytics::ROI const& area : api.getAreas()) {
        // Trip wires work on lines, the other types on closed areas.
        bool const fits = type == analytics::Type::TripWire ? area.isLine() : !area.isLine();
        // The analyzer's own area is left out here because the lists above are where it comes
        // from.
        if (area.isValid() && area.getId() != linked && fits)
            shown.push_back(area);
    }
    for (analytics::ROI const& area : shown)
        addAreaNode(areas, area);
}

void WindowCameraPanel::setAnalyzer(dvrSharedObject<analytics::BaseObject> const& analyzer)
{
    m_analyzer = analyzer;
}

// Translates an id given by the browser into the camera's. createArea fills the map: if the
// browser made area 7 and the camera's free id was 2, later replies about 7 act on 2. An id not in
// the map is taken to be the camera's own and returned unchanged.
int WindowCameraPanel::toValidAreaId(int id) const
{
    auto const found = m_areaIds.find(id);
    return found != m_areaIds.end() ? found->second : id;
}

std::int32_t WindowCameraPanel::refreshRate() const
{
    return 500;
}

dvr::UString WindowCameraPanel::toString(Mode mode)
{
    switch (mode) {
    case Simple:
        return dvr::US("simple");
    case Status:
        return dvr::US("status");
    case Brush:
        return dvr::US("brush");
    case AreaSet:
        return dvr::US("areaset");
    default:
        return {};
    }
}

dvr::UString WindowCameraPanel::toString(std::int32_t networkState)
{
    switch (networkState) {
    case 2:
        return usa_(dvr::US("Waiting Video..."));
    case 3:
        return usa_(dvr::US("Connecting..."));
    case 4:
        return usa_(dvr::US("No Connection"));
    case 5:
        return usa_(dvr::US("No Signal"));
    case 6:
        return usa_(dvr::US("Buffering..."));
    // The connected state, 1, ends here too, so a working camera has an empty error text.
    default:
        return {};
    }
}

dvr::UString WindowCameraPanel::statusMessage(dvrSharedObject<dvrCamera> const& camera)
{
    return camera ? camera->getStatusText() : dvr::UString();
}

void WindowCameraPanel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    onModified(dvr::US("mode"));
}

void WindowCameraPanel::setMaskMode(MaskMode mode)
{
    if (mode == m_maskMode)
        return;
    // Both the colour and the mask text are derived from this mode, so both attributes are
    // reported below.
    m_maskMode = mode;
    onModified(dvr::US("maskColor"));
    onModified(dvr::US("mask"));
}

void WindowCameraPanel::setCustomMask(dvr::UString const& text)
{
    m_customMask = text;
    // A flag of its own, so that an empty custom mask still counts as one. From now on mask() no
    // longer reads the camera, and applyPaintedMask raises an event instead of writing to the
    // camera.
    m_customMaskSet = true;
}

void WindowCameraPanel::setShowMotion(bool show)
{
    m_showMotion = show;
}

dvr::UString WindowCameraPanel::statusMessage() const
{
    return statusMessage(m_camera);
}

dvr::UString WindowCameraPanel::errorMessage() const
{
    // A disabled camera reads as "No Connection" whatever its stream state, which is why refresh
    // reports "error" for a change of either value.
    return toString(m_enabled ? m_networkState : 4);
}

dvr::UString WindowCameraPanel::recordingStatus() const
{
    return dvr::UString::fromUTF8(dvr::boolString(m_recording));
}

dvr::UString WindowCameraPanel::maskColor() const
{
    return m_maskMode == MaskMode::AlternativeSensitivity ? dvr::US("#ff2323") : dvr::US("#3367d5");
}

dvr::UString WindowCameraPanel::mask() const
{
    if (m_customMaskSet)
        return m_customMask;
    return cellText(m_camera->motion().getMotionMask(m_maskMode));
}

dvr::UString WindowCameraPanel::motionMask() const
{
    dvrMotion const grid = m_camera->motion().getMotion();
    std::string text;
    text.reserve(maskLength * 3);
    unsigned char const* const cells = grid ? grid->getData() : nullptr;
    char digits[8];
    // Each cell takes exactly three digits, so the browser can cut the text at fixed places: the
    // cells 0, 7 and 255 give "000007255". Without a motion grid every cell is "000", and the
    // length stays the same.
    for (std::size_t k = 0; k < maskLength; ++k) {
        std::snprintf(digits, sizeof digits, "%03u", cells != nullptr ? static_cast<unsigned>(cells[k]) : 0u);
        text += digits;
    }
    return dvr::UString::fromASCII(text);
}

dvrImage WindowCameraPanel::frame() const
{
    if (!m_picture.isOk())
        return m_picture;
    // A negative size would become a huge number in the cast to unsigned, so it is raised to 0
    // first.
    return m_picture.transform(static_cast<unsigned>(std::max(m_width, 0)), static_cast<unsigned>(std::max(m_height, 0)),
                               true, std::nullopt, false, false, true);
}

void WindowCameraPanel::refresh()
{
    std::int32_t const state = m_camera->getStatus().streamState.get();
    if (state != m_networkState) {
        m_networkState = state;
        onModified(dvr::US("error"));
    }
    bool const enabled = m_camera->enabled();
    if (enabled != m_enabled) {
        m_enabled = enabled;
        onModified(dvr::US("error"));
    }
    // Comes after the error checks, so going offline is still reported. The last picture is kept
    // meanwhile, and the comparison below starts from it when the camera is back.
    if (!enabled || state != connectedState)
        return;
    // Raised on every refresh in these modes, without comparing the text with the one sent before;
    // the same holds for "motion" below.
    if (m_mode == Simple || m_mode == Brush)
        onModified(dvr::US("status"));
    dvrImage const current = m_camera->getImage();
    if (current != m_picture) {
        m_picture = current;
        onModified(dvr::US("frame"));
    }
    if (m_showMotion)
        onModified(dvr::US("motion"));
}

void WindowCameraPanel::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag != DVR_NOTIFY_SETTING_CHANGE)
        return;
    // Also gives null when the notification carries no data or data of another kind.
    auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
    if (changed == nullptr)
        return;
    // The update is handed to the page's thread through call, since the element tree may be
    // touched only there. The new value is not passed along; updateRecordingStatus reads the
    // settings afresh when it runs.
    if (changed->getName() == "motion_detected" || changed->getName() == "continuous_recording")
        call([this] { updateRecordingStatus(); });
}

void WindowCameraPanel::updateRecordingStatus()
{
    dvrSettingSet const* const settings = m_camera->getSettingSet();
    // Either setting alone means recording, so both are read whichever one changed. When motion
    // ends while continuous recording is on, the result stays true and nothing is reported.
    bool const recording = settings->getI(dvr::US("motion_detected")) != 0 ||
                           settings->getI(dvr::US("continuous_recording")) != 0;
    if (recording == m_recording)
        return;
    m_recording = recording;
    onModified(dvr::US("recordingStatus"));
}

void WindowCameraPanel::onReply(WebWindowReply* reply)
{
    // A null reply or one of another class ends here, so clicks and submits have no effect on the
    // panel.
    auto const* const panelReply = dynamic_cast<WebCameraPanelReply const*>(reply);
    if (panelReply == nullptr)
        return;
    // All other events, None included, go to applyAreaReply, which ignores those it has no case
    // for.
    if (panelReply->panelEvent == WebCameraPanelReply::MaskChanged)
        applyPaintedMask(panelReply->mask);
    else
        applyAreaReply(*panelReply);
}

void WindowCameraPanel::applyAreaReply(WebCameraPanelReply const& reply)
{
    dvr::UString const camera = m_camera->getName();
    switch (reply.panelEvent) {
    case WebCameraPanelReply::AreasChanged:
        for (analytics::ROI const& area : reply.areas)
            dvr::coreServices().runCommand(
                analytics::generateRoiDataSetCommand(camera, toValidAreaId(area.getId()), area));
        break;
    case WebCameraPanelReply::AreaSelected:
        // Selecting changes a setting of the analyzer; the other cases send commands for the
        // camera's areas.
        if (dvrSharedObject<analytics::BaseObject> const analyzer = m_analyzer.get())
            analyzer->getSettingSet()->setI(dvr::US("analytic_area"), toValidAreaId(reply.areaId));
        break;
    case WebCameraPanelReply::AreaRemoved:
        // The analyzer is only tested for being there. The area is removed by writing an empty
        // region over its data under the camera's id.
        if (m_analyzer.get())
            dvr::coreServices().runCommand(
                analytics::generateRoiDataSetCommand(camera, toValidAreaId(reply.areaId), analytics::ROI()));
        break;
    case WebCameraPanelReply::AreaCreated:
        // The list is empty when the browser's value was no object, and front() must not be called
        // then.
        if (!reply.areas.empty())
            createArea(reply.areas.front());
        break;
    default:
        break;
    }
}

void WindowCameraPanel::createArea(analytics::ROI area)
{
    int const id = m_camera->getAnalyticsAPI().getNextFreeRoiId();
    // Every area of the camera is in use: the browser's area is not made.
    if (id < 0)
        return;
    // Remembered before the commands run, so any later reply that uses the browser's id finds the
    // camera's. If the browser uses the same id for another new area, the newer one replaces the
    // entry.
    m_areaIds[area.getId()] = id;
    dvr::UString const camera = m_camera->getName();
    dvr::coreServices().runCommand(analytics::generateRoiDataSetCommand(camera, id, area));
    // The name is built from the camera's id, not from the title the browser sent.
    dvr::coreServices().runCommand(analytics::generateRoiNameSetCommand(camera, id, dvr::UString("Region") << id));
    dvr::coreServices().runCommand(analytics::generateRoiTypeSetCommand(camera, id, area.getType()));
}

void WindowCameraPanel::applyPaintedMask(dvr::UString const& text)
{
    // The loop below reads exactly maskLength characters. A mask that was too long for the reply
    // arrives as the empty text and is also refused here.
    if (text.size() != maskLength)
        return;
    // With a custom mask the camera is left alone: the painted text goes out in the event, and
    // m_customMask keeps its old value until setCustomMask is called.
    if (m_customMaskSet) {
        KWindowElementModifiedEvent event(KEVT_CAMERA_MASK_MODIFIED, id());
        event.attribute = text;
        ProcessEvent(event);
        return;
    }
    unsigned char cells[maskLength];
    // Only the character '1' marks a cell, and anything else counts as 0: "1x01" gives 1, 0, 0, 1.
    for (std::size_t k = 0; k < maskLength; ++k)
        cells[k] = text[k] == '1' ? 1 : 0;
    m_camera->motion().setMotionMask(m_maskMode, dvrMotion(new dvrMotionBuffer(cells, false)));
}
