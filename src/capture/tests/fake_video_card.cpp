// The test's Video4Linux card.
#include "capture/tests/fake_video_card.h"

#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace capture_test {

namespace {

// Plays a capture card from queues in memory, so a test on one thread can feed a device that reads
// on another. Frames the test delivers wait in one queue and the buffer indices the device hands
// in wait in a second; a dequeue request takes the oldest of each, fills that buffer and reports
// its index. Opening, setting up and mapping leave counters and last values behind, which the
// query methods return. One non-recursive mutex guards this state, and the condition variable
// wakes a waiting reader when either queue may have grown. The public settings are read without
// copying, so they belong before the device opens the card.
constexpr int fdBase = 1000;

} // namespace

void FakeVideoCard::deliver(int input, std::uint32_t bytes)
{
    {
        std::lock_guard const lock(m_lock);
        m_frames.emplace_back(input, bytes);
    }
    m_changed.notify_all();
}

std::vector<std::pair<std::uint32_t, std::int32_t>> FakeVideoCard::controls() const
{
    std::lock_guard const lock(m_lock);
    return m_controls;
}

std::uint64_t FakeVideoCard::standard() const
{
    std::lock_guard const lock(m_lock);
    return m_standard;
}

std::pair<std::uint32_t, std::uint32_t> FakeVideoCard::formatSize() const
{
    std::lock_guard const lock(m_lock);
    return m_format;
}

int FakeVideoCard::input() const
{
    std::lock_guard const lock(m_lock);
    return m_input;
}

int FakeVideoCard::openCount() const
{
    std::lock_guard const lock(m_lock);
    return m_opens;
}

int FakeVideoCard::closeCount() const
{
    std::lock_guard const lock(m_lock);
    return m_closes;
}

int FakeVideoCard::mappedCount() const
{
    std::lock_guard const lock(m_lock);
    return m_mapped;
}

bool FakeVideoCard::streaming() const
{
    std::lock_guard const lock(m_lock);
    return m_streaming;
}

// Zero means that the frames have been dequeued, not that the device has finished processing them.
std::size_t FakeVideoCard::undelivered() const
{
    std::lock_guard const lock(m_lock);
    return m_frames.size();
}

// With node 1 present, "/dev/video1" yields descriptor 1001; another number fails with ENOENT. A
// new opening starts with no queued buffers and not streaming, but frames still waiting and the
// recorded values are kept.
int FakeVideoCard::open(char const* path)
{
    std::string const text = path;
    std::string const prefix = "/dev/video";
    std::lock_guard const lock(m_lock);
    if (text.rfind(prefix, 0) == 0 && nodes.count(std::stoi(text.substr(prefix.size()))) != 0) {
        ++m_opens;
        m_streaming = false;
        m_queued.clear();
        return fdBase + std::stoi(text.substr(prefix.size()));
    }
    errno = ENOENT;
    return -1;
}

int FakeVideoCard::ioctl(int fd, unsigned long request, void* argument)
{
    if (fd < fdBase) {
        errno = EBADF;
        return -1;
    }
    {
        std::lock_guard const lock(m_lock);
        // A request listed here fails before it is answered, so it records nothing: a refused
        // VIDIOC_S_INPUT leaves the input at -1. The block ends the lock first because answer
        // takes the same mutex.
        if (auto const failure = failing.find(request); failure != failing.end()) {
            errno = failure->second;
            return -1;
        }
    }
    int const result = answer(request, argument);
    // A VIDIOC_QBUF may have supplied the buffer a waiting frame lacked, so waiters check again.
    m_changed.notify_all();
    return result;
}

