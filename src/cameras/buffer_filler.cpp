// The playback buffer filler: its passes over the index buffers, the index queries and the trimming.
#include "cameras/buffer_filler.h"

#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/record_source_database.h"
#include "runtime/login_state.h"

#include <wx/log.h>

#include <exception>
#include <iterator>

namespace {

// One millisecond, the step that moves a query's start just before or just past a row already
// held.
dvrTime const fillerMs(0, 1);

} // namespace

// The login is read on the constructing thread and kept, because each filler thread, also one
// started after a rest, has to take it over.
dvrBufferFiller::dvrBufferFiller(dvrCamera_viewer* viewer) : m_viewer(viewer), m_login(dvr::LoginState::current())
{
    // Equal ends make the cache window empty, so fillFromCache adds nothing until setCache brings
    // a real one.
    dvrTime const now = dvrTime::now();
    m_cacheFrom = now;
    m_cacheTo = now;
    start();
}

dvrBufferFiller::~dvrBufferFiller()
{
    stop();
}

void dvrBufferFiller::stop()
{
    {
        // Set under the lock that start and leaveForRest hold while they test the flag, so no new
        // thread can be assigned once this block is left.
        std::lock_guard<std::mutex> const lock(m_stopLock);
        m_stopRequested = true;
    }
    // Posted after the flag is set, so a filler waiting in run wakes, sees the request and ends;
    // otherwise the join could wait forever.
    m_wakeUp.post();
    // Without m_stopLock, which a thread leaving for a rest takes; no start assigns m_thread now.
    std::lock_guard<std::mutex> const joining(m_joinLock);
    if (m_thread.joinable())
        m_thread.join();
}

void dvrBufferFiller::start()
{
    std::lock_guard<std::mutex> const lock(m_stopLock);
    if (m_running || m_stopRequested.load())
        return;
    // A thread that left for a rest is past its last use of the lock: the join is short.
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    m_thread = std::thread([this] {
        // Runs on the new thread before its first query, so the passes work under the login kept
        // by the constructor.
        dvr::LoginState::current() = m_login;
        run();
    });
}

bool dvrBufferFiller::leaveForRest()
{
    // The rest is tested again under the lock that start takes. Clearing m_running in the same
    // step means that a later start sees no running thread and makes a new one, instead of relying
    // on one about to leave.
    std::lock_guard<std::mutex> const lock(m_stopLock);
    if (!m_viewer->resting() || m_stopRequested.load())
        return false;
    m_running = false;
    return true;
}

void dvrBufferFiller::setCache(std::shared_ptr<Rows const> const& rows, dvrTime const& from, dvrTime const& to)
{
    {
        std::lock_guard<std::mutex> const lock(m_cacheLock);
        // Only the pointers are compared, not the rows. The window is stored even for the same
        // set, under one lock, so a reader gets rows and window that belong together.
        if (rows != m_cache)
            m_cache = rows;
        m_cacheFrom = from;
        m_cacheTo = to;
    }
    m_wakeUp.post();
}

void dvrBufferFiller::resume(bool fetchOlder)
{
    // Set before the wake-up, so the pass that follows it finds the request.
    if (fetchOlder)
        m_fetchOlderRequested = true;
    m_wakeUp.post();
}

void dvrBufferFiller::run()
{
    // An exception leaving a thread's function would end the whole program, so it is logged here.
    try {
        while (!m_stopRequested.load()) {
            // A resting camera (its view is live) needs no rows and no thread; the end of the rest
            // starts a new one.
            if (!m_viewer->resting())
                updateIndexBuffers();
            else if (leaveForRest())
                return;
            if (m_stopRequested.load())
                break;
            m_wakeUp.wait();
        }
    } catch (std::exception const& error) {
        wxLogError("The buffer filler of %s ended: %s", m_viewer->getName().getWX(), error.what());
    }
}

