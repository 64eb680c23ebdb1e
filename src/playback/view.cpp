// The playback view: its camera list, the playback state it forwards to its session, and keeping its
// cameras in step with the session time.
#include "playback/view.h"

#include "playback/link_playback.h"
#include "playback/seek_next_task.h"
#include "playback/session.h"
#include "playback/view_buffer_filler.h"
#include "playback/view_seek_thread.h"
#include "playback/view_streams.h"
#include "records/frame_link.h"
#include "records/record_search.h"
#include "runtime/notify_flag.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

dvrWeakSharedObject<dvrView> dvrView::s_mainView;

// The seek thread object gets a reference to the view while members declared after it, such as the
// filler list and its mutex, are not yet made. It is therefore only started as the last step, when
// the view is complete and observes its session and context.
dvrView::dvrView() : m_session(new dvrSession), m_seekThread(std::make_unique<dvrViewSeekThread>(*this))
{
    // Seeded with the session's starting time, so that a first property update which leaves the
    // time alone sends no DVR_NOTIFY_VIEW_TIME.
    m_announcedTimeMs.store(m_session->getTime().toMilliSeconds());
    m_session->addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
    m_session->addObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    m_session->addObserver(this, DVR_NOTIFY_MASTER_CHANGED);
    m_context = m_session->getContext();
    m_context->addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
    m_seekThread->start();
}

dvrView::~dvrView()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachNotifiers();
    // The seek thread works on the view through refresh, so it has to end while the camera list,
    // the holds and the mutexes still exist.
    stopSeeking();
    std::vector<std::unique_ptr<BufferFiller>> fillers;
    {
        std::unique_lock const lock(m_fillersMutex);
        // Taken out under the lock and ended after it, so that destroy() does not run with
        // m_fillersMutex held. From here on the view's own list is empty.
        fillers.swap(m_fillers);
    }
    for (std::unique_ptr<BufferFiller> const& filler : fillers)
        filler->destroy();
}

void dvrView::stopSeeking()
{
    m_seekThread->stop();
}

bool dvrView::addCamera(Camera const& camera)
{
    if (!camera)
        return false;
    {
        // Held from the duplicate check to the attach: two threads adding at once would otherwise
        // both copy the same old list, and the later attach would lose the other's camera.
        std::lock_guard const lock(m_camerasMutex);
        dvrSharedObject<CameraList const> const current = m_cameras;
        if (std::find(current->begin(), current->end(), camera) != current->end())
            return false;
        // The shown list is never changed in place. A reader that copied the old handle goes on
        // walking the old list, and the next getCameras returns the new one.
        auto* const next = new CameraList(*current);
        next->push_back(camera);
        m_cameras.attach(next);
        if (dvrNotifier* const notifier = camera->searchNotifier())
            notifier->addObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
        // Puts the camera at the view's time at once. While the view is live, refresh returns
        // before it synchronises the cameras, so waiting for the next cycle would leave this one
        // unsought.
        camera->seekTo(getExactTime());
    }
    // Before its owner's requests can start its capture.
    if (m_restWhileLive.load() && getLiveMode())
        keepLiveHolds();
    // Reads the camera list again, so it must follow the attach. Observers are told last and then
    // find both the list and the fillers up to date.
    updateFillers();
    notify(DVR_NOTIFY_VIEW_CAMERAS);
    return true;
}

bool dvrView::removeCamera(Camera const& camera)
{
    dvrSharedObject<CameraList const> current;
    {
        std::lock_guard const lock(m_camerasMutex);
        current = m_cameras;
        // Builds the list without the camera and compares sizes to see whether anything went. With
        // [A, B, C], removing B gives two entries and the list is replaced; removing an unknown D
        // gives three, and the old list stays.
        auto next = std::make_unique<CameraList>();
        for (Camera const& shown : *current)
            if (shown && shown != camera)
                next->push_back(shown);
        if (next->size() == current->size())
            return false;
        m_cameras.attach(next.release());
    }
    // Outside the lock: removing waits for a delivery that runs now.
    stopObserving(*current, camera);
    // Pruning and updating the fillers both compare against the view's current list, so they come
    // after the shorter list is in place.
    pruneLiveHolds();
    updateFillers();
    notify(DVR_NOTIFY_VIEW_CAMERAS);
    return true;
}

