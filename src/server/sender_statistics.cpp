// The byte statistics of a protocol connection's sender.
#include "server/sender_statistics.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace dvr {

void SenderStatistics::add(std::string const& word, std::size_t bytes)
{
    m_bytes[word] += bytes;
}

std::string SenderStatistics::takeReportIfDue(std::clock_t now)
{
    // Compared unsigned, so a clock that went back (it wraps on some systems) starts a new period.
    if (static_cast<unsigned long>((now - m_periodStart) / CLOCKS_PER_SEC) < static_cast<unsigned long>(periodSeconds))
        return std::string();
    m_periodStart = now;
    std::string text = report();
    m_bytes.clear();
    return text;
}

std::string SenderStatistics::report() const
{
    std::size_t total = 0;
    for (auto const& entry : m_bytes)
        total += entry.second;
    if (total == 0)
        return std::string();
    std::vector<std::pair<std::string, std::size_t>> rows(m_bytes.begin(), m_bytes.end());
    std::sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) {
        return a.second != b.second ? a.second > b.second : a.first > b.first;
    });
    std::string text = "Server statistics:\n";
    for (auto const& [word, bytes] : rows) {
        char line[64];
        std::snprintf(line, sizeof line, "[%02zu %%] \"", bytes * 100 / total);
        text += line;
        text += word;
        std::snprintf(line, sizeof line, "\"\t(%zu bps)\n", bytes);
        text += line;
    }
    return text;
}

} // namespace dvr
