// The playback camera: its construction from the live camera, the view's operations, the playback
// thread's video step and the helpers over index buffers.
#include "cameras/playback_camera.h"

#include "audio/local_audio.h"
#include "cameras/buffer_filler.h"
#include "codecs/codec.h"
#include "devices/device_services.h"
#include "devices/peripheral_factory.h"
#include "link/device_client.h"
#include "objects/core_services.h"
#include "objects/response_handler.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <set>
#include <string>

using dvr::US;
using dvr::UString;

namespace {

// One millisecond, the smallest step between two playback times here; adding or subtracting it
// turns "at t" into "just after t" or "just before t".
dvrTime const viewerMs(0, 1);

// The network states of the status record that the playback camera writes.
constexpr std::int32_t s_playbackShowing = 1;
constexpr std::int32_t s_playbackBuffering = 6;

// A picture this close to the playback time (ms, either side) counts as current.
constexpr std::int64_t s_currentPictureMs = 30'000;
// The picture age grows by one per this many ms between refresh ticks.
constexpr std::int64_t s_pictureAgeStepMs = 8;
// Equals the largest value of the std::uint8_t the age is stored in, so the clamp in agePicture
// also keeps its narrowing cast from wrapping.
constexpr std::int64_t s_pictureAgeMax = 255;

} // namespace

// Data

bool dvrCamera_viewer::Data::valid() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_valid;
}

bool dvrCamera_viewer::Data::loaded() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_loaded;
}

bool dvrCamera_viewer::Data::covered() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_covered;
}

// Returns a copy, so a caller can walk the frames while setRead on another thread replaces them.
std::vector<dvrCamera_viewer::Data::Frame> dvrCamera_viewer::Data::frames() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_frames;
}

dvrSharedObject<dvrDynamicBuffer<unsigned char>> dvrCamera_viewer::Data::buffer() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_buffer;
}

// Validity and frames are read under one lock, so both belong to the same read. After invalidate
// the frames are still there, but this answers none.
std::optional<dvrTime> dvrCamera_viewer::Data::firstKeyTime() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    if (!m_valid)
        return std::nullopt;
    for (Frame const& frame : m_frames)
        if (frame.isKey())
            return frame.captureTime();
    return std::nullopt;
}

// One-way: no method of Data clears the mark, and invalidateUselessData passes over rows that
// carry it.
void dvrCamera_viewer::Data::setCovered()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    m_covered = true;
}

// A failed read (valid false) also counts as loaded. From then on keyframeTimeOf judges the row by
// its frames and validity and no longer by its index flags.
void dvrCamera_viewer::Data::setRead(bool valid, std::vector<Frame> frames,
                                     dvrSharedObject<dvrDynamicBuffer<unsigned char>> buffer)
{
    std::lock_guard<std::mutex> const lock(m_lock);
    m_loaded = true;
    m_valid = valid;
    m_frames = std::move(frames);
    m_buffer = buffer;
}

// Keeps the loaded mark and the frame list, so neighbourTimes still finds the frame times for
// stepping although the bytes are gone.
void dvrCamera_viewer::Data::invalidate()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    m_valid = false;
    m_buffer = {};
}

// Construction and destruction

dvrCamera_viewer::dvrCamera_viewer(dvrRecordSource const& source, dvrCameraID const& viewerId,
                                   dvrCameraID const& recordedId)
    : dvrObject(dvr::deviceServices().core()), dvrCamera_compressed(dvr::deviceServices().core(), nullptr),
      m_source(source), m_viewerId(viewerId), m_recordedId(recordedId), m_loginState(dvr::LoginState::current())
{
    viewers().setRecordingAllowed(false);
    // A playback camera is an object of its own, never the live camera's settings under another name.
    setUUID(generateUUID());
    // The handles get empty buffers at once because readers such as updateBufferingStatus
    // dereference them without a null check, possibly before the filler has published anything.
    for (IndexBufferHandle& buffer : m_videoBuffers)
        buffer.attach(new IndexBuffer);
    for (IndexBufferHandle& buffer : m_audioBuffers)
        buffer.attach(new IndexBuffer);
    // Has to come before the test of m_remoteMode below: this is where the mode is decided, and
    // with it whether a filler and threads exist at all.
    findLiveCamera();
    // Connected first and then called once by hand: the call picks up the state as it is now, and
    // a change from here on arrives through the signal, so none falls between the two.
    s_exclusiveAudioChangeSignal.connect(m_exclusiveAudioSlot);
    onExclusiveAudioChanged();
    m_restRequests.changed.connect(m_restSlot);
    m_responseHandler.attach(new dvrResponseHandlerAdapter<dvrCamera_viewer>(this, &dvrCamera_viewer::receiveImage));
    init();
    // In remote mode m_filler stays null for the camera's whole life, which is why each use of it
    // elsewhere is guarded.
    if (m_remoteMode)
        return;
    m_filler = std::make_unique<dvrBufferFiller>(this);
    startThreads();
}

