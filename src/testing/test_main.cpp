// The main of every area's test executable: framework start, UTF-8 locale, assertion handler, run.
//
// Usage: <tests> [name ...]   runs the tests or suites with these names, or all tests without names.
// With VORELT_TEST_TIMES=<seconds> set, each test that took at least that long is listed with its time
// on standard error, to find where a test run spends its time.
// With VORELT_TEST_SHARD=<k>/<n> set (1 <= k <= n), only every n-th of the selected tests runs,
// starting with the k-th: n runs with k = 1..n run each test once, side by side.
#include "testing/assert_capture.h"
#include "testing/locale.h"

#include <UnitTest++/TestReporterStdout.h>
#include <UnitTest++/UnitTestPP.h>
#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// The deepest frame of the run that holds none of a test's objects: what lies below it on the stack
// belongs to the framework's frames or to the test that ran last.
char const* g_runnerFrame = nullptr;

#if defined(__SANITIZE_THREAD__)
// The lowest address of the main thread's stack as mapped now: it has grown as deep as any test went.
std::uintptr_t mappedStackBottom()
{
    std::uintptr_t low = 0;
    if (std::FILE* const maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            if (std::strstr(line, "[stack]") != nullptr) {
                low = static_cast<std::uintptr_t>(std::strtoull(line, nullptr, 16));
                break;
            }
        }
        std::fclose(maps);
    }
    return low;
}

// The thread sanitizer never sees a std::mutex end (its destructor does nothing), so a mutex on the
// stack of one test and another at the same address in a later test count as one, and their lock
// orders join into cycles that never existed. After each test the mutexes that lay below the
// runner's frame are forgotten; the framework's own frames there hold none.
__attribute__((noinline)) void forgetFinishedTestMutexes()
{
    std::uintptr_t const bottom = mappedStackBottom();
    auto const top = reinterpret_cast<std::uintptr_t>(g_runnerFrame) & ~std::uintptr_t{7};
    if (bottom == 0 || top <= bottom)
        return;
    for (std::uintptr_t address = top - 8; address >= bottom; address -= 8)
        __tsan_mutex_destroy(reinterpret_cast<void*>(address), 0);
}
#else
void forgetFinishedTestMutexes()
{
}
#endif

// The framework's standard reporter, which also lists the tests that took at least a given time.
class TimingReporter : public UnitTest::TestReporterStdout {
public:
    explicit TimingReporter(float listFromSeconds) : m_listFrom(listFromSeconds) {}

    void ReportTestFinish(UnitTest::TestDetails const& test, float secondsElapsed) override
    {
        if (m_listFrom >= 0 && secondsElapsed >= m_listFrom)
            std::fprintf(stderr, "test time: %8.3f s  %s/%s\n", secondsElapsed, test.suiteName, test.testName);
        forgetFinishedTestMutexes();
    }

private:
    float const m_listFrom; // s; negative: list none
};

// The shard of VORELT_TEST_SHARD ("k/n"), counted from 0; none when unset. A malformed value ends
// the run, so that a typo never runs all tests in every shard or none in any.
struct Shard {
    unsigned index = 0;
    unsigned count = 1;
};

std::optional<Shard> shardFromEnvironment(bool& malformed)
{
    malformed = false;
    char const* const text = std::getenv("VORELT_TEST_SHARD");
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    unsigned k = 0;
    unsigned n = 0;
    char end = 0;
    if (std::sscanf(text, "%u/%u%c", &k, &n, &end) != 2 || n == 0 || k == 0 || k > n) {
        malformed = true;
        return std::nullopt;
    }
    return Shard{k - 1, n};
}

// Runs the selected tests below a frame of its own, which marks where the tests' stack begins.
template <typename Selected> __attribute__((noinline)) int runSelected(UnitTest::TestRunner& runner, Selected selected)
{
    char frame = 0;
    g_runnerFrame = &frame;
    return runner.RunTestsIf(UnitTest::Test::GetTestList(), nullptr, selected, 0);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    if (!dvr::testing::useUtf8Locale()) {
        std::fprintf(stderr, "no UTF-8 locale: run scripts/install-deps.sh\n");
        return 2;
    }
    dvr::testing::installAssertHandler();

    char const* const listTimes = std::getenv("VORELT_TEST_TIMES");
    TimingReporter reporter(listTimes != nullptr ? std::strtof(listTimes, nullptr) : -1.0f);
    bool malformedShard = false;
    std::optional<Shard> const shard = shardFromEnvironment(malformedShard);
    if (malformedShard) {
        std::fprintf(stderr, "VORELT_TEST_SHARD must be k/n with 1 <= k <= n\n");
        return 2;
    }
    UnitTest::TestRunner runner(reporter);
    unsigned position = 0; // among the tests the names select, in the framework's order
    auto selected = [argc, argv, &shard, &position](UnitTest::Test const* test) {
        bool named = argc < 2;
        for (int i = 1; i < argc && !named; ++i)
            named = std::strcmp(argv[i], test->m_details.testName) == 0 ||
                    std::strcmp(argv[i], test->m_details.suiteName) == 0;
        if (!named)
            return false;
        return !shard || position++ % shard->count == shard->index;
    };
    return runSelected(runner, selected);
}
