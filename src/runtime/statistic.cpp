// Named counters, their per-second samples and the process-wide table.
#include "runtime/statistic.h"

#include "tools/time.h"

#include <algorithm>

namespace dvr {

namespace {

// How many whole seconds of changes the samples keep.
constexpr std::size_t kSampleCount = 5;

// Two's-complement sum and difference: counters wrap around instead of overflowing.
Statistic::ValType wrappingAdd(Statistic::ValType a, Statistic::ValType b)
{
    return static_cast<Statistic::ValType>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}

Statistic::ValType wrappingSubtract(Statistic::ValType a, Statistic::ValType b)
{
    return static_cast<Statistic::ValType>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}

std::int32_t currentSecond()
{
    return dvrTime::now().secs();
}

} // namespace

Statistic::Statistic(UString const& name, UString const& unit, long long const& initial)
    : m_value(initial), m_name(name), m_unit(unit), m_sampleTime(currentSecond())
{
    GlobalStatistics& table = GlobalStatistics::getAlterable();
    {
        std::lock_guard<std::mutex> lock(table.m_lock);
        table.m_table[m_name] = this;
    }
    table.added.signal(*this);
}

Statistic::~Statistic()
{
    GlobalStatistics& table = GlobalStatistics::getAlterable();
    {
        std::lock_guard<std::mutex> lock(table.m_lock);
        table.m_table.erase(m_name);
    }
    table.deleted.signal(*this);
    changed.disconnectAll(WaitMode::Wait);
}

Statistic& Statistic::operator=(long long const& value)
{
    doSetValue(value, false);
    return *this;
}

Statistic& Statistic::operator+=(long long const& delta)
{
    doSetValue(delta, true);
    return *this;
}

Statistic& Statistic::operator-=(long long const& delta)
{
    doSetValue(wrappingSubtract(0, delta), true);
    return *this;
}

void Statistic::doSetValue(long long const& value, bool isDelta)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ValType delta = 0;
        if (isDelta) {
            if (value == 0)
                return;
            delta = value;
            m_value = wrappingAdd(m_value, value);
        } else {
            if (value == m_value)
                return;
            delta = wrappingSubtract(value, m_value);
            m_value = value;
        }
        recordSample(delta);
    }
    changed.signal(*this);
}

void Statistic::recordSample(ValType delta)
{
    std::int32_t const now = currentSecond();
    std::int64_t const passed = std::int64_t{now} - m_sampleTime;
    if (m_samples.empty() || passed < 0 || passed >= static_cast<std::int64_t>(kSampleCount)) {
        // First change, the clock went back, or every sample is out of date: start afresh.
        m_samples.assign(kSampleCount, 0);
        m_samples.back() = delta;
    } else if (passed == 0) {
        m_samples.back() = wrappingAdd(m_samples.back(), delta);
        return;
    } else {
        for (std::int64_t second = 0; second < passed; ++second) {
            if (m_samples.size() == kSampleCount)
                m_samples.pop_front();
            m_samples.push_back(0);
        }
        m_samples.back() = delta;
    }
    m_sampleTime = now;
}

Statistic::ValType Statistic::get() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_value;
}

Statistic::ValType Statistic::calcSpeed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_samples.empty())
        return 0;
    std::int64_t const age = std::int64_t{currentSecond()} - m_sampleTime;
    std::int64_t const wanted = std::min<std::int64_t>(4, static_cast<std::int64_t>(kSampleCount) - age);
    if (wanted <= 0)
        return 0;
    // The current second is not complete yet: while it is the newest, start one sample earlier.
    std::int64_t index = static_cast<std::int64_t>(m_samples.size()) - (age == 0 ? 2 : 1);
    ValType sum = 0;
    ValType count = 0;
    for (; index >= 0 && count < wanted; --index, ++count)
        sum = wrappingAdd(sum, m_samples[static_cast<std::size_t>(index)]);
    if (count == 0)
        return 0;
    return wrappingAdd(sum, count / 2) / count;
}

GlobalStatistics& GlobalStatistics::getAlterable()
{
    // Made inside the first statistic's construction, so it is destroyed after every statistic.
    static GlobalStatistics s_table;
    return s_table;
}

} // namespace dvr
