// dvr::VideoDeviceCalls: the kernel calls through which a Video4Linux device is driven, a service
// that the system's calls answer unless a test installs a device of its own.
#pragma once

#include "runtime/service.h"

#include <sys/types.h>

#include <cstddef>

namespace dvr {

// open, ioctl, a bounded wait for a filled buffer, mmap, munmap and close of video device nodes, with
// the system calls' results and errno. Any thread.
class VideoDeviceCalls {
public:
    static constexpr char serviceName[] = "video device calls";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // The system's calls.
    static VideoDeviceCalls& standIn();

    // The node opened for reading and writing, close-on-exec: a descriptor, or -1 with errno set.
    virtual int open(char const* path) = 0;
    // One request; -1 with errno set on failure.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    // Waits up to timeoutMs for a filled buffer: 1 when one is ready, 0 after the time, -1 with errno.
    virtual int waitForFrame(int fd, int timeoutMs) = 0;
    // length bytes of the node at offset, readable, writable and shared; MAP_FAILED on failure.
    virtual void* map(int fd, std::size_t length, off_t offset) = 0;
    virtual int unmap(void* start, std::size_t length) = 0;
    virtual int close(int fd) = 0;

protected:
    ~VideoDeviceCalls() = default;
};

} // namespace dvr
