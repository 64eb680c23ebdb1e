// dvrBufferFiller: the thread that keeps a playback camera's index buffers filled around its playback
// time.
#pragma once

#include "cameras/playback_camera.h"
#include "database/record_search.h"
#include "runtime/login_state.h"
#include "store/data_index.h"
#include "tools/camera_id.h"
#include "tools/time.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

// Keeps, for one playback camera, the index buffer of the video stream and, while audio buffering is
// requested, those of the two audio tracks: ordered rows of the recorded camera around the playback
// time, queried from the record source's index 25 rows at a time in each direction, trimmed where a
// side holds more than 49 rows, with the rows the view read for its own window merged in. Each pass
// builds new buffers (row data stays shared) and publishes the ones that changed to the camera.
//
// Owned by the camera, which makes it after its own members and stops it (stop joins the thread)
// before they go, so the camera outlives every pass. The thread ends while the camera rests (it then
// needs no rows) and start makes a new one when the rest ends; one thread at a time runs the passes.
// Threads: the filler thread runs the passes and alone owns the beginning and end bits; setCache,
// resume and start on any thread. Times in ms.
class dvrBufferFiller {
public:
    using Entries = dvrCamera_viewer::Entries;
    using Rows = std::set<dvrDataIndex>;

    // Rows kept and fetched on each side of the playback time; more than TrimAbove rows on a side
    // are cut back to Keep.
    static constexpr int Keep = 25;
    static constexpr int TrimAbove = 49;
    // A side with fewer rows than this is fetched again.
    static constexpr int Enough = 12;

    // Starts the thread under the calling thread's login; its first pass runs at once.
    explicit dvrBufferFiller(dvrCamera_viewer* viewer);
    // stop.
    ~dvrBufferFiller();
    dvrBufferFiller(dvrBufferFiller const&) = delete;
    dvrBufferFiller& operator=(dvrBufferFiller const&) = delete;

    // Ends the thread after the pass that runs and waits for it; idempotent, and no start after it.
    void stop();
    // A new thread under the same login when the last one ended for a rest; nothing while one runs
    // or after stop.
    void start();
    // Takes the view's rows (when another set) and its window [from, to), then wakes the thread.
    void setCache(std::shared_ptr<Rows const> const& rows, dvrTime const& from, dvrTime const& to);
    // Wakes the thread; with fetchOlder, its next pass fetches older rows for every buffer.
    void resume(bool fetchOlder);

    // Where a buffer is cut around t: [first, last) is kept; before counts the rows at or before t,
    // after those later; keyFound tells whether a row before the current one starts with a keyframe.
    struct Bounds {
        Entries::const_iterator first;
        Entries::const_iterator last;
        int before = 0;
        int after = 0;
        bool keyFound = false;
    };
    static Bounds calculateBounds(Entries const& entries, dvrTime const& t);

    // One pass over all buffers.
    void updateIndexBuffers();

private:
    struct EndBits {
        bool beginning = false;
        bool end = false;
    };

    void run();
    void updateBuffer(dvr::MediaType type, unsigned index, bool reset);
    // Adds up to count rows of the stream from t on (FORWARD) or up to t (BACKWARD) to rows, sharing
    // the data of rows the published buffer holds; sets the direction's bit when the query succeeded
    // without rows. Without an index database both bits are set.
    void newIndexBufferBlock(dvrTime const& t, int count, TemporalDirection direction, dvrCameraID const& id,
                             Entries& rows, Entries const& current, EndBits& bits);
    // Adds the view's rows of the stream when t lies in its window.
    void fillFromCache(dvrCameraID const& id, Entries& rows, dvrTime const& t);

    // The thread's way out while the camera rests: true, and the thread no longer counts as
    // running, when the camera still rests and no stop was asked for.
    bool leaveForRest();

    dvrCamera_viewer* const m_viewer;
    dvr::LoginState const m_login;
    std::atomic<bool> m_stopRequested = false;
    std::atomic<bool> m_fetchOlderRequested = false;
    std::vector<EndBits> m_videoBits = std::vector<EndBits>(dvrCamera_viewer::VideoBuffers); // filler thread only
    std::vector<EndBits> m_audioBits = std::vector<EndBits>(dvrCamera_viewer::AudioBuffers); // filler thread only

    std::mutex m_cacheLock;
    std::shared_ptr<Rows const> m_cache; // guarded by m_cacheLock
    dvrTime m_cacheFrom;                 // guarded by m_cacheLock
    dvrTime m_cacheTo;                   // guarded by m_cacheLock

    dvrWakeUp m_wakeUp;
    std::mutex m_stopLock;  // guards m_running, setting m_stopRequested and the start of m_thread
    bool m_running = false; // guarded by m_stopLock
    std::mutex m_joinLock;  // serialises stop's join
    std::thread m_thread;
};
