// The playback camera's remote streaming mode: the repeating "getrecording" request on the link to
// the other recorder and the decoding of its answers.
#include "cameras/playback_camera.h"

#include "cameras/recording_chunks.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "runtime/mutex.h"

#include <cstdio>

using dvr::US;

// Returns null unless the live camera's device is a link to another recorder with
// "lowbandwidthrec" switched on.
dvrDevice_client* dvrCamera_viewer::recompressingLink(dvrCamera& live)
{
    auto* const link = dynamic_cast<dvrDevice_client*>(live.getDevice());
    if (link == nullptr || link->getSettingSet()->getI(US("lowbandwidthrec")) == 0)
        return nullptr;
    return link;
}

// Sends a request only when none is running. resRequestsUpdated locks m_remoteMutex again, which
// works because the mutex is recursive. The post lets the playback thread, which skips its passes
// while not capturing, notice the change.
bool dvrCamera_viewer::startCapture()
{
    bool const started = dvrCamera_compressed::startCapture();
    if (m_remoteMode) {
        std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
        if (m_remoteDevice != nullptr && m_remoteRequestId == 0)
            resRequestsUpdated();
    }
    m_wakeUp.post();
    return started;
}

// An id of 0 stands for no running request, so a later startCapture sends a new one.
void dvrCamera_viewer::stopCapture()
{
    if (m_remoteMode) {
        std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
        if (m_remoteDevice != nullptr && m_remoteRequestId != 0)
            m_remoteDevice->deleteRequests(m_remoteRequestId);
        m_remoteRequestId = 0;
    }
    dvrCamera_compressed::stopCapture();
}

std::uint32_t dvrCamera_viewer::remoteRequestId() const
{
    std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
    return m_remoteRequestId;
}

void dvrCamera_viewer::resRequestsUpdated()
{
    std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
    if (m_remoteDevice == nullptr)
        return;
    // Without a usable view size the running request, if there is one, stays as it is.
    dvrResolutionRequest const size = viewers().getNeededResolution();
    if (size.w() <= 0 || size.h() <= 0)
        return;
    // The request repeats until deleted, so the old one has to go before its replacement is sent.
    if (m_remoteRequestId != 0)
        m_remoteDevice->deleteRequests(m_remoteRequestId);
    m_remoteRequestId = 0;
    dvrSettingSet const& link = *m_remoteDevice->getSettingSet();
    // Large enough for the longer text, which stays below 110 characters even with four numbers of
    // 11 characters each.
    char text[160];
    if (link.getI(US("recompress")) != 0)
        std::snprintf(text, sizeof text, "getrecording %d multipleframes=1 viewwidth=%d viewheight=%d quality=%d",
                      getChannel(), size.w(), size.h(), link.getI(US("quality")));
    else
        std::snprintf(text, sizeof text, "getrecording %d multipleframes=1", getChannel());
    m_remoteRequestId = m_remoteDevice->processRequest(m_responseHandler, dvr::UString::fromUTF8(text), 16, true);
}

// Holds m_remoteMutex while decoding, so stopCapture waits for an answer in progress before it
// deletes the request. All chunks are decoded in order, but only the last picture is shown.
void dvrCamera_viewer::receiveImage(unsigned char* data, unsigned length, unsigned /*id*/)
{
    std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
    if (dvrRecordingChunks::isAccessDenied(data, length)) {
        if (m_remoteDevice != nullptr && m_remoteRequestId != 0)
            m_remoteDevice->deleteRequests(m_remoteRequestId);
        m_remoteRequestId = 0;
        return;
    }
    // The pictures are those of the other recorder's view: they carry the position that view last
    // reported on the link. Without the link (it went) they carry this camera's playback time.
    dvrTime const pictureTime = m_remoteDevice != nullptr ? m_remoteDevice->getServerViewPos() : getTime();
    dvrImage held;
    dvrRecordingChunks::forEachChunk(data, length, [&](dvrRecordingChunks::Chunk const& chunk) {
        dvrMutexLocker locker;
        dvrCodec* const decoder = initDecoderIfNecessary(chunk.codec, chunk.width, chunk.height, &locker);
        // Ends the walk over the chunks; a picture already held is still shown. A chunk that
        // merely fails to decode does not end it.
        if (decoder == nullptr)
            return false;
        dvrImage picture;
        if (decoder->decode(chunk.frame, chunk.frameLength, picture, pictureTime, nullptr, nullptr)) {
            // The chunk's frame length excludes the motion grid, so its bytes are added back to
            // count the size as sent.
            auto const size = static_cast<std::int32_t>(chunk.frameLength + dvrRecordingChunks::MotionBytes);
            dvrCamStatus& status = getStatus();
            status.frameSize.set(size);
            // A moving average: 10000 before and a new size of 20000 give 11000.
            status.averageFrameSize.set(static_cast<std::int32_t>(0.1 * size + 0.9 * status.averageFrameSize.get()));
            status.framesReceived.increment();
            status.bufferLevel.set(0);
            held = picture;
        }
        return true;
    });
    if (!held.isOk())
        return;
    setImage(held);
    getStatus().streamState.set(1);
    notify(DVR_NOTIFY_CHANGED);
}
