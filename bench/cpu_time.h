// The processor time of the calling thread, for the benchmarks' per-thread cost figures.
#pragma once

#include <time.h>

namespace bench {

// The calling thread's processor time so far, in ms.
inline double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace bench
