// The MJPEG stream camera: stream opening, the capture step and the picture hand-over.
#include "cameras/camera_mjpeg.h"

#include "cameras/streamed_device.h"
#include "devices/camera_thread.h"
#include "devices/device.h"
#include "network/fetch.h"
#include "network/url_credentials.h"
#include "objects/setting_set.h"
#include "runtime/mutex.h"
#include "tools/abort_checker.h"
#include "tools/command.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using dvr::US;
using dvr::UString;

// Connection states of the status record.
constexpr int s_receiving = 1;
constexpr int s_connecting = 3;
constexpr int s_notConnected = 4;

// The parts of a "^"-separated list, empty parts left out.
std::vector<UString> splitSetupUrls(UString const& list)
{
    std::vector<UString> parts;
    std::string const text = list.getUTF8();
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t const end = std::min(text.find('^', begin), text.size());
        if (end > begin)
            parts.push_back(UString::fromUTF8(text.substr(begin, end - begin)));
        begin = end + 1;
    }
    return parts;
}

} // namespace

dvrCamera_mjpeg::dvrCamera_mjpeg(dvrCore* core, dvrDevice* device, dvrMjpegCutter::Limits limits)
    : dvrObject(core), dvrCamera_compressed_recorder(core, device), dvrStreamReader(dataTimeout), m_cutter(limits),
      m_lastReopen(dvrTime::now().secs())
{
    getSettingSet()->setIn(US("streaming"), 1);
    setConnectionState(s_notConnected);
    if (auto* const extension = dynamic_cast<dvrSettingExtension*>(device))
        extension->extend(this);
}

dvrCamera_mjpeg::~dvrCamera_mjpeg() = default;