dvrCamera_viewer::~dvrCamera_viewer()
{
    deinit();
    stopThreads();
    // Observers (the response handler among them) let go of the camera before any of it goes.
    notify(DVR_NOTIFY_DESTROYED);
    {
        // The request is deleted only while the link still exists; receiveNotify has set the
        // pointer to null if the link was destroyed first.
        std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
        if (m_remoteDevice != nullptr && m_remoteRequestId != 0)
            m_remoteDevice->deleteRequests(m_remoteRequestId);
        m_remoteRequestId = 0;
    }
    // Both slots are cut off before the handles they manage are released below; otherwise a late
    // signal could make followRest or onExclusiveAudioChanged take a new request during
    // destruction.
    m_exclusiveAudioSlot.disconnectAll(dvr::WaitMode::Wait);
    m_restSlot.disconnectAll(dvr::WaitMode::Wait);
    {
        std::lock_guard<std::mutex> const lock(m_restLock);
        m_restStop.reset();
    }
    detachNotifiers();
    std::lock_guard<std::mutex> const lock(m_ownAudioLock);
    m_ownAudioRequest.reset();
}

void dvrCamera_viewer::stopThreads()
{
    {
        // The flag is set under the lock that startThreads holds while it tests the flag and
        // assigns m_thread. A start therefore either finished before this point, and its thread is
        // joined below, or sees the flag and starts nothing.
        std::lock_guard<std::mutex> const lock(m_threadsLock);
        m_stopRequested = true;
    }
    // Wakes a playback thread that is sleeping in m_wakeUp; without the post the join below could
    // wait for good.
    m_wakeUp.post();
    // Without m_threadsLock, which a thread leaving for a rest takes; no start assigns m_thread now.
    if (m_thread.joinable())
        m_thread.join();
    if (m_filler)
        m_filler->stop();
}

// Can be called repeatedly: m_playbackRunning lets a second call pass without a second thread, and
// a camera that is ending starts none. Both the constructor and followRest come through here.
void dvrCamera_viewer::startThreads()
{
    if (m_remoteMode)
        return;
    {
        std::lock_guard<std::mutex> const lock(m_threadsLock);
        // m_thread can still be joinable although no thread counts as running, namely after
        // leaveForRest. It must be joined first, since assigning to a joinable std::thread
        // terminates the program.
        if (!m_playbackRunning && !m_stopRequested.load()) {
            // A thread that left for a rest is past its last use of the lock: the join is short.
            if (m_thread.joinable())
                m_thread.join();
            m_playbackRunning = true;
            m_thread = std::thread([this] { playbackLoop(); });
        }
    }
    if (m_filler)
        m_filler->start();
}

// Deciding to leave and clearing m_playbackRunning happen under the lock startThreads uses, so the
// end of a rest can't be lost. If the rest ends before the test, the thread stays; if it ends
// after, startThreads finds the flag cleared and makes a new thread. During a stop this returns
// false and leaves m_playbackRunning set.
bool dvrCamera_viewer::leaveForRest()
{
    std::lock_guard<std::mutex> const lock(m_threadsLock);
    if (!resting() || m_stopRequested.load())
        return false;
    m_playbackRunning = false;
    return true;
}

UString dvrCamera_viewer::getType() const
{
    return US("viewercam");
}

PeripheralFactory<dvrDevice> const* dvrCamera_viewer::getDeviceType() const
{
    // Built on the first call and shared by all playback cameras, so the returned pointer stays
    // valid after a single camera is gone.
    static PeripheralFactory<dvrDevice> const record(-1, "viewer", "Recording viewer", nullptr, nullptr, nullptr,
                                                     dvr::Cameraness::IsCamera, dvr::DeviceCategory::Service);
    return &record;
}

