// Low-level steps of replacing files durably.
#include "text/file_writing.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Writes a whole byte string despite short or interrupted writes, and syncs a folder, which makes
// a rename inside it durable, through a replaceable function.
bool dvr::writeAllBytes(int fd, std::string const& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write only advances the offset: 4 of 10 bytes written leaves 6 to go.
        done += static_cast<std::size_t>(written);
    }
    return true;
}

namespace {

bool syncFolderOnDisk(std::string const& folder)
{
    int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL means the folder cannot be synced at all, which counts as success.
    bool const synced = ::fsync(fd) == 0 || errno == EINVAL;
    // Saved because close may overwrite errno.
    int const syncError = errno;
    bool const closed = ::close(fd) == 0;
    if (!synced)
        errno = syncError;
    return closed && synced;
}

std::atomic<dvr::FolderSync> g_folderSync{&syncFolderOnDisk};

} // namespace

bool dvr::syncFolder(std::string const& folder)
{
    return g_folderSync.load()(folder);
}

dvr::FolderSync dvr::setFolderSync(FolderSync sync)
{
    // Null reinstates the real sync; the former function is returned for restoring.
    return g_folderSync.exchange(sync != nullptr ? sync : &syncFolderOnDisk);
}
