// Fakes of the object model's services for the tests of every area. A fake answers what it does not
// override as the implementation installed when it was made does (or as the stand-in, when there
// was none), so that fakes of different parts nest. A fake is installed as dvr::Installed<Service,
// Fake>, or is a final class whose last member installs it.
#pragma once

#include "objects/core_services.h"
#include "objects/main_loop.h"
#include "objects/password_scrambler.h"

namespace objects_fixture {

class CoreServicesFake : public dvr::CoreServices {
public:
    CoreServicesFake() = default;
    CoreServicesFake(CoreServicesFake const&) = delete;
    CoreServicesFake& operator=(CoreServicesFake const&) = delete;

    void runCommand(dvrCommand const& command) override { m_outer.runCommand(command); }
    void pleaseSaveSettings() override { m_outer.pleaseSaveSettings(); }
    bool writeSettings(dvr::UString const& fileName, dvr::UString const& text, bool backup) override
    {
        return m_outer.writeSettings(fileName, text, backup);
    }
    bool hasRights(dvr::UString const& right) override { return m_outer.hasRights(right); }
    bool hasCamRights(dvr::UString const& objectName) override { return m_outer.hasCamRights(objectName); }
    dvr::TaskScheduler* taskScheduler() override { return m_outer.taskScheduler(); }
    bool pushTextEvent(std::int64_t time, dvr::UString const& text, dvr::UString const& extraText,
                       dvr::UString const& link) override
    {
        return m_outer.pushTextEvent(time, text, extraText, link);
    }

protected:
    ~CoreServicesFake() = default;

private:
    static dvr::CoreServices& installedNow()
    {
        dvr::CoreServices* const installed = dvr::installedService<dvr::CoreServices>();
        return installed != nullptr ? *installed : dvr::CoreServices::standIn();
    }

    dvr::CoreServices& m_outer = installedNow();
};

// A fake of the core's services, installed while it lives.
template <typename Fake = CoreServicesFake> using InstalledCoreServices = dvr::Installed<dvr::CoreServices, Fake>;

// A program without a core, unless a fake made before answers: no console, no save requests, no
// settings writer, no rights, no scheduler, no store.
using WithoutCore = InstalledCoreServices<>;

// The core's task scheduler is the given one (null: none).
class SchedulerFake : public CoreServicesFake {
public:
    explicit SchedulerFake(dvr::TaskScheduler* scheduler) : m_scheduler(scheduler) {}
    dvr::TaskScheduler* taskScheduler() override { return m_scheduler; }

private:
    dvr::TaskScheduler* const m_scheduler;
};

// The main loop's tick is the given notifier (null: there is no main loop), installed while it lives.
class MainLoopFake final : public dvr::MainLoop {
public:
    explicit MainLoopFake(dvrNotifier* tick = nullptr) : m_tick(tick) {}
    dvrNotifier* interfaceNotifier() override { return m_tick; }

private:
    dvrNotifier* const m_tick;
    dvr::ScopedService<dvr::MainLoop> const m_installed{this};
};

} // namespace objects_fixture
