// The system's calls of video device nodes.
#include "capture/video_device_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace dvr {

namespace {

// Passes each device call straight to the system, leaving results and errno as the system set
// them, through one shared object without state.
ServiceRegistration const s_videoDeviceCallsRegistration = ServiceRegistration::of<VideoDeviceCalls>();

class SystemVideoDeviceCalls final : public VideoDeviceCalls {
public:
    int open(char const* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
    int waitForFrame(int fd, int timeoutMs) override
    {
        pollfd entry{fd, POLLIN, 0};
        // Positive when the node has an event, 0 after the timeout, -1 on error.
        return ::poll(&entry, 1, timeoutMs);
    }
    void* map(int fd, std::size_t length, off_t offset) override
    {
        // Shared, so the process sees the pictures the driver writes into its buffers.
        return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    int unmap(void* start, std::size_t length) override { return ::munmap(start, length); }
    int close(int fd) override { return ::close(fd); }
};

} // namespace

VideoDeviceCalls& VideoDeviceCalls::standIn()
{
    // Constructed on the first call, which C++ makes thread-safe.
    static SystemVideoDeviceCalls calls;
    return calls;
}

} // namespace dvr
