// The bound on the entries one list of a message from outside takes while it is read.
#pragma once

#include <cstddef>

namespace dvr::xmllimits {

// Profiles, scopes, types, addresses, filters, messages...: further entries of one list are skipped,
// so that a message holds a bounded number of objects whatever its size. Far above what any peer sends.
inline constexpr std::size_t maxListEntries = 1024;

template <typename List> bool hasRoom(List const& list)
{
    return list.size() < maxListEntries;
}

} // namespace dvr::xmllimits
