// A limit on the size of the files this process writes, for tests of writes that a full disk stops.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace dvr::testing {

// While alive, files of this process grow to at most the limit (bytes): a write beyond it fails as on
// a full disk, the signal that would end the process ignored meanwhile. The destructor puts the
// earlier limit and the signal's earlier disposition back. One at a time, on the test's thread.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

private:
    rlimit m_savedLimit{};
    struct sigaction m_savedAction {};
};

} // namespace dvr::testing