// Searches the core's objects on each call and caches nothing, so a live camera that is added or
// removed later is noticed. Callers must expect an empty handle.
dvrSharedObject<dvrCamera> dvrCamera_viewer::liveCamera() const
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
        // This camera reports the same device id and channel as the live one, so it has to be
        // excluded or it could find itself.
        if (camera && camera.operator->() != this && camera->getDeviceID() == m_viewerId.device &&
            camera->getChannel() == m_viewerId.channel)
            return camera;
    }
    return {};
}

void dvrCamera_viewer::findLiveCamera()
{
    dvrSettingSet& own = *getSettingSet();
    dvrSharedObject<dvrCamera> const live = liveCamera();
    if (!live) {
        // Without a live camera the name is made from the id, with the device in hexadecimal:
        // device 26, channel 2 gives "device 1A, channel 2".
        char name[64];
        std::snprintf(name, sizeof name, "device %X, channel %d", static_cast<unsigned>(m_viewerId.device),
                      m_viewerId.channel);
        own.setSn(US("name"), UString::fromUTF8(name));
        return;
    }
    dvrSettingSet* const settings = live->getSettingSet();
    own.setSn(US("name"), live->getLabel());
    own.setIn(US("camaspect"), settings->getI(US("camaspect")));
    // From here on receiveNotify hears of changes to the live camera's settings; the loop below
    // copies only their present values.
    settings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    if (dvrDevice_client* const link = recompressingLink(*live)) {
        std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
        m_remoteMode = true;
        m_remoteDevice = link;
        // Lets receiveNotify clear m_remoteDevice when the link is destroyed, so the raw pointer
        // isn't used afterwards.
        link->addObserver(this, DVR_NOTIFY_DESTROYED);
    }
    // Copies just the settings that are flagged for playback and that this camera has too; values
    // other than integers and strings are left alone.
    for (unsigned index = 0; index < settings->getCount(); ++index) {
        std::shared_ptr<dvrSetting const> const setting = settings->get(index);
        if (!setting || (settings->getFlags(index) & DVR_SETTING_REALTIME) == 0 || !own.has(setting->name()))
            continue;
        if (setting->value_type == DVR_VALUE_INT)
            own.setI(setting->name(), setting->getI());
        else if (setting->value_type == DVR_VALUE_STRING)
            own.setS(setting->name(), setting->getS());
    }
}

bool dvrCamera_viewer::hasAudio() const
{
    dvrSharedObject<dvrCamera> const live = liveCamera();
    return !live || live->hasAudio();
}

int dvrCamera_viewer::skipPFrames() const
{
    dvrSharedObject<dvrCamera_compressed> const live = liveCamera().dynamicCast<dvrCamera_compressed>();
    return live ? live->skipPFrames() : 0;
}

void dvrCamera_viewer::handleCommand(dvrCommand const& command)
{
    UString const& name = command.param[2];
    // Five parameters are needed because the value is read from param[4]. A command with fewer, or
    // for an unflagged setting, goes straight to the base class.
    if (command.params >= 5 && (getSettingSet()->getFlags(name) & DVR_SETTING_REALTIME) != 0) {
        if (dvrSharedObject<dvrCamera> const live = liveCamera()) {
            dvrSettingSet& settings = *live->getSettingSet();
            if (command.isType(US("int"))) {
                int const value = std::atoi(command.param[4].getUTF8().c_str());
                // Writing only on a difference avoids a needless change notification, which would
                // come back to this camera as an observer of the live settings.
                if (settings.getI(name) != value)
                    settings.setI(name, value);
            } else if (command.isType(US("string")) && settings.getS(name) != command.param[4]) {
                settings.setS(name, command.param[4]);
            }
        }
    }
    dvrCamera::handleCommand(command);
}

