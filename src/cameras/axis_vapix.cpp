// The Axis VAPIX mix-in: connection settings, dome commands turned into pending PTZ parameters, and
// their flush to the camera's command thread.
#include "cameras/axis_vapix.h"

#include "basics/url_encoding.h"
#include "network/url_command_thread.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "text/message_text.h"
#include "tools/command.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

using dvr::US;
using dvr::UString;

// Translates at the moment of the call, so a label keeps the language that was active when the
// settings were declared.
UString vapixLabel(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// A base-10 number at the start of the text as strtol reads it (leading blanks and a sign allowed, 0
// without digits), held to the range of int.
int vapixNumber(std::string const& text)
{
    // strtol itself stops at the limits of long; the clamp matters where long is wider than int,
    // since the cast would otherwise cut off high bits. "50,-50" gives 50, "goto" gives 0.
    return static_cast<int>(std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

int vapixNumber(wxString const& text)
{
    return vapixNumber(std::string(text.utf8_str()));
}

// Percent-encodes a query name or value, leaving "," as it is: VAPIX reads pairs such as "50,-50"
// only in that form.
std::string vapixQueryText(wxString const& text)
{
    std::string const encoded = dvr::urlEncode(text.utf8_str());
    std::string result;
    result.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // The encoder writes lower-case digits, so this one spelling is enough. A text that
        // literally holds "%2c" arrives as "%252c" and does not match, so it keeps its meaning.
        if (encoded.compare(i, 3, "%2c") == 0) {
            result += ',';
            i += 2;
        } else {
            result += encoded[i];
        }
    }
    return result;
}

// The command-thread key of a parameter: a newer move replaces one not yet sent.
unsigned vapixQueueKey(wxString const& name)
{
    // Pan/tilt and zoom have separate keys, so a new zoom does not replace a waiting pan.
    // Everything else shares 0.
    if (name == "continuouspantiltmove")
        return 1;
    if (name == "continuouszoommove")
        return 2;
    return 0;
}

} // namespace

namespace dvr {

// The settings are declared during construction, so getSettingSet() has to work by then.
AxisVapix::AxisVapix()
{
    declareVapixSettings();
}

AxisVapix::~AxisVapix() = default;

void AxisVapix::declareVapixSettings()
{
    dvrSettingSet& s = *getSettingSet();
    UString const group = US("grp_connection");
    UString const none;
    s.addToGroup(group, US("path"), vapixLabel("Path"), none, {DVR_HIDDEN, DVR_VALUE_STRING}, DVR_SETTING_NOSAVE);
    s.addAfter(group, US("host"), vapixLabel("IP address or hostname"), none, {DVR_TEXT, DVR_VALUE_STRING},
               DVR_SETTING_HOST);
    s.addToGroup(group, US("port"), vapixLabel("TCP port"), none, {DVR_TEXT, DVR_VALUE_INT});
    // The user name and password are added only if the set does not have them yet, so an existing
    // declaration is kept.
    if (s.getNum(US("user")) < 0)
        s.addToGroup(group, US("user"), vapixLabel("Username"), none, {DVR_TEXT, DVR_VALUE_STRING});
    if (s.getNum(US("password")) < 0)
        s.addToGroup(group, US("password"), vapixLabel("Password"), none, {DVR_TEXT, DVR_VALUE_STRING},
                     DVR_SETTING_SECRET);
    s.addToGroup(group, US("channel"), vapixLabel("Channel"),
                 vapixLabel("Channel number for multichannel cameras, video encoders and video servers."),
                 {DVR_CHOICE, DVR_VALUE_INT});
    // The option's text and its stored value are the same number, which syncPTZ later puts into
    // the "camera" argument.
    for (int channel = 1; channel <= 16; ++channel)
        s.addOption(US("channel"), UString::fromUTF8(std::to_string(channel)), channel);
    s.setIn(US("port"), 80);
    s.setIn(US("channel"), 1);
}

// Collects a parameter for the next syncPTZ. A name that starts with "r" counts as a relative step
// and is added to the waiting value; any other name replaces it. With "rfocus" at 100, another 50
// gives 150, so no step is lost between two flushes.
void AxisVapix::setPTZParam(wxString const& name, wxString const& value)
{
    std::lock_guard<std::recursive_mutex> const locker(m_paramLock);
    if (name.StartsWith("r")) {
        auto const pending = m_pendingParams.find(name);
        int const before = pending == m_pendingParams.end() ? 0 : vapixNumber(pending->second);
        // Added in 64 bits, since two int values can exceed the range of int before the clamp.
        std::int64_t const sum = std::int64_t{before} + vapixNumber(value);
        m_pendingParams[name] =
            wxString::Format("%d", static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX)));
        return;
    }
    m_pendingParams[name] = value;
}

