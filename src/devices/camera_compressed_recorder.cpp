// The compressed-stream recorder camera: frames into the ring, out to live consumers and into the
// recording store.
#include "devices/camera_compressed_recorder.h"

#include "objects/error.h"
#include "objects/setting_set.h"
#include "store/file_system.h"
#include "users/global_state.h"

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

using dvr::US;

constexpr int s_pushRetries = 100;

// The codec's identifier cut or padded with zero bytes to four characters: "VP8\0", "THEO".
std::array<char, 4> fourCharacterCode(dvrCodec::Type codec)
{
    std::array<char, 4> code{};
    if (char const* const identifier = dvrCodec::getIdentifier(codec))
        std::copy_n(identifier, std::min<std::size_t>(std::strlen(identifier), code.size()), code.begin());
    return code;
}

} // namespace

dvr::Statistic dvrCamera_compressed_recorder::s_skippedFrames(US("Skipped frames"), dvr::UString(), 0);

dvrCamera_compressed_recorder::dvrCamera_compressed_recorder(dvrCore* core, dvrDevice* device)
    : dvrObject(core), dvrCamera_compressed(core, device)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setIn(US("streaming"), 1);
    settings.setVisible(US("skippframes"), true);
}

dvrCamera_compressed_recorder::~dvrCamera_compressed_recorder() = default;

bool dvrCamera_compressed_recorder::bufferAdd(dvrCompressedFrame const* frame)
{
    dvrCompressedFrameHandle copy(new dvrCompressedFrameBuffer);
    try {
        copy->copyFrom(*frame);
    } catch (std::length_error const&) {
        wxLogError("Camera %s: dropped a received frame of %u bytes", getName().getWX(), frame->size);
        return false;
    } catch (std::bad_alloc const&) {
        wxLogError("Camera %s: no memory for a received frame of %u bytes", getName().getWX(), frame->size);
        return false;
    }
    bool const moveRecordPosition = frame->isKeyframe() && skipPFrames() == 0;
    m_ring.add(copy, moveRecordPosition);
    getStatus().frameSize.set(static_cast<std::int32_t>(frame->size));
    return true;
}

std::optional<dvrCompressedFrame> dvrCamera_compressed_recorder::getLastBuffer(long long sequence,
                                                                               std::unique_lock<std::mutex>& lock)
{
    return m_ring.getLastBuffer(sequence, lock);
}

std::optional<dvrCompressedFrame> dvrCamera_compressed_recorder::getLastBuffer(long long sequence,
                                                                               dvrDynamicBuffer<unsigned char>& out)
{
    return m_ring.getLastBuffer(sequence, out);
}

int dvrCamera_compressed_recorder::queueRecord()
{
    // processImage asks first, but the record step is also run for frames passed over undecoded:
    // those of a camera that must not record stay unrecorded.
    if (isPassive() || !recordingAllowed())
        return 0;
    dvrFileSystem* const store = g_filesystem;
    if (store == nullptr) {
        if (!dvr::globalState().isInitializing())
            dvr::systemError(dvrFileSystem::sc_recordingConfigurationError,
                             US("Storage has not been properly set up. Nothing will be recorded."), dvr::UString());
        return 0;
    }
    dvr::resolveSystemError(dvrFileSystem::sc_recordingConfigurationError);

    dvrFileQueueData record;
    record.camera = dvrCameraID(getDeviceID(), getChannel());
    int accepted = 0;
    for (dvrCompressedFrameHandle const& frame : m_ring.takeForRecording()) {
        if (frame->isKeyframe()) {
            record.head.flags = dvrImageHeader::KEY;
            m_writeFailed = false;
        } else {
            record.head.flags = 0;
            if (m_writeFailed)
                continue;
        }
        record.time = frame->timestamp;
        validateCaptureTime(record.time);
        record.head.length = frame->size;
        record.head.width = 0;
        record.head.height = 0;
        std::copy(frame->motion.begin(), frame->motion.end(), record.head.motion.begin());
        record.head.codec = fourCharacterCode(frame->codec);
        record.head.extHeaderSize = 0;
        if (!store->tryPushFile(frame->data, record, s_pushRetries)) {
            wxLogDebug("Couldn't write data - it is now corrupt");
            m_writeFailed = true;
            continue;
        }
        // The store takes frames of no or too large a payload without keeping them.
        if (frame->size != 0 && frame->size <= dvrFileSystem::maxPayload)
            ++accepted;
    }
    return accepted;
}

void dvrCamera_compressed_recorder::stopCapture()
{
    dvrCamera::stopCapture();
    deinitDecoder();
    m_ring.clear();
}
