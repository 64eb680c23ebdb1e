// The receive loop of an RTP camera: session, packets, frames, keep-alives and reconnects.
#include "cameras/rtp_thread.h"

#include "audio/microphone.h"
#include "audio/sample_idx.h"
#include "cameras/camera_rtp.h"
#include "network/network.h"
#include "objects/setting_set.h"
#include "runtime/hex_tools.h"
#include "runtime/login_state.h"
#include "runtime/thread_name.h"
#include "users/passwords.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>

namespace {

using dvr::US;

// Read deadlines in seconds, chosen by m_packetSeen: a new session gets the long one until its
// first packet has been accepted.
constexpr int firstPacketSeconds = 60;
constexpr int packetSeconds = 3;
// How often a reconnect pause looks at the clock and the stop request.
constexpr std::int64_t pauseSliceMs = 10;

dvrSettingSet& settingsOf(dvrCamera_RTP* camera)
{
    return *camera->getSettingSet();
}

} // namespace

// The SSRC is drawn once, so the receiver reports of all sessions this object opens carry the same
// one.
dvrRTPThread::dvrRTPThread(dvrCamera_RTP* camera)
    : m_camera(camera), m_ssrc(static_cast<std::uint32_t>(std::rand()))
{
}

dvrRTPThread::~dvrRTPThread()
{
    // The thread uses m_client without the reader lock, so it must have ended before the session
    // is closed from here.
    stopAndWait();
    stopRTSP();
}

// To be called once: assigning over a running std::thread terminates the process, and m_stop is
// never cleared, so a stopped object cannot be started again.
void dvrRTPThread::start()
{
    m_thread = std::thread([this] { run(); });
}

void dvrRTPThread::stopAndWait()
{
    // Set before the read is interrupted, so that the loop finds the request when the read
    // returns.
    m_stop = true;
    {
        // Keeps the client alive during the call. The lock must be released before the join: the
        // receive thread may need it exclusively in stopRTSP, and each would then wait for the
        // other.
        std::shared_lock<std::shared_mutex> const reader(m_readerLock);
        if (m_client)
            m_client->ignoreReplies();
    }
    // False when the thread was never started or has been joined already, so the destructor can
    // call this a second time.
    if (m_thread.joinable())
        m_thread.join();
}

bool dvrRTPThread::checkForAbort()
{
    std::time_t const deadline = m_deadline.load();
    // Both times are whole seconds and the comparison is strict, so a 3 s deadline passes between
    // 3 and 4 s after it was set.
    return stopRequested() || (deadline != 0 && std::time(nullptr) > deadline);
}

bool dvrRTPThread::hasSession() const
{
    // A session that has failed still counts until reconnect closes it.
    std::shared_lock<std::shared_mutex> const reader(m_readerLock);
    return m_client != nullptr;
}

float dvrRTPThread::nextReconnectDelay(float delay)
{
    // Multiplying 0 would leave it at 0, so the first step is fixed. The series is 10, 13, 16.9
    // and so on; 233 is still below 300 and grows to 302.9, where it stays.
    if (delay == 0)
        return 10;
    return delay < 300 ? delay * 1.3f : delay;
}

bool dvrRTPThread::pause(int steps)
{
    std::int64_t previous = dvrTime::now().toMilliSeconds();
    std::int64_t end = previous + std::int64_t{steps} * 100;
    for (;;) {
        // Tested before the time, so even a pause of 0 steps answers false once a stop was asked.
        if (stopRequested())
            return false;
        std::int64_t const now = dvrTime::now().toMilliSeconds();
        // A clock set back moves the end back with it: the pause stays as long as it was.
        if (now < previous)
            end -= previous - now;
        previous = now;
        if (now >= end)
            return true;
        // Short slices let a stop request, or a jump of the replaceable clock, be noticed within
        // about 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(end - now, pauseSliceMs)));
    }
}

