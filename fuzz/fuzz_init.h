// The start of every harness, as the daemon starts: the framework initialised, a UTF-8 process
// locale, assertion failures fatal, and log messages formatted in full but kept off standard error.
#pragma once

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace fuzzing {

// Formats every message the code under test logs (so a bad format argument still shows) and drops it.
class QuietLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel, wxString const&) override {}
};

// An internal assertion reached from outside input is a finding: the code must refuse the input.
inline void abortOnAssert(wxString const& file, int line, wxString const& func, wxString const& cond,
                          wxString const& msg)
{
    std::fprintf(stderr, "assertion failed in %s (%s:%d): %s: %s\n", static_cast<char const*>(func.utf8_str()),
                 static_cast<char const*>(file.utf8_str()), line, static_cast<char const*>(cond.utf8_str()),
                 static_cast<char const*>(msg.utf8_str()));
    std::abort();
}

// Once per process: a zone with summer time, so that local readings in the skipped and the repeated
// hour occur.
inline void useSummerTimeZone()
{
    static bool const set = [] {
        setenv("TZ", "Europe/Helsinki", 1);
        tzset();
        return true;
    }();
    (void)set;
}

inline void start()
{
    static wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        std::abort();
    }
    if (std::setlocale(LC_ALL, "en_US.UTF-8") == nullptr && std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "no UTF-8 locale: run scripts/install-deps.sh\n");
        std::abort();
    }
    wxSetAssertHandler(abortOnAssert);
    delete wxLog::SetActiveTarget(new QuietLog);
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
}

} // namespace fuzzing

// Called once by the fuzzer before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::start();
    return 0;
}
