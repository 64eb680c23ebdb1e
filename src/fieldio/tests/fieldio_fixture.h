// The field I/O tests' surroundings: a scheduler of their own as the core's, a process-wide entity
// manager for system errors, device services that keep the queued console lines, and "set" lines.
#pragma once

#include "devices/tests/device_services_fake.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/mutex.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"

#include <mutex>
#include <string>
#include <vector>

namespace fieldio_test {

// A scheduler with two workers, destroyed with the object.
class Scheduler {
public:
    Scheduler() : m_scheduler(new dvr::TaskScheduler(2)) {}
    ~Scheduler() { m_scheduler->destroy(); }
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;
    dvr::TaskScheduler* get() const { return m_scheduler; }

private:
    dvr::TaskScheduler* const m_scheduler;
};

// The process-wide entity manager while it lives.
class ProcessErrors {
public:
    ProcessErrors()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        m_previous = g_entityManager;
        g_entityManager = &manager;
    }
    ~ProcessErrors()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        g_entityManager = m_previous;
    }
    ProcessErrors(ProcessErrors const&) = delete;
    ProcessErrors& operator=(ProcessErrors const&) = delete;

    // The error of that id: empty when it was never raised.
    dvrSharedObject<dvr::Error> error(dvr::UString const& id) const
    {
        auto const elements = manager.errors.getElements();
        auto const found = elements->find(dvrEntityId(id, dvrEntityId::getLocalHostId()));
        return found == elements->end() ? dvrSharedObject<dvr::Error>() : found->second;
    }

    dvrEntityManager manager;

private:
    dvrEntityManager* m_previous = nullptr;
};

// Device services without a core that keep every queued console line as its words joined by blanks.
class QueuedCommands : public devices_fixture::DeviceServicesFake {
public:
    void queueCommand(dvrCommand const& command) override
    {
        std::string text = command.command.getUTF8();
        for (int i = 0; i < 5; ++i)
            text += " " + command.param[i].getUTF8();
        std::lock_guard const lock(m_lock);
        m_lines.push_back(text);
    }
    void clear()
    {
        std::lock_guard const lock(m_lock);
        m_lines.clear();
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard const lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// "set device <name> <setting> int|string <value>".
inline dvrCommand setLine(dvr::UString const& device, std::string const& setting, std::string const& value,
                          bool text = false)
{
    dvrCommand line(dvr::US("set"));
    line << dvr::US("device") << device << dvr::UString::fromUTF8(setting)
         << (text ? dvr::US("string") : dvr::US("int")) << dvr::UString::fromUTF8(value);
    return line;
}

} // namespace fieldio_test
