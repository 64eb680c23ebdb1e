// The growing wait after failed logins, by address and by login name.
#include "users/login_throttle.h"

#include <algorithm>

namespace dvr {

namespace {

// The wait after count failures in a row: firstWaitMs doubled per further failure, at most maxWaitMs.
std::int64_t waitAfter(std::uint32_t count)
{
    std::int64_t wait = LoginThrottle::firstWaitMs;
    for (std::uint32_t failure = 1; failure < count && wait < LoginThrottle::maxWaitMs; ++failure)
        wait *= 2;
    return std::min(wait, LoginThrottle::maxWaitMs);
}

} // namespace

std::int64_t LoginThrottle::untilIn(Table& table, std::string const& key, std::int64_t nowMs)
{
    if (key.empty())
        return nowMs;
    auto const found = table.find(key);
    if (found == table.end())
        return nowMs;
    if (nowMs - found->second.lastMs >= forgetAfterMs) {
        table.erase(found);
        return nowMs;
    }
    return std::max(nowMs, found->second.lastMs + waitAfter(found->second.count));
}

void LoginThrottle::addFailure(Table& table, std::string const& key, std::int64_t nowMs)
{
    if (key.empty())
        return;
    auto found = table.find(key);
    if (found != table.end() && nowMs - found->second.lastMs >= forgetAfterMs)
        found->second.count = 0;
    if (found == table.end()) {
        if (table.size() >= maxEntries) {
            auto const oldest = std::min_element(table.begin(), table.end(), [](auto const& a, auto const& b) {
                return a.second.lastMs < b.second.lastMs;
            });
            table.erase(oldest);
        }
        found = table.emplace(key, Failures{}).first;
    }
    if (found->second.count < UINT32_MAX)
        ++found->second.count;
    found->second.lastMs = nowMs;
}

std::int64_t LoginThrottle::waitUntil(UString const& loginName, std::string const& address, std::int64_t nowMs)
{
    std::lock_guard lock(m_lock);
    return std::max(untilIn(m_byAddress, address, nowMs), untilIn(m_byName, loginName.getUTF8(), nowMs));
}

bool LoginThrottle::admit(UString const& loginName, std::string const& address, std::int64_t nowMs)
{
    std::string const name = loginName.getUTF8();
    std::lock_guard lock(m_lock);
    if (std::max(untilIn(m_byAddress, address, nowMs), untilIn(m_byName, name, nowMs)) > nowMs)
        return false;
    addFailure(m_byAddress, address, nowMs);
    addFailure(m_byName, name, nowMs);
    return true;
}

void LoginThrottle::recordSuccess(UString const& loginName, std::string const& address)
{
    std::lock_guard lock(m_lock);
    m_byAddress.erase(address);
    m_byName.erase(loginName.getUTF8());
}

void LoginThrottle::clear()
{
    std::lock_guard lock(m_lock);
    m_byAddress.clear();
    m_byName.clear();
}

} // namespace dvr
