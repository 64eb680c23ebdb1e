// Puts the process into a time zone for the life of a test.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dvr::testing {

// While alive, the process's local time is that of zone (a value of the environment variable "TZ":
// a zone name or a POSIX rule such as "EET-2EEST,M3.5.0/3,M10.5.0/4"); the destructor puts the
// former setting back. Create it before any thread that reads local time starts, and destroy it after
// they have ended: the environment is not guarded against concurrent changes.
class TimeZoneScope {
public:
    explicit TimeZoneScope(char const* zone)
    {
        if (char const* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZoneScope(TimeZoneScope const&) = delete;
    TimeZoneScope& operator=(TimeZoneScope const&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace dvr::testing
