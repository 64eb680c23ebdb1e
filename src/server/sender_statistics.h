// dvr::SenderStatistics: the bytes one protocol connection sent per kind of request, printed now and
// then when the recorder is asked to print statistics.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace dvr {

// Counts the bytes of the responses sent, by the request's first word ("sql" for query results).
// Once a period of 9 s of processor time has passed, the report of the period is taken and the
// counts start again. Owned by one sender thread, which alone uses it.
class SenderStatistics {
public:
    static constexpr std::clock_t periodSeconds = 9;

    explicit SenderStatistics(std::clock_t start) : m_periodStart(start) {}

    void add(std::string const& word, std::size_t bytes);
    // When the period that began before now is over: starts a new one at now and answers the report
    // of the counts (empty when there were none, or when they add up to 0), clearing them. Otherwise
    // answers the empty text and keeps counting.
    std::string takeReportIfDue(std::clock_t now);
    // "Server statistics:" and a line per word, the largest count first (among equal counts the word
    // that sorts later first): "[<share, two digits> %] \"<word>\"\t(<bytes> bps)". The share is
    // count * 100 / total, truncated. Empty when the counts add up to 0.
    std::string report() const;

private:
    std::map<std::string, std::size_t> m_bytes;
    std::clock_t m_periodStart;
};

} // namespace dvr
