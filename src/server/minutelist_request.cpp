// The minute list request: recorded seconds around the view time as a bitmap, told incrementally.
#include "server/minutelist_request.h"

#include "playback/view.h"
#include "server/server_thread.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Registers the minute list request and builds its replies. A run brings the timeline to the
// view's time, sets the window around it, refreshes and waits for the coverage, then works out
// which seconds still have to be told. m_reported holds the seconds already told and
// m_lastCoverage the coverage they are compared with. resetbuffer only sets a flag, which the next
// run to start acts on.
dvr::ServerRequestAdder const minuteListAdder("minutelist", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_minutelist(connection, text);
}, dvr::RunLimit::MinuteList);

constexpr long secondsPerDay = 86400;

// Narrows to 32 bits and writes the lowest byte first whatever the host's byte order: 258 becomes
// the bytes 2, 1, 0, 0.
void putInt32(char* at, long value)
{
    auto const bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

} // namespace

dvrServerRequest_minutelist::Timeline::Timeline(dvrSharedObject<dvrView> const& view)
    : dvrTimeline(view, FOLLOW_PLAYBACK)
{
}

dvrServerRequest_minutelist::Timeline::~Timeline()
{
    // Done here, while m_wakeUp and the receiveNotify override still exist; by the time the base
    // destructor runs both are gone.
    detachNotifiers();
}

void dvrServerRequest_minutelist::Timeline::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag,
                                                          dvrNotifyData* data)
{
    // The base class handles the notification first, so that isQuerying is asked after it has
    // taken note of the finished task.
    dvrTimeline::receiveNotify(notifier, flag, data);
    if (flag == DVR_NOTIFY_TASK_DONE && !isQuerying())
        m_wakeUp.release();
}

void dvrServerRequest_minutelist::Timeline::waitForWakeUp()
{
    (void)m_wakeUp.try_acquire_for(std::chrono::milliseconds(100));
}

dvrServerRequest_minutelist::dvrServerRequest_minutelist(dvrServerThread* connection, std::string const& text)
    : dvrBufferingServerRequest(connection, text),
      m_timeline(std::make_unique<Timeline>(connection != nullptr ? connection->getView() : dvrSharedObject<dvrView>()))
{
    // A run with nothing to tell still answers, with a response of length 0.
    sendsEmptyReplies = true;
}

dvrServerRequest_minutelist::~dvrServerRequest_minutelist() = default;

void dvrServerRequest_minutelist::resetbuffer()
{
    std::lock_guard lock(m_resetLock);
    m_reset = true;
}

void dvrServerRequest_minutelist::onAbort()
{
    m_timeline->interruptQueries();
}

void dvrServerRequest_minutelist::process()
{
    resetReply();
    bool reset = false;
    {
        std::lock_guard lock(m_resetLock);
        // Reads and clears the flag in one locked step, so a resetbuffer that arrives later in
        // this run is kept for the next one.
        std::swap(reset, m_reset);
    }
    if (reset) {
        std::lock_guard lock(m_lastLock);
        m_lastCoverage = dvrSharedObject<dvrAreaSet<long> const>();
    }

    // The timeline follows the view's time from the second run on; it catches up with it before the
    // window is set, so that a view far from the time the timeline last saw does not shift the
    // window away while the coverage of this run is being collected.
    m_timeline->syncWithView();
    dvrTime const now = m_timeline->getTime();
    long const windowBegin = static_cast<long>(now.secs()) - secondsPerDay;
    // A view time of 1000000.250 s gives the window [913600, 1086401); without the fraction the
    // end would be 1086400.
    long const windowEnd = static_cast<long>(now.secs()) + (now.ms_part() > 0 ? 1 : 0) + secondsPerDay;
    dvrAreaSet<long> const window(windowBegin, windowEnd);
    m_timeline->setBounds(dvrTime(static_cast<std::int32_t>(windowBegin), 0),
                          dvrTime(static_cast<std::int32_t>(windowEnd), 0));
    m_timeline->refresh();
    // The wait is bounded, so both conditions are checked again at least about every 100 ms even
    // when no wake-up comes.
    while (m_timeline->isQuerying() && !checkForAbort())
        m_timeline->waitForWakeUp();

    // When the view has moved 5 s forward since the last run, this leaves the 5 seconds at the
    // window's end.
    dvrAreaSet<long> toTell = window & ~m_reported;
    dvrSharedObject<dvrAreaSet<long> const> const current = m_timeline->getTimeBuffer(dvrTimeline::VideoSlot);
    {
        std::lock_guard lock(m_lastLock);
        if (current != m_lastCoverage) {
            // The exclusive or finds changes in both directions, so recordings that vanished are
            // told as well as new ones. With no last coverage, at first or after a reset, the
            // whole window is told.
            if (m_lastCoverage)
                toTell |= (*m_lastCoverage ^ *current) & window;
            else
                toTell = window;
            m_lastCoverage = current;
        }
    }
    std::vector<std::pair<long, long>> const spans = toTell.ranges();
    if (!spans.empty()) {
        long const rangeBegin = spans.front().first;
        long const rangeEnd = spans.back().second;
        writeReply(rangeBegin, rangeEnd, windowBegin, windowEnd, *current);
        // The reply covers the gaps between spans too, so they count as told: [10, 12) and [50,
        // 51) become [10, 51), which is 41 bits in 6 bytes after the header.
        toTell = dvrAreaSet<long>(rangeBegin, rangeEnd);
    }
    m_reported |= toTell;
    // Forgets seconds that left the window, so they are told again if the view returns to them,
    // and the set stays bounded.
    m_reported &= window;
}

void dvrServerRequest_minutelist::writeReply(long rangeBegin, long rangeEnd, long windowBegin, long windowEnd,
                                             dvrAreaSet<long> const& coverage)
{
    std::size_t const bits = static_cast<std::size_t>(rangeEnd - rangeBegin);
    char* const header = growReply(16 + (bits + 7) / 8);
    putInt32(header, rangeBegin);
    putInt32(header + 4, rangeEnd);
    putInt32(header + 8, windowBegin);
    putInt32(header + 12, windowEnd);
    auto* const bitmap = reinterpret_cast<unsigned char*>(header + 16);
    for (auto const& [begin, end] : (coverage & dvrAreaSet<long>(rangeBegin, rangeEnd)).ranges())
        for (long second = begin; second < end; ++second) {
            std::size_t const k = static_cast<std::size_t>(second - rangeBegin);
            // Second rangeBegin + 10 has k = 10 and sets bit 2 of byte 1. Bits are only ever
            // added, so the bitmap must start out zeroed.
            bitmap[k / 8] = static_cast<unsigned char>(bitmap[k / 8] | (1U << (k % 8)));
        }
}