dvrBufferFiller::Bounds dvrBufferFiller::calculateBounds(Entries const& entries, dvrTime const& t)
{
    // With 60 rows at or before t and a keyframe among the older ones within the nearest 25, first
    // becomes the 25th row back and 35 rows fall away. If the nearest such keyframe is the 30th
    // row back, the cut moves there, so the rows kept can still be decoded from a keyframe. The
    // counts stay those of the untrimmed buffer: before is still 60.
    Bounds bounds{entries.begin(), entries.end()};
    auto const after = dvrCamera_viewer::firstEntryAfter(entries, t);
    if (after != entries.begin()) {
        auto current = std::prev(after);
        bounds.before = 1;
        while (current != entries.begin()) {
            ++bounds.before;
            --current;
            if (dvrCamera_viewer::keyframeTimeOf(*current))
                bounds.keyFound = true;
            if (bounds.before > Keep - 1 && bounds.keyFound && bounds.first == entries.begin())
                bounds.first = current;
        }
    }
    // The gap between Keep and TrimAbove avoids a cut on every step: 49 rows stay whole, 50 are
    // cut back.
    if (bounds.before <= TrimAbove)
        bounds.first = entries.begin();
    for (auto it = after; it != entries.end(); ++it)
        if (++bounds.after == Keep)
            bounds.last = std::next(it);
    if (bounds.after <= TrimAbove)
        bounds.last = entries.end();
    return bounds;
}

void dvrBufferFiller::updateIndexBuffers()
{
    // Read and cleared in one step, so a request made during this pass is kept for the next one.
    bool const reset = m_fetchOlderRequested.exchange(false);
    for (unsigned index = 0; index < dvrCamera_viewer::VideoBuffers; ++index) {
        // Tested before each buffer, so stop waits for the current buffer at most, not for the
        // whole pass.
        if (m_stopRequested.load())
            return;
        updateBuffer(dvr::VIDEO, index, reset);
    }
    for (unsigned index = 0; index < dvrCamera_viewer::AudioBuffers; ++index) {
        if (m_stopRequested.load())
            return;
        if (m_viewer->bufferAudio())
            updateBuffer(dvr::AUDIO, index, reset);
    }
}

void dvrBufferFiller::updateBuffer(dvr::MediaType type, unsigned index, bool reset)
{
    // The handle is held for the whole method, because current and the iterators in bounds point
    // into its rows.
    dvrCamera_viewer::IndexBufferHandle const published = m_viewer->getIndexBuffer(type, index);
    dvrTime const t = m_viewer->getTime();
    dvrCameraID const id =
        dvrCameraID(m_viewer->getRecordDeviceID(), m_viewer->getRecordChannel()).createIdOfType(type, index);
    // A reference, since what is known about the ends of the recording has to last from one pass
    // to the next.
    EndBits& bits = type == dvr::VIDEO ? m_videoBits[index] : m_audioBits[index];
    dvrTime cacheFrom;
    dvrTime cacheTo;
    {
        std::lock_guard<std::mutex> const lock(m_cacheLock);
        cacheFrom = m_cacheFrom;
        cacheTo = m_cacheTo;
    }

    Entries const& current = *published->entries;
    Bounds bounds = calculateBounds(current, t);
    std::optional<Entries> fresh;
    Entries const* working = &current;
    // After a jump from 10:00 to 15:00, rows held around 10:00 leave nothing after t. They are
    // dropped rather than extended, which would leave a gap, and the bits go too, as they
    // described the old place.
    if ((bounds.before == 0 && !bits.beginning) || (bounds.after == 0 && !bits.end)) {
        // The playback time lies outside the rows held: start again around it.
        if (!current.empty()) {
            fresh.emplace();
            working = &*fresh;
            bounds.before = bounds.after = 0;
            bits = {};
        }
    } else if (bounds.first != current.begin() || bounds.last != current.end()) {
        fresh.emplace(bounds.first, bounds.last);
        working = &*fresh;
        // Rows cut off at a side do exist in the recording, so that end no longer counts as
        // reached.
        if (bounds.first != current.begin())
            bits.beginning = false;
        if (bounds.last != current.end())
            bits.end = false;
    }

    bool const enough =
        ((!reset && bounds.before >= Enough && bounds.keyFound) || bits.beginning) && bounds.after >= Enough;
    if (!enough) {
        if (!fresh) {
            fresh.emplace(*working);
            working = &*fresh;
        }
        fillFromCache(id, *fresh, t);
        // Counted again, as rows from the view's cache may already have filled a side and spare a
        // query.
        Bounds const now = calculateBounds(*working, t);
        if ((reset || now.before < Enough || !now.keyFound) && !bits.beginning) {
            dvrTime const origin = fresh->empty() ? t : fresh->begin()->first.t - fillerMs;
            // With 8 rows before t and a keyframe, 17 more are fetched. Without a keyframe the
            // count says nothing about how far back one lies, so a full block is asked for.
            int const count = (!reset && now.keyFound) ? std::max(Keep - now.before, 1) : Keep;
            newIndexBufferBlock(origin, count, BACKWARD, id, *fresh, current, bits);
        }
        if (now.after < Enough) {
            // An empty buffer starts 1 ms after t, because a row at t itself belongs to the
            // backward side.
            dvrTime const origin = fresh->empty() ? t + fillerMs : fresh->rbegin()->first.t + fillerMs;
            newIndexBufferBlock(origin, Keep - now.after, FORWARD, id, *fresh, current, bits);
        }
    }

    // Publish what changed.
    auto const after = dvrCamera_viewer::firstEntryAfter(*working, t);
    // Reaching an end of the recording is not enough: the published flag also needs t to lie
    // beyond the last row on that side.
    bool const atBeginningNow = bits.beginning && after == working->begin();
    bool const atEndNow = bits.end && after == working->end();
    if (!fresh && published->from == cacheFrom && published->to == cacheTo &&
        published->atBeginning == atBeginningNow && published->atEnd == atEndNow &&
        published->beginningCheckedAt == t && published->endCheckedAt == t)
        return;
    auto* const buffer = new dvrCamera_viewer::IndexBuffer;
    // Unchanged rows are shared with the published buffer, so a pass that only moves t copies
    // none.
    buffer->entries = fresh ? std::make_shared<Entries const>(std::move(*fresh)) : published->entries;
    buffer->from = cacheFrom;
    buffer->to = cacheTo;
    buffer->atBeginning = atBeginningNow;
    buffer->atEnd = atEndNow;
    buffer->beginningCheckedAt = t;
    buffer->endCheckedAt = t;
    // Published first, so the status update and the woken playback find the new rows.
    m_viewer->setIndexBuffer(type, index, dvrCamera_viewer::IndexBufferHandle(buffer));
    m_viewer->updateBufferingStatus();
    m_viewer->wakePlayback();
}

