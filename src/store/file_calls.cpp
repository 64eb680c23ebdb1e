// The recording store's file calls as the system makes them.
#include "store/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

namespace dvr {

namespace {

// Passes the store's file calls straight to the system, so that the caller sees the result and
// errno as they come. Flushing a folder takes an open, an fsync and a close, and the commit notice
// does nothing. The empty subclass exists because the base's protected destructor rules out a
// static object of the base itself.
class SystemFileCalls final : public StoreFileCalls {
};

SystemFileCalls s_systemFileCalls;
ServiceRegistration const s_fileCallsRegistration = ServiceRegistration::of<StoreFileCalls>();

} // namespace

StoreFileCalls& StoreFileCalls::standIn()
{
    return s_systemFileCalls;
}

int StoreFileCalls::open(char const* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int StoreFileCalls::close(int descriptor)
{
    return ::close(descriptor);
}

ssize_t StoreFileCalls::pwrite(int descriptor, void const* data, size_t size, off_t offset)
{
    return ::pwrite(descriptor, data, size, offset);
}

ssize_t StoreFileCalls::pwritev(int descriptor, iovec const* vectors, int count, off_t offset)
{
    return ::pwritev(descriptor, vectors, count, offset);
}

int StoreFileCalls::fdatasync(int descriptor)
{
    return ::fdatasync(descriptor);
}

int StoreFileCalls::ftruncate(int descriptor, off_t length)
{
    return ::ftruncate(descriptor, length);
}

int StoreFileCalls::unlink(char const* path)
{
    return ::unlink(path);
}

int StoreFileCalls::syncFolder(char const* path)
{
    int const descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    // The flush decides the answer; the descriptor is closed either way, so a failed fsync does
    // not leak it.
    int const result = ::fsync(descriptor);
    ::close(descriptor);
    return result;
}

void StoreFileCalls::indexCommitted(char const*) {}

} // namespace dvr
