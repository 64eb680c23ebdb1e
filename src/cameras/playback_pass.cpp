// The playback camera's thread: one pass per wake-up reads the frame data from the nearest keyframe
// up to the playback time, decodes what was not shown yet and plays the audio under that time.
#include "cameras/buffer_filler.h"
#include "cameras/playback_camera.h"

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "codecs/codec.h"
#include "objects/core_services.h"
#include "objects/main_loop.h"
#include "runtime/mutex.h"
#include "runtime/thread_name.h"

#include <wx/log.h>

#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <set>
#include <string>

using dvr::US;

namespace {

// Capacity (bytes) a new read buffer starts with.
constexpr unsigned s_readBufferStart = 1024;

// One read in flight: the row's data and what the reader wrote.
struct PendingRead {
    dvrCamera_viewer::DataHandle data;
    std::vector<dvrCamera_viewer::Data::Frame> frames;
    bool valid = false;
    bool loaded = false;
    bool covered = false;
};

// The reader gets raw addresses of the fields in pending, so pending must stay at the same address
// until readFrames has returned.
dvrRecordSource::FrameReader readerFor(dvrDataIndex const& row, PendingRead& pending)
{
    dvrRecordSource::FrameReader reader;
    reader.partition = row.mountpoint;
    reader.file = row.page;
    reader.offset = row.pointer;
    reader.timeMs = row.t.toMilliSeconds();
    reader.frames = &pending.frames;
    reader.ok = &pending.valid;
    reader.read = &pending.loaded;
    reader.covered = &pending.covered;
    return reader;
}

dvrCodec::Type codecOf(dvrImageHeader const& header)
{
    return dvrCodec::getType(std::string(header.codec.data(), header.codec.size()));
}

} // namespace

// Each post on m_wakeUp allows one pass, which takes the playback time once so that picture and
// sound are chosen for the same moment. An exception is logged and ends the thread, not just the
// pass.
void dvrCamera_viewer::playbackLoop()
{
    SetThreadName("virtual void* dvrCamera_viewer::Entry()");
    dvr::LoginState::current() = m_loginState;
    PlaybackState state;
    try {
        // One audio source for the camera's life, whichever of its threads plays.
        if (!m_audioReserved) {
            m_audioSource = dvr::localAudio().reserveAudioSource();
            m_audioReserved = true;
        }
        state.audioSource = m_audioSource;
        while (!m_stopRequested.load()) {
            // The picture age follows the interface's refresh ticks once there is an interface.
            if (!m_observingTicks) {
                // The notifier is null until there is an interface, so this is tried again before
                // each wait until it succeeds once.
                if (dvrNotifier* const tick = dvr::mainLoop().interfaceNotifier()) {
                    tick->addObserver(this, DVR_NOTIFY_REFRESH);
                    m_observingTicks = true;
                }
            }
            m_wakeUp.wait();
            // The stop may have been requested while the thread slept, so the flag is tested again
            // before any work is done.
            if (m_stopRequested.load())
                break;
            // A resting camera needs no thread; the end of the rest starts a new one.
            if (resting() && leaveForRest())
                return;
            // The wake-up is used up without a pass here; the thread then sleeps until the next
            // post.
            if (!isCapturing() || isBuffering() || !dvr::loginHasRights(US("c_rec")))
                continue;
            dvrTime const t = getTime();
            bool const picture = videoStep(state, t);
            audioStep(state, t);
            if (picture)
                notify(DVR_NOTIFY_CHANGED);
        }
    } catch (std::exception const& error) {
        wxLogError("The playback thread of %s ended: %s", getName().getWX(), error.what());
    }
}