void dvrCamera_viewer::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrCamera_compressed::receiveNotify(notifier, flag, data);
    if (flag == DVR_NOTIFY_DESTROYED) {
        std::lock_guard<std::recursive_mutex> const lock(m_remoteMutex);
        // Only the address is compared; the notifier is being destroyed and isn't called.
        if (notifier == static_cast<dvrNotifier*>(m_remoteDevice))
            m_remoteDevice = nullptr;
        return;
    }
    if (flag == DVR_NOTIFY_REFRESH) {
        agePicture();
        return;
    }
    // A null data pointer, or data of another kind, gives null here and is dropped by the next
    // test. That test also drops changes of the camera's own settings, which would otherwise be
    // written back to themselves.
    auto const* const change = dynamic_cast<dvrChangedSetting const*>(data);
    if (flag != DVR_NOTIFY_SETTING_CHANGE || change == nullptr || notifier == getSettingSet())
        return;
    std::string const& name = change->getName().getUTF8();
    if (name != "rt_flipH" && name != "rt_flipV" && name != "skippframes")
        return;
    dvrSettingSet& own = *getSettingSet();
    // Just one of the two values is written for a notification, the integer first, and only when
    // it differs from the present one.
    if ((change->getChanges() & dvrChangedSetting::IVALUE) != 0 && own.getI(change->getName()) != change->getI())
        own.setI(change->getName(), change->getI());
    else if ((change->getChanges() & dvrChangedSetting::SVALUE) != 0 && own.getS(change->getName()) != change->getS())
        own.setS(change->getName(), change->getS());
}

// Both ends of the tolerance count: for a playback time of 12:00:00.000 a picture from
// 11:59:30.000 is still current, one from 11:59:29.999 is not. A picture without a time is not
// current.
bool dvrCamera_viewer::showsPlaybackTime() const
{
    dvrImage const picture = getImage();
    std::optional<dvrTime> const shown = picture.isOk() ? picture.getTime() : std::nullopt;
    if (!shown)
        return false;
    std::int64_t const offset = shown->toMilliSeconds() - getTime().toMilliSeconds();
    return offset >= -s_currentPictureMs && offset <= s_currentPictureMs;
}

// Runs on refresh ticks. The early return for a current picture leaves m_lastPictureTick as it
// was, so that value may be very old when the age starts to grow again.
void dvrCamera_viewer::agePicture()
{
    dvr::Guarded<std::uint8_t>& age = getStatus().bufferLevel;
    if (showsPlaybackTime()) {
        age.set(0);
        return;
    }
    std::int64_t const current = age.get();
    if (current == s_pictureAgeMax)
        return;
    std::int64_t const now = dvrTime::now().toMilliSeconds();
    // From 0 the first step is one, whenever the last growing tick was.
    std::int64_t const grown = current == 0 ? 1 : current + (now - m_lastPictureTick.load()) / s_pictureAgeStepMs;
    age.set(static_cast<std::uint8_t>(std::clamp(grown, current, s_pictureAgeMax)));
    m_lastPictureTick = now;
}

// The view's side

void dvrCamera_viewer::seekTo(dvrTime const& time)
{
    {
        // The new time is stored before the filler is resumed, so the filler works from it. If the
        // buffers already cover it, updateBufferingStatus below wakes the playback thread at once.
        std::lock_guard<std::mutex> const lock(m_timeLock);
        m_playbackTime = time;
    }
    if (m_filler)
        m_filler->resume(false);
    updateBufferingStatus();
}

dvrTime dvrCamera_viewer::getTime() const
{
    std::lock_guard<std::mutex> const lock(m_timeLock);
    return m_playbackTime;
}

dvrTime dvrCamera_viewer::getProcessedTime() const
{
    std::lock_guard<std::mutex> const lock(m_timeLock);
    return m_processedTime;
}

bool dvrCamera_viewer::isBuffering() const
{
    // Remote mode has no filler, so the index buffers stay empty and would say nothing about the
    // picture.
    if (m_remoteMode)
        return false;
    std::lock_guard<std::mutex> const lock(m_bufferingLock);
    return m_buffering;
}

void dvrCamera_viewer::notifySpeed(int speed)
{
    if (speed == 0)
        dvr::localAudio().stopAllAudioOutput();
    m_speed = speed;
}

void dvrCamera_viewer::notifyDragging(bool dragging)
{
    if (dragging)
        dvr::localAudio().stopAllAudioOutput();
    m_dragging = dragging;
}

// Observers are told after the lock is released: m_searchLock is not recursive, and an observer
// that calls getSearchArea from the notification would otherwise deadlock. An unchanged mask
// raises nothing.
void dvrCamera_viewer::setSearchArea(std::int64_t const& mask)
{
    {
        std::lock_guard<std::mutex> const lock(m_searchLock);
        if (m_searchArea == mask)
            return;
        m_searchArea = mask;
    }
    notify(DVR_NOTIFY_VIEW_CAMERAS);
}

std::int64_t dvrCamera_viewer::getSearchArea() const
{
    std::lock_guard<std::mutex> const lock(m_searchLock);
    return m_searchArea;
}

