// A playback camera reduced to what a view asks of it, for the tests and benchmarks of other areas
// that play recordings through a view (the link, the recorder server, the daemon end to end).
#pragma once

#include "playback/view_camera.h"
#include "records/record_source.h"
#include "store/data_index.h"
#include "tools/camera_id.h"
#include "tools/time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace playback_fixture {

// Shows the frame rows its view's buffer filler hands it: of all rows handed, those of exactly its
// camera id (device and channel), so another channel's video and every audio track (channel bit 30)
// are not its own. It is at the beginning from begin on and at its end from end on (neither by
// default). A test may set a motion-area search (area, 0 for none) and the buffering state.
//
// Any thread; its own lock guards its state.
class RowsCamera final : public dvrViewCamera {
public:
    explicit RowsCamera(dvrRecordSource source, dvrCameraID camera, dvrTime begin = dvrTime(0, 0),
                        dvrTime end = dvrTime(2147483647, 0))
        : m_source(std::move(source)), m_camera(camera), m_begin(begin), m_end(end)
    {
    }

    int getDeviceID() const override { return m_camera.device; }
    int getChannel() const override { return m_camera.channel; }
    dvrRecordSource getRecordSource() const override { return m_source; }
    void seekTo(dvrTime const& time) override
    {
        std::lock_guard const lock(m_lock);
        m_time = time;
    }
    dvrTime getTime() const override
    {
        std::lock_guard const lock(m_lock);
        return m_time;
    }
    dvrTime getProcessedTime() const override { return getTime(); }
    void notifySpeed(int) override {}
    void notifyDragging(bool) override {}
    bool isBuffering() const override { return buffering.load(); }
    bool isAtBeginning() const override { return !(m_begin < getTime()); }
    bool isAtEnd() const override { return !(getTime() < m_end); }
    std::pair<dvrTime, dvrTime> frameStepEdges(dvrTime const& t, bool forward) const override
    {
        std::vector<dvrTime> const times = frameTimes();
        auto const after = std::upper_bound(times.begin(), times.end(), t);
        if (forward) {
            if (after == times.end())
                return {t, t};
            auto const next = std::next(after);
            return {*after, next == times.end() ? t : *next - dvrTime(0, 1)};
        }
        if (after == times.begin())
            return {t, t};
        auto const shown = std::prev(after);
        return {*shown - dvrTime(0, 1), shown == times.begin() ? t : *std::prev(shown)};
    }
    std::int64_t getSearchArea() const override { return area.load(); }
    bool getAreaSearch() const override { return area.load() != 0; }
    void clearIndexBuffers() override {}
    void mergeIndexBufferCache(std::shared_ptr<std::set<dvrDataIndex> const> const& rows, dvrTime const& from,
                               dvrTime const& to) override
    {
        {
            std::lock_guard const lock(m_lock);
            m_rows = rows;
            m_from = from;
            m_to = to;
        }
        m_handed.notify_all();
    }

    // The rows the camera would decode to show t: from its last key frame at or before t up to its
    // frame at t; empty while the index handed over does not cover t.
    std::vector<dvrDataIndex> gopAt(dvrTime const& t) const
    {
        std::lock_guard const lock(m_lock);
        return gopLocked(t);
    }
    // Waits at most bound for an index that covers t and holds a frame of the camera at or before
    // it; gopAt(t) then, empty when none came in time.
    std::vector<dvrDataIndex> waitForGop(dvrTime const& t, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_lock);
        std::vector<dvrDataIndex> gop;
        m_handed.wait_for(lock, bound, [&] {
            gop = gopLocked(t);
            return !gop.empty();
        });
        return gop;
    }
    // Forgets the index handed over so far.
    void forget()
    {
        std::lock_guard const lock(m_lock);
        m_rows.reset();
    }

    std::atomic<std::int64_t> area{0};
    std::atomic<bool> buffering{false};

private:
    bool own(dvrDataIndex const& row) const { return dvrCameraID(row.device, row.channel) == m_camera; }

    std::vector<dvrDataIndex> gopLocked(dvrTime const& t) const
    {
        if (!m_rows || t < m_from || !(t < m_to))
            return {};
        std::vector<dvrDataIndex> gop;
        for (dvrDataIndex const& row : *m_rows) {
            if (t < row.t)
                break;
            if (!own(row))
                continue;
            if ((row.flags & dvrDataIndex::KEY) != 0)
                gop.clear();
            gop.push_back(row);
        }
        return gop;
    }
    std::vector<dvrTime> frameTimes() const
    {
        std::lock_guard const lock(m_lock);
        std::vector<dvrTime> times;
        if (m_rows)
            for (dvrDataIndex const& row : *m_rows)
                if (own(row))
                    times.push_back(row.t);
        return times;
    }

    dvrRecordSource const m_source;
    dvrCameraID const m_camera;
    dvrTime const m_begin;
    dvrTime const m_end;
    mutable std::mutex m_lock;
    std::condition_variable m_handed;
    dvrTime m_time;                                       // guarded by m_lock
    std::shared_ptr<std::set<dvrDataIndex> const> m_rows; // guarded by m_lock
    dvrTime m_from;                                       // guarded by m_lock
    dvrTime m_to;                                         // guarded by m_lock
};

} // namespace playback_fixture
