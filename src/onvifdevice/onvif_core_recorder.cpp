// The recorder as the ONVIF answers and subscriptions see it, read from the core.
#include "onvifdevice/onvif_core_recorder.h"

#include "cameras/camera_onvif.h"
#include "core/application_services.h"
#include "core/core.h"
#include "devices/camera.h"
#include "image/image.h"
#include "objects/core_services.h"
#include "objects/entity_link.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "onvifdevice/host_mac_address.h"
#include "rtspserver/rtsp_server_device.h"
#include "runtime/login_state.h"
#include "text/file_reading.h"
#include "tools/brand.h"
#include "tools/path.h"
#include "users/global_state.h"
#include "users/passwords.h"
#include "users/user.h"
#include "web/server/device_http_server.h"

#include <wx/intl.h>

#include <algorithm>

namespace dvr {

namespace {

ONVIFCameraFacts factsOf(dvrCamera const& camera)
{
    ONVIFCameraFacts facts;
    facts.name = camera.getName();
    facts.label = camera.getLabel();
    facts.enabled = camera.enabled();
    facts.visible = loginHasCamRights(facts.name);
    auto const* link = dynamic_cast<dvrEntityLinkDevice const*>(camera.getDevice());
    facts.linked = link != nullptr && link->getServerSerial() != -1;
    facts.hasDome = camera.ptz().ptzEnabled();
    facts.sonyDomeProtocol = camera.getSettingSet()->getI(US("sonydomeprotocol"));
    dvrImage const picture = camera.getImage();
    if (picture.isOk()) {
        facts.width = static_cast<std::int32_t>(picture.getBounds().GetWidth());
        facts.height = static_cast<std::int32_t>(picture.getBounds().GetHeight());
    }
    return facts;
}

dvrSharedObject<dvrCamera> findCamera(UString const& token)
{
    dvrCore const* const core = g_core;
    if (core == nullptr || token.empty())
        return {};
    return core->devices().getCamera(token);
}

} // namespace

std::vector<ONVIFCameraFacts> ONVIFCoreRecorder::cameras()
{
    std::vector<ONVIFCameraFacts> facts;
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return facts;
    dvrSharedObject<dvrCore::CameraList const> const list = core->devices().getCameras();
    if (!list)
        return facts;
    for (dvrSharedObject<dvrCamera> const& camera : *list) {
        if (camera)
            facts.push_back(factsOf(*camera));
    }
    return facts;
}

std::optional<ONVIFCameraFacts> ONVIFCoreRecorder::camera(UString const& token)
{
    dvrSharedObject<dvrCamera> const found = findCamera(token);
    if (!found)
        return std::nullopt;
    return factsOf(*found);
}

std::map<unsigned, UString> ONVIFCoreRecorder::presets(UString const& name)
{
    std::map<unsigned, UString> presets;
    dvrSharedObject<dvrCamera> const found = findCamera(name);
    if (!found)
        return presets;
    if (auto const* onvif = dynamic_cast<dvrCamera_onvif const*>(&*found)) {
        for (unsigned number = 1; number <= dvrCamera_onvif::maxPresets; ++number) {
            if (std::optional<UString> const token = onvif->getPresetToken(number))
                presets[number] = *token;
        }
        return presets;
    }
    wxString const unnamed = wxGetTranslation("(unnamed %d)");
    for (unsigned number = 1; number <= 100; ++number) {
        UString const key = UString::fromUTF8("domepresetname" + std::to_string(number));
        UString text = found->getSettingSet()->getS(key);
        if (text.empty())
            text = UString::fromWX(wxString::Format(unnamed, static_cast<int>(number)));
        presets[number] = text;
    }
    return presets;
}

bool ONVIFCoreRecorder::domeCommand(UString const& name, dvrCommand const& command)
{
    dvrSharedObject<dvrCamera> const found = findCamera(name);
    return found && found->handleDomeCommand(command);
}

bool ONVIFCoreRecorder::hasRights(UString const& right)
{
    return loginHasRights(right);
}

bool ONVIFCoreRecorder::isAdministrator()
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return false;
    dvrSharedObject<dvrUser> const user = core->getCurrentUser();
    return user && user->isAdmin();
}

UString ONVIFCoreRecorder::currentLogin()
{
    dvrCore* const core = g_core;
    if (core == nullptr || LoginState::current().forceAdminMode)
        return {};
    dvrSharedObject<dvrUser> const user = core->getCurrentUser();
    return user ? user->getLoginName() : UString();
}

