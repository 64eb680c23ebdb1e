// The remote recorder's cameras and objects as local ones: client cameras from the camera list,
// proxies of buttons, counters and analytics objects from the object list. Lists only add and
// update; a reconnect finds the same local objects again by their keys.
#include "link/device_client.h"

#include "devices/analytics_api.h"
#include "devices/analytics_object.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "link/analytics_mirror_link.h"
#include "link/camera_client.h"
#include "link/counter_client.h"
#include "link/internal_button_client.h"
#include "link/remote_proxy_link.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"

#include <wx/log.h>

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/string_generator.hpp>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <cstdlib>
#include <string_view>

using dvr::US;

namespace {

// Sets a per-thread flag for its scope and puts the earlier value back, also on an exception.
class ThreadFlagScope {
public:
    ThreadFlagScope(dvr::TLS<bool>& flag, bool value) : m_flag(flag), m_previous(*flag) { *m_flag = value; }
    ~ThreadFlagScope() { *m_flag = m_previous; }
    ThreadFlagScope(ThreadFlagScope const&) = delete;
    ThreadFlagScope& operator=(ThreadFlagScope const&) = delete;

private:
    dvr::TLS<bool>& m_flag;
    bool const m_previous;
};

// Runs with the system login for its scope: the link makes cameras for this recorder itself, whoever
// the client thread's login is.
class SystemLoginScope {
public:
    SystemLoginScope() : m_previous(dvr::LoginState::current().forceAdminMode)
    {
        dvr::LoginState::current().forceAdminMode = true;
    }
    ~SystemLoginScope() { dvr::LoginState::current().forceAdminMode = m_previous; }
    SystemLoginScope(SystemLoginScope const&) = delete;
    SystemLoginScope& operator=(SystemLoginScope const&) = delete;

private:
    bool const m_previous;
};

// Reads lines of an answer; any run of CR and LF ends a line.
class ListLineReader {
public:
    explicit ListLineReader(std::string_view text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    std::size_t position() const { return m_pos; }
    void skipTo(std::size_t position) { m_pos = std::min(position, m_text.size()); }
    // The next line without its end; false at the end of the text.
    bool next(std::string_view& line)
    {
        if (atEnd())
            return false;
        std::size_t const end = std::min(m_text.find_first_of("\r\n", m_pos), m_text.size());
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = std::min(m_text.find_first_not_of("\r\n", end), m_text.size());
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::vector<std::string_view> listWords(std::string_view line)
{
    std::vector<std::string_view> found;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t const end = std::min(line.find(' ', pos), line.size());
        if (end > pos)
            found.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return found;
}

std::optional<long> listNumber(std::string_view token)
{
    std::string const text(token);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long const value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// A "set" line split as the console splits it: verb, kind, id, setting, value type, and the value as
// the rest of the line (values may hold spaces). None when fewer than five listWords precede the value.
std::optional<dvrCommand> parseSetLine(std::string_view line)
{
    dvrCommand command(US("set"));
    std::size_t pos = 0;
    for (int word = 0; word < 5; ++word) {
        std::size_t const end = line.find(' ', pos);
        if (end == std::string_view::npos && word < 4)
            return std::nullopt;
        std::string_view const text = line.substr(pos, end == std::string_view::npos ? line.size() - pos : end - pos);
        if (word == 0) {
            if (text != "set")
                return std::nullopt;
        } else {
            command << dvr::UString::fromUTF8(std::string(text));
        }
        pos = end == std::string_view::npos ? line.size() : end + 1;
    }
    command << dvr::UString::fromUTF8(std::string(line.substr(std::min(pos, line.size()))));
    return command;
}

dvrSharedObject<dvrObject> listedObject(dvr::UString const& key)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object->nameMatches(key))
            return object;
    return {};
}

bool isAnalyticsKind(dvr::UString const& type)
{
    return analytics::getType(type) != analytics::Type::None;
}

// The type record of the link device: its creator makes configured links, its camera creator
// (createClientCamera) the client cameras that "addcamera" adds for a link.
dvrDevice* createLink(char const*, void*)
{
    return new dvrDevice_client(dvr::deviceServices().core(), dvrDevice_client::Mode::Ordinary);
}

dvr::DeviceAdder const s_linkAdder(PeripheralFactory<dvrDevice>(-10, "client", "%s Server", &createLink,
                                                                &createClientCamera, nullptr,
                                                                dvr::Cameraness::NotCamera,
                                                                dvr::DeviceCategory::Remote));

} // namespace

// Held around the creation and configuration of each mirrored camera, by every link of the
// process, so that two links never make or configure cameras at the same time. Recursive.
std::recursive_mutex& dvrDevice_client::cameraListMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void dvrDevice_client::receiveCameraList(unsigned char* data, unsigned length, unsigned)
{
    m_facts.resetCameraCount();
    if (data == nullptr)
        return;
    std::string_view const answer(reinterpret_cast<char const*>(data), length);
    ListLineReader reader(answer);
    std::string_view line;
    if (!reader.next(line))
        return;
    std::optional<long> const count = listNumber(line);
    if (!count)
        return;

    std::unique_lock lock(m_connection.mutex());
    for (long record = 0; record < *count && !reader.atEnd(); ++record) {
        alive();
        std::lock_guard cameraLock(cameraListMutex());
        std::string_view header;
        if (!reader.next(header))
            break;
        std::vector<std::string_view> const fields = listWords(header);
        // channel, three numbers, name, [record device, record channel,] settings length
        if (fields.size() != 6 && fields.size() != 8)
            continue;
        std::optional<long> const channel = listNumber(fields[0]);
        std::optional<long> const settingsLength = listNumber(fields.back());
        std::optional<long> recordDevice = -1;
        std::optional<long> recordChannel = -1;
        if (fields.size() == 8) {
            recordDevice = listNumber(fields[5]);
            recordChannel = listNumber(fields[6]);
        }
        if (!channel || !settingsLength || !recordDevice || !recordChannel || *settingsLength < 0 ||
            *settingsLength > 0x40000)
            continue;
        std::size_t const start = reader.position();
        std::string_view settingsText = answer.substr(start, static_cast<std::size_t>(*settingsLength));
        settingsText = settingsText.substr(0, settingsText.find('\0'));
        reader.skipTo(start + settingsText.size());
        m_facts.countCamera();
        mirrorCamera(*channel, dvr::UString::fromUTF8(std::string(fields[4])), static_cast<int>(*recordDevice),
                     static_cast<int>(*recordChannel), std::string(settingsText));
    }
    getSettingSet()->setIn(US("receivedcameras"), 1);
    // The selection talks to the view and writes to the link: no lock of the link is held.
    lock.unlock();
    if (recordRecompressMode())
        sendCameraSelection();
}

// Finds or makes the mirrored camera of one record of the camera list and configures it; a camera
// that cannot be made is logged and skipped.
void dvrDevice_client::mirrorCamera(long channel, dvr::UString const& token, int recordDevice, int recordChannel,
                                    std::string const& settingsText)
{
    dvr::UString const base = hasLegacyName() ? getLegacyName() : getName();
    dvr::UString const legacyName = dvr::UString::format(US("%s_%ld"), base, channel);
    bool const isUUID = dvrObject::isValidUUID(token);
    dvr::UString const key = isUUID ? token : legacyName;

    auto const find = [this, &key]() -> dvrSharedObject<dvrCamera_client> {
        dvrSharedObject<dvrCamera_client> const camera =
            dvr::deviceServices().camera(key, getName()).dynamicCast<dvrCamera_client>();
        return camera && camera->getDevice() == this ? camera : dvrSharedObject<dvrCamera_client>();
    };
    dvrSharedObject<dvrCamera_client> camera = find();
    if (!camera) {
        dvrCommand add(US("addcamera"));
        add << getName() << static_cast<int>(channel) << key;
        {
            SystemLoginScope const system;
            dvr::coreServices().runCommand(add);
        }
        camera = find();
    }
    if (!camera) {
        wxLogError("Failed to create a client camera: %s", key.getWX());
        return;
    }

    ThreadFlagScope const notForwarded(dvrCamera_client::s_redirect, false);
    camera->setUUID(isUUID ? boost::uuids::string_generator()(token.getUTF8()) : boost::uuids::nil_uuid());
    camera->setLegacyName(legacyName);
    {
        ThreadFlagScope const received(dvrCamera_client::s_receivingSettings, true);
        dvrSettingSet& settings = *camera->getSettingSet();
        dvr::UString original = token;
        ListLineReader lines(settingsText);
        std::string_view line;
        while (lines.next(line)) {
            std::optional<dvrCommand> command = parseSetLine(line);
            if (!command || command->param[0] != US("camera") || command->param[1] != US("tmpID"))
                continue;
            if (command->param[2] == US("legacyname")) {
                if (!command->param[4].empty())
                    original = command->param[4];
                continue;
            }
            if (!dvrRemoteProxyLink::mayTakeFromPeer(settings, command->param[2]))
                continue;
            command->param[1] = key;
            camera->handleCommand(*command);
        }
        settings.setSn(US("original"), original);
    }
    camera->selectChannel(static_cast<int>(channel));
    camera->setRecordDeviceID(recordDevice);
    camera->setRecordChannel(recordChannel);
    camera->getAnalyticsAPI().queryMyAnalytics(camera.operator->());
}

void dvrDevice_client::receiveObjectList(unsigned char* data, unsigned length, unsigned)
{
    if (data == nullptr)
        return;
    std::string_view const answer(reinterpret_cast<char const*>(data), strnlen(reinterpret_cast<char const*>(data), length));
    ListLineReader lines(answer);
    std::string_view line;
    while (lines.next(line)) {
        std::vector<std::string_view> const fields = listWords(line);
        if (fields.size() < 2)
            continue;
        bool const isSet = fields[0] == "set";
        if (isSet && fields.size() < 3)
            continue;
        dvr::UString const token = dvr::UString::fromUTF8(std::string(isSet ? fields[2] : fields[1]));
        if (!dvrRemoteProxyLink::isAcceptableRemoteId(token))
            continue;
        dvr::UString const key = dvrObject::isValidUUID(token) ? token : dvr::UString::format(US("%s_%s"), token, getName());
        dvrSharedObject<dvrObject> const existing = listedObject(key);

        if (!isSet) {
            if (existing)
                continue;
            dvr::UString const type = dvr::UString::fromUTF8(std::string(fields[0]));
            dvrSharedObject<dvrObject> made;
            if (type == US("internalbutton")) {
                ThreadFlagScope const notForwarded(dvrInternalButton_client::s_redirect, false);
                made = dvrSharedObject<dvrObject>(dvrInternalButton_client::makeProxy(*this, token));
            } else if (type == US("internalcounter")) {
                ThreadFlagScope const notForwarded(dvrCounter_client::s_redirect, false);
                made = dvrSharedObject<dvrObject>(dvrCounter_client::makeProxy(*this, token));
            } else if (isAnalyticsKind(type)) {
                // Only the analytics kinds are made by type word: a peer never makes this recorder
                // build objects of any other registered type.
                std::unique_ptr<dvrObject> created(dvrObject::create(type, key));
                dvrSharedObject<analytics::BaseObject> const mirror(
                    dynamic_cast<analytics::BaseObject*>(created.get()));
                if (mirror)
                    created.release();
                if (mirror) {
                    mirror->setDevicehost(getName());
                    dvrSettingSet& settings = *mirror->getSettingSet();
                    if (!settings.has(US("original")))
                        settings.addHidden(US("original"), DVR_VALUE_STRING);
                    settings.setSn(US("original"), token);
                    mirror->setClientDevice(this);
                    dvrAnalyticsMirrorLink::bind(*this, mirror, token);
                    made = dvrSharedObject<dvrObject>(mirror);
                }
            }
            if (made)
                dvr::deviceServices().addObject(made);
            continue;
        }

        std::optional<dvrCommand> command = parseSetLine(line);
        if (!existing || !command)
            continue;
        command->param[1] = key;
        dvr::UString const& name = command->param[2];
        if (!dvrRemoteProxyLink::mayTakeFromPeer(*existing->getSettingSet(), name))
            continue;
        if (auto* const button = dynamic_cast<dvrInternalButton_client*>(existing.operator->())) {
            if (button->getDevice() != this)
                continue;
            ThreadFlagScope const notForwarded(dvrInternalButton_client::s_redirect, false);
            button->handleCommand(*command);
        } else if (auto* const counter = dynamic_cast<dvrCounter_client*>(existing.operator->())) {
            if (counter->getDevice() != this)
                continue;
            ThreadFlagScope const notForwarded(dvrCounter_client::s_redirect, false);
            counter->handleCommand(*command);
        } else if (auto* const mirror = dynamic_cast<analytics::BaseObject*>(existing.operator->())) {
            if (mirror->getClientDevice() != this)
                continue;
            ThreadFlagScope const notForwarded(analytics::BaseObject::s_redirect, false);
            mirror->handleCommand(*command);
        }
    }
}