// The rows from the key row up to (excluding) end that were not read yet are read in one call into
// one new buffer; rows whose offset lies inside a block already read are marked covered instead.
void dvrCamera_viewer::readRows(Entries::const_iterator key, Entries::const_iterator end)
{
    // Offsets only mean something within one page file, so they are collected per mountpoint and
    // page.
    std::map<std::pair<char, std::int32_t>, std::set<std::uint32_t>> coveredOffsets;
    // A deque keeps its elements in place on push_back. The readers point into these elements,
    // which a growing vector would move.
    std::deque<PendingRead> pending;
    std::vector<dvrRecordSource::FrameReader> readers;
    dvrSharedObject<dvrDynamicBuffer<unsigned char>> buffer;
    for (auto row = key; row != end; ++row) {
        Data& data = *row->second;
        std::set<std::uint32_t>& offsets = coveredOffsets[{row->first.mountpoint, row->first.page}];
        if (offsets.count(row->first.pointer) != 0)
            data.setCovered();
        if (data.loaded() || data.covered()) {
            std::uint32_t offset = row->first.pointer;
            // Adds up the record lengths to find where each frame of this row starts. A row at
            // offset 1000 with records of 300 and 200 bytes enters 1000 and 1300, so a later row
            // at 1300 in the same page is marked covered and not read again.
            for (Data::Frame const& frame : data.frames()) {
                offsets.insert(offset);
                offset += frame.recordLength;
            }
            continue;
        }
        if (!buffer)
            buffer.attach(new dvrDynamicBuffer<unsigned char>(s_readBufferStart));
        pending.push_back({row->second, {}, false, false, false});
        readers.push_back(readerFor(row->first, pending.back()));
    }
    if (readers.empty())
        return;
    // A local read that could not open some page file still handled every reader it marked loaded;
    // a remote read that failed is tried again.
    if (!m_source.readFrames(buffer, readers, this) && !m_source.isLocal())
        return;
    // All rows read in this call share the one buffer. A row not marked loaded keeps its state and
    // is put in the list again by a later pass.
    for (PendingRead& read : pending)
        if (read.loaded)
            read.data->setRead(read.valid, std::move(read.frames), buffer);
}

