// The compressed-stream recorder camera: frames into the ring, out to live consumers and into the
// recording store.
#include "devices/camera_compressed_recorder.h"

#include "devices/camera_recording.h"
#include "devices/camera_settings.h"
#include "devices/camera_thread.h"
#include "image/motion_buffer.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "users/global_state.h"

#include <wx/debug.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

using dvr::US;

// Received frames enter m_ring through bufferAdd or bufferAdopt; from there captureImage decodes
// them for pictures and motion, and queueRecord writes them to the store still encoded. To save
// work, predicted frames can be passed over and pictures needed only for motion are decoded
// without the loop filter. m_catchUpPending and m_reducedSinceKeyframe remember those shortcuts,
// so that decodeWith can replay the group of pictures when a proper picture is needed.
// m_lastDecodedSeq marks how far decoding has come in the ring.
constexpr int s_pushRetries = 100;
constexpr std::uint32_t s_largestSide = 16384;
// How long after the last motion every frame is still decoded when "skippframes" is 2.
constexpr std::int64_t s_motionHoldMs = 1000;
constexpr int s_motionMode = 2;
// How long after getPictureToShow was last called new pictures are still decoded in full quality.
constexpr std::int64_t s_shownHoldMs = 2000;

dvr::UString workaroundText(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

// The codec's identifier cut or padded with zero bytes to four characters: "VP8\0", "THEO".
std::array<char, 4> fourCharacterCode(dvrCodec::Type codec)
{
    std::array<char, 4> code{};
    // A null identifier leaves four zero bytes; one of four characters or more fills the code with
    // no terminating zero, so it must not be read as a C string.
    if (char const* const identifier = dvrCodec::getIdentifier(codec))
        std::copy_n(identifier, std::min<std::size_t>(std::strlen(identifier), code.size()), code.begin());
    return code;
}

} // namespace

// Static, so the count is shared by all cameras of this class.
dvr::Statistic dvrCamera_compressed_recorder::s_skippedFrames(US("Skipped frames"), dvr::UString(), 0);

dvrCamera_compressed_recorder::dvrCamera_compressed_recorder(dvrCore* core, dvrDevice* device)
    : dvrObject(core), dvrCamera_compressed(core, device)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setIn(US("streaming"), 1);
    settings.setVisible(US("skippframes"), true);
    dvrSettingSet::Type const checkBox{DVR_CHECKBOX, DVR_VALUE_INT};
    settings.addToGroup(US("grp_workarounds"), US("ignoredecodeerrors"), workaroundText("Ignore decode errors"),
                        workaroundText("Instead of waiting for a new keyframe, keep on decoding images even after one "
                                   "fails. This prevents the video from completely stopping until the next keyframe "
                                   "from every decode error."),
                        checkBox);
    // On by default, so captureImage starts with stopOnError false and goes on to the next frame
    // after a failed decode.
    settings.setIn(US("ignoredecodeerrors"), 1);
    settings.addToGroup(US("grp_workarounds"), US("resetdecoderonkey"), workaroundText("Reset decoder on each keyframe"),
                        workaroundText("This causes some CPU overhead, but might help, if the camera image occasionally "
                                   "turns gray."),
                        checkBox);
}

dvrCamera_compressed_recorder::~dvrCamera_compressed_recorder() = default;

bool dvrCamera_compressed_recorder::bufferAdd(dvrCompressedFrame const* frame)
{
    // The ring gets its own copy, so the caller's frame is free again on return. A frame that is
    // too long or finds no memory is logged and answered with false, and the ring stays as it was.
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
    addToRing(copy);
    return true;
}

