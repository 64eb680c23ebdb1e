// The view's buffer filler: its wait, the window check, the refill from the index database and the
// frame cache, and handing the index out.
#include "playback/view_buffer_filler.h"

#include "playback/link_playback.h"
#include "records/record_search.h"
#include "runtime/thread_name.h"
#include "store/data_index.h"
#include "store/frame_cache.h"
#include "tools/steady_clock.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

dvrTime const s_edge = dvrTime::convertMillis(dvrView::BufferFiller::EdgeMs);
dvrTime const s_fill = dvrTime::convertMillis(dvrView::BufferFiller::FillMs);
dvrTime const s_trim = dvrTime::convertMillis(dvrView::BufferFiller::TrimMs);

// Adds the cache entries whose capture time lies in [begin, end) to a set; stops at the first entry
// outside, which the reader offers again on its next flush.
class dvrFrameFiller final : public dvrFrameProcessor {
public:
    dvrFrameFiller(dvrView::BufferFiller::Rows& target, dvrTime const& begin, dvrTime const& end)
        : m_target(target), m_begin(begin), m_end(end)
    {
    }

    bool push(dvrFrameCache const& cache, std::uint64_t const& sequence) override
    {
        dvrDataIndex const& entry = cache[sequence];
        if (entry.t < m_begin || !(entry.t < m_end))
            return true;
        // Inserting into a set leaves an equivalent entry in place, so a row already read from the
        // database is kept when the cache offers the same frame.
        m_target.insert(entry);
        return false;
    }

private:
    // A reference, so the set must outlive the filler; refill hands its set over for publishing
    // only after the flush.
    dvrView::BufferFiller::Rows& m_target;
    dvrTime const m_begin;
    dvrTime const m_end;
};

// The capture time of the oldest entry of the source's cache; none without a cache or entries.
std::optional<dvrTime> oldestCached(dvrRecordSource const& source, bool& hasCache)
{
    // hasCache is reported apart from the result because entry treats the two empty answers
    // differently: without a cache it waits without limit, with an empty one it polls.
    dvrSharedObject<dvrFrameCache const> const cache = dvr::service<dvr::ViewIndex>().frameCache(source);
    hasCache = static_cast<bool>(cache);
    if (!cache || cache->isEmpty())
        return std::nullopt;
    return (*cache)[cache->getLowerBound()].t;
}

} // namespace

// The window starts as [T, T), which contains no time, so until the first fill each resume counts
// as outside it. The login is copied here, on the creating thread, for entry to adopt.
dvrView::BufferFiller::BufferFiller(dvrView& view, dvrRecordSource source)
    : m_view(&view), m_time(static_cast<std::int32_t>(view.getTime()), 0), m_bufBegin(m_time.toMilliSeconds()),
      m_bufEnd(m_time.toMilliSeconds()), m_source(std::move(source)), m_login(dvr::LoginState::current())
{
    // A remote recorder's newest frames reach the index late: the link keeps them while we look.
    if (!m_source.getDeviceName().empty())
        dvr::service<dvr::LinkPlayback>().requireFrameCache(m_source.getDeviceName(), true, this);
}

dvrView::BufferFiller::~BufferFiller()
{
    // The thread must have ended before the link is released from keeping the frames, since it
    // reads the cache until it is joined.
    destroy();
    if (!m_source.getDeviceName().empty())
        dvr::service<dvr::LinkPlayback>().requireFrameCache(m_source.getDeviceName(), false, this);
}

// Must not be called while an earlier thread is still joinable: assigning over a joinable
// std::thread terminates the program.
void dvrView::BufferFiller::start()
{
    m_thread = std::thread([this] { entry(); });
}

void dvrView::BufferFiller::resume(dvrTime const& t, bool reset)
{
    {
        std::lock_guard const lock(m_timeMutex);
        // Only ever set here, so a later resume without reset does not cancel a hand-out still
        // owed.
        if (reset)
            m_reset = true;
        m_time = t;
        m_posted = true;
    }
    std::int64_t const ms = t.toMilliSeconds();
    // The window is half open: with [50000, 70000) a time of 69999 lets the query run on, while
    // 70000 interrupts it.
    if (ms < m_bufBegin.load() || ms >= m_bufEnd.load()) {
        std::lock_guard const lock(m_dbMutex);
        if (m_db != nullptr)
            m_db->interrupt();
    }
    m_wakeup.notify_all();
}

