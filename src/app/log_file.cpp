// The log file and the switch of the log target between it and standard error.
#include "app/log_file.h"

#include "tools/path.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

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

// The log file's target: debugging lines go into the file as well, where the framework would send
// them to standard error whatever the target.
class LogFileTarget final : public wxLogStderr {
public:
    using wxLogStderr::wxLogStderr;

protected:
    void DoLogTextAtLevel(wxLogLevel, wxString const& text) override { DoLogText(text); }
};

// What is logged before the log file is open, held for it; warnings and errors also go to standard
// error at once, so that a start that fails early is still explained.
class HeldLog final : public wxLog {
public:
    static constexpr std::size_t maxLines = 1000;

    // Writes the held lines to target, in their order and with their times.
    void passTo(wxLog& target)
    {
        for (Line const& line : m_lines)
            target.LogRecord(line.level, line.text, line.info);
        m_lines.clear();
    }

protected:
    void DoLogRecord(wxLogLevel level, wxString const& text, wxLogRecordInfo const& info) override
    {
        if (level <= wxLOG_Warning)
            m_standardError.LogRecord(level, text, info);
        if (m_lines.size() < maxLines)
            m_lines.push_back({level, text, info});
    }

private:
    struct Line {
        wxLogLevel level;
        wxString text;
        wxLogRecordInfo info;
    };
    wxLogStderr m_standardError{stderr};
    std::vector<Line> m_lines;
};

} // namespace

void holdLogForLogFile()
{
    wxLog::SetTimestamp(s_timestampFormat);
    delete wxLog::SetActiveTarget(new HeldLog);
}

bool setupLogging()
{
    if (g_logfile)
        directLogToStderr();

    g_logfile = openForAppending(getPath(dvrPath::LogFile).getWX());
    if (!g_logfile) {
        wxLogError(_("Log file could not be opened!"));
        return false;
    }
    auto* target = new LogFileTarget(g_logfile);
    wxLog::SetTimestamp(s_timestampFormat);
    wxLog* const previous = wxLog::SetActiveTarget(target);
    if (auto* const held = dynamic_cast<HeldLog*>(previous))
        held->passTo(*target);
    delete previous;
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
