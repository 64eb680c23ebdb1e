// The once-per-page-file report of damaged frame records.
#include "records/damaged_record_report.h"

#include <wx/log.h>

#include <mutex>
#include <set>

namespace dvr {

namespace {

// Decides under one lock whether a page file's damage is still to be told, and writes the warning
// after releasing it. The set of paths is both the memory of what was told and the count against
// the limit; nothing is taken out of it.
std::mutex s_reportedLock;
std::set<std::string> s_reported; // guarded by s_reportedLock; at most maxReportedDamagedPages

} // namespace

bool reportDamagedRecord(std::string const& pagePath, std::uint64_t offset, std::string const& what)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> const lock(s_reportedLock);
        // The size is tested first, so a full set takes no further path; a failed insert means
        // this page file was reported before.
        if (s_reported.size() >= maxReportedDamagedPages || !s_reported.insert(pagePath).second)
            return false;
        // Read under the same lock as the insert, so just one caller sees the count go from 1023
        // to 1024.
        last = s_reported.size() == maxReportedDamagedPages;
    }
    wxLogWarning("[FILESYSTEM] Page file %s, offset %llu: %s; reads of it fail, and further damage in this page "
                 "file is not reported%s",
                 wxString::FromUTF8(pagePath.c_str()), static_cast<unsigned long long>(offset),
                 wxString::FromUTF8(what.c_str()),
                 last ? " (nor damage in page files not reported yet: too many were)" : "");
    return true;
}

} // namespace dvr
