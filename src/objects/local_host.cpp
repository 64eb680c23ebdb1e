// The process-wide host id number of this recorder and the per-thread overrides of it.
#include "objects/local_host.h"

#include <atomic>
#include <optional>

namespace dvr {

namespace {

std::atomic<std::int32_t> g_localHostNumber{0};
thread_local std::optional<std::int32_t> t_override;

} // namespace

std::int32_t LocalHost::getNumber()
{
    if (t_override)
        return *t_override;
    return g_localHostNumber.load(std::memory_order_relaxed);
}

void LocalHost::setNumber(std::int32_t number)
{
    g_localHostNumber.store(number, std::memory_order_relaxed);
}

LocalHost::ThreadOverride::ThreadOverride(std::int32_t number)
    : m_hadPrevious(t_override.has_value()), m_previous(t_override.value_or(0))
{
    t_override = number;
}

LocalHost::ThreadOverride::~ThreadOverride()
{
    if (m_hadPrevious)
        t_override = m_previous;
    else
        t_override.reset();
}

} // namespace dvr