void dvrCamera_viewer::setAreaSearch(bool on)
{
    {
        // Same pattern as setSearchArea: the comparison and the write share one lock, and the
        // notification follows outside it.
        std::lock_guard<std::mutex> const lock(m_searchLock);
        if (m_areaSearch == on)
            return;
        m_areaSearch = on;
    }
    notify(DVR_NOTIFY_VIEW_CAMERAS);
}

bool dvrCamera_viewer::getAreaSearch() const
{
    std::lock_guard<std::mutex> const lock(m_searchLock);
    return m_areaSearch;
}

void dvrCamera_viewer::mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const& rows,
                                             dvrTime const& from, dvrTime const& to)
{
    if (m_filler)
        m_filler->setCache(rows, from, to);
}

dvrCamera_viewer::IndexBufferHandle dvrCamera_viewer::getIndexBuffer(dvr::MediaType type, unsigned index) const
{
    if (type == dvr::VIDEO && index < VideoBuffers)
        return m_videoBuffers[index];
    if (type == dvr::AUDIO && index < AudioBuffers)
        return m_audioBuffers[index];
    // An index out of range gives a fresh empty buffer instead of a null handle, so callers can
    // dereference the result unchecked.
    return IndexBufferHandle(new IndexBuffer);
}

void dvrCamera_viewer::setIndexBuffer(dvr::MediaType type, unsigned index, IndexBufferHandle const& buffer)
{
    if (type == dvr::VIDEO && index < VideoBuffers)
        m_videoBuffers[index] = buffer;
    else if (type == dvr::AUDIO && index < AudioBuffers)
        m_audioBuffers[index] = buffer;
}

// Replaces the buffers instead of emptying them, so a thread that still holds an old handle keeps
// a consistent set of rows. The buffering state is not touched here; the next
// updateBufferingStatus works it out.
void dvrCamera_viewer::clearIndexBuffers()
{
    for (unsigned index = 0; index < VideoBuffers; ++index)
        setIndexBuffer(dvr::VIDEO, index, IndexBufferHandle(new IndexBuffer));
    for (unsigned index = 0; index < AudioBuffers; ++index)
        setIndexBuffer(dvr::AUDIO, index, IndexBufferHandle(new IndexBuffer));
    getStatus().bufferLevel.set(0);
}

void dvrCamera_viewer::followRest()
{
    // As the camera's viewer requests follow theirs: the stop request is taken and dropped without the
    // lock (that starts or stops capture), and the registry is read again on every round, so of two
    // threads racing the later settles it.
    for (;;) {
        dvr::RequestHandle dropped;
        bool take = false;
        {
            std::lock_guard<std::mutex> const lock(m_restLock);
            bool const wanted = resting();
            // The loop ends only here, when holding a stop request agrees with resting; each
            // change made below is followed by another look.
            if (wanted == m_restStop.active())
                break;
            if (wanted) {
                take = true;
            } else {
                // The copy keeps the request alive past the reset, so its release, which may start
                // capture, happens at the end of the round with m_restLock already free.
                dropped = m_restStop;
                m_restStop.reset();
            }
        }
        if (!take)
            continue; // `dropped` goes here, without the lock
        // Declared before the lock guard and hence destroyed after it: if another thread stored
        // its request first, this surplus one is released with the lock free.
        dvr::RequestHandle const fresh = requestCaptureStop();
        std::lock_guard<std::mutex> const lock(m_restLock);
        if (!m_restStop.active())
            m_restStop = fresh;
    }
    // Resting, the threads wake to end; after the rest, new ones start.
    if (!resting())
        startThreads();
    if (m_filler)
        m_filler->resume(false);
    m_wakeUp.post();
}

void dvrCamera_viewer::showLivePicture()
{
    if (dvrSharedObject<dvrCamera> const live = liveCamera()) {
        dvrImage const picture = live->getImage();
        if (picture.isOk())
            setImage(picture);
    }
}

dvrNotifier* dvrCamera_viewer::searchNotifier()
{
    return this;
}

void dvrCamera_viewer::wakePlayback()
{
    m_wakeUp.post();
}