bool dvrCamera_compressed_recorder::bufferAdopt(dvrCompressedFrame const& frame, void* block, std::uint32_t capacity)
{
    dvrCompressedFrameHandle held(new dvrCompressedFrameBuffer);
    try {
        // Hands over the caller's block where bufferAdd would copy the payload; otherwise the path
        // into the ring is the same.
        held->adopt(frame, block, capacity);
    } catch (std::length_error const&) {
        wxLogError("Camera %s: dropped a received frame of %u bytes", getName().getWX(), frame.size);
        return false;
    }
    addToRing(held);
    return true;
}

void dvrCamera_compressed_recorder::addToRing(dvrCompressedFrameHandle const& frame)
{
    // True only for a keyframe that arrives while every frame is being decoded. With "skippframes"
    // at 1 or 2 and no focus request held, the ring's record position is not moved from here.
    bool const moveRecordPosition = frame->isKeyframe() && skipPFrames() == 0;
    m_ring.add(frame, moveRecordPosition);
    getStatus().frameSize.set(static_cast<std::int32_t>(frame->size));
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
    if (isPassive() || !viewers().recordingAllowed())
        return 0;
    dvrFileSystem* const store = dvr::runningStore();
    if (store == nullptr) {
        // During start-up a missing store is not reported as an error; the frames stay in the ring
        // because takeForRecording has not been called.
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
        // After a failed write the predicted frames that follow would lack the one they build on,
        // so they are dropped up to the next keyframe. For K P P K with the second frame failing,
        // the third is skipped and 2 is returned. m_writeFailed is a member, so this carries over
        // to the next call.
        if (frame->isKeyframe()) {
            record.head.flags = dvrImageHeader::KEY;
            m_writeFailed = false;
        } else {
            record.head.flags = 0;
            if (m_writeFailed)
                continue;
        }
        record.time = frame->timestamp;
        // Works on the record's copy, so the frame in the ring keeps the timestamp it arrived
        // with.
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

std::unique_ptr<dvrCameraThread> dvrCamera_compressed_recorder::createCaptureThread()
{
    return dvrCameraThread::createExternalWakeup(this);
}

// Answers 0 when the picture changed, 1 when frames were handled without a new picture and 2 when
// there were none.
int dvrCamera_compressed_recorder::captureImage()
{
    dvrFrameRing::Snapshot const snapshot = m_ring.takeAfter(m_lastDecodedSeq);
    if (snapshot.skipped != 0)
        s_skippedFrames += static_cast<long long>(snapshot.skipped);
    dvrImage const before = getImage();
    bool const stopOnError = m_frameSettings.get(ignoreDecodeErrors) == 0;
    dvrFileSystem* const store = dvr::runningStore();
    for (dvrCompressedFrameHandle const& handle : snapshot.frames) {
        dvrCompressedFrame* const frame = &*handle;
        // A keyframe starts a new group of pictures, so the store is told to flush for this camera
        // before the frame is handled, whether or not it is decoded.
        if (store != nullptr && frame->isKeyframe()) {
            dvrTime const time = frame->timestamp;
            store->flushGOP(dvrCameraID(getRecordDeviceID(), getRecordChannel()), &time);
        }
        // Decoding is skipped unless someone needs a resolution other than 0 by 0, or motion must
        // be found in the picture here rather than by an external detector.
        bool const pictureWanted = viewers().getNeededResolution() != dvrResolutionRequest(0, 0) ||
                                   (viewers().motionDetectionRequested() && !hasExternalMotionDetection());
        if (pictureWanted) {
            bool decoded = false;
            // True also covers a predicted frame passed over on purpose. Hence the separate
            // decoded flag: without it, motion detection would run again on the previous picture.
            if (decodeAndQueueImage(frame, stopOnError, &decoded)) {
                m_lastDecodedSeq = frame->sequence;
                if (!hasExternalMotionDetection() && decoded)
                    performMotionDetection(frame);
            } else if (stopOnError) {
                // Going back to sequence 0 and renewing the decoder makes decoding start afresh at
                // the next call; the rest of this snapshot is left alone.
                m_lastDecodedSeq = 0;
                resetDecoder();
                break;
            }
        }
        // An external detector needs no picture, so its level is stored and the frame marked even
        // when nothing was decoded.
        if (hasExternalMotionDetection()) {
            m_motionLevel = externalMotionDetect();
            setFrameMotion(frame);
        }
    }
    dvrImage const after = getImage();
    if (after.isOk() && after != before)
        return 0;
    // Frames handed to decoding that gave no picture are still frames of the stream: the capture
    // thread processes them, so a camera that records continuously goes on recording them.
    return snapshot.frames.empty() ? 2 : 1;
}

int dvrCamera_compressed_recorder::passOverNewest()
{
    std::vector<dvrCompressedFrameHandle> const frames = m_ring.frames();
    if (frames.empty())
        return 2;
    dvrCompressedFrame const& frame = *frames.back();
    if (frame.isKeyframe()) {
        if (dvrFileSystem* const store = dvr::runningStore()) {
            dvrTime const time = frame.timestamp;
            store->flushGOP(dvrCameraID(getRecordDeviceID(), getRecordChannel()), &time);
        }
    }
    // Marking the newest frame as decoded passes over the older waiting ones too, though the
    // statistic rises by just one.
    m_lastDecodedSeq = frame.sequence;
    s_skippedFrames += 1;
    return 1;
}

int dvrCamera_compressed_recorder::motionDetect()
{
    // Only reports the level found earlier by performMotionDetection or the external detector; it
    // analyses no picture itself.
    return m_motionLevel.load();
}

// A true result means the frame is dealt with, decoded or passed over; decoded tells the two
// apart.
bool dvrCamera_compressed_recorder::decodeAndQueueImage(dvrCompressedFrame* frame, bool stopOnError, bool* decoded)
{
    if (decoded != nullptr)
        *decoded = false;
    if (frame->codec < 0 || frame->codec >= dvrCodec::UNKNOWN_CODEC) {
        wxFAIL_MSG("Invalid codec type!");
        return false;
    }
    // The limits are inclusive: a side of 16384 passes and 16385 is refused. Refused frames never
    // reach the decoder.
    if (frame->width > s_largestSide || frame->height > s_largestSide || frame->size == 0 ||
        frame->size > dvrCompressedFrameBuffer::maxPayload || frame->data == nullptr)
        return false;
    // The flag must be raised before initDecoderIfNecessary, which takes it and builds the new
    // decoder for this very keyframe.
    if (frame->isKeyframe() && m_frameSettings.get(resetDecoderOnKey) != 0)
        resetDecoder();
    // Keeps the decoder lock until the method returns, so the decoder cannot be replaced or
    // dropped during the decode.
    dvrMutexLocker locker;
    dvrCodec* const decoder = initDecoderIfNecessary(frame->codec, frame->width, frame->height, &locker);
    if (decoder == nullptr)
        return false;
    if (dvrTime::now().toMilliSeconds() > m_lastMotionTime + s_motionHoldMs) {
        // Declared before the guard and so destroyed after it: the focus request is released once
        // m_motionFocusLock is free. With the last motion at 5000 ms, the request is still held at
        // 6000 and released at 6001.
        dvr::RequestHandle released;
        std::lock_guard<std::mutex> const focusLocker(m_motionFocusLock);
        released = std::move(m_motionFocus);
        m_motionFocus = dvr::RequestHandle();
    }
    if (skipPFrames() != 0 && frame->type >= dvrCompressedFrame::PFRAME) {
        // The decoder now lacks this frame, so the next predicted frame it is given must first be
        // preceded by a replay.
        m_catchUpPending = true;
        // No picture comes of the frame, so processImage may not run for it: it is recorded here
        // while the last motion level holds, when the camera records that motion now.
        if (m_motionLevel.load() != 0 &&
            shouldRecordNow(this, false, motionIsRecorded(this, dvr::service<dvr::CameraSettings>().globalSettings())))
            queueRecord();
        return true;
    }
    bool const ok = decodeWith(*decoder, frame, stopOnError);
    if (decoded != nullptr)
        *decoded = ok;
    return ok;
}

bool dvrCamera_compressed_recorder::decodeImage(dvrCompressedFrame* frame, bool stopOnError)
{
    // Decodes whatever "skippframes" says and without the checks of decodeAndQueueImage, so the
    // caller passes a frame with a valid codec and payload.
    dvrMutexLocker locker;
    dvrCodec* const decoder = initDecoderIfNecessary(frame->codec, frame->width, frame->height, &locker);
    return decoder != nullptr && decodeWith(*decoder, frame, stopOnError);
}

// The caller holds the decoder lock. On failure the shown picture and m_catchUpPending stay as
// they were.
bool dvrCamera_compressed_recorder::decodeWith(dvrCodec& decoder, dvrCompressedFrame* frame, bool stopOnError)
{
    bool const motionOnly = pictureForMotionOnly();
    // A picture that may be shown is decoded in full quality from its keyframe on: a predicted frame
    // after pictures decoded without the deblocking filter first replays its group of pictures.
    if (!motionOnly && m_reducedSinceKeyframe && frame->type >= dvrCompressedFrame::PFRAME)
        m_catchUpPending = true;
    decoder.setLoopFilter(!motionOnly);
    // Feeds the decoder the frames from the newest keyframe up to this one and throws their
    // pictures away. If keyframe 10 was decoded and 11 and 12 were passed over, frame 13 makes it
    // decode 10, 11 and 12 again first. A keyframe needs no replay.
    if (frame->type >= dvrCompressedFrame::PFRAME && m_catchUpPending) {
        dvrImage scratch;
        for (dvrCompressedFrameHandle const& earlier : m_ring.fromNewestKeyframe()) {
            if (earlier->sequence == frame->sequence)
                break;
            bool const ok = decoder.decode(earlier->data, earlier->size, scratch, frame->timestamp, nullptr, nullptr);
            if (!ok && stopOnError)
                break;
        }
        // The whole group has now been decoded with the present filter setting, so earlier reduced
        // pictures no longer count.
        m_reducedSinceKeyframe = motionOnly;
    }
    dvrImage picture;
    bool keyframe = false;
    if (!decoder.decode(frame->data, frame->size, picture, frame->timestamp, nullptr, &keyframe))
        return false;
    // A predicted frame inherits the lower quality of the pictures it builds on; only a keyframe
    // decoded with the filter, or the replay above, clears the mark.
    m_reducedSinceKeyframe = motionOnly || (!keyframe && m_reducedSinceKeyframe);
    {
        // Picture, sequence and quality mark change together under the lock, so getPictureToShow
        // never pairs one picture with another's sequence.
        std::lock_guard<std::mutex> const locker(m_pictureLock);
        setImage(picture);
        m_pictureSequence = frame->sequence;
        m_pictureReduced = m_reducedSinceKeyframe;
    }
    m_catchUpPending = false;
    // The decoder has found out what the sender did not say; storing it in the ring lets later
    // steps tell keyframes from predicted frames.
    if (frame->type == dvrCompressedFrame::UNKNOWN)
        m_ring.setType(*frame, keyframe ? dvrCompressedFrame::IFRAME : dvrCompressedFrame::PFRAME);
    return true;
}

bool dvrCamera_compressed_recorder::pictureForMotionOnly() const
{
    // Every condition must hold, since reduced pictures may reach no viewer. A picture asked for
    // at 10000 ms keeps this false until 12000.
    return !isPassive() && !hasExternalMotionDetection() && viewers().motionDetectionRequested() &&
           viewers().getNeededResolution() == dvrResolutionRequest(0, 0) &&
           dvrTime::now().toMilliSeconds() >= m_shownUntil.load();
}

dvrImage dvrCamera_compressed_recorder::getPictureToShow() const
{
    // Set first, so that the capture thread turns to full quality for the following frames while
    // this call deals with the present one.
    m_shownUntil = dvrTime::now().toMilliSeconds() + s_shownHoldMs;
    dvrImage picture;
    std::int64_t sequence = 0;
    bool reduced = false;
    {
        std::lock_guard<std::mutex> const locker(m_pictureLock);
        picture = dvrCamera::getImage();
        sequence = m_pictureSequence;
        reduced = m_pictureReduced;
    }
    // A camera that shows another stream's picture (a secondary stream) answers that one.
    dvrImage const shown = getImage();
    if (!reduced || shown != picture)
        return shown;
    // Decoded after m_pictureLock is released, so the capture thread can go on publishing
    // pictures. If the frames are no longer in the ring, the reduced picture is shown.
    dvrImage full = decodeInFullQuality(sequence);
    return full.isOk() ? full : picture;
}

dvrImage dvrCamera_compressed_recorder::decodeInFullQuality(std::int64_t sequence) const
{
    // The handles keep the frames alive even if the ring drops them during decoding.
    std::vector<dvrCompressedFrameHandle> const frames = m_ring.frames();
    auto const last = std::find_if(frames.begin(), frames.end(), [sequence](dvrCompressedFrameHandle const& frame) {
        return frame->sequence == sequence;
    });
    if (last == frames.end())
        return {};
    auto first = last;
    // Walks back to the keyframe the wanted frame depends on: for sequence 42 with its keyframe at
    // 40, frames 40, 41 and 42 are decoded. Without a keyframe in the ring the result is an empty
    // picture.
    while (first != frames.begin() && !(*first)->isKeyframe())
        --first;
    if (!(*first)->isKeyframe())
        return {};
    // A decoder of its own leaves the stream's decoder, its state and its lock untouched.
    std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, (*first)->codec);
    if (decoder == nullptr || !decoder->init((*first)->width, (*first)->height))
        return {};
    dvrImage picture;
    bool decoded = false;
    // Only the last result counts: an earlier failure is passed over if the wanted frame itself
    // decodes.
    for (auto it = first; it != last + 1; ++it)
        decoded = decoder->decode((*it)->data, (*it)->size, picture, (*last)->timestamp, nullptr, nullptr);
    return decoded ? picture : dvrImage();
}

int dvrCamera_compressed_recorder::performMotionDetection(dvrCompressedFrame* frame)
{
    // When this is skipped, the earlier level stays and is what gets returned.
    if (!isPassive() && viewers().motionDetectionRequested()) {
        m_motionLevel = dvrCamera::motionDetect();
        setFrameMotion(frame);
    }
    int const level = m_motionLevel.load();
    if (level == 0)
        return 0;
    m_lastMotionTime = dvrTime::now().toMilliSeconds();
    // With "skippframes" at 2, motion requests focus, which makes skipPFrames answer 0, so all
    // frames are decoded. decodeAndQueueImage gives the request back once motion has been absent
    // for longer than s_motionHoldMs.
    if (skipPFrames() == s_motionMode) {
        std::lock_guard<std::mutex> const focusLocker(m_motionFocusLock);
        if (!m_motionFocus.active())
            m_motionFocus = viewers().requestFocus();
    }
    return level;
}

void dvrCamera_compressed_recorder::setFrameMotion(dvrCompressedFrame* frame)
{
    dvrMotion const motion = this->motion().getMotion();
    // Written through the ring because the frame is shared with its other users; null is passed
    // when there is no motion result.
    m_ring.setMotion(*frame, motion ? motion->getPacked() : nullptr);
}

void dvrCamera_compressed_recorder::stopCapture()
{
    // The base ends the capture thread and waits for it, so it must come first: afterwards that
    // thread can no longer be using the decoder or the ring.
    dvrCamera::stopCapture();
    deinitDecoder();
    m_ring.clear();
}
