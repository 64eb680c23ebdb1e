// Unique file names for the live view's exported clips.
#include "web/ui/clip_file.h"

#include "web/server/web_server_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace dvr {

namespace {

// 32 hexadecimal digits: 128 random bits, so that nobody finds a clip by guessing its name.
constexpr std::size_t s_secretDigits = 32;
// A name taken already (all but impossible) is drawn anew this often.
constexpr int s_attempts = 4;

bool makeFolder(std::string const& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    // Make its parent first (the cache folder lies inside the configuration folder).
    std::size_t const slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || !makeFolder(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::optional<UString> reserveClipFile(UString const& folder, dvrTime const& begin)
{
    std::string const base = folder.getUTF8();
    if (base.empty() || !makeFolder(base))
        return std::nullopt;
    std::time_t const seconds = begin.secs();
    std::tm local{};
    char stem[32] = "invalid";
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(stem, sizeof stem, "%Y-%m-%d_%H%M", &local);
    for (int attempt = 0; attempt < s_attempts; ++attempt) {
        std::string const secret = randomText("0123456789abcdef", s_secretDigits);
        if (secret.empty())
            return std::nullopt;
        std::string const name = std::string(stem) + "_" + secret + ".mp4";
        int const fd = ::open((base + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return UString::fromUTF8(name);
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

void releaseClipFile(UString const& folder, UString const& name)
{
    if (!name.empty() && name.getUTF8().find('/') == std::string::npos)
        ::unlink((folder.getUTF8() + "/" + name.getUTF8()).c_str());
}

} // namespace dvr
