// Runs the daemon's built-in self-checks and timing runs from the command line, as the daemon's own
// start-up options "speedtest", "utdata" and "tonly" do.
//
// Usage: vorelt-selfcheck [--speedtest[=name]] [--utdata=folder] [--tonly]
// Exit status: 1 when a check failed or a locale could not be set, 2 for an unknown argument, else 0.
#include "runtime/self_check_options.h"

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Broken internal expectations are reported and the run goes on; in builds with fatal assertions
// (the sanitizer builds of CI) they end the run instead.
void reportAssertion(wxString const& file, int line, wxString const& function, wxString const& condition,
                     wxString const& message)
{
    std::fprintf(stderr, "assertion failed: %s:%d: %s: %s: %s\n", static_cast<char const*>(file.utf8_str()), line,
                 static_cast<char const*>(function.utf8_str()), static_cast<char const*>(condition.utf8_str()),
                 static_cast<char const*>(message.utf8_str()));
    std::fflush(stderr);
#ifdef VORELT_FATAL_ASSERTS
    std::abort();
#endif
}

// Reads "--name" or "--name=value" into option; false when argument is not that option.
bool readOption(std::string_view argument, std::string_view name, std::optional<wxString>& option)
{
    if (argument.substr(0, name.size()) != name)
        return false;
    std::string_view const rest = argument.substr(name.size());
    if (rest.empty()) {
        option = wxString();
        return true;
    }
    if (rest.front() != '=')
        return false;
    option = wxString(std::string(rest.substr(1)).c_str(), wxConvLibc);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    wxSetAssertHandler(reportAssertion);

    dvr::SelfCheckOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view const argument = argv[i];
        if (argument == "--tonly") {
            options.tonly = true;
        } else if (!readOption(argument, "--speedtest", options.speedtest) &&
                   !readOption(argument, "--utdata", options.utdata)) {
            std::fprintf(stderr,
                         "unknown argument: %s\n"
                         "usage: vorelt-selfcheck [--speedtest[=name]] [--utdata=folder] [--tonly]\n",
                         argv[i]);
            return 2;
        }
    }

    // Log messages of the checks and the timing runs go to standard output.
    wxLog* const previous = wxLog::SetActiveTarget(new wxLogStream(&std::cout));
    std::optional<int> const status = dvr::handleSelfCheckOptions(options);
    delete wxLog::SetActiveTarget(previous);
    // Without "tonly" the daemon would go on into normal operation here; this program has none.
    return status.value_or(0);
}