// Returns a copy made under the lock, so the caller can go through it while other threads add
// parameters.
std::map<wxString, wxString> AxisVapix::pendingPTZParams() const
{
    std::lock_guard<std::recursive_mutex> const locker(m_paramLock);
    return m_pendingParams;
}

void AxisVapix::startUrlThread()
{
    auto thread = std::make_shared<dvrURLThread>(true, commandTimeoutSeconds);
    // Declared outside the locked block so that the old thread object is released after
    // m_threadLock is free; its destruction then does not hold up others that need the lock.
    std::shared_ptr<dvrURLThread> previous;
    {
        std::lock_guard<std::mutex> const locker(m_threadLock);
        previous = std::exchange(m_urlThread, std::move(thread));
    }
}

void AxisVapix::stopUrlThread()
{
    std::shared_ptr<dvrURLThread> ended;
    {
        std::lock_guard<std::mutex> const locker(m_threadLock);
        ended = std::move(m_urlThread);
    }
    // The thread ends here, or when a flush that still holds it has pushed its requests.
}

// Turns the waiting parameters into requests and hands them to the command thread. Returns false
// if there is no thread or nothing waits. The thread is checked first, so without one the
// parameters stay for a later flush.
bool AxisVapix::syncPTZ()
{
    std::shared_ptr<dvrURLThread> thread;
    {
        std::lock_guard<std::mutex> const locker(m_threadLock);
        // This copy of the pointer keeps the thread object alive while requests are pushed, even
        // if stopUrlThread runs meanwhile.
        thread = m_urlThread;
    }
    if (!thread)
        return false;
    std::map<wxString, wxString> params;
    {
        std::lock_guard<std::recursive_mutex> const locker(m_paramLock);
        if (m_pendingParams.empty())
            return false;
        // The swap empties the shared map in one step. The requests are built without the lock,
        // and parameters set from now on belong to the next flush.
        params.swap(m_pendingParams);
    }

    dvrSettingSet& s = *getSettingSet();
    std::string const path = s.getS(US("path")).getUTF8();
    std::string ptz = path + "/axis-cgi/com/ptz.cgi?";
    std::string config = path + "/axis-cgi/com/ptzconfig.cgi?";
    // A channel of zero or below leaves the argument out; channel 2 adds "camera=2&".
    if (int const channel = s.getI(US("channel")); channel > 0) {
        std::string const camera = "camera=" + std::to_string(channel) + "&";
        ptz += camera;
        config += camera;
    }
    UString const user = s.getS(US("user"));
    UString const password = decryptPassword(s.getS(US("password")));
    for (auto const& [name, value] : params) {
        std::string request;
        unsigned key = 0;
        // A "!" in the name selects ptzconfig.cgi, and only the part after it is sent as the
        // parameter name. Such requests keep key 0.
        if (int const mark = name.Find('!'); mark != wxNOT_FOUND) {
            request = config + vapixQueryText(name.Mid(static_cast<std::size_t>(mark) + 1));
        } else {
            request = ptz + vapixQueryText(name);
            key = vapixQueueKey(name);
        }
        request += "=" + vapixQueryText(value);
        wxString const url = wxString::FromUTF8(request.c_str());
        if (user.empty())
            thread->pushUrl(url, key);
        else
            thread->pushUrl(url, key, user, password);
        wxLogDebug("[AXIS PTZ] %s", url);
    }
    return true;
}

