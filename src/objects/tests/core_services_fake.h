// Fakes of the object model's services for the tests of every area: each installs itself for its
// lifetime through a scoped installer and answers what it does not override as the implementation it
// replaced does (or as the stand-in, when there was none), so fakes of different parts nest.
#pragma once

#include "objects/core_services.h"
#include "objects/main_loop.h"
#include "objects/password_scrambler.h"

namespace objects_fixture {

class CoreServicesFake : public dvr::CoreServices {
public:
    CoreServicesFake() = default;
    virtual ~CoreServicesFake() = default;
    CoreServicesFake(CoreServicesFake const&) = delete;
    CoreServicesFake& operator=(CoreServicesFake const&) = delete;

    void runCommand(dvrCommand const& command) override { outer().runCommand(command); }
    void pleaseSaveSettings() override { outer().pleaseSaveSettings(); }
    bool writeSettings(dvr::UString const& fileName, dvr::UString const& text, bool backup) override
    {
        return outer().writeSettings(fileName, text, backup);
    }
    bool hasRights(dvr::UString const& right) override { return outer().hasRights(right); }
    bool hasCamRights(dvr::UString const& objectName) override { return outer().hasCamRights(objectName); }
    dvr::TaskScheduler* taskScheduler() override { return outer().taskScheduler(); }
    bool pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                       dvr::UString const& link) override
    {
        return outer().pushTextEvent(time, text, extraText, link);
    }

protected:
    dvr::CoreServices& outer() const
    {
        dvr::CoreServices* const previous = m_installed.previous();
        return previous != nullptr ? *previous : dvr::CoreServices::standIn();
    }

private:
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
};

// The core's task scheduler is the given one (null: none).
class SchedulerFake : public CoreServicesFake {
public:
    explicit SchedulerFake(dvr::TaskScheduler* scheduler) : m_scheduler(scheduler) {}
    dvr::TaskScheduler* taskScheduler() override { return m_scheduler; }

private:
    dvr::TaskScheduler* const m_scheduler;
};

// The main loop's tick is the given notifier (null: there is no main loop).
class MainLoopFake : public dvr::MainLoop {
public:
    explicit MainLoopFake(dvrNotifier* tick = nullptr) : m_tick(tick) {}
    dvrNotifier* interfaceNotifier() override { return m_tick; }

private:
    dvrNotifier* const m_tick;
    dvr::ScopedService<dvr::MainLoop> const m_installed{this};
};

} // namespace objects_fixture
