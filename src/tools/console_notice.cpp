// Lines on the daemon's standard output, one whole line at a time.
#include "tools/console_notice.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace dvr {

void sayOnConsole(std::string_view line)
{
    static std::mutex s_lock;
    std::string text(line);
    text += '\n';
    std::lock_guard const lock(s_lock);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace dvr
