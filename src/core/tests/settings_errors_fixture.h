// A process-wide entity manager for one test, so that the system errors raised without naming a
// manager can be read back.
#pragma once

#include "objects/entity_manager.h"
#include "objects/error.h"
#include "runtime/mutex.h"

#include <string>

namespace dvr::testing {

class ProcessErrors {
public:
    ProcessErrors()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        m_previous = g_entityManager;
        g_entityManager = &m_manager;
    }
    ~ProcessErrors()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        g_entityManager = m_previous;
    }
    ProcessErrors(ProcessErrors const&) = delete;
    ProcessErrors& operator=(ProcessErrors const&) = delete;

    // "" when the error is not listed; "raised: <description>" or "resolved: <description>".
    std::string state(std::string const& id) const
    {
        auto const elements = m_manager.errors.getElements();
        auto const found = elements->find(dvrEntityId(UString::fromUTF8(id), dvrEntityId::getLocalHostId()));
        if (found == elements->end())
            return "";
        return (found->second->resolved.getValue() ? "resolved: " : "raised: ") +
               found->second->description.getValue().getUTF8();
    }

private:
    dvrEntityManager m_manager;
    dvrEntityManager* m_previous = nullptr;
};

} // namespace dvr::testing
