// One log line per kind and minute.
#include "tools/log_throttle.h"

#include "tools/steady_clock.h"

#include <wx/log.h>
#include <wx/string.h>

// Limits log lines to one per kind and interval. warn and error ask admit first; when it agrees,
// they pass the count it hands back through withLeftOut and log the result. The table is touched
// only in admit, under m_lock, and the lock is already released when the line is logged.
bool dvrLogThrottle::admit(std::string const& kind, std::uint64_t& leftOut)
{
    std::int64_t const now = dvrSteadyClock::nowMs();
    std::lock_guard lock(m_lock);
    auto found = m_kinds.find(kind);
    if (found == m_kinds.end()) {
        // With 32 kinds held, a new one falls to the shared entry, which becomes the 33rd and
        // last.
        std::string const key = m_kinds.size() < maxKinds ? kind : std::string("\x01other");
        found = m_kinds.find(key);
        if (found == m_kinds.end()) {
            m_kinds.emplace(key, Entry{now, 0});
            leftOut = 0;
            return true;
        }
    }
    Entry& entry = found->second;
    // The clock is read before the lock, so another thread may have stored a slightly later time;
    // the negative difference then counts as inside the interval.
    if (now - entry.writtenMs < intervalMs) {
        ++entry.leftOut;
        return false;
    }
    leftOut = entry.leftOut;
    entry = Entry{now, 0};
    return true;
}

std::string dvrLogThrottle::withLeftOut(std::string const& text, std::uint64_t leftOut)
{
    if (leftOut == 0)
        return text;
    return text + " (" + std::to_string(leftOut) + (leftOut == 1 ? " more line" : " more lines") +
           " like it left out since the last)";
}

void dvrLogThrottle::warn(std::string const& kind, std::string const& text)
{
    std::uint64_t leftOut = 0;
    if (admit(kind, leftOut))
        wxLogWarning("%s", wxString::FromUTF8(withLeftOut(text, leftOut)));
}

void dvrLogThrottle::error(std::string const& kind, std::string const& text)
{
    std::uint64_t leftOut = 0;
    if (admit(kind, leftOut))
        wxLogError("%s", wxString::FromUTF8(withLeftOut(text, leftOut)));
}
