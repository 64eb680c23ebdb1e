// FSOperations: the file-system probes of the recording-space logic, real and fixed.
#pragma once

#include "text/ustring.h"

#include <cstdint>

// What the recording-space logic asks of the disks: does a file or a folder exist, and how large and
// how free is the file system under a path (bytes). Whoever receives an object owns it and deletes it
// through this interface. Implementations keep no state that changes, so any thread may call them.
class FSOperations {
public:
    virtual ~FSOperations() = default;
    virtual bool fileExists(dvr::UString const& path) = 0;
    virtual bool dirExists(dvr::UString const& path) = 0;
    // Writes the total and free bytes of the file system holding path; false (nothing written) when
    // they cannot be queried.
    virtual bool getDiskSpace(dvr::UString const& path, std::int64_t* total, std::int64_t* free) = 0;
};

// Answers from the real file system. The free bytes are those an unprivileged user may use.
class RealFS : public FSOperations {
public:
    // An existing regular file (after following links).
    bool fileExists(dvr::UString const& path) override;
    // An existing folder (after following links).
    bool dirExists(dvr::UString const& path) override;
    bool getDiskSpace(dvr::UString const& path, std::int64_t* total, std::int64_t* free) override;
};

// Answers fixed values, whatever the path: the space arithmetic runs without disks in tests.
class MockFS : public FSOperations {
public:
    MockFS(std::int64_t totalBytes, std::int64_t freeBytes, bool filesExist, bool dirsExist)
        : m_total(totalBytes), m_free(freeBytes), m_fileExists(filesExist), m_dirExists(dirsExist)
    {
    }

    bool fileExists(dvr::UString const&) override { return m_fileExists; }
    bool dirExists(dvr::UString const&) override { return m_dirExists; }
    bool getDiskSpace(dvr::UString const& path, std::int64_t* total, std::int64_t* free) override;

private:
    std::int64_t m_total;
    std::int64_t m_free;
    bool m_fileExists;
    bool m_dirExists;
};
