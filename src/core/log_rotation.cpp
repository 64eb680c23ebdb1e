// Moving the log file into its numbered copies.
#include "core/log_rotation.h"

#include "core/application_services.h"
#include "text/ustring.h"
#include "tools/path.h"
#include "tools/time.h"

#include <wx/log.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace dvr {

namespace {

std::string copyPath(std::int32_t number)
{
    return getPathWithParams(dvrPathWithParams::RotatedLogFile, 1, UString::fromUTF8(std::to_string(number)), {}, {})
        .getUTF8();
}

} // namespace

void LogRotation::checkAndRotate(std::int32_t period, std::int32_t copies, std::uint32_t maxKB)
{
    std::int64_t const now = dvrTime::now().secs();
    // With a period of 60 and a check at second 1000, calls up to 1059 return here and the one at
    // 1060 checks again.
    if (now < m_lastCheck + period)
        return;
    // Stored before the status is read, so a failing check also waits a full period before it logs
    // again.
    m_lastCheck = now;

    std::string const logPath = getPath(dvrPath::LogFile).getUTF8();
    struct stat status {};
    if (::stat(logPath.c_str(), &status) != 0) {
        // errno is read at once, before another call can change it.
        std::string const reason = std::error_code(errno, std::generic_category()).message();
        wxLogError("Error while getting information on file %s: %s", wxString::FromUTF8(logPath),
                   wxString::FromUTF8(reason));
        return;
    }
    // Widened to 64 bits before multiplying, so a large maxKB cannot overflow. With 1000 the limit
    // is 1024000 bytes, and a file of exactly that size is rotated.
    if (static_cast<std::uint64_t>(status.st_size) < std::uint64_t{maxKB} * 1024)
        return;

    wxLogMessage("Log size exceeded (%ld kB), rotating the log.", static_cast<long>(maxKB));
    applicationServices().directLogToStderr();

    std::remove(copyPath(copies).c_str());
    // Runs from the highest number down, so each target has already been vacated. With copies 3:
    // copy 3 is deleted, 2 becomes 3, 1 becomes 2, and the log then becomes 1. Going upward would
    // overwrite copy 2 before it was moved.
    for (std::int32_t n = copies; n >= 2; --n)
        std::rename(copyPath(n - 1).c_str(), copyPath(n).c_str());
    std::rename(logPath.c_str(), copyPath(1).c_str());

    applicationServices().setupLogging();
}

} // namespace dvr

void checkAndRotateLog(std::int32_t period, std::int32_t copies, std::uint32_t maxKB)
{
    // Static, so the time of the last check survives between calls.
    static dvr::LogRotation s_rotation;
    s_rotation.checkAndRotate(period, copies, maxKB);
}
