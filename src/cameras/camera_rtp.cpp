// The RTP camera: settings, capture start and stop, the capture step and the stream URI check.
#include "cameras/camera_rtp.h"

#include "cameras/rtp_thread.h"
#include "devices/camera_thread.h"
#include "audio/microphone.h"
#include "network/ip_address.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "users/global_state.h"

#include <wx/intl.h>

#include <chrono>
#include <thread>

namespace {

using dvr::US;
using dvr::UString;

// Runs the receiving side of a network camera as a hand-over between two threads. The receive
// thread appends finished frames to a locked list, and captureImage takes one per step, moves its
// block into the frame ring and lets the recorder step decode or pass over it. startCapture brings
// up the recorder core, then the receive thread, then an optional second camera that supplies the
// live picture; stopCapture takes them down in the opposite order. Some setting changes arrive
// through handleCommand and restart capture, since the streams are only set up at a start.
UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// Frames older than this when their turn comes are late.
constexpr std::int64_t lateMs = 1000;

} // namespace

dvrRecycler::~dvrRecycler()
{
    clearReceived();
}

void dvrRecycler::appendReceived(Record const& record)
{
    std::lock_guard<std::mutex> const locker(m_receiveLock);
    m_received.push_back(record);
}

void dvrRecycler::clearReceived()
{
    std::lock_guard<std::mutex> const locker(m_receiveLock);
    // The list owns the blocks of its records, so each goes back to the recycler before the
    // records are dropped; clearing alone would leak them.
    for (Record const& record : m_received)
        recycler().freeBuffer(record.buffer, record.length);
    m_received.clear();
    // The count refers to the records just dropped. Left standing, it would keep the first frames
    // of the next capture from being decoded.
    m_passOver = 0;
}

std::size_t dvrRecycler::receivedCount() const
{
    std::lock_guard<std::mutex> const locker(m_receiveLock);
    return m_received.size();
}

dvrCamera_RTP::dvrCamera_RTP(dvrCore* core)
    : dvrObject(core), dvrDevice(core), dvrCamera_compressed_recorder(core, nullptr)
{
    dvrSettingSet const* const globals = dvr::globalState().globalSettings();
    // With "avoidautoconnections" on, the camera stays closed until something allows it:
    // setConnectionAllowed, or the "hassuccessfullyreceivedaframeinthepast" command with value 1.
    // It is set before declareRTPSettings, which derives that setting's default from it.
    m_connectionAllowed = globals == nullptr || globals->getI(US("avoidautoconnections")) == 0;
    declareRTPSettings();
    getStatus().streamState.set(4);
}

dvrCamera_RTP::~dvrCamera_RTP()
{
    // Concrete cameras stop capture in their destructors; a thread still running here would outlive
    // the parts of the camera it uses.
    if (m_receiveThread)
        m_receiveThread->stopAndWait();
}

