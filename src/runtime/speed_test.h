// performance::SpeedTest: the timing runs the daemon carries for some of its routines, registered
// before main by the units whose routines they time and run by the start-up option "speedtest".
#pragma once

#include <vector>

class wxString;

namespace performance {

// The base of every timing run: prepares its data, calls one routine a fixed number of times,
// releases the data and prints how long the calls took, as wall-clock and as processor time.
// Every run is a static object of its derived class, registered by a performance::Adder made right
// after it; it is never copied and lives until the process ends. It holds its prepared data only
// between doInit and doDeinit, so it can run again. Main thread only.
class SpeedTest {
public:
    SpeedTest() = default;
    SpeedTest(SpeedTest const&) = delete;
    SpeedTest& operator=(SpeedTest const&) = delete;
    virtual ~SpeedTest() = default;

    // Calls doInit, then doRun repeat-count times (none when the count is 0 or less), then doDeinit,
    // and prints "Performance <count> x [<name>]: <wall> ms | <cpu> ms (CPU)" and a line feed on
    // standard output. Only the calls of doRun are timed; both times are truncated to whole ms.
    void run();

    int repeatCount() const { return m_repeatCount; }
    // The name given at registration; null before it.
    char const* name() const { return m_name; }

protected:
    // One call of the timed routine.
    virtual void doRun() = 0;
    // Prepares the data of the calls.
    virtual void doInit() = 0;
    // Releases what doInit prepared.
    virtual void doDeinit() = 0;

private:
    friend class Adder;

    int m_repeatCount = 0;
    char const* m_name = nullptr; // a static text
};

// The static registrar of one run: stores the repeat count and the name (a static text) into the run
// and appends it to the registered runs, or to the given list for runs that are not the daemon's own.
// Holds nothing itself. Made only during static initialisation.
class Adder {
public:
    Adder(SpeedTest* test, int repeatCount, char const* name);
    Adder(SpeedTest* test, int repeatCount, char const* name, std::vector<SpeedTest*>& list);
};

// Static-initialisation priorities (GCC's init_priority) of the units whose runs come before the
// rest: a unit's runs and their registrars are built at its priority, so the registered runs keep
// this order whatever order the linker puts the units in: the image unit's, the fisheye dewarper's,
// then the runs built at the default priority (the built-in picture checks').
constexpr int imageRunsPriority = 1001;
constexpr int dewarpRunsPriority = 1002;

// The registered runs in registration order. Made by the first registration, whichever source file's
// static objects are built first; never changed after main starts, never owning the runs.
std::vector<SpeedTest*> const& registeredRuns();

// Runs each of the runs in order when name is empty, otherwise only those whose name, widened with
// the C library locale's conversion, equals name whole and case-sensitively. A name that matches no
// run prints nothing.
void runPerformanceTests(wxString const& name, std::vector<SpeedTest*> const& runs);

} // namespace performance

// runPerformanceTests over the registered runs: the start-up option "speedtest" with its value.
void runPerformanceTests(wxString const& name);