bool dvrView::removeCameras()
{
    dvrSharedObject<CameraList const> current;
    {
        std::lock_guard const lock(m_camerasMutex);
        current = m_cameras;
        if (current->empty())
            return false;
        m_cameras.attach(new CameraList);
    }
    stopObserving(*current, Camera());
    pruneLiveHolds();
    updateFillers();
    notify(DVR_NOTIFY_VIEW_CAMERAS);
    return true;
}

void dvrView::stopObserving(CameraList const& removed, Camera const& camera)
{
    for (Camera const& shown : removed) {
        if (!shown || (camera && shown != camera))
            continue;
        if (dvrNotifier* const notifier = shown->searchNotifier())
            notifier->removeObserver(this, DVR_NOTIFY_VIEW_CAMERAS);
    }
}

dvrSharedObject<dvrView::CameraList const> dvrView::getCameras() const
{
    return m_cameras;
}

// Compares the camera's own device id and channel, not the record device id and channel by which
// getRecordSearch keys its streams. The two pairs are separate properties of a camera.
dvrView::Camera dvrView::getCamera(dvrCameraID const& id) const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (Camera const& camera : *cameras)
        if (camera && camera->getDeviceID() == id.device && camera->getChannel() == id.channel)
            return camera;
    return {};
}

dvrView::Camera dvrView::findCamera(int device, int channel) const
{
    dvrCameraID const id(device, channel);
    // The cameras of this recorder's own store under that id decide what the calling login may see.
    if (!dvr::service<dvr::FrameReadingServices>().hasCamRights(dvr::UString(), id))
        return Camera();
    return getCamera(id);
}

void dvrView::getRecordSearch(dvrRecordSearch& search, dvrRecordSource const* source, bool video,
                              std::optional<int> audioTrack) const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    dvrRecordSearch::CameraMap& streams = search.getCameras();
    // An area entry found here, for example from an earlier call for another source, keeps the
    // search in area mode and skips the reset below, so entries gathered so far are not thrown
    // away.
    bool areaMode =
        std::any_of(streams.begin(), streams.end(), [](auto const& entry) { return entry.second.areaSearch; });
    // Looks at the cameras of the whole view, not just those of source. Calls made source by
    // source therefore agree on the mode, even for a source whose own cameras have no area.
    if (!areaMode && std::any_of(cameras->begin(), cameras->end(),
                                 [](Camera const& camera) { return camera && camera->getAreaSearch(); })) {
        search = dvrRecordSearch();
        areaMode = true;
    }
    dvrRecordSearch::SearchArea const plain;
    for (Camera const& camera : *cameras) {
        if (!camera || (source != nullptr && camera->getRecordSource() != *source))
            continue;
        dvrCameraID const key(camera->getRecordDeviceID(), camera->getRecordChannel());
        if (video) {
            if (camera->getAreaSearch()) {
                std::int64_t const area = camera->getSearchArea();
                auto const found = streams.find(key);
                if (area == -1) {
                    // -1 has every bit set and stands for the whole picture. The plain entry
                    // replaces a restricted one that another camera of the same recordings may
                    // have left under this key.
                    streams[key] = plain;
                } else if (found != streams.end()) {
                    // Areas are bit masks, so joining them is a bitwise or: 3 and 6 give 7. The
                    // areaSearch flag is not touched, so a plain entry from a whole-picture camera
                    // keeps its own flag.
                    found->second.searchArea |= area;
                } else {
                    dvrRecordSearch::SearchArea restricted;
                    restricted.areaSearch = true;
                    restricted.searchArea = area;
                    streams.emplace(key, restricted);
                }
            } else if (!areaMode) {
                // Reached by a camera without an area. In area mode it adds nothing, since a plain
                // entry would bring its whole picture into a search limited to areas.
                streams[key] = plain;
            }
        }
        if (areaMode || !camera->bufferAudio())
            continue;
        // Audio does not depend on video being set: a call with video false still gathers the
        // audio tracks. A track number such as 5 matches neither turn of the loop and adds
        // nothing.
        for (unsigned track = 0; track < 2; ++track)
            if (!audioTrack || *audioTrack == static_cast<int>(track))
                streams[key.createIdOfType(dvr::AUDIO, track)] = plain;
    }
}

void dvrView::getPrivateRecordSources(std::vector<dvrRecordSource>& sources) const
{
    sources.clear();
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (Camera const& camera : *cameras) {
        if (!camera)
            continue;
        dvrRecordSource const source = camera->getRecordSource();
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }
}

