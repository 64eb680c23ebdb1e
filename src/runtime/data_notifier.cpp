// The non-template part of the typed notifiers: the marks of the deliveries running on each thread.
#include "runtime/data_notifier.h"

namespace dvr::detail {

namespace {
// The innermost delivery running on this thread; each mark points to the one it is nested in.
thread_local DeliveryOnThisThread const* t_innermost = nullptr;
} // namespace

DeliveryOnThisThread::DeliveryOnThisThread(void const* link) : m_link(link), m_outer(t_innermost)
{
    t_innermost = this;
}

DeliveryOnThisThread::~DeliveryOnThisThread()
{
    t_innermost = m_outer;
}

int DeliveryOnThisThread::count(void const* link)
{
    int found = 0;
    for (DeliveryOnThisThread const* mark = t_innermost; mark != nullptr; mark = mark->m_outer)
        if (mark->m_link == link)
            ++found;
    return found;
}

} // namespace dvr::detail
