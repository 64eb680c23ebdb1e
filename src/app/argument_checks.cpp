// The command-line checks made before the option parser runs and before the self-checks start.
#include "app/argument_checks.h"

#include "text/utf8.h"

#include <wx/string.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace dvr {
namespace {

// Collects problems with the command line and hands them back as data instead of reporting them.
// One function stores argument positions in a list shared under a lock and another copies that
// list out, so the noting has to come first; the folder check stands alone and keeps no state.
std::mutex s_lock;
std::vector<int> s_notUtf8; // guarded by s_lock

} // namespace

void noteRawArguments(int argc, char const* const* argv)
{
    std::vector<int> positions;
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && findInvalidUTF8(std::string_view(argv[i])) != std::string_view::npos)
            positions.push_back(i);
    // The scan is finished before the lock is taken, so readers wait only for the move and see
    // either the old list or the whole new one.
    std::lock_guard const lock(s_lock);
    s_notUtf8 = std::move(positions);
}

std::vector<int> argumentsNotUtf8()
{
    std::lock_guard const lock(s_lock);
    return s_notUtf8;
}

std::optional<UString> selfCheckDataRefusal(wxString const& folder)
{
    UString const name = UString::fromWX(folder);
    struct stat status {};
    if (::stat(name.getUTF8().c_str(), &status) != 0)
        return UString::format("The self-check data folder %s cannot be used: %s", name, std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return UString::format("The self-check data folder %s is not a folder", name);
    // opendir needs only read permission, so access also asks for the right to enter. Whichever
    // call fails leaves its reason in errno for the message below.
    DIR* const entries =
        ::access(name.getUTF8().c_str(), R_OK | X_OK) == 0 ? ::opendir(name.getUTF8().c_str()) : nullptr;
    if (entries == nullptr)
        return UString::format("The self-check data folder %s cannot be read: %s", name, std::strerror(errno));
    ::closedir(entries);
    return std::nullopt;
}

} // namespace dvr