void dvrRTPThread::run()
{
    SetThreadName("rtp receive");
    dvr::LoginState::current().forceAdminMode = true;
    // An exception that left the thread function would terminate the process.
    try {
        if (audio::Microphone* const microphone = m_camera->audio().getMicrophone())
            m_audioSampleRate = microphone->getSampleRate();
        receiveLoop();
    } catch (std::exception const& error) {
        wxLogError("[RTSP] The receive thread of %s ended: %s", m_camera->getName().getWX(), error.what());
    }
    // A block handed out by frameBuffer whose frame was never completed still belongs to this
    // thread and goes back to the recycler here.
    if (m_pendingBlock != nullptr)
        m_camera->recycler().freeBuffer(m_pendingBlock, m_pendingSize);
    m_pendingBlock = nullptr;
}

void dvrRTPThread::copyStatus()
{
    // Runs at the top of each pass, so the status text of a failed session is saved before
    // reconnect deletes the client. A state of 0 copied here also makes the loop reconnect.
    if (m_client && m_client->state != m_lastState) {
        settingsOf(m_camera).setS(US("connectionstatus"), dvr::UString::fromWX(m_client->statusText));
        m_lastState = m_client->state;
    }
}

bool dvrRTPThread::reconnect()
{
    // The failed session is closed before the wait, so the camera does not keep it meanwhile.
    stopRTSP();
    // Rounds to whole steps: 16.9 becomes 17 steps, 1.7 s. A delay of 0 reconnects at once.
    if (!pause(static_cast<int>(m_reconnectDelay + 0.5f)))
        return false;
    // Raised before the attempt, whatever its outcome; only frameReady sets it back to 0.
    m_reconnectDelay = nextReconnectDelay(m_reconnectDelay);
    m_audioSynchronised = false;
    m_depacketiser.reset();
    m_nextKeepAlive = std::time(nullptr);
    bool const opened = startRTSP();
    // 0 makes receiveLoop ask the new client for its interval once data arrives. These resets also
    // apply when opening failed; the loop then finds no client and comes back here.
    m_keepAliveInterval = 0;
    m_lastState = 1;
    m_error = false;
    m_packetSeen = false;
    if (!opened)
        return false;
    m_sessionOpenedMs = dvrTime::now().toMilliSeconds();
    dvrSettingSet& settings = settingsOf(m_camera);
    // Connect becomes writable and disconnect read-only; frameReady reverses both at the first
    // keyframe.
    settings.setFlag(US("connect"), DVR_SETTING_READONLY, 0);
    settings.setFlag(US("disconnect"), DVR_SETTING_READONLY, 1);
    return true;
}

