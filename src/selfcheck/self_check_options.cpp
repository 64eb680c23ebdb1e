// The start-up step that reaches the timing runner and the self-check runner.
#include "selfcheck/self_check_options.h"

#include "selfcheck/self_check_registry.h"
#include "selfcheck/self_check_runner.h"
#include "runtime/speed_test.h"

namespace dvr {

std::optional<int> handleSelfCheckOptions(SelfCheckOptions const& options)
{
    return handleSelfCheckOptions(options, getSelfChecks());
}

std::optional<int> handleSelfCheckOptions(SelfCheckOptions const& options, UnitTest::TestList const& cases)
{
    if (options.speedtest)
        runPerformanceTests(*options.speedtest);
    if (options.utdata && !options.utdata->empty() && !runUnitTests(*options.utdata, cases))
        return 1;
    if (options.tonly)
        return 0;
    return std::nullopt;
}

} // namespace dvr
