// The camera base class: construction, channel and capture record, pictures for viewers and
// snapshots, aspect ratio and the setting lines that reach the member objects.
#include "devices/camera.h"

#include "audio/microphone.h"
#include "devices/analytics_api.h"
#include "devices/camera_thread.h"
#include "devices/device.h"
#include "devices/duration_text.h"
#include "devices/network_state_checker.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <algorithm>
#include <cstring>

// Holds what the drivers share: a camera's identity, its current picture and the way from that
// picture to the one people see. A setting line is stored first and then offered in turn to the
// dome, the viewers, the state code, the typed settings and the motion masks. A picture set by the
// driver is flipped, stretched to the wanted aspect ratio and turned on request, so the stored one
// stays as it came. The capture record is guarded by m_lock, while the selected channel is also
// kept in an atomic for reading without it.
dvrCamera::dvrCamera(dvrCore* core, dvrDevice* device)
    : dvrObject(core), m_device(device), m_linkWatcher(std::make_unique<dvrNetworkStateChecker>())
{
    declareSettings();
    m_viewers.setRecordingAllowed(true);
}

dvrCamera::~dvrCamera()
{
    // Capture has stopped by now; a thread still there must not outlive the camera it works on.
    deleteCaptureThread();
    m_linkWatcher.reset();
    m_viewers.disconnect();
    // Listeners run while the members still exist, but the concrete class is already gone: a
    // virtual call from here on reaches the base version.
    notify(DVR_NOTIFY_DESTROYED);
    m_ptz.releaseDome();
    deleteCameraAnalytics(*m_analytics);
}

dvrDevice* dvrCamera::getDevice()
{
    // The cast finds the device part of a class that derives from both. It answers null during
    // this class's own constructor and destructor, when that part cannot be reached.
    return m_device != nullptr ? m_device : dynamic_cast<dvrDevice*>(this);
}

dvrDevice const* dvrCamera::getDevice() const
{
    return m_device != nullptr ? m_device : dynamic_cast<dvrDevice const*>(this);
}

bool dvrCamera::selectChannel(int channel)
{
    m_channel = channel;
    std::lock_guard<std::mutex> const locker(m_lock);
    m_record.input = channel;
    return true;
}

int dvrCamera::getDeviceID() const
{
    // The record's number counts only for a camera without an owning device; setIdentityDevice
    // does not change the answer for the others.
    if (m_device != nullptr)
        return m_device->getID();
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_record.device;
}

int dvrCamera::getChannel() const
{
    return m_channel.load();
}

dvrCamera::CaptureRecord dvrCamera::getSettings() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_record;
}

void dvrCamera::setIdentityDevice(int device)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_record.device = device;
}

bool dvrCamera::enabled() const
{
    return getSettingSet()->getI(dvr::US("disabled")) == 0;
}

void dvrCamera::handleCommand(dvrCommand const& command)
{
    // The base goes first so that whatever reads the setting set while the command is applied
    // finds the new value.
    dvrObject::handleCommand(command);
    applyCameraCommand(command);
}

void dvrCamera::applyCameraCommand(dvrCommand const& command)
{
    m_ptz.applyDomeSetting(command);
    m_viewers.applyLiveModeSetting(command);
    applyStateCommand(command);
    // param[2] is the name and param[4] the value as text; atoi turns text that does not start
    // with a number into 0.
    if (command.isType(dvr::US("int")))
        applyIntegerCommand(command, atoi(command.param[4]));
    else if (command.isType(dvr::US("string")))
        applyTextCommand(command);
    dvr::UString const& name = command.param[2];
    dvr::UString const& value = command.param[4];
    // Only the string form ends here; a line of this name with another type goes on to the mask
    // settings.
    if (name == dvr::US("dcstologtimeout") && command.isType(dvr::US("string"))) {
        applyLinkLossDelayText(value);
        return;
    }
    m_motion.applyMaskSetting(name, value);
}

void dvrCamera::setLiveI(dvr::UString const& name, int value)
{
    dvrSettingSet& settings = *getSettingSet();
    // All three tests must hold to skip the write: a saved setting always goes through setI, and
    // one not yet present is written even when its value is 0.
    if ((settings.getFlags(name) & DVR_SETTING_NOSAVE) != 0 && settings.has(name) && settings.getI(name) == value)
        return;
    settings.setI(name, value);
}