void dvrView::getRecordSources(std::vector<dvrRecordSource>& sources) const
{
    std::vector<dvrRecordSource> distinct;
    getPrivateRecordSources(distinct);
    // Sorts just the sources found by this call. Entries the caller already had stay in front in
    // their order and are not compared with the new ones, so a source can appear in both parts.
    std::sort(distinct.begin(), distinct.end());
    sources.insert(sources.end(), distinct.begin(), distinct.end());
}

std::vector<dvrRecordSource> dvrView::getRecordSources() const
{
    std::vector<dvrRecordSource> sources;
    getRecordSources(sources);
    return sources;
}

// Matches the running fillers against the sources the cameras now need. With fillers for A and B
// and cameras reading B and C, A is moved to gone, B is kept and reset, and C gets a new filler.
void dvrView::updateFillers()
{
    dvrTime const t = getExactTime();
    std::vector<dvrRecordSource> sources;
    getPrivateRecordSources(sources);
    std::vector<std::unique_ptr<BufferFiller>> gone;
    {
        std::unique_lock const lock(m_fillersMutex);
        std::vector<std::unique_ptr<BufferFiller>> kept;
        for (std::unique_ptr<BufferFiller>& filler : m_fillers) {
            auto const found = std::find(sources.begin(), sources.end(), filler->getSource());
            if (found == sources.end()) {
                gone.push_back(std::move(filler));
                continue;
            }
            // Each source that already has a filler is struck out, so what remains in sources
            // after the loop is exactly what still needs one.
            sources.erase(found);
            filler->resume(t, true);
            kept.push_back(std::move(filler));
        }
        dvr::LinkPlayback& links = dvr::service<dvr::LinkPlayback>();
        for (dvrRecordSource const& source : sources) {
            // A link that plays its recordings recompressed feeds its playback cameras itself.
            if (!source.getDeviceName().empty() && links.playsRecompressed(source.getDeviceName()))
                continue;
            kept.push_back(std::make_unique<BufferFiller>(*this, source));
            kept.back()->start();
            kept.back()->resume(t, false);
        }
        // The list is exchanged while the exclusive lock is still held, so syncCameras, which
        // walks it under a shared lock, sees either the old set or the finished new one.
        m_fillers.swap(kept);
    }
    // Outside the lock: a filler ends after its running query is interrupted.
    for (std::unique_ptr<BufferFiller> const& filler : gone)
        filler->destroy();
}

// The rows are passed on as one shared pointer, so cameras reading the same source are handed the
// same block. No filler lock of the view is taken here, so a filler can deliver while
// updateFillers holds m_fillersMutex.
void dvrView::updateIndexBuffer(BufferFiller const& filler)
{
    std::shared_ptr<BufferFiller::Rows const> const rows = filler.getBuffer();
    dvrTime const begin = filler.getBufBegin();
    dvrTime const end = filler.getBufEnd();
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (Camera const& camera : *cameras)
        if (camera && camera->getRecordSource() == filler.getSource())
            camera->mergeIndexBufferCache(rows, begin, end);
}

std::vector<dvrRecordSource> dvrView::getFillerSources() const
{
    std::shared_lock const lock(m_fillersMutex);
    std::vector<dvrRecordSource> sources;
    for (std::unique_ptr<BufferFiller> const& filler : m_fillers)
        sources.push_back(filler->getSource());
    return sources;
}

bool dvrView::isAtBeginning() const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    // all_of is true for an empty list, so the list is checked for cameras first. An empty handle
    // counts as being there and does not hold the others back.
    return !cameras->empty() && std::all_of(cameras->begin(), cameras->end(),
                                            [](Camera const& camera) { return !camera || camera->isAtBeginning(); });
}

bool dvrView::isAtEnd() const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    return !cameras->empty() && std::all_of(cameras->begin(), cameras->end(),
                                            [](Camera const& camera) { return !camera || camera->isAtEnd(); });
}

bool dvrView::isBuffering() const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    return std::any_of(cameras->begin(), cameras->end(),
                       [](Camera const& camera) { return camera && camera->isBuffering(); });
}