void dvrCamera_viewer::updateBufferingStatus()
{
    // Read once, so that the video and audio windows are judged against the same playback time
    // even if a seek comes in between.
    dvrTime const t = getTime();
    // Handles are copied (under their locks) before they are read: the filler replaces them.
    auto outside = [&t](IndexBufferHandle const buffer) { return t < buffer->from || t > buffer->to; };
    bool buffering = outside(getIndexBuffer(dvr::VIDEO, VideoBuffers - 1));
    if (!buffering && bufferAudio())
        buffering = outside(getIndexBuffer(dvr::AUDIO, AudioBuffers - 1));
    {
        std::lock_guard<std::mutex> const lock(m_bufferingLock);
        m_buffering = buffering;
    }
    getStatus().streamState.set(buffering ? s_playbackBuffering : s_playbackShowing);
    // Posted only when the playback time is covered; until then a pass would have no rows to work
    // on.
    if (!buffering)
        m_wakeUp.post();
}

std::vector<dvrCamera_viewer::IndexBufferHandle> dvrCamera_viewer::buffers(bool withAudio) const
{
    std::vector<IndexBufferHandle> copies;
    for (unsigned index = 0; index < VideoBuffers; ++index)
        copies.push_back(getIndexBuffer(dvr::VIDEO, index));
    for (unsigned index = 0; withAudio && index < AudioBuffers; ++index)
        copies.push_back(getIndexBuffer(dvr::AUDIO, index));
    return copies;
}

bool dvrCamera_viewer::isAtBeginning() const
{
    // A buffer passes when it has no row before t, was found to be at the beginning, and that
    // finding was made at t or later. With t at 10:00:05, a check made at 10:00:03 doesn't count,
    // since it says nothing about the two seconds between.
    auto passes = [this](IndexBufferHandle const buffer) {
        dvrTime const t = getTime();
        Entries const& entries = *buffer->entries;
        return !(!entries.empty() && entries.begin()->first.t < t) && buffer->atBeginning &&
               !(buffer->beginningCheckedAt < t) && !isBuffering();
    };
    for (IndexBufferHandle const& buffer : buffers(bufferAudio()))
        if (!passes(buffer))
            return false;
    return true;
}

bool dvrCamera_viewer::isAtEnd() const
{
    // The mirror image of isAtBeginning: no row after t, and the finding must have been made at t
    // or earlier, because one made at a later time leaves the stretch from t up to it open.
    auto passes = [this](IndexBufferHandle const buffer) {
        dvrTime const t = getTime();
        Entries const& entries = *buffer->entries;
        return firstEntryAfter(entries, t) == entries.end() && buffer->atEnd && !(buffer->endCheckedAt > t) &&
               !isBuffering();
    };
    for (IndexBufferHandle const& buffer : buffers(bufferAudio()))
        if (!passes(buffer))
            return false;
    return true;
}

// Returns the edges of the step, with t itself standing for "not set yet". With frames at 0, 40
// and 80 ms, forward from 0 gives {40, 79}, the span in which frame 40 is the current one;
// backward from 80 gives {79, 40}. Empty buffers contribute nothing, and if none has a neighbour
// the result is {t, t}.
std::pair<dvrTime, dvrTime> dvrCamera_viewer::seekNext_internal(dvrTime const& t, TemporalDirection direction) const
{
    dvrTime first = t;
    dvrTime second = t;
    auto step = [&](IndexBufferHandle const buffer) {
        Entries const& entries = *buffer->entries;
        if (direction == FORWARD) {
            std::optional<dvrTime> const n = neighbourTimes(entries, t).second;
            if (!n)
                return;
            // Over several buffers, first becomes the latest of the next frame times and second
            // the earliest end of those steps, so the result is where the buffers' steps overlap.
            if (first == t || *n > first)
                first = *n;
            std::optional<dvrTime> const m = neighbourTimes(entries, *n).second;
            if (!m)
                return;
            if (second == t || *m - viewerMs < second)
                second = *m - viewerMs;
        } else {
            std::optional<dvrTime> const p = neighbourTimes(entries, t).first;
            if (!p)
                return;
            // One millisecond before the current frame is the last moment at which the frame
            // before it is shown; looking up neighbours from there finds that frame's own time.
            dvrTime const c = *p - viewerMs;
            if (first == t || c < first)
                first = c;
            std::optional<dvrTime> const q = neighbourTimes(entries, c).first;
            if (!q)
                return;
            if (second == t || *q > second)
                second = *q;
        }
    };
    for (IndexBufferHandle const& buffer : buffers(true))
        step(buffer);
    // The steps of the buffers may not overlap. With next frames at 100 and 200 ms in one buffer
    // and at 20 and 40 in another, first is 100 and second 39; first is then pulled to 39, so the
    // nearer step wins.
    if (direction == FORWARD ? first > second : first < second)
        first = second;
    return {first, second};
}

