// The "minutelist" request: a per-second bitmap of recordings in a two-day window around the
// connection's view time, sent whole once and then only where it changed.
#pragma once

#include "playback/timeline.h"
#include "runtime/area_set.h"
#include "runtime/shared_object.h"
#include "server/buffering_request.h"

#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

// "minutelist", sent with a repeat interval (one second by the recorder's own client). The window is
// [whole seconds of the view time - 86400, the view time rounded up + 86400). A run answers, when
// there is something to tell, 16 bytes of four little-endian signed 32-bit seconds (range start,
// range end, window start, window end) and a bitmap of the range: bit k (bit k mod 8 of byte k / 8,
// least significant first) set when second range start + k holds recordings of the view's cameras.
// The first run, and the first after resetbuffer, tells the whole window; later runs tell one span
// covering the seconds that newly entered the window and those whose coverage changed. A run with
// nothing to tell sends a response of length 0. The coverage is the video coverage of a timeline
// over the connection's view, read under the connection's login: without "c_rec" it is empty.
//
// Threads: made on the connection's receiver thread; runs on scheduler workers, never two at a time;
// resetbuffer and onAbort may come from the connection's threads during a run. m_resetLock guards
// the reset flag, m_lastLock the handle of the last coverage; the reported set is touched by runs
// only.
class dvrServerRequest_minutelist : public dvrBufferingServerRequest {
public:
    // The timeline of the request: two days wide in seconds, never drawn; it wakes a waiting run
    // whenever a coverage task ends and none is left running.
    class Timeline : public dvrTimeline {
    public:
        explicit Timeline(dvrSharedObject<dvrView> const& view);
        ~Timeline() override;

        using dvrTimeline::receiveNotify;
        void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
        void paint(bool) override {}
        int GetWidth() const override { return 172800; }

        // Waits until woken or 100 ms have passed.
        void waitForWakeUp();

    private:
        std::binary_semaphore m_wakeUp{0};
    };

    dvrServerRequest_minutelist(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_minutelist() override;

    void process() override;
    // The next run tells the whole window again.
    void resetbuffer() override;

protected:
    // Interrupts the timeline's coverage lookups, so that a waiting run ends soon.
    void onAbort() override;

private:
    // Writes the header and the bitmap of range filled from coverage.
    void writeReply(long rangeBegin, long rangeEnd, long windowBegin, long windowEnd, dvrAreaSet<long> const& coverage);

    std::unique_ptr<Timeline> m_timeline;
    std::mutex m_resetLock;
    bool m_reset = false; // guarded by m_resetLock
    std::mutex m_lastLock;
    dvrSharedObject<dvrAreaSet<long> const> m_lastCoverage; // guarded by m_lastLock
    dvrAreaSet<long> m_reported;                            // runs only
};
