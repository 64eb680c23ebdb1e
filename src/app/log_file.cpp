// The log file and the switch of the log target between it and standard error.
#include "app/log_file.h"

#include "tools/path.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

std::FILE* g_logfile = nullptr;

namespace {

char const* const s_timestampFormat = "%Y-%m-%d %H:%M:%S";

// Opens path for appending as the C library's mode "a" does, but a new file is readable by its owner
// only, and the descriptor is not handed to programs the recorder starts. Null when it fails.
std::FILE* openForAppending(wxString const& path)
{
    wxCharBuffer const name = path.fn_str();
    if (!name.data())
        return nullptr;
    int const fd = ::open(name.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* const file = ::fdopen(fd, "a");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

bool setupLogging()
{
    if (g_logfile)
        directLogToStderr();

    g_logfile = openForAppending(getPath(dvrPath::LogFile).getWX());
    if (!g_logfile) {
        wxLogError(_("Log file could not be opened!"));
        return false;
    }
    auto* target = new wxLogStderr(g_logfile);
    wxLog::SetTimestamp(s_timestampFormat);
    delete wxLog::SetActiveTarget(target);
    wxLog::SetRepetitionCounting(true);
    return true;
}

bool directLogToStderr()
{
    auto* target = new wxLogStderr(stderr);
    wxLog::SetTimestamp(s_timestampFormat);
    wxLog::FlushActive();
    delete wxLog::SetActiveTarget(target);
    if (g_logfile) {
        if (std::fclose(g_logfile) != 0)
            std::perror("Closing log file failed");
        g_logfile = nullptr;
    }
    return true;
}