void dvrCamera_RTP::declareRTPSettings()
{
    dvrSettingSet& s = *getSettingSet();
    UString const none;
    s.addToGroup(US("grp_connection"), US("streamtoview"), tr("Stream to view"), none, {DVR_HIDDEN, DVR_VALUE_INT},
                 dvrSetting::Limits{0, 1}, 0);
    s.addToGroup(US("grp_connection"), US("swapstreams"), US("Swap streams"), none, {DVR_HIDDEN, DVR_VALUE_INT},
                 dvrSetting::Limits{0, 1}, 0);
    s.addToGroup(US("grp_connection"), US("rtsp_port"), tr("RTSP port"), none, {DVR_TEXT, DVR_VALUE_INT});
    s.addToGroup(US("grp_connection"), US("user"), tr("Username"), none, {DVR_TEXT, DVR_VALUE_STRING});
    s.addToGroup(US("grp_connection"), US("password"), tr("Password"), none, {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_PASSWORD);
    s.addToGroup(US("grp_workarounds"), US("use_rtp_timestamps"), tr("Framerate stabilizer"),
                 tr("Use the RTP timestamps to synchronize the frames. Allows smoother playback. Not recommended "
                    "with PTZ cameras due to increased image delay."),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
    s.addToGroup(US("grp_receive_audio"), US("setupaudio"), tr("Receive audio from this camera"), none,
                 {DVR_CHECKBOX, DVR_VALUE_INT});
    // FIXME: the rule choices of "recordaudiobyrule" come with the rule option filler.
    s.addToGroup(US("grp_receive_audio"), US("recordaudiobyrule"), tr("Control audio recording with rule"),
                 tr("Audio recording is performed when the rule is active."), {DVR_RULE_CHOICE, DVR_VALUE_STRING});
    s.addToGroup(US("grp_connection"), US("hassuccessfullyreceivedaframeinthepast"),
                 US("Has successfully received a frame"), none, {DVR_HIDDEN, DVR_VALUE_INT});
    s.addToGroup(US("grp_receive_audio"), US("audiosamplingfreq"), tr("Audio sampling rate"),
                 tr("This setting must match the stream received from the camera."), {DVR_CHOICE, DVR_VALUE_INT},
                 DVR_SETTING_ADVANCED);
    s.addOption(US("audiosamplingfreq"), tr("8 kHz"), 8000);
    s.addOption(US("audiosamplingfreq"), tr("16 kHz"), 16000);
    s.setIn(US("rtsp_port"), 554);
    s.setIn(US("use_rtp_timestamps"), 0);
    s.setIn(US("audiosamplingfreq"), 8000);
    s.setBn(US("hassuccessfullyreceivedaframeinthepast"), m_connectionAllowed ? 1 : 0);
    s.setIn(US("streaming"), 1);
}

std::optional<wxString> dvrCamera_RTP::getRTSPURI(dvrAbortChecker* checker)
{
    return validateRTSPURI(doGetRTSPURI(checker));
}

std::optional<wxString> dvrCamera_RTP::validateRTSPURI(wxString const& text)
{
    if (text.empty() || text.Find("rtsp://") != 0)
        return std::nullopt;
    wxString const rest = text.Mid(7);
    if (rest.empty())
        return std::nullopt;
    // Looks for the first "[" and the last "]" and accepts only a numeric IPv6 address between
    // them, so that stray brackets in a path do not count as a host.
    auto const bracketed = [](wxString const& part) {
        int const open = part.Find('[');
        int const close = part.Find(']', true);
        if (open == wxNOT_FOUND || close == wxNOT_FOUND || close <= open)
            return false;
        return dvrIPAddress::isNumericV6(UString::fromWX(part.Mid(open + 1, close - open - 1)));
    };
    // A plain host ends at its port: "cam1:554/live" gives "cam1". An IPv6 address has colons of
    // its own, so a bracketed one is cut at the first slash and keeps both brackets and port.
    wxString const host =
        bracketed(rest) || rest.Find(':') == wxNOT_FOUND ? rest.BeforeFirst('/') : rest.BeforeFirst(':');
    if (host.empty())
        return std::nullopt;
    wxString allowed = "01234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-.";
    // The colon is allowed only here, for the address itself and the port still attached to it.
    if (bracketed(host))
        allowed += "[]:";
    // Only listed characters pass, so a blank, "@" or even an underscore in the host rejects the
    // whole text.
    for (wxUniChar const c : host)
        if (c.GetValue() >= 128 || allowed.Find(c) == wxNOT_FOUND)
            return std::nullopt;
    return text;
}

std::unique_ptr<dvrCameraThread> dvrCamera_RTP::createCaptureThread()
{
    // Woken by the receive thread for every frame it appends, and at least once a second.
    return dvrCameraThread::createExternalWakeup(this);
}

bool dvrCamera_RTP::startCapture()
{
    if (!m_connectionAllowed)
        return false;
    if (!dvrCamera_compressed_recorder::startCapture())
        return false;
    // The thread holds a plain pointer to this camera and calls its virtual hooks, so it must be
    // stopped before the camera is destroyed. It starts after the recorder core, which has to be
    // ready for the frames it delivers.
    m_receiveThread = std::make_unique<dvrRTPThread>(this);
    m_receiveThread->start();
    dvrSettingSet& s = *getSettingSet();
    if (s.getI(US("enable_2nd_stream")) == 0) {
        // Puts the live view back on this camera; a 1 left from an earlier start would make
        // getImage ask for a second camera that does not exist.
        s.setI(US("streamtoview"), 0);
        return true;
    }
    startSecondaryCamera();
    s.setI(US("streamtoview"), 1);
    return true;
}

bool dvrCamera_RTP::startSecondaryCamera()
{
    UString type = getType();
    // The second stream is given by host, port and path, copied below, which a plain RTSP camera
    // can open directly.
    if (type == US("onvif"))
        type = US("rtsp");
    dvrDevice* const device = createDeviceOfType(type);
    auto* const camera = dynamic_cast<dvrCamera_RTP*>(device);
    // Covers both an unknown type and a device that is no RTP camera; deleting a null pointer does
    // nothing.
    if (camera == nullptr) {
        delete device;
        return false;
    }
    dvrSharedObject<dvrCamera_RTP> secondary(camera);
    camera->selectChannel(1);
    // The new object took its own permission from "avoidautoconnections" in its constructor and
    // could otherwise refuse to start, although this camera was allowed to.
    camera->setConnectionAllowed(true);
    camera->setPassive(true);
    camera->addObserver(this, DVR_NOTIFY_CHANGED);
    dvrSettingSet& mine = *getSettingSet();
    dvrSettingSet& theirs = *camera->getSettingSet();
    UString const host2 = mine.getS(US("host_2nd"));
    // An empty "host_2nd" means that both streams come from the same host.
    theirs.setS(US("host"), host2.empty() ? mine.getS(US("host")) : host2);
    theirs.setS(US("rtsp_path"), mine.getS(US("rtsp_2nd_path")));
    theirs.setS(US("rtsp_port"), mine.getS(US("rtsp_2nd_port")));
    theirs.setS(US("user"), mine.getS(US("user")));
    theirs.setS(US("password"), mine.getS(US("password")));
    theirs.setS(US("name"),
                UString::fromWX(wxString::Format(wxGetTranslation("%s: Secondary stream"), mine.getS(US("name")).getWX())));
    {
        // Stored before init, so that a change reported during the opening is already recognized
        // by receiveNotify. The lock is released first because receiveNotify takes it too, and a
        // std::mutex locked twice by one thread can hang.
        std::lock_guard<std::mutex> const locker(m_secondaryLock);
        m_secondary = secondary;
    }
    camera->init();
    return true;
}

void dvrCamera_RTP::stopCapture()
{
    // The handle is moved out under the lock and shut down outside it, so that notifications sent
    // by the closing camera can still take the lock.
    dvrSharedObject<dvrCamera_RTP> secondary;
    {
        std::lock_guard<std::mutex> const locker(m_secondaryLock);
        secondary = m_secondary;
        m_secondary = {};
    }
    if (secondary)
        secondary->deinit();
    if (m_receiveThread) {
        m_receiveThread->stopAndWait();
        m_receiveThread.reset();
    }
    dvrCamera_compressed_recorder::stopCapture();
    // Comes last: with the receive thread gone nothing appends any more, so no block is left
    // behind in the list.
    clearReceived();
}

dvrSharedObject<dvrCamera_RTP> dvrCamera_RTP::secondaryCamera() const
{
    std::lock_guard<std::mutex> const locker(m_secondaryLock);
    return m_secondary;
}

bool dvrCamera_RTP::isRTSPOpen() const
{
    return m_receiveThread && m_receiveThread->hasSession();
}

int dvrCamera_RTP::captureImage()
{
    Record record;
    bool passOver = false;
    {
        std::lock_guard<std::mutex> const locker(m_receiveLock);
        // An ordinary case, as the capture thread also wakes without a frame once a second.
        if (m_received.empty())
            return 2;
        dvrTime const cutOff = dvrTime::convertMillis(dvrTime::now().toMilliSeconds() - lateMs);
        if (m_received.front().frame.timestamp < cutOff) {
            // From the newest late frame towards the oldest, the first keyframe: the frames before it
            // are not decoded any more. They are still recorded: a decoder that lags behind (as
            // while many cameras start at once) must not cost the recording any frame.
            std::size_t index = m_received.size();
            // Say frames 0 to 3 of five are late and 0 and 2 are keyframes. The scan passes 4 (not
            // late) and 3 (no keyframe) and stops at 2, so m_passOver is 2: this step and the next
            // pass over frames 0 and 1, and decoding resumes at 2, which needs no earlier frame.
            // Later steps scan again and reach the same keyframe at a lower index. Without a late
            // keyframe the count stays as it was.
            for (auto it = m_received.end(); it != m_received.begin();) {
                --it;
                --index;
                if (it->frame.timestamp < cutOff && it->frame.isKeyframe()) {
                    m_passOver = index;
                    break;
                }
            }
        }
        record = m_received.front();
        m_received.pop_front();
        // Read before the decrement, as the count still includes the record just taken.
        passOver = m_passOver > 0;
        if (passOver)
            --m_passOver;
    }
    // Waits outside the lock, so the receive thread can go on appending. A frame 40 ms ahead
    // sleeps 40 ms; one that is due, or 1000 ms or more ahead, goes on at once, so that a jump in
    // the timestamps cannot stall capture.
    if (m_frameSettings.get(0) != 0) {
        std::int64_t const ahead = record.frame.timestamp.toMilliSeconds() - dvrTime::now().toMilliSeconds();
        if (ahead > 0 && ahead < lateMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(ahead));
    }
    // The ring keeps the block the frame was put together in.
    bool const added = bufferAdopt(record.frame, record.buffer, record.length);
    // The recorder step decodes the live picture while one is wanted and what motion detection needs,
    // and closes the group of pictures at each keyframe; without it no picture is made and
    // motion-triggered recording never sees motion. A late frame only closes the group of pictures.
    int const result = passOver && added ? passOverNewest() : dvrCamera_compressed_recorder::captureImage();
    if (result == 2)
        return 2;
    getStatus().streamState.set(1);
    return result;
}

dvrImage dvrCamera_RTP::getImage() const
{
    dvrSettingSet const& s = *getSettingSet();
    bool secondaryView = s.getI(US("streamtoview")) != 0;
    // The two settings work as an exclusive or: with both on, this camera's own picture is shown
    // again.
    if (s.getI(US("swapstreams")) != 0)
        secondaryView = !secondaryView;
    if (!secondaryView)
        return dvrCamera::getImage();
    // A copy of the handle is used, so stopCapture may clear the member meanwhile. Without a
    // second camera the result is an empty image.
    dvrSharedObject<dvrCamera_RTP> const secondary = secondaryCamera();
    return secondary ? secondary->getImage() : dvrImage();
}

void dvrCamera_RTP::restartCapture()
{
    dvr::RequestHandle const stop = requestCaptureStop();
}

void dvrCamera_RTP::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
    // Name and value sit at positions 2 and 4, so a shorter command has nothing to read here.
    if (command.params < 5)
        return;
    UString const& name = command.param[2];
    UString const& value = command.param[4];
    if (name == US("hassuccessfullyreceivedaframeinthepast") && value == US("1")) {
        m_connectionAllowed = true;
    } else if (name == US("setupaudio")) {
        long number = 0;
        // Text that is no number counts as 0.
        if (!value.getWX().ToLong(&number))
            number = 0;
        getSettingSet()->setI(US("audiosupport"), static_cast<int>(number));
        restartCapture();
    } else if (name == US("audiosamplingfreq")) {
        long rate = 0;
        // The rate goes straight to whichever microphones exist, so capture needs no restart;
        // zero, negative or unreadable rates are ignored.
        if (value.getWX().ToCLong(&rate) && rate > 0) {
            if (audio::Microphone* const microphone = audio().getMicrophone())
                microphone->setSampleRate(static_cast<int>(rate));
            if (audio::Microphone* const microphone = audio().getLiveMicrophone())
                microphone->setSampleRate(static_cast<int>(rate));
        }
    } else if (name == US("enable_2nd_stream")) {
        // The second camera is created and dropped only with capture, so the switch takes effect
        // through a restart.
        restartCapture();
    }
}

void dvrCamera_RTP::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrCamera_compressed_recorder::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_CHANGED)
        return;
    dvrSharedObject<dvrCamera_RTP> const secondary = secondaryCamera();
    // Compares addresses as dvrNotifier, the type the sender arrives as. Only the current second
    // camera's changes are passed on, so this camera's observers learn of a new live picture,
    // while a late notice from a camera already released is dropped.
    if (secondary && notifier == static_cast<dvrNotifier*>(&*secondary))
        notify(DVR_NOTIFY_CHANGED);
}