// Works in three stages: find a key row and read from there, merge its frames into the sequence
// kept between passes, then decode from the frame shown last up to t. Returns true only when a new
// picture was set.
bool dvrCamera_viewer::videoStep(PlaybackState& state, dvrTime const& t)
{
    // The handle has to live to the end of the step, because entries and the row iterators below
    // refer to what it holds.
    IndexBufferHandle const bufferHandle = getIndexBuffer(dvr::VIDEO, 0);
    Entries const& entries = *bufferHandle->entries;
    // Every return below goes through this, so m_processedTime advances to t even when there was
    // nothing to show.
    auto const finish = [this, &t](bool picture) {
        std::lock_guard<std::mutex> const lock(m_timeLock);
        m_processedTime = t;
        return picture;
    };
    auto const it = firstEntryAfter(entries, t);
    if (it == entries.begin())
        return finish(false);

    // The key row: the nearest row before the playback time whose frames start with a keyframe. A
    // stream of MxPG rows is decoded from the buffer's first row.
    auto from = std::prev(it);
    if (from->first.codec && *from->first.codec == dvrCodec::MXPG)
        from = entries.begin();
    Entries::const_iterator key;
    // The keyframe time is asked twice: before the read to choose a row, and after it to confirm
    // the choice. If the row turns out to have no keyframe, the search goes on from the row before
    // it.
    for (;;) {
        key = from;
        for (;;) {
            // A keyframe later than t cannot start the decoding. With t at 10.5, a row whose first
            // keyframe is at 10.8 is passed over for an earlier one.
            std::optional<dvrTime> const keyTime = keyframeTimeOf(*key);
            if (keyTime && *keyTime <= t)
                break;
            if (key == entries.begin())
                return finish(false);
            --key;
        }
        readRows(key, it);
        if (keyframeTimeOf(*key))
            break;
        if (key == entries.begin())
            return finish(false);
        from = std::prev(key);
    }

    // The decode sequence: every frame from the key row's first keyframe on, by capture time.
    auto& sequence = state.sequence;
    // A sequence that starts in another row belongs to a different key row, and its frames are of
    // no use for this one.
    if (!sequence.empty() && sequence.begin()->second.operator->() != key->second.operator->())
        sequence.clear();
    auto position = sequence.begin();
    bool started = false;
    for (auto row = key; row != it; ++row) {
        for (Data::Frame const& frame : row->second->frames()) {
            if (!started && !frame.isKey())
                continue;
            started = true;
            dvrTime const time = frame.captureTime();
            auto const insertAt = sequence.lower_bound(time);
            // Drops old elements lying between the frame merged last and this one, as the rows no
            // longer contain them. With 1, 2, 3 in the sequence and frames 1 and 3 in the rows,
            // merging 3 erases 2.
            while (position != sequence.end() && position != insertAt && position->first < time)
                position = sequence.erase(position);
            position = std::next(sequence.insert_or_assign(time, row->second).first);
        }
    }

    // Decoding goes on after the frame shown last when it is still in the sequence.
    auto const until = sequence.upper_bound(t);
    auto start = sequence.begin();
    // With frames at 1, 2, 3 and 4, frame 2 shown last and t at 3.5, only frame 3 is decoded.
    // After a jump back behind the frame shown last, decoding starts at the first keyframe again.
    if (state.lastShown) {
        auto const shown = sequence.find(*state.lastShown);
        if (shown != sequence.end() && shown->first <= t)
            start = std::next(shown);
    }
    if (start == until)
        return finish(false);

    dvrImage picture;
    dvrMotion motion;
    bool decoded = false;
    for (auto element = start; element != until; ++element) {
        Data& data = *element->second;
        // Stops rather than skips, since the following frames may build on the one that cannot be
        // decoded. The same holds for the checks below.
        if (!data.valid())
            break;
        std::vector<Data::Frame> const frames = data.frames();
        auto const frame = std::find_if(frames.begin(), frames.end(), [&element](Data::Frame const& candidate) {
            return candidate.captureTime() == element->first;
        });
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const bytes = data.buffer();
        if (frame == frames.end() || !bytes || frame->payloadPosition() + frame->header.length > bytes->getSize())
            break;
        bool failed = false;
        {
            // The inner scope destroys the locker before the failure handling below, so
            // deinitDecoder runs without it.
            dvrMutexLocker locker;
            dvrCodec* const decoder =
                initDecoderIfNecessary(codecOf(frame->header), frame->header.width, frame->header.height, &locker);
            if (decoder == nullptr)
                break;
            // Skipped frames leave lastShown alone, so it stays at the last frame that gave a
            // picture.
            if (skipPFrames() == 1 && !frame->isKey())
                continue;
            dvrImage out;
            unsigned consumed = 0;
            if (decoder->decode(bytes->getBuffer() + frame->payloadPosition(), frame->header.length, out,
                                element->first, &consumed, nullptr)) {
                state.lastShown = element->first;
                picture = out;
                motion = dvrMotion(new dvrMotionBuffer(frame->header.motion.data(), true));
                decoded = true;
            } else {
                // No picture is only a failure when the decoder took no bytes either. If it
                // consumed some, the loop goes on with the next frame.
                failed = consumed == 0;
            }
        }
        // The row is marked invalid so that it is not decoded again, and the decoder is given up
        // with whatever state it had. A picture decoded earlier in this pass is still shown.
        if (failed) {
            data.invalidate();
            invalidateUselessData(entries);
            deinitDecoder();
            break;
        }
    }

    if (decoded) {
        // Only the last picture decoded is set; the ones before it were needed just to get there.
        getStatus().bufferLevel.set(0);
        setImage(picture);
        // The recorded grid of the frame shown stands for motion detection, which playback runs none of.
        setMotion(motion);
    } else if ((sequence.upper_bound(t) == sequence.end() && it == entries.end()) || !state.lastShown ||
               *state.lastShown < entries.begin()->first.t || *state.lastShown > t) {
        // Reached when nothing was decoded and either no frame or row follows t, nothing has been
        // shown yet, or the frame shown last lies before the first row or after t.
        if (m_filler)
            m_filler->resume(true);
    }
    return finish(decoded);
}

