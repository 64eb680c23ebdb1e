// dvr::LinkFacts: the features, clock difference, two-person state, camera count and view position a
// recorder link learns of its remote recorder.
#include "link/link_facts.h"

#include <utility>

namespace dvr {

void LinkFacts::setFeatures(std::set<std::string> features)
{
    std::lock_guard lock(m_lock);
    m_features = std::move(features);
}

bool LinkFacts::supportsFeature(std::string const& name) const
{
    std::lock_guard lock(m_lock);
    return m_features.count(name) != 0;
}

double LinkFacts::timeDiff() const
{
    std::lock_guard lock(m_lock);
    return m_timeDiff;
}

void LinkFacts::setTimeDiff(double seconds)
{
    std::lock_guard lock(m_lock);
    m_timeDiff = seconds;
}

dvrTime LinkFacts::serverViewPos() const
{
    std::lock_guard lock(m_lock);
    return m_serverViewPos;
}

void LinkFacts::setServerViewPos(dvrTime position)
{
    std::lock_guard lock(m_lock);
    m_serverViewPos = position;
}

} // namespace dvr
