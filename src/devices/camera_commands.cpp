// The camera's handling of the "set" lines whose change has a side effect: disabling the camera, the
// video-lost system error, the privacy-mask warning, the camera access groups of older settings
// files, the legacy motion sensitivities, the dome address, the RTSP addresses, plate recognition,
// button rules, dome preset names and the analytics areas.
#include "devices/camera.h"

#include "devices/camera_addresses.h"
#include "devices/device_services.h"
#include "devices/plate_recognition.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "rules/rule_set.h"
#include "tools/command.h"
#include "users/legacy_camera_access_groups.h"

#include <wx/intl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <utility>

using dvr::US;

namespace dvr {

namespace {

class NoCameraAddresses final : public CameraAddresses {
public:
    void refresh(dvrCamera&) override {}
};

ServiceRegistration const s_cameraAddressesRegistration = ServiceRegistration::of<CameraAddresses>();

} // namespace

CameraAddresses& CameraAddresses::standIn()
{
    static NoCameraAddresses s_none;
    return s_none;
}

} // namespace dvr

namespace {

// The decimal number that makes up the whole of text (a sign allowed); none for anything else.
std::optional<int> wholeNumber(std::string const& text)
{
    char const* begin = text.data();
    char const* const end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    auto const [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    return value;
}

// The name's suffix after prefix as a whole decimal number; none when the name has another prefix.
std::optional<int> numberAfter(std::string const& name, std::string const& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return wholeNumber(name.substr(prefix.size()));
}

// Older settings files keep the sensitivity and noise filter in units ten times coarser: the value
// times 10, held within the new setting's limits. Nothing when the camera lacks the new setting.
void convertLegacyTenths(dvrSettingSet& settings, dvr::UString const& name, int value)
{
    std::shared_ptr<dvrSetting const> const setting = settings.get(name);
    if (!setting)
        return;
    auto const [lowest, highest] = setting->limits;
    std::int64_t const tenths = std::int64_t{value} * 10;
    settings.setI(name, static_cast<int>(std::clamp<std::int64_t>(tenths, lowest, highest)));
}

} // namespace

void dvrCamera::applyStateCommand(dvrCommand const& command)
{
    dvr::UString const& name = command.param[2];
    if (name == US("disabled")) {
        followDisabledSetting();
        return;
    }
    if (!command.isType(US("int")))
        return;
    int const value = atoi(command.param[4]);
    if (name == US("receiving_images")) {
        followImageArrival(getSettingSet()->getI(name) != 0);
    } else if (name == US("privacymaskcount") && value != 0) {
        dvr::deviceServices().queueCommand(dvrCommand(US("showprivacymaskerrordialog")));
    } else if (name == US("group")) {
        // The cameras of a remote recorder belong to that recorder's access rules, not to ours.
        if (!belongsToAnotherRecorder())
            dvr::legacyCameraAccessGroups[value].insert(getName());
    }
}

void dvrCamera::applyIntegerCommand(dvrCommand const& command, int value)
{
    std::string const& name = command.param[2].getUTF8();
    dvrSettingSet& settings = *getSettingSet();
    if (name == "mot_sens1") {
        convertLegacyTenths(settings, US("mot_decisens1"), value);
    } else if (name == "mot_edge") {
        convertLegacyTenths(settings, US("mot_deciedge"), value);
    } else if (name == "domeaddr") {
        ptz().setDome(settings.getS(US("domecom")), value, settings.getS(US("dometype")));
    } else if (name == "number") {
        refreshRTSPURLs();
    } else if (name == "platerec") {
        dvr::service<dvr::PlateRecognition>().setUp(*this, value != 0);
    } else if (std::optional<int> const button = numberAfter(name, "createextrarule"); button && value != 0) {
        createButtonRule(*button);
    }
}

void dvrCamera::applyTextCommand(dvrCommand const& command)
{
    std::string const& name = command.param[2].getUTF8();
    dvr::UString const& value = command.param[4];
    if (name == "uuid") {
        refreshRTSPURLs();
        return;
    }
    if (numberAfter(name, "domepresetname")) {
        // Unnamed presets stay out of the settings file.
        getSettingSet()->setFlag(command.param[2], DVR_SETTING_NOSAVE, value.empty() ? 1 : 0);
        return;
    }
    if (name.size() < 4 || name.compare(0, 4, "area") != 0)
        return;
    int const area = name.size() >= 5 && name[4] >= '0' && name[4] <= '9' ? name[4] - '0' : -1;
    std::string const rest = name.size() >= 5 ? name.substr(5) : std::string();
    if (area < 0 || (!rest.empty() && rest != "_name" && rest != "_drawtype")) {
        // The stored settings name ten areas only; anything else is a client's mistake, noted.
        std::cout << name << std::endl;
        return;
    }
    getAnalyticsAPI().changeArea(area, [&rest, &value](analytics::ROI& roi) {
        if (rest.empty()) {
            if (value.empty())
                roi.clear();
            else
                roi.readPointsFromString(value);
        } else if (rest == "_name") {
            if (roi.isValid())
                roi.setTitle(value);
        } else {
            roi.setType(value == US("line") ? analytics::RoiType::Line : analytics::RoiType::Closed);
        }
    });
}

void dvrCamera::createButtonRule(int button)
{
    dvrRuleSet* const rules = g_ruleset;
    if (rules == nullptr)
        return;
    dvr::UString const label = getLabel();
    wxString const format = wxGetTranslation("Button %d pressed on camera %s (%d)");
    dvr::UString name;
    for (int counter = 1; counter < std::numeric_limits<int>::max(); ++counter) {
        std::string candidate =
            dvr::UString::format(dvr::UString::fromWX(format), button + 1, label, counter).getUTF8();
        std::replace(candidate.begin(), candidate.end(), ' ', '_');
        name = dvr::UString::fromUTF8(candidate);
        if (!rules->getRuleByName(name))
            break;
    }
    dvrSharedObject<dvrRule> const rule = rules->getRuleById(rules->addRule(name));
    if (!rule)
        return;
    int const node = rule->addNode(DVR_RULE_BUTTON, 0, dvrRuleNode::And, 0);
    if (dvrRule::NodeHandle const added = rule->getNodeById(node))
        added->setValues(button, getName());
}

void dvrCamera::refreshRTSPURLs()
{
    dvr::service<dvr::CameraAddresses>().refresh(*this);
}

void dvrCamera::followDisabledSetting()
{
    // The state follows the stored value, read under the lock, so that lines racing on two threads
    // leave the handles as the last stored value says.
    dvr::RequestHandle droppedStop;
    dvr::RequestHandle droppedBroken;
    bool nowEnabled = false;
    {
        std::lock_guard<std::mutex> const locker(m_disabledLock);
        nowEnabled = enabled();
        if (!nowEnabled && !m_disabledStopRequest.active()) {
            m_disabledStopRequest = requestCaptureStop();
            m_disabledBrokenRequest = m_brokenRequestHandler.request(
                new dvr::UString(dvr::UString::fromWX(wxGetTranslation("Manually disabled"))));
        } else if (nowEnabled) {
            droppedStop = std::exchange(m_disabledStopRequest, dvr::RequestHandle());
            droppedBroken = std::exchange(m_disabledBrokenRequest, dvr::RequestHandle());
        }
    }
    if (!nowEnabled) {
        notify(DVR_NOTIFY_CAMERA_DISABLED);
        return;
    }
    // Capture restarts here, when other requests ask for it, and the broken text goes.
    droppedStop.reset();
    droppedBroken.reset();
    notify(DVR_NOTIFY_CAMERA_ENABLED);
}

void dvrCamera::followImageArrival(bool receiving)
{
    if (m_receivingImages.exchange(receiving) == receiving)
        return;
    dvr::UString const id = US("videolost_") + getName();
    // Resolved whatever "erroronvideoloss" says now: it may have been on when the error was raised.
    if (receiving)
        dvr::resolveSystemError(id);
    else if (getSettingSet()->getI(US("erroronvideoloss")) != 0)
        dvr::systemError(id, US("Video lost on camera"), dvr::UString(), this);
}