// Finds the row before t, reads it if necessary and sets frame to the index of the frame sounding
// at t. The index equals the number of frames when none does, and frame stays untouched when an
// empty handle is returned, so callers must check both.
dvrCamera_viewer::DataHandle dvrCamera_viewer::getAudio(std::optional<std::size_t>& frame, dvrTime t, unsigned track,
                                                        dvrAbortChecker* abort)
{
    std::lock_guard<std::mutex> const lock(m_audioMutex);
    if (track >= AudioBuffers)
        return {};
    if (!t.isValid())
        t = getTime();
    IndexBufferHandle const bufferHandle = getIndexBuffer(dvr::AUDIO, track);
    Entries const& entries = *bufferHandle->entries;
    auto const after = firstEntryAfter(entries, t);
    if (after == entries.begin())
        return {};
    auto const row = std::prev(after);
    DataHandle const data = row->second;
    if (!data->loaded() && !data->covered()) {
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(
            new dvrDynamicBuffer<unsigned char>(s_readBufferStart));
        PendingRead read{data, {}, false, false, false};
        bool const answered = m_source.readFrames(buffer, {readerFor(row->first, read)}, abort);
        if ((answered || m_source.isLocal()) && read.loaded)
            data->setRead(read.valid, std::move(read.frames), buffer);
    }
    std::vector<Data::Frame> const frames = data->frames();
    std::size_t index = 0;
    for (; index < frames.size(); ++index) {
        boost::optional<std::int64_t> const playMs = frames[index].header.getAudioPlayTimeMs();
        if (!playMs)
            continue;
        dvrTime const start = frames[index].captureTime();
        // The end is exclusive: a frame at 10.0 lasting 500 ms matches up to, but not including,
        // 10.5.
        if (start <= t && t < start + dvrTime::convertMillis(*playMs))
            break;
    }
    frame = index;
    return data;
}

void dvrCamera_viewer::audioStep(PlaybackState& state, dvrTime const& t)
{
    for (unsigned track = 0; track < AudioBuffers; ++track) {
        std::optional<std::size_t> index;
        DataHandle const data = getAudio(index, t, track, this);
        if (!data || !data->valid() || !data->loaded() || !audio().getExclusiveAudio())
            continue;
        std::vector<Data::Frame> const frames = data->frames();
        dvrSharedObject<dvrDynamicBuffer<unsigned char>> const bytes = data->buffer();
        if (!index || *index >= frames.size() || !bytes)
            continue;
        Data::Frame const& frame = frames[*index];
        dvrTime const frameTime = frame.captureTime();
        dvrTime const now = dvrTime::now();
        // Both values are updated before the format and dragging checks below, so a frame dropped
        // there also counts as output for this interval.
        if (frameTime == m_lastAudioFrameTime[track] && now - m_lastAudioOutputTime[track] <= dvrTime(1, 0))
            continue;
        m_lastAudioFrameTime[track] = frameTime;
        m_lastAudioOutputTime[track] = now;
        std::optional<audio::AudioClip::Encoding> const encoding =
            audio::AudioClip::parseFormat(frame.header.codec.data());
        if (!encoding || m_dragging.load())
            continue;
        PlaybackState::AudioPlay& play = state.audio[track];
        // Keeps a clip longer than the interval above from being started again while it still
        // sounds.
        if (play.played && play.frame.tv_sec == frame.extendedHeader.timestamp.tv_sec &&
            play.frame.tv_usec == frame.extendedHeader.timestamp.tv_usec && play.clipEnd > now)
            continue;
        if (state.audioSource < 0 || frame.payloadPosition() + frame.header.length > bytes->getSize())
            continue;
        // In audio frames the header's width field carries the sample rate.
        int const rate = static_cast<int>(frame.header.width);
        audio::AudioClip const clip(*encoding, bytes->getBuffer() + frame.payloadPosition(), frame.header.length, rate);
        dvr::localAudio().outputAudio(state.audioSource + static_cast<int>(track), m_speed.load(), clip, rate);
        play.played = true;
        play.frame = frame.extendedHeader.timestamp;
        // A clip of size 4000 at rate 8000 ends 500 ms from now. A rate of zero would divide by
        // zero, so the clip then counts as ended at once.
        play.clipEnd = now + dvrTime::convertMillis(rate > 0 ? std::int64_t{clip.size()} * 1000 / rate : 0);
    }
}