dvrSharedObject<dvrUser> ONVIFCoreRecorder::userByLoginName(UString const& loginName, UString& password)
{
    dvrCore const* const core = g_core;
    if (core == nullptr || loginName.empty())
        return {};
    dvrSharedObject<dvrUser> user = core->users().getUserByLoginName(loginName);
    if (user)
        password = decryptPassword(user->getPassword());
    return user;
}

ONVIFRecorderInfo ONVIFCoreRecorder::info()
{
    ONVIFRecorderInfo info;
    info.manufacturer = getBrandString(US("homepage"));
    info.model = getProductName();
    info.firmwareVersion = US(VORELT_VERSION_TEXT);
    info.serialNumber = applicationServices().unitSerial();
    if (dvrSettingSet const* const settings = globalState().globalSettings())
        info.recorderName = settings->getS(US("recordername"));
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return info;
    dvrSharedObject<dvrDevice> const http = core->devices().getDeviceByType("httpserver");
    if (auto const* server = http ? dynamic_cast<dvrDevice_httpServer const*>(&*http) : nullptr) {
        info.httpServer = true;
        info.httpPort = server->port();
    }
    dvrSharedObject<dvrDevice> const rtsp = core->devices().getDeviceByType("rtspserver");
    if (auto const* server = rtsp ? dynamic_cast<RTSPServerDevice const*>(&*rtsp) : nullptr) {
        info.rtspServer = true;
        info.rtspPort = server->port();
    }
    return info;
}

std::string ONVIFCoreRecorder::systemLog(std::size_t maxBytes)
{
    return readFile(getPath(dvrPath::LogFile), 0, static_cast<int>(std::min<std::size_t>(maxBytes, 1u << 30)));
}

UString ONVIFCoreRecorder::hardwareAddress()
{
    return hostMacAddress(m_netFolder);
}

ONVIFCoreEventCameras::~ONVIFCoreEventCameras()
{
    detachNotifiers();
}

std::vector<ONVIFEventCameras::Camera> ONVIFCoreEventCameras::cameras()
{
    std::vector<Camera> cameras;
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return cameras;
    dvrSharedObject<dvrCore::CameraList const> const list = core->devices().getCameras();
    if (!list)
        return cameras;
    for (dvrSharedObject<dvrCamera> const& camera : *list) {
        if (camera)
            cameras.push_back({camera->getName(), camera->enabled()});
    }
    return cameras;
}

bool ONVIFCoreEventCameras::hasCamRights(UString const& objectName)
{
    return findCamera(objectName) && loginHasCamRights(objectName);
}

void ONVIFCoreEventCameras::addMotionObserver(UString const& objectName, ONVIFMotionObserver* observer)
{
    dvrSharedObject<dvrCamera> const camera = findCamera(objectName);
    if (!camera || observer == nullptr)
        return;
    dvrSettingSet* const settings = camera->getSettingSet();
    bool watch = false;
    {
        std::lock_guard const lock(m_lock);
        auto const range = m_observers.equal_range(objectName);
        if (std::none_of(range.first, range.second, [observer](auto const& entry) { return entry.second == observer; }))
            m_observers.emplace(objectName, observer);
        watch = m_watched.emplace(settings, objectName).second;
    }
    if (watch) {
        settings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        settings->addObserver(this, DVR_NOTIFY_DESTROYED);
    }
}

void ONVIFCoreEventCameras::removeMotionObserver(ONVIFMotionObserver* observer)
{
    std::lock_guard const lock(m_lock);
    std::erase_if(m_observers, [observer](auto const& entry) { return entry.second == observer; });
}

void ONVIFCoreEventCameras::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    std::lock_guard const lock(m_lock);
    if (flag == DVR_NOTIFY_DESTROYED) {
        m_watched.erase(notifier);
        return;
    }
    auto const* changed = dynamic_cast<dvrChangedSetting const*>(data);
    if (flag != DVR_NOTIFY_SETTING_CHANGE || changed == nullptr || changed->getName() != US("motion_detected") ||
        (changed->getChanges() & dvrChangedSetting::IVALUE) == 0)
        return;
    auto const watched = m_watched.find(notifier);
    if (watched == m_watched.end())
        return;
    auto const range = m_observers.equal_range(watched->second);
    for (auto it = range.first; it != range.second; ++it)
        it->second->motionChanged(watched->second, changed->getI() != 0);
}

} // namespace dvr