void dvrRTPThread::receiveLoop()
{
    dvrDynamicBuffer<unsigned char> buffer(1024);
    while (!stopRequested()) {
        copyStatus();
        // Also opens the very first session, as there is no client yet.
        if (!m_client || m_error || m_lastState == 0) {
            if (!reconnect())
                continue;
        }
        if (m_client->state == 2 && m_keepAliveInterval > 0 && std::time(nullptr) >= m_nextKeepAlive)
            keepAlive();

        // Renewed for each read; the client checks it through checkForAbort.
        m_deadline = std::time(nullptr) + (m_packetSeen ? packetSeconds : firstPacketSeconds);
        buffer.setSize(0);
        // Stays negative unless the read sets a channel; a negative channel is passed on as UDP
        // audio below.
        std::int16_t channel = -1;
        bool const read = m_client->readPacket(buffer, channel, this);
        if (!read || m_client->state == 0) {
            // The next pass reconnects.
            m_error = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A read that succeeded without data is no failure, but it does not count as a packet
        // either.
        if (buffer.getSize() == 0)
            continue;

        dvrRTPDepacketiser::Session session;
        session.videoChannel = m_client->videoRtpChannel;
        session.audioChannel = m_client->audioRtpChannel;
        session.videoPayloadType = m_client->payloadtype;
        session.udpAudio = channel < 0;
        session.width = m_client->xDimensionsWidth;
        session.height = m_client->xDimensionsHeight;
        m_depacketiser.setSession(session);
        // Tried again at each packet until the depacketiser has a configuration.
        if (!m_depacketiser.hasConfiguration())
            loadConfiguration();
        if (m_keepAliveInterval == 0) {
            m_keepAliveInterval = m_client->keepaliveInterval();
            m_nextKeepAlive = std::time(nullptr) + m_keepAliveInterval;
        }
        dvrRTPDepacketiser::Result const result = m_depacketiser.push(
            channel, buffer.getBuffer(), buffer.getSize(), dvrTime::now().toMilliSeconds());
        // A packet too short to use is treated as a broken session, not skipped.
        if (result == dvrRTPDepacketiser::Result::TOO_SHORT) {
            m_error = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        m_packetSeen = true;
    }
}

void dvrRTPThread::loadConfiguration()
{
    std::vector<unsigned char> config;
    wxString text = m_client->getProfileConfig();
    if (text == "RAW") {
        dvrDynamicBuffer<unsigned char> raw;
        if (m_client->getProfileConfigRaw(raw) != 0)
            config.assign(raw.getBuffer(), raw.getBuffer() + raw.getSize());
    } else {
        // The hex form of the start code 00 00 01 20; what precedes it is dropped. Text without it
        // is decoded whole.
        int const start = text.Find("00000120");
        if (start != wxNOT_FOUND)
            text = text.Mid(static_cast<std::size_t>(start));
        std::string const hex = dvr::UString::fromWX(text).getUTF8();
        // Two digits make one byte, so 00000120AA needs 5. The vector is then cut to the count
        // hexdecode answers.
        config.resize(hex.size() / 2);
        config.resize(static_cast<std::size_t>(
            dvr::hexdecode(hex.c_str(), config.data(), static_cast<unsigned>(config.size()))));
    }
    if (!config.empty())
        m_depacketiser.setConfiguration(std::move(config));
}

void dvrRTPThread::keepAlive()
{
    // Counted from now rather than from the time that was due, so a late keep-alive is not
    // followed by a burst.
    m_nextKeepAlive = std::time(nullptr) + m_keepAliveInterval;
    sendRTCPRR();
    m_client->keepalive();
}

bool dvrRTPThread::sendRTCPRR()
{
    // The empty receiver report: it keeps the session alive on servers that watch RTCP.
    return m_client && m_client->sendReceiverReport(m_ssrc);
}

bool dvrRTPThread::startRTSP()
{
    // The deadline of the last read must not stop the hooks.
    m_deadline = 0;
    std::optional<wxString> const uri = m_camera->getRTSPURI(this);
    RTSPTransportType const transport = m_camera->getTransport(this);
    wxString const requestTemplate = m_camera->getURITemplate(this);
    wxString const setupUri = m_camera->getRTSPSetupURIOverride(this);
    m_camera->getStatus().streamState.set(3);
    // Recursive because stopRTSP takes the same lock again. The camera's hooks above run before it
    // is taken.
    std::lock_guard<std::recursive_mutex> const session(m_sessionLock);
    if (m_client)
        stopRTSP();
    if (!uri)
        return false;
    dvrSettingSet& settings = settingsOf(m_camera);
    if (settings.getI(US("reconnectdelayworkaround")) != 0 && !pause(10))
        return false;
    m_deadline = 0;
    m_camera->prepareConnection(this);
    // With the deadline at 0 only a stop request can end the attempt here.
    if (checkForAbort())
        return false;
    wxString const user = settings.getS(US("user")).getWX();
    wxString const password = decryptPassword(settings.getS(US("password"))).getWX();
    int const port = settings.getI(US("rtsp_port"));
    bool const audio = settings.getI(US("setupaudio")) != 0;
    // Falls back to 554, the standard RTSP port. The client stays local until it has opened, so
    // m_client never holds a session that failed to open.
    auto client = std::make_unique<dvrRTSPReader>(*uri, user, password, m_camera->authChallenge(), transport,
                                                  port > 0 ? port : 554, setupUri, audio);
    bool opened = false;
    {
        std::shared_lock<std::shared_mutex> const reader(m_readerLock);
        if (!requestTemplate.empty())
            client->requestFormat = requestTemplate;
        settings.setSn(US("connectionstatus"), dvr::UString());
        opened = client->openStream();
    }
    if (!opened) {
        wxLogError(wxGetTranslation("[RTSP] Could not open stream at %s"), *uri);
        settings.setSn(US("connectionstatus"), dvr::UString::fromWX(wxGetTranslation("Could not open stream.")));
        return false;
    }
    // Exclusive just for the handover, since stopAndWait and hasSession may be reading the
    // pointer.
    std::unique_lock<std::shared_mutex> const writer(m_readerLock);
    m_client = std::move(client);
    return true;
}

void dvrRTPThread::stopRTSP()
{
    std::lock_guard<std::recursive_mutex> const session(m_sessionLock);
    std::unique_ptr<dvrRTSPReader> client;
    {
        // The pointer is moved out under the lock and the stream closed after its release, so
        // readers see no session and need not wait for the closing.
        std::unique_lock<std::shared_mutex> const writer(m_readerLock);
        client = std::move(m_client);
    }
    if (client) {
        client->ignoreReplies();
        client->closeStream();
    }
}

// There is one pending block at a time: a new request frees the one before, if its frame was never
// completed, and the earlier pointer becomes invalid.
unsigned char* dvrRTPThread::frameBuffer(std::uint32_t size)
{
    if (m_pendingBlock != nullptr)
        m_camera->recycler().freeBuffer(m_pendingBlock, m_pendingSize);
    m_pendingBlock = m_camera->recycler().allocBuffer(size);
    m_pendingSize = size;
    return static_cast<unsigned char*>(m_pendingBlock);
}

void dvrRTPThread::frameReady(dvrRTPDepacketiser::Frame const& frame)
{
    // The block stays pending in this case and run frees it.
    if (stopRequested())
        return;
    if (frame.firstKeyframe) {
        dvrSettingSet& settings = settingsOf(m_camera);
        settings.setBn(US("hassuccessfullyreceivedaframeinthepast"), 1);
        settings.setFlag(US("connect"), DVR_SETTING_READONLY, 1);
        settings.setFlag(US("disconnect"), DVR_SETTING_READONLY, 0);
    }
    dvrRecycler::Record record;
    record.frame.type = frame.keyframe ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME;
    record.frame.codec = frame.codec;
    record.frame.size = frame.size;
    record.frame.data = frame.data;
    record.frame.timestamp = frame.time;
    record.buffer = m_pendingBlock;
    // The size of the whole block as allocated, which the recycler needs, as opposed to the
    // frame's own size above.
    record.length = m_pendingSize;
    // The record takes over the block. Left set, the pointer would let the next frameBuffer call
    // free memory that is now in the receive list.
    m_pendingBlock = nullptr;
    m_camera->appendReceived(record);
    // Woken after the append, so that the capture thread finds the frame.
    m_camera->wakeCaptureThread();
    // Only a session that has held for a while earns an immediate reconnect: one that fails soon
    // after each frame (a camera sending a frame and then garbage) keeps its growing delay.
    if (dvrTime::now().toMilliSeconds() - m_sessionOpenedMs >= stableSessionMs)
        m_reconnectDelay = 0;
}

void dvrRTPThread::audioReady(unsigned char const* payload, unsigned size)
{
    audio::Microphone* const microphone = m_camera->audio().getMicrophone();
    if (microphone == nullptr)
        return;
    // A sample index taken at another rate no longer stands for the same time.
    if (microphone->getSampleRate() != m_audioSampleRate) {
        m_audioSampleRate = microphone->getSampleRate();
        m_audioSynchronised = false;
    }
    dvrTime const now = dvrTime::now();
    if (m_audioSynchronised) {
        // How far the next write position is from the clock. Up to 1000 ms either way is
        // tolerated, so uneven packet arrival does not move the audio; at 1200 ms the position is
        // taken anew from the current time.
        std::int64_t const drift = microphone->getTime(audio::SampleIdx(m_audioIndex)).toMilliSeconds() - now.toMilliSeconds();
        if (drift > 1000 || drift < -1000)
            m_audioSynchronised = false;
    }
    if (!m_audioSynchronised) {
        m_audioIndex = microphone->getSampleIdx(now);
        m_audioSynchronised = true;
    }
    m_camera->m_audioSampleSignal.signal(payload, size, audio::SampleIdx(m_audioIndex));
    // Read after the signal: the next packet goes to the microphone's buffer position, not to its
    // own arrival time.
    m_audioIndex = microphone->getBufPosIdx();
}
