// dvr::LinkOpeners: the task opening a recorder link and the opener tasks it replaced.
#include "link/link_openers.h"

#include "link/connection_opener_task.h"

#include <utility>

namespace dvr {

LinkOpeners::LinkOpeners() = default;

LinkOpeners::~LinkOpeners() = default;

bool LinkOpeners::isCurrent(dvrConnectionOpenerTask const* task) const
{
    std::lock_guard lock(m_mutex);
    return m_current.operator->() == task;
}

void LinkOpeners::abortCurrent()
{
    std::lock_guard lock(m_mutex);
    if (m_current)
        m_current->abort();
    retire();
}

void LinkOpeners::install(dvrSharedObject<dvrConnectionOpenerTask> task)
{
    std::lock_guard lock(m_mutex);
    // Overwriting m_current without this would lose the link's hold on a task that may still point
    // at it. retire locks m_mutex again, which works because it is recursive.
    retire();
    m_current = std::move(task);
}

void LinkOpeners::dropCurrent()
{
    std::lock_guard lock(m_mutex);
    m_current = dvrSharedObject<dvrConnectionOpenerTask>();
}

void LinkOpeners::retire()
{
    std::lock_guard lock(m_mutex);
    // The sweep runs before the push below, so an opener retired now stays listed at least until
    // the next retirement, even if nothing else holds it.
    std::erase_if(m_replaced, [](dvrSharedObject<dvrConnectionOpenerTask> const& task) { return task.unique(); });
    if (m_current)
        m_replaced.push_back(std::exchange(m_current, dvrSharedObject<dvrConnectionOpenerTask>()));
}

std::vector<dvrSharedObject<dvrConnectionOpenerTask>> LinkOpeners::takeAll()
{
    std::vector<dvrSharedObject<dvrConnectionOpenerTask>> openers;
    std::lock_guard lock(m_mutex);
    retire();
    // Leaves m_replaced empty, so a later call returns only openers installed since.
    openers.swap(m_replaced);
    return openers;
}

} // namespace dvr