// Walks the cameras one after the other. Without an abort checker there is no time limit: a camera
// whose processed time never catches up keeps the caller here.
void dvrView::waitForCams(dvrAbortChecker* abort) const
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (Camera const& camera : *cameras) {
        // Both times are read again on each look, so a seek made during the wait moves the target.
        // A camera that has already caught up is passed without asking the abort checker.
        while (camera && camera->getTime() != camera->getProcessedTime()) {
            // Leaves the inner loop alone. If the checker goes on reporting an abort, each
            // remaining camera costs at most one look and no sleep.
            if (abort != nullptr && abort->checkForAbort())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

dvrSharedObject<dvrSession> dvrView::getSession() const
{
    return m_session;
}

std::int32_t dvrView::getPlaybackState() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    // Without a session the getters agree on a live view: the live state here, speed 1, live mode
    // on, master, not dragging, and the current clock time as playback time.
    return session ? session->getPlaybackState() : s_liveState;
}

std::int32_t dvrView::getPreviousPlaybackState() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return session ? session->getPreviousPlaybackState() : s_liveState;
}

void dvrView::setPlaybackState(std::int32_t state)
{
    // The live value is 2147483647, so clamping it would turn it into speed 32. Other values are
    // limited in place: 100 becomes 32 and -50 becomes -32.
    if (state != s_liveState)
        adjustSpeed(state);
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->setPlaybackState(state);
}

std::optional<std::int32_t> dvrView::parsePlaybackState(std::string_view text)
{
    std::int32_t state = 0;
    char const* const end = text.data() + text.size();
    auto const [stop, error] = std::from_chars(text.data(), end, state);
    // from_chars stops at the first character that is not part of the number, so the stop position
    // must be the end: "2x" is refused. It skips no blanks and takes no plus sign, so " 2" and
    // "+2" fail too, while "-40" parses and is then limited to -32.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    if (state != s_liveState)
        adjustSpeed(state);
    return state;
}

std::int32_t dvrView::getSpeed() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return session ? session->getSpeed() : 1;
}

bool dvrView::isDragging() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return session && session->isDragging();
}

void dvrView::grabDrag()
{
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->setDragging(true);
}

void dvrView::releaseDrag()
{
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->setDragging(false);
    m_seekThread->wake();
}

bool dvrView::getLiveMode() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return !session || session->getLiveMode();
}

std::time_t dvrView::getTime() const
{
    return getExactTime().secs();
}

dvrTime dvrView::getExactTime() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return session ? session->getTime() : dvrTime::now();
}

// Moves just the session's time. The property update that follows reaches receiveNotify, which
// announces the time, resumes the fillers and wakes the seek thread; the cameras themselves are
// moved by syncCameras in its next refresh.
void dvrView::seekTo(dvrTime const& time)
{
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->setTime(time);
}

void dvrView::seekNext(int step)
{
    if (step == 0)
        return;
    // Only the sign of step counts: 5 asks for one jump forward, just as 1 does.
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->seekNext(step > 0 ? FORWARD : BACKWARD);
    m_seekThread->wake();
}

void dvrView::setAreaSearch(bool on)
{
    if (dvrSharedObject<dvrSession> const session = getSession())
        session->setAreaSearch(on);
}

bool dvrView::getAreaSearch() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return session && session->getAreaSearch();
}

void dvrView::pauseSeeker()
{
    m_seekThread->setPaused(true);
}

void dvrView::resumeSeeker()
{
    m_seekThread->setPaused(false);
}

void dvrView::adjustSpeed(int& speed)
{
    speed = std::clamp(speed, -s_speedLimit, s_speedLimit);
}

void dvrView::seekToBegin()
{
    dvr::SeekNextTask search(0, FORWARD, *this);
    search.execute();
    // A result of 0 or less is treated as nothing found and leaves the position alone. The result
    // is in whole seconds, so the fraction is set to 0.
    if (search.getResult() > 0)
        seekTo(dvrTime(static_cast<std::int32_t>(search.getResult()), 0));
}

dvrSharedObject<dvrView> dvrView::getMainView()
{
    return s_mainView.get();
}

void dvrView::setMainView(dvrSharedObject<dvrView> const& view)
{
    s_mainView = view;
    dvr::service<dvr::ViewStreams>().registerView(getMainView(), dvr::US("main"));
}

bool dvrView::isMaster() const
{
    dvrSharedObject<dvrSession> const session = getSession();
    return !session || session->isMaster();
}

