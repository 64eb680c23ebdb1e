// A limit on the size of the files this process writes.
#include "testing/file_size_limit.h"

namespace dvr::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_savedLimit);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &m_savedAction);
    rlimit limited = m_savedLimit;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
    ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
}

} // namespace dvr::testing