dvrImage dvrCamera::getImage() const
{
    return m_image;
}

void dvrCamera::setImage(dvrImage const& image)
{
    m_image = image;
}

dvrImage dvrCamera::getShowableImage() const
{
    dvrImage picture = getPictureToShow();
    if (!picture.isOk() || picture.getWidth() == 0 || picture.getHeight() == 0)
        return picture;
    dvrSettingSet const& settings = *getSettingSet();
    bool const flipH = settings.getI(dvr::US("rt_flipH")) != 0;
    bool const flipV = settings.getI(dvr::US("rt_flipV")) != 0;
    // Flipping comes before the turn: after a quarter turn a horizontal flip would mirror what was
    // the vertical direction.
    if (flipH || flipV)
        picture = picture.flip(flipH, flipV);

    auto const width = static_cast<int>(picture.getWidth());
    auto const height = static_cast<int>(picture.getHeight());
    float const aspect = getAspect(math::Size_template<int>(width, height));
    // getAspect can be overridden; an answer of 0 or less leaves the proportions alone and keeps
    // the division below from running.
    if (aspect > 0) {
        // In single precision on purpose: 480 x 16/9 must give 853, as stored snapshots always had.
        auto const wide = static_cast<unsigned>(static_cast<float>(height) * aspect);
        auto const tall = static_cast<unsigned>(static_cast<float>(width) / aspect);
        // The larger value wins, so the picture never shrinks: 640 x 480 becomes 853 x 480 at 16:9
        // and 640 x 512 at 5:4. It also absorbs a product cut to one pixel too few when the ratio
        // is the picture's own.
        unsigned const newWidth = std::max(picture.getWidth(), wide);
        unsigned const newHeight = std::max(picture.getHeight(), tall);
        if (newWidth != picture.getWidth() || newHeight != picture.getHeight())
            picture = picture.transform(newWidth, newHeight, false, std::nullopt, false, false, true);
    }

    // FIXME: a playback pseudo-camera reads the rotation of its live camera once the core finds
    // cameras by source.
    int const rotation = settings.getI(dvr::US("rt_imagerotation"));
    // 90 gives one turn, 100 gives two, 0 or less none. The ratio was applied before, so a 16:9
    // picture turned once is 9:16.
    for (int step = 0; step < rotation && picture.isOk(); step += 90)
        picture = picture.rotate90();
    return picture;
}

dvrCamera::Picture dvrCamera::getShowablePicture() const
{
    Picture result;
    dvrImage const rgb = getShowableImage().convert(dvr::PixelFormat::RGB24);
    if (!rgb.isOk() || rgb.getWidth() == 0 || rgb.getHeight() == 0)
        return result;
    result.width = static_cast<int>(rgb.getWidth());
    result.height = static_cast<int>(rgb.getHeight());
    // The result has no padding between rows, while a source row may be longer: at width 853 each
    // copy takes 2559 bytes and the source then advances by its own line size.
    std::size_t const row = static_cast<std::size_t>(result.width) * 3;
    result.rgb.resize(row * static_cast<std::size_t>(result.height));
    for (int y = 0; y < result.height; ++y)
        std::memcpy(result.rgb.data() + row * static_cast<std::size_t>(y),
                    rgb.getPlane(0) + static_cast<std::ptrdiff_t>(rgb.getLinesize(0)) * y, row);
    return result;
}

float dvrCamera::getAspect(math::Size_template<int> const& size) const
{
    switch (getSettingSet()->getI(dvr::US("camaspect"))) {
    case 1:
        return 1.25F;
    case 2:
        return 16.0F / 9.0F;
    case 3:
        return 1.6F;
    case 4:
        return getAutoAspect(size);
    default:
        return 4.0F / 3.0F;
    }
}

float dvrCamera::getAutoAspect(math::Size_template<int> const& size) const
{
    // Answering 1 avoids a division by zero; otherwise 720 x 576 gives 1.25.
    if (size.GetWidth() == 0 || size.GetHeight() == 0)
        return 1.0F;
    return static_cast<float>(size.GetWidth()) / static_cast<float>(size.GetHeight());
}

int dvrCamera::motionDetect()
{
    return m_motion.detect();
}