void dvrView::followContext()
{
    dvrSharedObject<dvrSession> const session = getSession();
    if (!session)
        return;
    dvrSharedObject<dvrPlaybackContext> const current = session->getContext();
    dvrSharedObject<dvrPlaybackContext> old;
    {
        std::lock_guard const lock(m_contextMutex);
        if (m_context == current)
            return;
        old = m_context;
        // Replaced before the new context is observed, so that receiveNotify already recognises
        // its first notification. A late one from the old context no longer matches and is dropped
        // there.
        m_context = current;
    }
    // Outside the lock: removing waits for a delivery from the old context, which reads m_context.
    if (old)
        old->removeObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
    current->addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
}

// Compares the live mode of the last cycle with the present one. Live before and now, or just gone
// live: at most the holds are taken, and the cameras are not synchronised. Just left live: holds
// go, index buffers are cleared, then the cameras are synchronised. Playback before and now: they
// are just synchronised.
void dvrView::refresh()
{
    // The flag is cleared before the context is read. A change published while followContext runs
    // sets it again and is picked up in the next cycle, not lost.
    if (m_contextChanged.exchange(false))
        followContext();
    bool const live = getLiveMode();
    bool const rest = m_restWhileLive.load();
    if (m_wasLive) {
        if (live) {
            // Repeated on each live cycle, so a camera that has no hold yet is asked again.
            // Cameras that already have one are left alone.
            if (rest)
                keepLiveHolds();
            return;
        }
        // The cameras capture again before they fetch their recordings and show the live picture.
        releaseLiveHolds();
        dvrSharedObject<CameraList const> const cameras = getCameras();
        for (Camera const& camera : *cameras) {
            if (!camera)
                continue;
            camera->clearIndexBuffers();
            camera->showLivePicture();
        }
        // Cleared only after the buffers are. resumeFillersEarly does nothing while this is true,
        // so a seeking thread cannot have rows fetched that the loop above would then throw away.
        m_wasLive = false;
    } else {
        m_wasLive = live;
        if (live) {
            if (rest)
                keepLiveHolds();
            return;
        }
    }
    syncCameras(std::nullopt);
}

void dvrView::setCamerasRestWhileLive(bool rest)
{
    // Stored first, because refresh reads the flag on the seek thread. Switching it on outside
    // live takes no hold now; refresh takes them when it finds the view live.
    m_restWhileLive.store(rest);
    if (!rest)
        releaseLiveHolds();
    else if (getLiveMode())
        keepLiveHolds();
}

std::size_t dvrView::restingCameraCount() const
{
    std::lock_guard const lock(m_liveHoldsMutex);
    return m_liveHolds.size();
}

void dvrView::keepLiveHolds()
{
    // One taker at a time, so that no camera is asked for two holds at once.
    std::lock_guard const taking(m_liveHoldsTakingLock);
    pruneLiveHolds();
    dvrSharedObject<CameraList const> const cameras = getCameras();
    std::vector<Camera> missing;
    {
        std::lock_guard const lock(m_liveHoldsMutex);
        // Set in the same locked step that finds the missing cameras. If releaseLiveHolds clears
        // it while the holds are being taken below, the check there fails and the later holds are
        // dropped.
        m_holdingLive = true;
        for (Camera const& camera : *cameras)
            if (camera && m_liveHolds.count(camera.operator->()) == 0)
                missing.push_back(camera);
    }
    for (Camera const& camera : missing) {
        // Declared before the lock, so a hold not kept goes after it: another thread's hold taken
        // meanwhile stays (dropping ours then changes nothing), and one taken as the view left live
        // is not kept.
        dvr::RequestHandle hold = camera->holdWhileLive();
        std::lock_guard const lock(m_liveHoldsMutex);
        if (m_holdingLive && hold.active() && m_liveHolds.count(camera.operator->()) == 0)
            m_liveHolds.emplace(camera.operator->(), std::move(hold));
    }
}

void dvrView::pruneLiveHolds()
{
    dvrSharedObject<CameraList const> const cameras = getCameras();
    // Declared before the lock, so it is destroyed after the lock is released and the holds end
    // outside it.
    std::vector<dvr::RequestHandle> gone;
    {
        std::lock_guard const lock(m_liveHoldsMutex);
        for (auto held = m_liveHolds.begin(); held != m_liveHolds.end();) {
            bool const shown = std::any_of(cameras->begin(), cameras->end(), [&held](Camera const& camera) {
                return camera.operator->() == held->first;
            });
            if (shown) {
                ++held;
                continue;
            }
            gone.push_back(std::move(held->second));
            // The hold was moved out just before, so erasing destroys an emptied entry. erase
            // returns the next position, which is why the loop header does not advance.
            held = m_liveHolds.erase(held);
        }
    }
}

