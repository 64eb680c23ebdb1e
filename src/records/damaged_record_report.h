// Reporting a frame record that a read found missing, cut short or unlike what pointed at it, once
// per page file, so that a damaged page read over and over cannot flood the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dvr {

// The most page files reportDamagedRecord remembers in one process.
constexpr std::size_t maxReportedDamagedPages = 1024;

// Logs one warning naming the page file, the byte offset and what was wrong there (a short phrase such
// as "record cut short"), unless the page file was reported before in this process. Once
// maxReportedDamagedPages page files were reported, the last of those warnings says so and later
// damage is not logged at all, which bounds both the memory and the log. True when it logged. Any
// thread; the log is written outside the lock.
bool reportDamagedRecord(std::string const& pagePath, std::uint64_t offset, std::string const& what);

} // namespace dvr
