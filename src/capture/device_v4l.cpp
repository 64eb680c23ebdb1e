// The Video4Linux capture device: device numbers, the node's set-up, streaming, the capture thread
// that shares one stream out among the inputs' cameras, picture controls and the recording watchdog.
#include "capture/device_v4l.h"

#include "capture/camera_v4l.h"
#include "capture/video_device_calls.h"
#include "devices/camera.h"
#include "devices/camera_recording.h"
#include "devices/camera_settings.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "runtime/notify_flag.h"
#include "tools/time.h"

#include <linux/videodev2.h>
#include <sys/mman.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using dvr::US;

// How long the capture thread waits for a frame before it looks whether it is to stop, and how long
// it pauses after a failed dequeue, so that a card in trouble neither holds a stop nor spins.
constexpr int frameWaitMs = 200;
constexpr std::chrono::milliseconds failurePause(100);

// The card's input-switching control and its values for one, two and three or more cameras.
constexpr std::uint32_t channelSplitControl = 0x009809C9;

struct PictureSize {
    unsigned width;
    unsigned height;
};
// The index is the value of "chanresolution", so the order must match the options the constructor
// adds: 0 is 704x576, 1 is 352x288.
constexpr PictureSize s_resolutions[2] = {{704, 576}, {352, 288}};

// Device numbers and the device locks, one per number.
std::mutex s_statusLock;
std::array<bool, dvrDevice_v4l::maxDevices> s_taken{};
// The extra slot is the upper end of deviceLock's clamp. The locks are recursive because
// startCapture holds one while doInit takes it again.
std::array<std::recursive_mutex, dvrDevice_v4l::maxDevices + 1> s_deviceLocks;

int s_mmapCalls = 0;

dvr::VideoDeviceCalls& calls()
{
    return dvr::service<dvr::VideoDeviceCalls>();
}