// Scales the three axes by their speed settings and queues a move only when the speed differs from
// the last one, so a held joystick does not flood the camera with equal requests.
void AxisVapix::move(int x, int y, int z)
{
    dvrSettingSet& s = *getSettingSet();
    std::int64_t const xSpeed = s.getI(US("domexspeed"));
    std::int64_t const ySpeed = s.getI(US("domeyspeed"));
    std::int64_t const zSpeed = s.getI(US("domezspeed"));
    auto const held = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    };
    // The speed settings count in tenths: x = 100 with a setting of 5 gives 50. Tilt has its sign
    // reversed, and y is widened before the minus because INT_MIN has no positive int.
    int const pan = held(x * xSpeed / 10);
    int const tilt = held(-std::int64_t{y} * ySpeed / 10);
    std::int64_t zoom = z * 91 * zSpeed / 1000;
    // The offset of 9 lifts every nonzero speed to at least 10 either way. With a speed setting of
    // 10, z = 100 gives 91 and then 100, z = 2 gives 1 and then 10, and z = 1 rounds to 0 and
    // stays there.
    if (zoom > 0)
        zoom += 9;
    else if (zoom < 0)
        zoom -= 9;
    int const zoomSpeed = held(zoom);

    // Held over the comparison and the update of the last speeds, so two moves cannot mix.
    // setPTZParam takes the same lock again, which is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> const locker(m_paramLock);
    if (pan != 0 || tilt != 0) {
        // Pan and tilt travel in one parameter, so a change in either sends both. Coming to rest
        // queues "0,0" once; further zero moves queue nothing.
        if (pan != m_lastPanSpeed || tilt != m_lastTiltSpeed)
            setPTZParam("continuouspantiltmove", wxString::Format("%d,%d", pan, tilt));
    } else if (m_lastPanSpeed != 0 || m_lastTiltSpeed != 0) {
        setPTZParam("continuouspantiltmove", "0,0");
    }
    m_lastPanSpeed = pan;
    m_lastTiltSpeed = tilt;
    if (zoomSpeed != 0) {
        if (zoomSpeed != m_lastZoomSpeed)
            setPTZParam("continuouszoommove", wxString::Format("%d", zoomSpeed));
    } else if (m_lastZoomSpeed != 0) {
        setPTZParam("continuouszoommove", "0");
    }
    m_lastZoomSpeed = zoomSpeed;
}

// Parameter 1 is the verb and 2 to 4 are its arguments. A missing one reads as empty text and so
// as the number 0.
bool AxisVapix::axisDomeCommand(dvrCommand const& command)
{
    auto const param = [&command](unsigned index) { return index < command.params ? command.param[index] : UString(); };
    int const x = vapixNumber(param(2).getUTF8());
    int const y = vapixNumber(param(3).getUTF8());
    int const z = vapixNumber(param(4).getUTF8());
    UString const verb = param(1);
    if (verb == US("ptz")) {
        move(x, y, z);
    } else if (verb == US("preset")) {
        UString const action = param(2);
        // For a preset, parameter 2 is the action word and the number follows in parameter 3,
        // which has already been read as `y`.
        int const number = y;
        if (action == US("store")) {
            if (number <= maxPreset)
                setPTZParam("setserverpresetno", wxString::Format("%d", number));
        } else if (action == US("goto")) {
            // Without the right to use presets the command ends here with false, before the ptz_*
            // settings are touched.
            if (!dvr::loginHasRights(US("c_preset")))
                return false;
            if (number <= maxPreset)
                setPTZParam("gotoserverpresetno", wxString::Format("%d", number));
        }
    } else if (verb == US("focus")) {
        // The name starts with "r", so focus steps add up until the next flush.
        setPTZParam("rfocus", wxString::Format("%d", x));
    } else if (verb != US("menu") && verb != US("onoff")) {
        // Only logged: an unknown verb still reaches the end and returns true, just as "menu" and
        // "onoff" do without a message.
        wxLogVerbose(wxGetTranslation("[DOME CONTROL] Unhandled dome command %s."), dvr::quotewx(verb.getWX()));
    }
    dvrSettingSet& s = *getSettingSet();
    // These keep the numbers as they came with the command, not the speeds that move() works out
    // from them.
    s.setIn(US("ptz_pan"), x);
    s.setIn(US("ptz_tilt"), y);
    s.setIn(US("ptz_zoom"), z);
    return true;
}

} // namespace dvr
