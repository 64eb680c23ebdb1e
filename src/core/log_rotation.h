// Rotation of the daemon's text log into a ring of numbered copies once it has grown too large.
#pragma once

#include <cstdint>

namespace dvr {

// Decides when the log file (path LogFile, "~/$/!.log") is moved aside and how: copy 1 is the newest
// of the numbered copies (path RotatedLogFile, "~/$/!.1.log" ...), and the oldest falls off the ring.
// Holds only the time of its last check. Owned by one thread (the main loop's); no lock.
class LogRotation {
public:
    // Checks at most once per period (seconds of the replaceable clock, tools/clock.h); the first
    // call always checks. When the log file has reached maxKB * 1024 bytes: logs "Log size exceeded
    // (%ld kB), rotating the log." with maxKB (into the old file still), sends logging to standard
    // error, deletes copy number copies, renames copy n - 1 to copy n for n from copies down to 2,
    // renames the log file to copy 1 and reopens the log file, now new and empty.
    //
    // A log file whose status cannot be read (a missing file, say) logs "Error while getting
    // information on file %s: %s" once per period and moves nothing. Copies that do not exist are
    // skipped; failed deletions and renames are not reported: when the log file itself cannot be
    // renamed the same file is reopened and the next check tries again.
    void checkAndRotate(std::int32_t period, std::int32_t copies, std::uint32_t maxKB);

private:
    // Seconds since 1970 of the last check; 0 before the first.
    std::int64_t m_lastCheck = 0;
};

} // namespace dvr

// The process-wide rotation, called by the main loop on every pass with period 60, copies 3 and
// maxKB 1000. Main thread only.
void checkAndRotateLog(std::int32_t period, std::int32_t copies, std::uint32_t maxKB);