// A request issued again while it fails with EINTR.
int retryIoctl(int fd, unsigned long request, void* argument)
{
    // A signal can break off an ioctl before it has done its work, so only EINTR repeats it; after
    // another failure errno is still there for the caller.
    int result = 0;
    do {
        result = calls().ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

// A failed step of the set-up: logged with the system's text; the device then does not capture.
bool setUpFailed(char const* path, char const* what, int error)
{
    wxLogError("[V4L] Setting up %s failed at %s: %s", path, what, errorText(error).c_str());
    return false;
}

dvrDevice* createDevice(char const*, void*)
{
    return new dvrDevice_v4l();
}

dvrCamera* createCamera(dvrDevice* device)
{
    return new dvrCamera_v4l(device);
}

dvr::DeviceAdder const s_v4lAdder(PeripheralFactory<dvrDevice>(0, "v4l", "Video4Linux", &createDevice, &createCamera,
                                                               nullptr, dvr::Cameraness::NotCamera,
                                                               dvr::DeviceCategory::CaptureBoard));

int resolutionIndex(dvrSettingSet const& settings)
{
    // Keeping the lowest bit makes any stored value a valid index of s_resolutions: 0 and 1 stay,
    // 3 becomes 1.
    return settings.getI(US("chanresolution")) & 1;
}

} // namespace

// m_lastMotion starts at the present time, so the watchdog grants a new device its whole delay;
// from 0 it would restart capturing at the first refresh with the watchdog on.
dvrDevice_v4l::dvrDevice_v4l()
    : dvrObject(dvr::deviceServices().core()), dvr::AnalogVideoCapturingDevice(dvr::deviceServices().core()),
      m_lastMotion(static_cast<std::int32_t>(dvrTime::now().secs()))
{
    // The number is claimed here, before doInit opens the node, so that the next device
    // constructed gets another one. When none is free, doInit looks again.
    m_deviceNumber = findAvailableDevice();
    toggleAvailable(false);
    dvrSettingSet& settings = *getSettingSet();
    auto const tr = [](char const* text) { return dvr::UString::fromWX(wxGetTranslation(text)); };
    settings.add(US("chanresolution"), tr("Resolution (REQUIRES RESTART)"),
                 tr("Capturing resolution for all channels."), {DVR_CHOICE, DVR_VALUE_INT});
    settings.addOption(US("chanresolution"), US("704x576"), 0);
    settings.addOption(US("chanresolution"), US("352x288"), 1);
    settings.setIn(US("chanresolution"), 0);
    settings.add(US("recordwd"), tr("Recording watchdog"),
                 tr("Restart capturing if nothing has been recorded within a certain time."),
                 {DVR_CHECKBOX, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
    settings.setIn(US("recordwd"), 1);
    settings.add(US("recordwddelay"), tr("Recording watchdog delay (minutes)"),
                 tr("How many minutes to wait before restarting capturing."), {DVR_SLIDER, DVR_VALUE_INT},
                 DVR_SETTING_ADVANCED);
    settings.setLimitsAndDefault(US("recordwddelay"), {1, 60}, 15);
}

dvrDevice_v4l::~dvrDevice_v4l()
{
    deinit();
    // Given back only after deinit, so no other device picks the number while this one still shuts
    // down.
    toggleAvailable(true);
    m_heldStops.clear();
    std::lock_guard const lock(m_channelLock);
    m_channels.clear();
}

dvr::UString dvrDevice_v4l::getType() const
{
    return US("v4l");
}

int dvrDevice_v4l::getInputSignalStatus(int channel) const
{
    if (channel == -1)
        return m_channelSettings[0].signal ? 1 : 0;
    if (channel >= 0 && channel < static_cast<int>(m_channelSettings.size()))
        return m_channelSettings[static_cast<std::size_t>(channel)].signal ? 1 : 0;
    return 1;
}

unsigned dvrDevice_v4l::setCameraFrames(unsigned channel, unsigned frames)
{
    // The request is capped at the frames of the video standard, and the caller gets back what was
    // applied: with a standard of 25 frames, a request for 30 yields 25.
    unsigned const applied = std::min(frames, getVideoStandardFrames());
    if (channel < m_frames.size())
        m_frames[channel] = applied;
    dvr::AnalogVideoCapturingDevice::setCameraFrames(channel, applied);
    return applied;
}

// ---- device numbers ----

int dvrDevice_v4l::findAvailableDevice() const
{
    std::lock_guard const lock(s_statusLock);
    for (int number = 0; number < maxDevices; ++number)
        if (!s_taken[static_cast<std::size_t>(number)])
            return number;
    return noNumber;
}

bool dvrDevice_v4l::toggleAvailable(bool available)
{
    std::lock_guard const lock(s_statusLock);
    if (m_deviceNumber < 0 || m_deviceNumber >= maxDevices)
        return false;
    s_taken[static_cast<std::size_t>(m_deviceNumber)] = !available;
    return true;
}

std::recursive_mutex& dvrDevice_v4l::deviceLock() const
{
    return s_deviceLocks[static_cast<std::size_t>(std::clamp(m_deviceNumber, 0, maxDevices))];
}

// ---- set-up ----

bool dvrDevice_v4l::doInit()
{
    if (m_open)
        return true;
    if (m_deviceNumber == noNumber) {
        int const number = findAvailableDevice();
        if (number == noNumber)
            return false;
        m_deviceNumber = number;
        toggleAvailable(false);
    }
    std::string const path = "/dev/video" + std::to_string(m_deviceNumber);
    int const fd = calls().open(path.c_str());
    if (fd < 0) {
        wxLogError("[V4L] Opening video device %s: %s", path.c_str(), errorText(errno).c_str());
        return false;
    }
    std::lock_guard const lock(deviceLock());
    m_fd = fd;
    m_open = true;
    if (!setUp(path.c_str())) {
        // setUp may fail halfway; this unmaps the buffers mapped so far and closes the node, so
        // the next attempt starts from nothing.
        releaseNode();
        return false;
    }
    // Cameras that attached while the node was closed could not set the control then, so it is
    // written now. Its result does not decide the set-up.
    splitChannel();
    return true;
}

bool dvrDevice_v4l::setUp(char const* path)
{
    // The order matters: the picture format comes before initMmap, because the driver sizes its
    // buffers by the format and refuses a new one once they are allocated. The caller holds the
    // device lock and cleans up after a false.
    v4l2_capability capability{};
    if (retryIoctl(m_fd, VIDIOC_QUERYCAP, &capability) == -1) {
        if (errno == EINVAL)
            std::fprintf(stderr, "%s is no V4L2 device\n", path);
        return setUpFailed(path, "VIDIOC_QUERYCAP", errno);
    }
    char const* const card = reinterpret_cast<char const*>(capability.card);
    if ((capability.capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0) {
        std::fprintf(stderr, "%s is no video capture device\n", path);
        return false;
    }
    wxLogMessage("Added V4L2 card: %s", card);
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(m_fd, VIDIOC_G_PARM, &parameters) == 0 &&
        (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) != 0)
        wxLogDebug("V4L2 card %s does support framerate change", card);
    if ((capability.capabilities & V4L2_CAP_STREAMING) == 0) {
        std::fprintf(stderr, "%s does not support streaming i/o\n", path);
        return false;
    }

    v4l2_cropcap cropping{};
    cropping.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver may keep a crop rectangle from an earlier user of the card, so the default one is
    // put back. Cards without cropping refuse, which is why neither result ends the set-up.
    if (retryIoctl(m_fd, VIDIOC_CROPCAP, &cropping) == 0) {
        v4l2_crop crop{};
        crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        crop.c = cropping.defrect;
        retryIoctl(m_fd, VIDIOC_S_CROP, &crop);
    }

    v4l2_std_id current = 0;
    if (calls().ioctl(m_fd, VIDIOC_G_STD, &current) == -1)
        return setUpFailed(path, "VIDIOC_G_STD", errno);
    // Standards are bit masks, and the first entry that shares a bit with the current one is named
    // in the log, which is the loop's only effect. It also ends when the driver refuses an index.
    for (std::uint32_t index = 0;; ++index) {
        v4l2_standard standard{};
        standard.index = index;
        if (calls().ioctl(m_fd, VIDIOC_ENUMSTD, &standard) == -1)
            break;
        if ((standard.id & current) != 0) {
            wxLogDebug("Current video standard: %s\n", reinterpret_cast<char const*>(standard.name));
            break;
        }
    }
    v4l2_std_id pal = V4L2_STD_PAL_I;
    if (calls().ioctl(m_fd, VIDIOC_S_STD, &pal) == -1)
        return setUpFailed(path, "VIDIOC_S_STD", errno);

    PictureSize const size = s_resolutions[resolutionIndex(*getSettingSet())];
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = size.width;
    format.fmt.pix.height = size.height;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_INTERLACED;
    if (retryIoctl(m_fd, VIDIOC_S_FMT, &format) == -1)
        wxLogError("VIDIOC_S_FMT");
    wxLogDebug("[V4L2]: Actual resolution: %dx%d", static_cast<int>(format.fmt.pix.width),
               static_cast<int>(format.fmt.pix.height));

    if (!initMmap())
        return false;

    int input = 2;
    if (calls().ioctl(m_fd, VIDIOC_S_INPUT, &input) == -1)
        return setUpFailed(path, "VIDIOC_S_INPUT", errno);
    if (calls().ioctl(m_fd, VIDIOC_G_INPUT, &input) == -1)
        return setUpFailed(path, "VIDIOC_G_INPUT", errno);
    v4l2_input description{};
    description.index = static_cast<std::uint32_t>(input);
    if (calls().ioctl(m_fd, VIDIOC_ENUMINPUT, &description) == -1)
        return setUpFailed(path, "VIDIOC_ENUMINPUT", errno);
    std::printf("Current input: %d, %x\n", static_cast<int>(description.index), description.status);
    std::fflush(stdout);
    return true;
}

bool dvrDevice_v4l::initMmap()
{
    std::fprintf(stderr, "%s: %d\n", "init_mmap", ++s_mmapCalls);
    v4l2_requestbuffers request{};
    // The count goes both ways: the driver overwrites it with the number of buffers it granted,
    // and the check and the loop below go by that.
    request.count = bufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (retryIoctl(m_fd, VIDIOC_REQBUFS, &request) == -1) {
        if (errno == EINVAL)
            std::fprintf(stderr, "%s does not support memory mapping\n", "?");
        return setUpFailed("?", "VIDIOC_REQBUFS", errno);
    }
    if (request.count < 2) {
        std::fprintf(stderr, "Insufficient buffer memory on %s\n", "?");
        return false;
    }
    // A buffer that cannot be queried or mapped fails the set-up: it is never read.
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (retryIoctl(m_fd, VIDIOC_QUERYBUF, &buffer) == -1)
            return setUpFailed("?", "VIDIOC_QUERYBUF", errno);
        void* const start = calls().map(m_fd, buffer.length, static_cast<off_t>(buffer.m.offset));
        if (start == MAP_FAILED)
            return setUpFailed("?", "mmap", errno);
        // Pushed in index order, so that the position in m_buffers equals the driver's buffer
        // index, by which readImage finds the mapping. releaseNode empties the list, which keeps
        // this true for the next set-up.
        m_buffers.push_back({start, buffer.length});
    }
    return true;
}

// Unmaps the buffers and closes the node; the caller holds the device lock.
void dvrDevice_v4l::releaseNode()
{
    for (MappedBuffer const& buffer : m_buffers)
        if (calls().unmap(buffer.start, buffer.length) == -1)
            wxLogError("munmap");
    m_buffers.clear();
    // Linux gives up the descriptor even when close reports an error, so m_fd is reset either way
    // and close is not tried again.
    if (m_fd >= 0 && calls().close(m_fd) == -1)
        std::perror("Closing v4l2");
    m_fd = -1;
    m_open = false;
}

// ---- start and stop ----

bool dvrDevice_v4l::startCapturing()
{
    // The buffers are queued before the stream starts, since the driver fills only queued ones.
    // One that cannot be queued is logged and stays out of the rotation.
    for (std::uint32_t index = 0; index < m_buffers.size(); ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (retryIoctl(m_fd, VIDIOC_QBUF, &buffer) == -1)
            wxLogError("VIDIOC_QBUF");
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(m_fd, VIDIOC_STREAMON, &type) == -1) {
        wxLogError("VIDIOC_STREAMON");
        return false;
    }
    return true;
}

bool dvrDevice_v4l::startCapture()
{
    {
        std::lock_guard const lock(deviceLock());
        if (!m_open && !doInit())
            return false;
        if (!startCapturing())
            return false;
    }
    unsigned const resolution = static_cast<unsigned>(resolutionIndex(*getSettingSet()));
    // Cleared before the thread exists; captureLoop would otherwise find the flag of the last stop
    // and end at once.
    m_stopThread = false;
    m_thread = std::thread([this, resolution] { captureLoop(resolution); });
    // The cameras held stopped by the last stop may start again.
    std::vector<dvr::RequestHandle> released;
    // The swap empties the member first, so whatever a released handle sets off finds no
    // half-cleared list.
    released.swap(m_heldStops);
    released.clear();
    return true;
}

void dvrDevice_v4l::stopCapture()
{
    // The cameras stop, and detach themselves, while the node is still open.
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        auto* const camera = dynamic_cast<dvrCamera*>(object.operator->());
        // The handles are kept in m_heldStops until startCapture drops them; released here, they
        // would let the cameras start while the device is stopped.
        if (camera != nullptr && camera->getDevice() == this)
            m_heldStops.push_back(camera->requestCaptureStop());
    }
    // The thread reads no frame from a node that is closed, and never outlives the device.
    m_stopThread = true;
    // Joined without the device lock, which the thread needs in readImage; holding it here could
    // block both for good. The wait for a frame is limited to 200 ms, so the thread soon sees the
    // flag.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard const lock(deviceLock());
    releaseNode();
}

// ---- frames ----

dvrImage dvrDevice_v4l::readImage(int* channel, unsigned width, unsigned height, dvr::PixelFormat format)
{
    int fd = -1;
    {
        std::lock_guard const lock(deviceLock());
        // The channel is left alone when there is no open node or no frame, so captureLoop's -1
        // survives and the round is skipped.
        if (!m_open)
            return {};
        fd = m_fd;
    }
    // Waited for outside the device lock: a card that delivers nothing holds no stop.
    if (calls().waitForFrame(fd, frameWaitMs) <= 0)
        return {};

    std::lock_guard const lock(deviceLock());
    // The node may have been closed during the unlocked wait, so it is tested again before the
    // dequeue.
    if (!m_open)
        return {};
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    errno = 0;
    if (retryIoctl(m_fd, VIDIOC_DQBUF, &buffer) == -1) {
        if (errno == EAGAIN)
            wxLogDebug("EAGAIN");
        else
            wxLogError("VIDIOC_DQBUF");
        if (channel != nullptr)
            *channel = 0;
        std::this_thread::sleep_for(failurePause);
        return {};
    }
    // The driver writes the frame's input into the field after the length.
    int const input = static_cast<int>(buffer.reserved2);
    if (channel != nullptr)
        *channel = input;
    dvrImage result;
    if (buffer.index >= m_buffers.size()) {
        wxLogError("[V4L2] The card returned buffer %u of %zu", buffer.index, m_buffers.size());
        return {};
    }
    MappedBuffer const& mapped = m_buffers[buffer.index];
    // The three refused cases leave the result empty but still reach the queueing below. A return
    // here would take the buffer out of the rotation, and after a few such frames the driver would
    // have none left to fill.
    if (buffer.bytesused == 0) {
        std::fputs("[V4L2] 0-size image!\n", stderr);
    } else if (buffer.bytesused > mapped.length) {
        // A size the mapping does not hold is never read.
        wxLogError("[V4L2] A frame of %u bytes in a buffer of %u", buffer.bytesused, mapped.length);
    } else if (auto* const camera = dynamic_cast<dvrCamera_v4l*>(getHandlingCamera(input)); camera == nullptr) {
        std::fprintf(stderr, "[V4L2] Handling camera not found for channel %d!\n", input);
    } else {
        // The pixels are copied because the mapped memory goes back to the driver a few lines
        // below. A full 704 x 576 YUY2 picture has two bytes per pixel, so 811008 bytes are copied
        // into memory from the camera's pool.
        dvrImage::Buffer pixels(buffer.bytesused, camera->picturePool());
        std::memcpy(pixels.getBuffer(), mapped.start, buffer.bytesused);
        result = dvrImage(pixels, width, height, format, dvrTime::now());
    }
    v4l2_buffer queued{};
    queued.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    queued.memory = V4L2_MEMORY_MMAP;
    queued.index = buffer.index;
    if (retryIoctl(m_fd, VIDIOC_QBUF, &queued) == -1)
        wxLogError("VIDIOC_QBUF");
    return result;
}

void dvrDevice_v4l::captureLoop(unsigned resolution)
{
    m_threadId = std::this_thread::get_id();
    PictureSize const size = s_resolutions[resolution & 1];
    // One state per input, kept from frame to frame, because successive frames of the shared
    // stream can belong to different inputs.
    std::array<dvrFrameProcessing, 4> processing;
    while (!m_stopThread.load()) {
        int channel = -1;
        dvrImage const picture = readImage(&channel, size.width, size.height, dvr::PixelFormat::YUY2);
        if (m_stopThread.load())
            break;
        if (channel < 0 || channel >= static_cast<int>(processing.size()))
            continue;
        dvrCamera* camera = nullptr;
        {
            // Lookup and m_processing share one hold of the lock. A detaching camera is thus
            // either gone from the table already and skipped, or marked as in use, and then
            // detachCamera waits for it.
            std::lock_guard const lock(m_channelLock);
            auto const found = m_channels.find(channel);
            if (found == m_channels.end())
                continue;
            camera = found->second;
            m_processing = camera;
        }
        camera->setImage(picture);
        camera->notify(DVR_NOTIFY_CHANGED);
        processImage(camera, processing[static_cast<std::size_t>(channel)], nullptr,
                     dvr::service<dvr::CameraSettings>().globalSettings());
        {
            // Reset under the lock: otherwise detachCamera could test m_processing, miss both the
            // change and the notification, and wait on.
            std::lock_guard const lock(m_channelLock);
            m_processing = nullptr;
        }
        m_processed.notify_all();
    }
}

// ---- channels ----

bool dvrDevice_v4l::attachCamera(int channel, dvrCamera_v4l* camera)
{
    {
        // A camera already on this channel is replaced. The lock ends with the block because
        // splitChannel takes it again.
        std::lock_guard const lock(m_channelLock);
        m_channels[channel] = camera;
    }
    return splitChannel();
}

bool dvrDevice_v4l::detachCamera(dvrCamera_v4l* camera)
{
    {
        // A unique_lock, since the wait below releases it so that the capture thread can finish.
        // The search goes by camera, not channel, so a camera whose place another has taken
        // removes nothing. On the capture thread itself the wait would never end, as only
        // captureLoop resets m_processing.
        std::unique_lock lock(m_channelLock);
        auto const found = std::find_if(m_channels.begin(), m_channels.end(),
                                        [camera](auto const& entry) { return entry.second == camera; });
        if (found != m_channels.end())
            m_channels.erase(found);
        // The camera may go once the thread no longer serves it (unless it leaves from that thread).
        if (std::this_thread::get_id() != m_threadId.load())
            m_processed.wait(lock, [this, camera] { return m_processing != camera; });
    }
    return splitChannel();
}

bool dvrDevice_v4l::splitChannel()
{
    std::size_t count = 0;
    {
        // Released before setControl takes the device lock: readImage holds the device lock while
        // getHandlingCamera takes this one, and the opposite order here could deadlock.
        std::lock_guard const lock(m_channelLock);
        count = m_channels.size();
    }
    if (count == 0)
        return false;
    // The third camera changes the value from 0x111111 to 0x1B1B1B and a fourth writes the same
    // again; when the last one leaves, the control keeps its value.
    unsigned const value = count == 1 ? 0u : count == 2 ? 0x111111u : 0x1B1B1Bu;
    return setControl(channelSplitControl, value);
}

dvrCamera* dvrDevice_v4l::getHandlingCamera(int channel) const
{
    std::lock_guard const lock(m_channelLock);
    auto const found = m_channels.find(channel);
    return found != m_channels.end() ? found->second : nullptr;
}

// ---- picture controls ----

bool dvrDevice_v4l::setControl(std::uint32_t id, unsigned value)
{
    int fd = -1;
    {
        std::lock_guard const lock(deviceLock());
        fd = m_fd;
    }
    // With the node closed the value is dropped; nothing here keeps it for the next start.
    if (fd == -1)
        return false;
    v4l2_control control{};
    control.id = id;
    control.value = static_cast<std::int32_t>(value);
    if (retryIoctl(fd, VIDIOC_S_CTRL, &control) == -1) {
        std::perror("VIDIOC_S_CTRL fail");
        return false;
    }
    return true;
}

// The channel has no name because the request carries none: a value sent for one camera goes to
// the single control of the node. The same holds for the four setters below.
bool dvrDevice_v4l::setBrightness(unsigned, unsigned value)
{
    return setControl(V4L2_CID_BRIGHTNESS, value);
}

bool dvrDevice_v4l::setContrast(unsigned, unsigned value)
{
    return setControl(V4L2_CID_CONTRAST, value);
}

bool dvrDevice_v4l::setColor(unsigned, unsigned value)
{
    return setControl(V4L2_CID_SATURATION, value);
}

bool dvrDevice_v4l::setHue(unsigned, unsigned value)
{
    return setControl(V4L2_CID_HUE, value);
}

bool dvrDevice_v4l::setWhiteness(unsigned, unsigned value)
{
    return setControl(V4L2_CID_WHITENESS, value);
}

// ---- the recording watchdog ----

void dvrDevice_v4l::refresh()
{
    dvrSettingSet const& settings = *getSettingSet();
    if (settings.getI(US("recordwd")) == 0)
        return;
    auto const now = static_cast<std::int32_t>(dvrTime::now().secs());
    // The division drops part minutes, and a result equal to the delay does not yet restart: with
    // 15 set, 959 seconds give 15 and return, 960 give 16 and go on.
    if ((now - m_lastMotion.load()) / 60 <= settings.getI(US("recordwddelay")))
        return;
    // Reset before the restart, or the next refresh would ask for another one at once instead of
    // granting a new delay.
    m_lastMotion = now;
    wxLogMessage("%s", wxGetTranslation("Recording watchdog: restarting V4L capturing..."));
    // The handle is dropped when the function returns, which ends the request and lets capturing
    // start again; keeping it would hold the device stopped.
    dvr::RequestHandle const restart = requestCaptureStop();
}
