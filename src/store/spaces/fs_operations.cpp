// File-system probes: the real file system through POSIX calls, and the fixed answers for tests.
#include "store/spaces/fs_operations.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

// Answers the recording-space logic's questions about files, folders and disk space, either from
// stat and statvfs or with the values given to the constructor. An output pointer may be null, and
// that figure is then left out.
bool RealFS::fileExists(dvr::UString const& path)
{
    struct stat status {};
    return ::stat(path.getLegacy().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool RealFS::dirExists(dvr::UString const& path)
{
    struct stat status {};
    return ::stat(path.getLegacy().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool RealFS::getDiskSpace(dvr::UString const& path, std::int64_t* total, std::int64_t* free)
{
    struct statvfs info {};
    if (::statvfs(path.getLegacy().c_str(), &info) != 0)
        return false;
    // The block counts are in units of f_frsize: 1,000 blocks of 4,096 bytes give 4,096,000 bytes.
    auto const unit = static_cast<std::int64_t>(info.f_frsize);
    if (total != nullptr)
        *total = static_cast<std::int64_t>(info.f_blocks) * unit;
    if (free != nullptr)
        *free = static_cast<std::int64_t>(info.f_bavail) * unit;
    return true;
}

bool MockFS::getDiskSpace(dvr::UString const&, std::int64_t* total, std::int64_t* free)
{
    if (total != nullptr)
        *total = m_total;
    if (free != nullptr)
        *free = m_free;
    return true;
}
