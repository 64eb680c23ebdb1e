// Tests of the digital I/O cache and of its polling task on the core's scheduler, with the
// scheduler's clock held fixed.
#include "devices/digital_io.h"

#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <atomic>
#include <cstdint>

using dvr::testing::eventually;

namespace {

dvrTime ms(std::int64_t millis)
{
    return dvrTime::convertMillis(millis);
}

// Two inputs and three outputs whose "hardware" is two arrays; counts the exchanges.
class Unit : public dvr::CachedDigitalIO {
public:
    ~Unit() override { stop(); }

    unsigned numDIOInputs() const override { return 2; }
    unsigned numDIOOutputs() const override { return 3; }

    void updateDIO() override
    {
        if (isOutputUpdated())
            consumeOutputBits(hardwareOutputs.data());
        bool inputs[2] = {hardwareInputs[0].load(), hardwareInputs[1].load()};
        if (assignInputBits(inputs))
            ++inputChanges;
        ++updates;
    }

    // One run of the polling task, as the scheduler makes it.
    void runPollTask() { getPollTask()->execute(); }

    std::array<bool, 3> hardwareOutputs{};
    std::array<std::atomic<bool>, 2> hardwareInputs{};
    std::atomic<int> updates = 0;
    std::atomic<int> inputChanges = 0;
};

// A scheduler for one test, ended with destroy as the core ends its own.
class Scheduler {
public:
    Scheduler() : m_scheduler(new dvr::TaskScheduler(1)) {}
    ~Scheduler() { m_scheduler->destroy(); }
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;
    dvr::TaskScheduler* get() const { return m_scheduler; }

private:
    dvr::TaskScheduler* const m_scheduler;
};

} // namespace

SUITE(DigitalIO)
{
    TEST(TheCacheKeepsWritesForTheNextPollAndReadsFromTheLast)
    {
        Unit unit;
        CHECK(!unit.isOutputUpdated());
        CHECK(!unit.readDIOInput(0));

        // Out of range: read false, write dropped without marking anything.
        unit.writeDIOOutput(3, true);
        CHECK(!unit.isOutputUpdated());
        unit.hardwareInputs[0] = true;
        unit.runPollTask();
        CHECK(unit.readDIOInput(0));
        CHECK(!unit.readDIOInput(2));
        CHECK_EQUAL(1, unit.inputChanges.load());
        // The same inputs again are no change.
        unit.runPollTask();
        CHECK_EQUAL(1, unit.inputChanges.load());

        // Writing a bit its own value still counts; two writes between polls go as the last state.
        unit.writeDIOOutput(0, false);
        CHECK(unit.isOutputUpdated());
        unit.writeDIOOutput(2, true);
        unit.writeDIOOutput(1, true);
        unit.writeDIOOutput(1, false);
        CHECK((std::array<bool, 3>{false, false, false}) == unit.hardwareOutputs);
        unit.runPollTask();
        CHECK((std::array<bool, 3>{false, false, true}) == unit.hardwareOutputs);
        CHECK(!unit.isOutputUpdated());
    }

    TEST(PollingRunsOnTheSchedulerAtItsIntervalUntilStopped)
    {
        dvr::FixedClock clock(ms(1'000'000));
        Scheduler scheduler;
        dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const services(scheduler.get());
        Unit unit;
        CHECK_EQUAL(0, unit.updates.load());

        unit.start(1000);
        // A new repetition runs at once.
        CHECK(eventually([&] { return unit.updates.load() == 1; }));
        unit.writeDIOOutput(1, true);
        clock.advance(ms(1001));
        scheduler.get()->wakeUp();
        CHECK(eventually([&] { return unit.updates.load() == 2; }));
        CHECK(unit.hardwareOutputs[1]);

        // A second start with a shorter interval replaces the first.
        unit.start(100);
        clock.advance(ms(101));
        scheduler.get()->wakeUp();
        CHECK(eventually([&] { return unit.updates.load() >= 3; }));

        // Stopped, the task no longer reaches the device, whoever runs it; stopping twice is harmless.
        unit.stop();
        unit.stop();
        int const afterStop = unit.updates.load();
        unit.runPollTask();
        CHECK_EQUAL(afterStop, unit.updates.load());

        // Started again, it polls again.
        unit.start();
        CHECK(eventually([&] { return unit.updates.load() > afterStop; }));
        unit.stop();
    }

    TEST(WithoutASchedulerStartOnlyAttaches)
    {
        objects_fixture::WithoutCore const noCore;
        Unit unit;
        unit.stop();
        unit.start();
        unit.runPollTask();
        CHECK_EQUAL(1, unit.updates.load());
    }
}