// Letting go of the view first waits for a call into it to finish and makes later ones do nothing.
// The stop flag is set under m_timeMutex so that a waiter between testing its condition and
// falling asleep cannot miss it. Not for the filler thread, which cannot join itself.
void dvrView::BufferFiller::destroy()
{
    std::lock_guard const stopLock(m_stopLock);
    {
        std::lock_guard const lock(m_viewMutex);
        m_view = nullptr;
    }
    {
        std::lock_guard const lock(m_timeMutex);
        m_stop.store(true);
    }
    {
        std::lock_guard const lock(m_dbMutex);
        if (m_db != nullptr)
            m_db->interrupt();
    }
    m_wakeup.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<dvrView::BufferFiller::Rows const> dvrView::BufferFiller::getBuffer() const
{
    std::lock_guard const lock(m_bufferMutex);
    return m_buffer;
}

void dvrView::BufferFiller::entry()
{
    SetThreadName("void dvrView::BufferFiller::entry()");
    dvr::LoginState::current() = m_login;
    dvrTime t = dvrTime::now();
    while (!stopping()) {
        try {
            if (!m_reader)
                restartReader();
            bool hasCache = false;
            std::optional<dvrTime> const oldest = oldestCached(m_source, hasCache);
            // A cache wholly after the playback time cannot matter until the time moves.
            wait(!hasCache || (oldest && !(*oldest < t)) ? -1 : CachePollMs);
            if (stopping())
                break;
            cycle();
            m_failurePauseMs = 0;
            std::lock_guard const lock(m_timeMutex);
            // Should a resume have moved the time since the cycle read it, m_posted is still set
            // and the next wait returns at once.
            t = m_time;
        } catch (std::exception const& error) {
            pauseAfterFailure(error.what());
        } catch (...) {
            pauseAfterFailure("unknown error");
        }
    }
    m_connection.reset();
}

void dvrView::BufferFiller::wait(std::int64_t ms)
{
    std::unique_lock lock(m_timeMutex);
    auto const woken = [this] { return m_posted || stopping(); };
    if (ms < 0)
        m_wakeup.wait(lock, woken);
    else
        m_wakeup.wait_for(lock, std::chrono::milliseconds(ms), woken);
    // Several resumes during one cycle collapse into one further cycle, which reads the latest
    // time.
    m_posted = false;
}

void dvrView::BufferFiller::pauseAfterFailure(char const* what)
{
    // From 0 the pauses run 100, 200, 400, 800, 1600, 3200 and then 5000 ms, where they stay.
    m_failurePauseMs = std::clamp<std::int64_t>(m_failurePauseMs * 2, FirstFailurePauseMs, LongestFailurePauseMs);
    wxLogError("Playback view: the buffer filler of %s failed: %s; trying again in %lld ms",
               m_source.toString().getWX(), what, static_cast<long long>(m_failurePauseMs));
    auto const until = dvrSteadyClock::now() + std::chrono::milliseconds(m_failurePauseMs);
    std::unique_lock lock(m_timeMutex);
    // In slices of at most FailureSliceMs, so that a clock a test holds still is looked at again; a
    // resume does not end the pause, destroy does.
    for (auto now = dvrSteadyClock::now(); !stopping() && now < until; now = dvrSteadyClock::now()) {
        auto const slice = std::min<dvrSteadyClock::duration>(until - now, std::chrono::milliseconds(FailureSliceMs));
        // m_posted is left untouched, so a resume made during the pause starts a cycle as soon as
        // the pause is over.
        m_wakeup.wait_for(lock, slice, [this] { return stopping(); });
    }
}

void dvrView::BufferFiller::restartReader()
{
    dvrRecordSource const source = m_source;
    m_reader =
        std::make_unique<dvrFrameCacheReader>([source] { return dvr::service<dvr::ViewIndex>().frameCache(source); });
}

void dvrView::BufferFiller::cycle()
{
    dvrRecordSearch search;
    {
        std::lock_guard const lock(m_viewMutex);
        if (m_view != nullptr)
            m_view->getRecordSearch(search, &m_source, true, std::nullopt);
    }
    dvrTime t;
    {
        std::lock_guard const lock(m_timeMutex);
        t = m_time;
    }
    if (m_reader->isDetached())
        m_reader->reattach();

    dvrTime const begin = getBufBegin();
    dvrTime const end = getBufEnd();
    bool hasCache = false;
    std::optional<dvrTime> const oldest = oldestCached(m_source, hasCache);
    bool const cacheBehindEnd = oldest && *oldest < end;
    // With a window of [50 s, 70 s) any t from 52 s to 68 s is served without a refill, unless the
    // cache holds an entry before 70 s that the set may lack.
    if (!(t < begin + s_edge) && !(end - s_edge < t) && !cacheBehindEnd) {
        bool reset = false;
        {
            std::lock_guard const lock(m_timeMutex);
            reset = m_reset;
            m_reset = false;
        }
        if (reset)
            handOut();
        return;
    }
    refill(t, std::move(search));
}

void dvrView::BufferFiller::refill(dvrTime const& t, dvrRecordSearch search)
{
    std::shared_ptr<Rows const> const old = getBuffer();
    auto fresh = std::make_shared<Rows>();
    dvrTime begin = getBufBegin();
    dvrTime end = getBufEnd();
    // Starts over when [t - 10 s, t + 10 s) does not overlap the window: for [50 s, 70 s) that is
    // t at 80 s or later, or at 40 s or earlier. The new reader offers again the cached entries
    // that went with the old set.
    if (!old || !(t - s_fill < end) || !(begin < t + s_fill)) {
        begin = end = t;
        restartReader();
    } else {
        if (begin < t - s_trim)
            begin = t - s_fill;
        if (t + s_trim < end)
            end = t + s_fill;
        bool dropped = false;
        for (dvrDataIndex const& entry : *old) {
            if (!(entry.t < begin) && entry.t < end)
                fresh->insert(entry);
            else
                dropped = true;
        }
        if (dropped)
            restartReader();
    }
    dvrTime const previousBegin = getBufBegin();
    dvrTime const previousEnd = getBufEnd();
    dvrTime const b0 = begin;
    dvrTime const e0 = end;
    // The range starts inverted, so it stays empty unless an edge is near. From [50 s, 70 s), t =
    // 69 s queries [70 s, 79 s) and t = 51 s queries [41 s, 50 s); after starting over both
    // branches apply and give [t - 10 s, t + 10 s).
    dvrTime queryBegin = e0;
    dvrTime queryEnd = b0;
    if (t - s_edge < b0) {
        queryBegin = t - s_fill;
        begin = t - s_fill;
    }
    if (e0 < t + s_edge) {
        queryEnd = t + s_fill;
        end = t + s_fill;
    }
    // Set before the query so that resume judges a seek by the window being filled, not by the old
    // one.
    m_bufBegin = begin.toMilliSeconds();
    m_bufEnd = end.toMilliSeconds();

    if (queryBegin < queryEnd) {
        if (!m_connection)
            m_connection = dvr::service<dvr::ViewIndex>().open(m_source);
        if (m_connection) {
            {
                std::lock_guard const lock(m_dbMutex);
                m_db = m_connection.get();
            }
            // The filler fetches whole streams; the search's entries only choose which.
            for (auto& entry : search.getCameras())
                entry.second = dvrRecordSearch::SearchArea();
            search.begin = queryBegin;
            search.end = queryEnd;
            dvr::ViewIndex::Status const status = m_connection->readRows(search, *fresh);
            {
                std::lock_guard const lock(m_dbMutex);
                // Withdrawn before the connection may be destroyed below, so resume and destroy
                // cannot interrupt one that is gone.
                m_db = nullptr;
            }
            // Only a connection whose query ended well serves the next refill; one that failed or was
            // interrupted is opened anew.
            if (status != dvr::ViewIndex::Status::Done || !m_connection->reusable())
                m_connection.reset();
            if (status == dvr::ViewIndex::Status::Interrupted) {
                // The rows were for a window nobody wants now: everything stays as it was.
                m_bufBegin = previousBegin.toMilliSeconds();
                m_bufEnd = previousEnd.toMilliSeconds();
                return;
            }
        }
    }

    dvrFrameFiller filler(*fresh, begin, end);
    // Runs even when no query was needed, over the whole window; this is how newly recorded frames
    // get in while t is far from both edges.
    m_reader->flush(filler);
    {
        std::lock_guard const lock(m_bufferMutex);
        m_buffer = std::move(fresh);
    }
    // Called after m_bufferMutex is released, because getBuffer takes that mutex and a call to it
    // from the view would otherwise deadlock.
    handOut();
}

void dvrView::BufferFiller::handOut()
{
    std::lock_guard const lock(m_viewMutex);
    if (m_view != nullptr)
        m_view->updateIndexBuffer(*this);
}
