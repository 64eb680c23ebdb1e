// Running a browser script and reading its one JSON line.
#include "browser_script.h"

#include "daemon_process.h"

#include <UnitTest++/UnitTestPP.h>

namespace dvr::e2e {

// Runs a node script through the shell, with stderr merged into the captured text, and searches
// that text from its end for the JSON result.
Json::Value browserResult(std::string const& script, std::string const& arguments, int seconds)
{
    int status = -1;
    std::string const output =
        shellOutput("node " VORELT_BROWSER_DIR "/" + script + " " + arguments + " 2>&1", seconds, &status);
    Json::Value result;
    std::size_t line = output.rfind("\n{");
    // The match is at the newline, so the brace is one further: "log\n{}" matches at 3 and parses
    // from 4. A first line has no newline before it, hence the separate check for 0.
    line = line == std::string::npos ? (output.starts_with("{") ? 0 : line) : line + 1;
    // npos must be ruled out before substr, which would throw on it.
    if (status != 0 || line == std::string::npos || !Json::Reader().parse(output.substr(line), result)) {
        UnitTest::CurrentTest::Results()->OnTestFailure(*UnitTest::CurrentTest::Details(),
                                                        ("the browser's run failed: " + output).c_str());
        return Json::Value();
    }
    return result;
}

} // namespace dvr::e2e