void dvrCamera_mjpeg::addCommonSettings()
{
    getSettingSet()->addToGroup(US("grp_connection"), US("reconnect"), UString::fromWX(wxGetTranslation("Connect")),
                                {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
}

std::unique_ptr<dvrCameraThread> dvrCamera_mjpeg::createCaptureThread()
{
    return dvrCameraThread::createConstantFPS(this, stepsPerSecond);
}

bool dvrCamera_mjpeg::startCapture()
{
    if (!dvrCamera_compressed_recorder::startCapture())
        return false;
    startStreamUrl();
    return true;
}

void dvrCamera_mjpeg::stopCapture()
{
    dvrCamera_compressed_recorder::stopCapture();
    stopStreamUrl();
}

int dvrCamera_mjpeg::captureImage()
{
    // The thread that starts capture may open the stream while the first steps run.
    std::lock_guard<std::recursive_mutex> const opening(m_openLock);
    std::int32_t const now = dvrTime::now().secs();
    if (!isOk() && std::int64_t{now} - m_lastReopen > reopenInterval) {
        m_lastReopen = now;
        stopStreamUrl();
        startStreamUrl();
    }
    if (!isOk())
        return 2;

    bool interrupted = false;
    long code = 0;
    // A full buffer is not read this step: the reader's own bound then holds the rest back.
    if (std::uint32_t const room = m_cutter.room(); room > 0)
        m_bytesSinceOpen += readStream(m_cutter.buffer(), room, &interrupted, &code);
    if (interrupted) {
        streamInterrupted(code);
        if (m_cutter.buffer().getSize() == 0)
            return 2;
    }
    return takePicture();
}

void dvrCamera_mjpeg::streamInterrupted(long code)
{
    wxLogDebug("MJPEG stream interrupted with code: %ld", code);
    m_cutter.markStreamBreak();
    // A refused or empty answer would come back as fast as it is asked for: the spaced reopening
    // asks again.
    bool const streamed = m_bytesSinceOpen > 0 && (code == 0 || (code >= 200 && code < 300));
    if (!streamed) {
        m_lastReopen = dvrTime::now().secs();
        return;
    }
    startStreamUrl();
}

int dvrCamera_mjpeg::takePicture()
{
    if (!m_cutter.locate())
        return 2;
    std::uint32_t const length = m_cutter.pictureLength();
    dvrPacketResult result;
    if (length >= 2)
        result = processPacket(m_cutter.pictureData(), length);
    if (result.consumed == 0) {
        bool overLimit = false;
        if (m_cutter.dropIncomplete(overLimit) && overLimit)
            inputLog().warn("unended", "Camera " + getName().getUTF8() +
                                           ": dropped an MJPEG picture without end marker after " +
                                           std::to_string(length) + " bytes");
        return result.captureResult;
    }
    m_cutter.consume(std::min(result.consumed, length));
    return result.captureResult;
}

dvrPacketResult dvrCamera_mjpeg::processPacket(unsigned char* data, std::uint32_t length)
{
    if (length < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return {false, 2, 1};
    std::uint32_t const pictureLength = m_cutter.findEnd(data, length);
    if (pictureLength == 0)
        return {false, 2, 0};
    if (pictureLength > m_cutter.maxPicture()) {
        inputLog().warn("oversized", "Camera " + getName().getUTF8() + ": dropped an MJPEG picture of " +
                                         std::to_string(pictureLength) + " bytes");
        return {false, 2, pictureLength};
    }

    dvrCompressedFrame frame;
    frame.type = dvrCompressedFrame::IFRAME;
    frame.codec = getDecoderType();
    frame.data = data;
    frame.size = pictureLength;
    frame.timestamp = dvrTime::now();
    int result = 2;
    if (bufferAdd(&frame))
        result = decodeFrame(frame);
    if (result != 2)
        setConnectionState(s_receiving);
    return {result != 2, result, pictureLength};
}

int dvrCamera_mjpeg::decodeFrame(dvrCompressedFrame const& frame)
{
    bool const wanted =
        viewers().getNeededResolution() != dvrResolutionRequest() || viewers().motionDetectionRequested();
    if (!wanted)
        return 1;
    dvrMutexLocker locker;
    dvrCodec* const decoder = initDecoderIfNecessary(frame.codec, frame.width, frame.height, &locker);
    dvrImage picture;
    if (decoder == nullptr || !decoder->decode(frame.data, frame.size, picture, frame.timestamp, nullptr, nullptr))
        return 1;
    setImage(picture);
    return 0;
}

void dvrCamera_mjpeg::startStreamUrl()
{
    std::lock_guard<std::recursive_mutex> const opening(m_openLock);
    setConnectionState(s_connecting);
    if (auto* const device = dynamic_cast<dvrStreamedDevice*>(getDevice())) {
        UString const user = device->getUser(this);
        UString const password = device->getPassword(this);
        for (UString const& url : splitSetupUrls(device->getSetupURL(this))) {
            dvr::UrlLogin const parts = dvr::splitUrlLogin(url);
            if (!dvr::isHttpUrl(parts.url))
                continue;
            dvrThreadAbortChecker abort;
            bool const own = !parts.user.empty();
            static_cast<void>(fetchUrl(parts.url, &abort, own ? parts.user : user, own ? parts.password : password));
        }
        setCredentials(user, password);
        startStreamUrl(device->getURL(this));
        getSettingSet()->setSn(US("path"), device->getPath(this));
        return;
    }
    // A startHTTP that fails leaves the address it gave last, which is opened again at once: a camera
    // whose setup requests fail for a moment goes on streaming instead of waiting for the spaced
    // reopening.
    startHTTP();
    if (streamUrl.empty())
        return;
    setCredentials(streamUser, streamPassword);
    startStreamUrl(streamUrl);
}

void dvrCamera_mjpeg::startStreamUrl(UString const& url)
{
    std::lock_guard<std::recursive_mutex> const opening(m_openLock);
    dvr::UrlLogin const parts = dvr::splitUrlLogin(url);
    if (!dvr::isHttpUrl(parts.url)) {
        wxLogWarning("Camera %s: the stream address %s is not an http or https URL", getName().getWX(),
                     parts.url.getWX());
        dvrStreamReader::startStreamUrl(UString());
        return;
    }
    if (!parts.user.empty())
        setCredentials(parts.user, parts.password);
    dvrStreamReader::startStreamUrl(parts.url);
    m_bytesSinceOpen = 0;
    setConnectionState(s_connecting);
    getSettingSet()->setSn(US("path"), parts.url);
}

void dvrCamera_mjpeg::handleCommand(dvrCommand const& command)
{
    if (!(command.isType(US("int")) && command.isIdent(US("reconnect")))) {
        dvrCamera_compressed_recorder::handleCommand(command);
        return;
    }
    if (command.params < 5 || std::atoi(command.param[4].getUTF8().c_str()) != 1)
        return;
    static_cast<void>(requestCaptureStop());
    getSettingSet()->setIn(US("reconnect"), 0);
}

void dvrCamera_mjpeg::setConnectionState(int state)
{
    getStatus().streamState.set(state);
}
