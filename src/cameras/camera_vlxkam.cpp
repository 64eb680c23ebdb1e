// The own camera line: settings, the capture step over the received frames, the stream thread
// around capture, PTZ requests and the registration.
#include "cameras/camera_vlxkam.h"

#include "basics/url_encoding.h"
#include "cameras/vlxkam_thread.h"
#include "devices/type_registry.h"
#include "network/url_command_thread.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "tools/base64.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

// The cameras' factory login; the password is stored scrambled like any other.
constexpr char const* factoryUser = "admin";
constexpr char const* factoryPassword = "setup";
constexpr int maxPreset = 8;
constexpr std::size_t authStringLength = 138;

enum CommandSlot : unsigned { focusSlot = 1, presetNameSlot = 2, presetSlot = 3, moveSlot = 4, zoomSlot = 5 };

UString vlxkamLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

int number(UString const& text)
{
    return std::atoi(text.getUTF8().c_str());
}

} // namespace

dvrCamera_vlxkam::dvrCamera_vlxkam()
    : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera_compressed_recorder(nullptr, nullptr)
{
    dvrSettingSet& s = *getSettingSet();
    UString const group = US("grp_connection");
    UString const none;
    dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
    dvrSetting::Type const integer{DVR_TEXT, DVR_VALUE_INT};
    s.addToGroup(group, US("path"), vlxkamLabel("Path"), none, {DVR_HIDDEN, DVR_VALUE_STRING});
    s.addToGroup(group, US("host"), vlxkamLabel("IP address or hostname"), none, text, DVR_SETTING_HOST);
    s.addToGroup(group, US("port"), vlxkamLabel("TCP port"), none, integer);
    s.addToGroup(group, US("user"), vlxkamLabel("Username"), none, text);
    s.addToGroup(group, US("password"), vlxkamLabel("Password"), none, text, DVR_SETTING_SECRET);
    s.addToGroup(group, US("streamnum"), vlxkamLabel("Stream ID"),
                 vlxkamLabel("Some devices provide multiple streams. Use this setting to select the one to use."),
                 {DVR_NUMBER, DVR_VALUE_INT}, dvrSetting::Limits{0, 3}, DVR_SETTING_ADVANCED);
    s.addToGroup(group, US("reconnect"), vlxkamLabel("Connect to the camera"),
                 vlxkamLabel("Connect to the camera now. Please click this button after filling in the settings "
                             "above."),
                 {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    s.setIn(US("port"), 80);
    s.setSn(US("user"), UString::fromASCII(factoryUser));
    s.setSn(US("password"), UString::fromASCII(factoryPassword));
    getStatus().streamState.set(4);
}

dvrCamera_vlxkam::~dvrCamera_vlxkam()
{
    deinit();
    std::shared_ptr<dvrURLThread> ended;
    {
        std::lock_guard<std::mutex> const locker(m_commandLock);
        ended = std::move(m_commandThread);
    }
    ended.reset();
    clearReceived();
}

PeripheralFactory<dvrDevice> const* dvrCamera_vlxkam::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

bool dvrCamera_vlxkam::startCapture()
{
    if (!dvrCamera_compressed_recorder::startCapture())
        return false;
    m_streamThread = std::make_unique<vlxkam_thread_modern>(this);
    m_streamThread->start();
    return true;
}

void dvrCamera_vlxkam::stopCapture()
{
    if (m_streamThread) {
        m_streamThread->stopAndWait();
        m_streamThread.reset();
    }
    dvrCamera_compressed_recorder::stopCapture();
    clearReceived();
    recycler().flushBuffers(true);
    std::shared_ptr<dvrURLThread> ended;
    {
        std::lock_guard<std::mutex> const locker(m_commandLock);
        ended = std::move(m_commandThread);
    }
}

void dvrCamera_vlxkam::appendFrame(Record const& record)
{
    std::lock_guard<std::mutex> const locker(m_receiveLock);
    if (m_awaitKeyframe && !record.frame.isKeyframe()) {
        recycler().freeBuffer(record.buffer, record.length);
        s_skippedFrames += 1;
        return;
    }
    m_awaitKeyframe = false;
    m_received.push_back(record);
    if (m_received.size() <= maxWaitingFrames)
        return;
    // The newest keyframe and what follows can still be decoded; everything older goes. When that
    // frees nothing, all go, and pictures are dropped here until the next keyframe.
    auto keep = m_received.end();
    for (auto it = m_received.end(); it != m_received.begin();) {
        --it;
        if (it->frame.isKeyframe()) {
            keep = it;
            break;
        }
    }
    if (keep == m_received.begin()) {
        keep = m_received.end();
        m_awaitKeyframe = true;
    }
    for (auto it = m_received.begin(); it != keep;) {
        recycler().freeBuffer(it->buffer, it->length);
        it = m_received.erase(it);
        s_skippedFrames += 1;
    }
    m_passOver = 0;
}

int dvrCamera_vlxkam::captureImage()
{
    Record record;
    {
        std::lock_guard<std::mutex> const locker(m_receiveLock);
        if (m_received.empty())
            return 2;
        if (m_received.size() > 2) {
            // From the newest towards the oldest, the first keyframe (or the oldest): what is older
            // is passed over.
            auto taken = std::prev(m_received.end());
            while (taken != m_received.begin() && !taken->frame.isKeyframe())
                --taken;
            for (auto it = m_received.begin(); it != taken;) {
                recycler().freeBuffer(it->buffer, it->length);
                it = m_received.erase(it);
                s_skippedFrames += 1;
            }
        }
        record = m_received.front();
        m_received.pop_front();
    }
    // The ring keeps the block the frame was read into.
    bufferAdopt(record.frame, record.buffer, record.length);
    return dvrCamera_compressed_recorder::captureImage();
}

void dvrCamera_vlxkam::sendCommand(wxString const& path, unsigned key)
{
    dvrSettingSet& s = *getSettingSet();
    std::string host = s.getS(US("host")).getUTF8();
    if (host.empty())
        return;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    wxString const url =
        wxString::FromUTF8(("http://" + host + ":" + std::to_string(s.getI(US("port")))).c_str()) + path;
    UString const user = s.getS(US("user"));
    UString const password = decryptPassword(s.getS(US("password")));
    std::shared_ptr<dvrURLThread> thread;
    {
        std::lock_guard<std::mutex> const locker(m_commandLock);
        if (!m_commandThread)
            m_commandThread = std::make_shared<dvrURLThread>(false, commandTimeoutSeconds);
        thread = m_commandThread;
    }
    thread->pushUrl(url, key, user, password);
}

bool dvrCamera_vlxkam::setVlxkam_SetPTZValue(char const* name, unsigned key, int value)
{
    sendCommand(wxString::Format("/SetPTZ.cgi?%s=%d", name, value), key);
    return true;
}

void dvrCamera_vlxkam::ptz(int pan, int tilt, int zoom)
{
    dvrSettingSet& s = *getSettingSet();
    int const x = static_cast<int>(std::int64_t{pan} * s.getI(US("domexspeed")) / 10);
    int const y = static_cast<int>(std::int64_t{-tilt} * s.getI(US("domeyspeed")) / 10);
    int z = static_cast<int>(std::int64_t{zoom} * s.getI(US("domezspeed")) / 10);
    // The zoom speed is rounded up.
    if (z > 0)
        z += 9;
    else if (z < 0)
        z -= 9;
    if (x == 0 && y == 0)
        sendCommand("/SetPTZ.cgi?Dir=PanStop", moveSlot);
    else if (std::abs(x) > std::abs(y))
        sendCommand(wxString::Format("/SetPTZ.cgi?PTZSpeed=%d&Dir=%s", std::abs(x) / 10, x > 0 ? "Right" : "Left"),
                    moveSlot);
    else
        sendCommand(wxString::Format("/SetPTZ.cgi?PTZSpeed=%d&Dir=%s", std::abs(y) / 10, y > 0 ? "Up" : "Down"),
                    moveSlot);
    if (z != 0)
        sendCommand(wxString::Format("/SetPTZ.cgi?PTZSpeed=%d&Dir=%s", std::abs(z) / 10, z > 0 ? "ZoomIn" : "ZoomOut"),
                    zoomSlot);
    s.setIn(US("ptz_pan"), pan);
    s.setIn(US("ptz_tilt"), tilt);
    s.setIn(US("ptz_zoom"), zoom);
}

bool dvrCamera_vlxkam::doDomeCommand(dvrCommand const& command)
{
    if (getSettingSet()->getS(US("dometype")) != US("network"))
        return dvrCamera::doDomeCommand(command);
    UString const& verb = command.param[1];
    if (verb == US("ptz")) {
        ptz(number(command.param[2]), number(command.param[3]), number(command.param[4]));
        return true;
    }
    if (verb == US("preset")) {
        UString const& action = command.param[2];
        bool const naming = action == US("name");
        if (!naming && action != US("goto"))
            return true;
        if (!dvr::loginHasRights(US("c_preset")))
            return false;
        int const preset = number(command.param[3]);
        if (preset > maxPreset)
            return true;
        if (naming)
            sendCommand(wxString::Format("/SetPTZ.cgi?PointName%02d=", preset + 1) +
                            wxString::FromUTF8(dvr::urlEncode(command.param[4].getUTF8().c_str()).c_str()),
                        presetNameSlot);
        else
            sendCommand(wxString::Format("/SetPTZ.cgi?Dir=Point%d", preset + 1), presetSlot);
        return true;
    }
    if (verb == US("focus")) {
        int const value = number(command.param[2]);
        if (value > 0)
            sendCommand("/SetPTZ.cgi?Dir=FocusFar", focusSlot);
        else if (value < 0)
            sendCommand("/SetPTZ.cgi?Dir=FocusNear", focusSlot);
        return true;
    }
    if (verb != US("menu") && verb != US("onoff"))
        wxLogVerbose("[DOME CONTROL] Unhandled dome command %s.", dvr::quotewx(verb.getWX()));
    return true;
}

void dvrCamera_vlxkam::handleCommand(dvrCommand const& command)
{
    if (command.isType(US("int")) && command.isIdent(US("reconnect"))) {
        if (number(command.param[4]) == 0)
            return;
        getSettingSet()->setIn(US("reconnect"), 0);
        static_cast<void>(requestCaptureStop());
        return;
    }
    // The device's handling stores the value and applies it as the camera's.
    dvrDevice::handleCommand(command);
}

UString dvrCamera_vlxkam::getType() const
{
    return US("vlxkam");
}

wxString generateVlxkamAuthString(wxString const& user, wxString const& password)
{
    std::string auth = dvr::generateAuthString(std::string(user.mb_str()), std::string(password.mb_str()));
    if (auth.size() < authStringLength)
        auth.append(authStringLength - auth.size(), '=');
    return wxString::FromUTF8(auth.c_str());
}

dvrDevice* createVlxkamCamera(char const*, void*)
{
    return new dvrCamera_vlxkam();
}

namespace {

dvr::DeviceAdder const s_vlxkamAdder(PeripheralFactory<dvrDevice>(0, "vlxkam", "Vlxkam camera", &createVlxkamCamera,
                                                                  nullptr, nullptr, dvr::Cameraness::IsCamera,
                                                                  dvr::DeviceCategory::IPCamera));

} // namespace