void dvrBufferFiller::newIndexBufferBlock(dvrTime const& t, int count, TemporalDirection direction,
                                          dvrCameraID const& id, Entries& rows, Entries const& current, EndBits& bits)
{
    dvrRecordSearch search;
    search.getCameras()[id] = dvrRecordSearch::SearchArea{false, -1};
    if (direction == FORWARD) {
        search.begin = t;
        search.end = dvrTime(2147483647, 0);
    } else {
        search.begin = dvrTime(0, 0);
        // One millisecond past t, so that a row at t itself falls within the range.
        search.end = t + fillerMs;
    }
    dvrDBDatumQuery query(search, direction);
    query.m_limit = static_cast<std::uint32_t>(count);
    dvrSharedObject<dvrDB_sql> const database = dvr::createRecordSourceDB(m_viewer->getRecordSource(), nullptr);
    if (!database) {
        bits.beginning = bits.end = true;
        return;
    }
    bool const ok = database->executeQuery(query);
    bool& bit = direction == FORWARD ? bits.end : bits.beginning;
    // Only a successful query without rows proves the end. A short block leaves the bit clear, and
    // so does a failed query.
    bit = ok && query.m_data.empty();
    for (dvrDatum const& datum : query.m_data) {
        dvrDataIndex const key(datum);
        // Looked up in the published buffer even when rows was started afresh, so data already
        // attached to a row is kept.
        auto const shared = current.find(key);
        rows.emplace(key, shared != current.end() ? shared->second
                                                  : dvrCamera_viewer::DataHandle(new dvrCamera_viewer::Data));
    }
}

void dvrBufferFiller::fillFromCache(dvrCameraID const& id, Entries& rows, dvrTime const& t)
{
    std::shared_ptr<Rows const> cache;
    dvrTime from;
    dvrTime to;
    {
        std::lock_guard<std::mutex> const lock(m_cacheLock);
        // The set is const and the copied pointer keeps it alive, so the walk below needs no lock
        // and does not hold up setCache.
        cache = m_cache;
        from = m_cacheFrom;
        to = m_cacheTo;
    }
    if (!cache || t < from || !(t < to))
        return;
    for (dvrDataIndex const& row : *cache)
        if (row.device == id.device && row.channel == id.channel && rows.find(row) == rows.end())
            rows.emplace(row, dvrCamera_viewer::DataHandle(new dvrCamera_viewer::Data));
}