int FakeVideoCard::answer(unsigned long request, void* argument)
{
    std::lock_guard const lock(m_lock);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* const capability = static_cast<v4l2_capability*>(argument);
        std::strcpy(reinterpret_cast<char*>(capability->card), "Test card");
        capability->capabilities = capabilities;
        return 0;
    }
    case VIDIOC_G_PARM:
        static_cast<v4l2_streamparm*>(argument)->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        return 0;
    case VIDIOC_G_STD:
        *static_cast<v4l2_std_id*>(argument) = V4L2_STD_PAL_B;
        return 0;
    case VIDIOC_ENUMSTD: {
        auto* const standard = static_cast<v4l2_standard*>(argument);
        // Only index 0 exists; index 1 gets EINVAL, which is how V4L2 marks the end of an
        // enumeration.
        if (standard->index > 0)
            break;
        standard->id = V4L2_STD_PAL_B;
        std::strcpy(reinterpret_cast<char*>(standard->name), "PAL");
        return 0;
    }
    case VIDIOC_S_STD:
        m_standard = *static_cast<v4l2_std_id*>(argument);
        return 0;
    case VIDIOC_S_FMT: {
        auto const& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
        m_format = {pix.width, pix.height};
        return 0;
    }
    case VIDIOC_REQBUFS:
        // The count asked for is overwritten by the configured one, as a driver may grant fewer.
        // Storage is set up anew, so pointers mapped earlier must not be used afterwards.
        static_cast<v4l2_requestbuffers*>(argument)->count = grantedBuffers;
        m_memory.assign(grantedBuffers, std::vector<unsigned char>(bufferBytes));
        return 0;
    case VIDIOC_QUERYBUF: {
        auto* const buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->index >= m_memory.size())
            break;
        buffer->length = bufferBytes;
        buffer->m.offset = buffer->index * bufferBytes;
        return 0;
    }
    case VIDIOC_S_INPUT:
        m_input = *static_cast<int*>(argument);
        return 0;
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = m_input;
        return 0;
    case VIDIOC_ENUMINPUT:
        return 0;
    case VIDIOC_S_CTRL: {
        auto const* const control = static_cast<v4l2_control*>(argument);
        m_controls.emplace_back(control->id, control->value);
        return 0;
    }
    case VIDIOC_QBUF:
        m_queued.push_back(static_cast<v4l2_buffer*>(argument)->index);
        return 0;
    case VIDIOC_STREAMON:
        m_streaming = true;
        return 0;
    case VIDIOC_DQBUF: {
        if (m_frames.empty() || m_queued.empty()) {
            errno = EAGAIN;
            return -1;
        }
        auto* const buffer = static_cast<v4l2_buffer*>(argument);
        auto const [input, bytes] = m_frames.front();
        m_frames.pop_front();
        buffer->index = m_queued.front();
        m_queued.pop_front();
        std::vector<unsigned char>& memory = m_memory[buffer->index];
        // The whole buffer gets a value that identifies the input, 0x81 for input 1. The fill uses
        // the real size, so a frame claiming more bytes than the buffer holds changes only
        // bytesused.
        std::memset(memory.data(), 0x80 + input, memory.size());
        buffer->bytesused = bytes;
        buffer->reserved2 = static_cast<std::uint32_t>(input);
        return 0;
    }
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

int FakeVideoCard::waitForFrame(int, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    // A frame alone is not enough: without a queued buffer VIDIOC_DQBUF would answer EAGAIN. The
    // mutex is released while waiting, so deliver and ioctl can proceed.
    bool const ready = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [this] { return !m_frames.empty() && !m_queued.empty(); });
    return ready ? 1 : 0;
}

void* FakeVideoCard::map(int, std::size_t length, off_t offset)
{
    std::lock_guard const lock(m_lock);
    // Reverses the offset given by VIDIOC_QUERYBUF: with 811008 bytes per buffer, offset 1622016
    // is buffer 2.
    std::size_t const index = static_cast<std::size_t>(offset) / bufferBytes;
    if (failMapping || index >= m_memory.size() || length > m_memory[index].size()) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    ++m_mapped;
    return m_memory[index].data();
}

int FakeVideoCard::unmap(void*, std::size_t)
{
    std::lock_guard const lock(m_lock);
    // Only the count drops; the memory stays with the card.
    --m_mapped;
    return 0;
}

int FakeVideoCard::close(int)
{
    std::lock_guard const lock(m_lock);
    ++m_closes;
    return 0;
}

} // namespace capture_test