void dvrView::releaseLiveHolds()
{
    // Locals go in reverse order, so with this map declared before the lock, the mutex is free
    // again by the time the holds are dropped.
    std::map<dvrViewCamera const*, dvr::RequestHandle> released;
    std::lock_guard const lock(m_liveHoldsMutex);
    // Changed under the same lock as the swap, so no hold can slip into the map between the two
    // steps and outlast live mode.
    m_holdingLive = false;
    released.swap(m_liveHolds);
}

void dvrView::syncCameras(dvrTime const& time)
{
    syncCameras(std::optional<dvrTime>(time));
}

// Tells the fillers first, so reading can begin before the cameras seek to the same time. An empty
// value means the view's own time; a given time is used as it is.
void dvrView::syncCameras(std::optional<dvrTime> const& asked)
{
    dvrTime time;
    {
        // The view's time is read where the fillers are told it, so a time read before a newer seek
        // can never reach them after that seek's own, earlier telling.
        std::lock_guard const resuming(m_resumeLock);
        time = asked ? *asked : getExactTime();
        std::shared_lock const lock(m_fillersMutex);
        for (std::unique_ptr<BufferFiller> const& filler : m_fillers)
            filler->resume(time, false);
    }
    // Speed and dragging state are read once before the loop, so the cameras of one pass are given
    // the same values even if the session changes meanwhile.
    int const speed = getSpeed();
    bool const dragging = isDragging();
    dvrSharedObject<CameraList const> const cameras = getCameras();
    for (Camera const& camera : *cameras) {
        if (!camera)
            continue;
        camera->seekTo(time);
        camera->notifySpeed(speed);
        camera->notifyDragging(dragging);
    }
}

void dvrView::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* /*data*/)
{
    bool const fromSession = notifier == m_session.operator->();
    bool fromContext = false;
    if (!fromSession) {
        std::lock_guard const lock(m_contextMutex);
        fromContext = m_context && notifier == static_cast<dvrNotifier const*>(m_context.operator->());
    }
    // The view observes its cameras for this flag alone: their search changed.
    if (flag == DVR_NOTIFY_VIEW_CAMERAS && !fromContext) {
        // The session's own notification with this flag takes this path as well and is passed on
        // in the same way as a camera's.
        notify(DVR_NOTIFY_VIEW_CAMERAS);
        return;
    }
    if (!fromSession && !fromContext)
        return;
    if (flag == DVR_NOTIFY_MASTER_CHANGED && fromSession) {
        m_seekThread->wake();
    } else if (flag == DVR_NOTIFY_PROPERTY_UPDATED) {
        if (fromSession) {
            dvrSharedObject<dvrPlaybackContext> const current = m_session->getContext();
            std::lock_guard const lock(m_contextMutex);
            if (current != m_context)
                m_contextChanged.store(true);
        }
        dvrTime const time = getExactTime();
        std::int64_t const now = time.toMilliSeconds();
        // The exchange lets one thread announce each change. With 5000 announced and two updates
        // at 5040, the first gets 5000 back and notifies, the second gets 5040 and does not. The
        // test is for difference, so a step backwards is announced too.
        if (m_announcedTimeMs.exchange(now) != now) {
            notify(DVR_NOTIFY_VIEW_TIME);
            resumeFillersEarly(time);
        }
        // Wakes the thread even when the time stood still, since refresh also acts on live mode
        // and hands on the speed and dragging state.
        m_seekThread->wake();
    }
}

void dvrView::resumeFillersEarly(dvrTime const&)
{
    // Only once the seek thread has seen playback: on leaving live it clears the cameras' index
    // buffers first, and rows handed out before that would be lost.
    if (m_wasLive.load() || getLiveMode())
        return;
    std::lock_guard const resuming(m_resumeLock);
    // A list being changed is left to the seek thread's next cycle.
    std::shared_lock const lock(m_fillersMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Read again under m_resumeLock instead of using the time passed in. Another seek may have
    // told the fillers a newer time while this thread waited, and the older one would take them
    // back.
    dvrTime const time = getExactTime();
    for (std::unique_ptr<BufferFiller> const& filler : m_fillers)
        filler->resume(time, false);
}
