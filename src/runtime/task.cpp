// The task base class: priority, creation time, executing mark and the creator's login state.
#include "runtime/task.h"

#include "tools/time.h"

namespace dvr {

Task::Task(int priority)
    : m_priority(priority), m_timestamp(dvrTime::now().secs()), m_loginState(LoginState::current().createDetachedCopy())
{
}

Task::~Task()
{
    notify(DVR_NOTIFY_DESTROYED, nullptr);
    detachObservers();
}

bool Task::executing() const
{
    std::lock_guard lock(m_executingLock);
    return m_executing;
}

LoginState Task::getLoginState() const
{
    return m_loginState;
}

void Task::setLoginState(LoginState const& state)
{
    m_loginState = state;
}

bool Task::markExecuting()
{
    std::lock_guard lock(m_executingLock);
    if (m_executing)
        return false;
    m_executing = true;
    return true;
}

void Task::clearExecuting()
{
    std::lock_guard lock(m_executingLock);
    m_executing = false;
}

} // namespace dvr