bool dvrCamera_viewer::checkForAbort()
{
    return m_stopRequested.load();
}

// Helpers over index buffers

dvrCamera_viewer::Entries::const_iterator dvrCamera_viewer::firstEntryAfter(Entries const& entries, dvrTime const& t)
{
    // Searching from t + 1 ms passes over a row that starts exactly at t: with rows at 1000 and
    // 1040 ms, t = 1000 finds the row at 1040.
    return entries.lower_bound(dvrDataIndex(t + viewerMs));
}

std::optional<dvrTime> dvrCamera_viewer::keyframeTimeOf(Entries::value_type const& entry)
{
    Data const& data = *entry.second;
    // Once the row was read, its flags no longer count: a row flagged as a keyframe whose read
    // failed has no keyframe time.
    if (data.loaded())
        return data.firstKeyTime();
    if ((entry.first.flags & 3) != 0)
        return entry.first.t;
    return std::nullopt;
}

std::pair<std::optional<dvrTime>, std::optional<dvrTime>> dvrCamera_viewer::neighbourTimes(Entries const& entries,
                                                                                           dvrTime const& t)
{
    std::optional<dvrTime> previous;
    std::optional<dvrTime> next;
    // Sorts one time to its side of t and keeps the closest; a time equal to t counts as previous.
    auto consider = [&](dvrTime const& time) {
        if (time <= t) {
            if (!previous || time > *previous)
                previous = time;
        } else if (!next || time < *next) {
            next = time;
        }
    };
    auto const after = firstEntryAfter(entries, t);
    // A row's frames may run past t, so either side can come from the same row. For a row at 0
    // with frames at 0, 40 and 80 ms, t = 50 gives 40 and 80. A row not read yet adds only its own
    // time.
    auto look = [&](Entries::const_iterator it) {
        consider(it->first.t);
        for (Data::Frame const& frame : it->second->frames())
            consider(frame.captureTime());
    };
    // Guards std::prev, which is undefined at begin(), as with an empty map or when t lies before
    // the first row.
    if (after != entries.begin())
        look(std::prev(after));
    if (after != entries.end())
        look(after);
    return {previous, next};
}

// Walks the rows in time order and carries the break along. If a keyframe row is followed by a
// failed row, an unread one and another keyframe row, the two in the middle lose their data and
// the second keyframe ends the break. Entries is const, but the Data behind it is shared, so other
// index buffers holding these rows see the change too.
void dvrCamera_viewer::invalidateUselessData(Entries const& entries)
{
    bool broken = false;
    for (auto const& entry : entries) {
        Data& data = *entry.second;
        if (data.covered())
            continue;
        // A row that was not read yet hasn't failed, so it can't start a break, though it can fall
        // within one.
        bool const ok = data.loaded() ? data.valid() : true;
        if (keyframeTimeOf(entry)) {
            broken = false;
        } else if (broken || !ok) {
            data.invalidate();
            broken = true;
        }
    }
}

// Audio requests

dvr::RequestHandle dvrCamera_viewer::requestAudioBuffering()
{
    // The request is registered before the filler is resumed, so bufferAudio already answers true
    // when the filler looks.
    dvr::RequestHandle handle = m_audioRequests.request(nullptr);
    if (m_filler)
        m_filler->resume(false);
    return handle;
}

bool dvrCamera_viewer::bufferAudio() const
{
    return !m_audioRequests.empty();
}

void dvrCamera_viewer::onExclusiveAudioChanged()
{
    bool changed = false;
    {
        // Reads the present state instead of relying on the signal to carry it, so repeated
        // signals change nothing and at most one request of its own is held.
        std::lock_guard<std::mutex> const lock(m_ownAudioLock);
        bool const exclusive = audio().getExclusiveAudio();
        if (m_ownAudioRequest.active()) {
            if (!exclusive) {
                m_ownAudioRequest.reset();
                changed = true;
            }
        } else if (exclusive) {
            m_ownAudioRequest = m_audioRequests.request(nullptr);
            changed = true;
        }
    }
    // The audio this camera buffers changed, and with it what searches over its recordings take in.
    if (changed)
        notify(DVR_NOTIFY_VIEW_CAMERAS);
}
