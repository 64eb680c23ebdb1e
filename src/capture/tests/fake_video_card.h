// A Video4Linux card in the test's process: answers the device's calls as a card with mapped buffers
// would, delivers the frames a test scripts, fails the requests a test names, and notes what it was
// told.
#pragma once

#include "capture/video_device_calls.h"

#include <linux/videodev2.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace capture_test {

class FakeVideoCard final : public dvr::VideoDeviceCalls {
public:
    FakeVideoCard() : m_installed(this) {}
    FakeVideoCard(FakeVideoCard const&) = delete;
    FakeVideoCard& operator=(FakeVideoCard const&) = delete;

    // What the card is, set before the device opens it: its node numbers, capabilities, the buffers
    // it grants and their size, a mapping that fails, and requests that fail with the errno given.
    std::set<int> nodes{0, 1};
    std::uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::uint32_t grantedBuffers = 4;
    std::uint32_t bufferBytes = 704 * 576 * 2;
    bool failMapping = false;
    std::map<unsigned long, int> failing;

    // A frame of the input claiming bytes bytes (more than a buffer holds, if the test says so).
    void deliver(int input, std::uint32_t bytes);
    // The picture controls set, as (id, value), in order.
    std::vector<std::pair<std::uint32_t, std::int32_t>> controls() const;
    std::uint64_t standard() const;
    std::pair<std::uint32_t, std::uint32_t> formatSize() const;
    int input() const;
    int openCount() const;
    int closeCount() const;
    int mappedCount() const;
    bool streaming() const;
    std::size_t undelivered() const;

    int open(char const* path) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    int waitForFrame(int fd, int timeoutMs) override;
    void* map(int fd, std::size_t length, off_t offset) override;
    int unmap(void* start, std::size_t length) override;
    int close(int fd) override;

private:
    int answer(unsigned long request, void* argument);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::pair<int, std::uint32_t>> m_frames;
    std::deque<std::uint32_t> m_queued;
    std::vector<std::vector<unsigned char>> m_memory;
    std::vector<std::pair<std::uint32_t, std::int32_t>> m_controls;
    std::uint64_t m_standard = 0;
    std::pair<std::uint32_t, std::uint32_t> m_format{0, 0};
    int m_input = -1;
    int m_opens = 0;
    int m_closes = 0;
    int m_mapped = 0;
    bool m_streaming = false;
    dvr::ScopedService<dvr::VideoDeviceCalls> m_installed;
};

} // namespace capture_test
