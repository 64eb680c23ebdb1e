// The analog capture board base: input reservations, per-input frame rate and format, video standard.
#include "devices/analog_video_capturing_device.h"

#include "objects/setting_set.h"

#include <wx/debug.h>
#include <wx/intl.h>

namespace dvr {

namespace {

UString translated(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace

AnalogVideoCapturingDevice::AnalogVideoCapturingDevice(dvrCore* core) : dvrObject(core), dvrDevice(core)
{
    // Atomics cannot be copied, so the formats are set one at a time.
    for (std::atomic<PixelFormat>& format : m_cameraFormats)
        format = PixelFormat::PIXFMT_NONE;
    dvrSettingSet& settings = *getSettingSet();
    settings.add(US("videostd"), translated("Video standard"),
                 translated("In Europe, this is usually PAL.\nIn North America, and Japan, usually NTSC."),
                 {DVR_HIDDEN, DVR_VALUE_INT}, DVR_SETTING_ADVANCED);
    settings.addOption(US("videostd"), translated("NTSC"), 0);
    settings.addOption(US("videostd"), translated("PAL"), 1);
    // PAL is the starting choice, which makes getVideoStandardFrames answer 25 until the setting
    // changes.
    settings.setIn(US("videostd"), 1);
}

// Does nothing here; AnalogCamera::setResolution stores the index whether or not the board acted
// on it.
void AnalogVideoCapturingDevice::setCameraResolution(unsigned, int) {}

bool AnalogVideoCapturingDevice::setCameraFormat(unsigned input, PixelFormat format)
{
    // The limit is the size of the tables, not the board's number of inputs. An assertion does not
    // stop a release build, so the return is what keeps the index in range.
    if (input >= maxInputs) {
        wxFAIL_COND_MSG("0", "pixel format for an input beyond the board's 256");
        return false;
    }
    m_cameraFormats[input] = format;
    return true;
}

// Stores the rate as given, without holding it to the video standard. A result of 0 can mean a
// refused input or a requested rate of 0.
unsigned AnalogVideoCapturingDevice::setCameraFrames(unsigned input, unsigned frames)
{
    if (input >= maxInputs) {
        wxFAIL_COND_MSG("0", "frame rate for an input beyond the board's 256");
        return 0;
    }
    m_cameraFrames[input] = frames;
    return frames;
}

int AnalogVideoCapturingDevice::getVideoStandard() const
{
    return getSettingSet()->getI(US("videostd"));
}

bool AnalogVideoCapturingDevice::startCameraCapture(unsigned)
{
    return true;
}

bool AnalogVideoCapturingDevice::stopCameraCapture(unsigned)
{
    return true;
}

bool AnalogVideoCapturingDevice::reserveChannel(unsigned input)
{
    // The negative count is tested first because -1 cast to unsigned would let every input pass.
    // The check against maxInputs protects the table if a board reports more inputs than it holds.
    if (numCameraInputs() < 0 || input >= static_cast<unsigned>(numCameraInputs()) || input >= maxInputs)
        return false;
    std::int32_t free = 0;
    // Test and set are one atomic step, so of two threads asking for the same input exactly one
    // gets true.
    return m_reservedChannels[input].compare_exchange_strong(free, 1);
}

// The flag does not record who holds the input, so only the holder may call this. An input that is
// not reserved gives false.
bool AnalogVideoCapturingDevice::freeChannel(unsigned input)
{
    if (numCameraInputs() < 0 || input >= static_cast<unsigned>(numCameraInputs()) || input >= maxInputs)
        return false;
    std::int32_t reserved = 1;
    return m_reservedChannels[input].compare_exchange_strong(reserved, 0);
}

unsigned AnalogVideoCapturingDevice::getVideoStandardFrames() const
{
    // Every stored value other than 1 counts as 30 frames.
    return getVideoStandard() == 1 ? 25 : 30;
}

bool AnalogVideoCapturingDevice::isChannelReserved(unsigned input) const
{
    return input < maxInputs && m_reservedChannels[input].load() != 0;
}

unsigned AnalogVideoCapturingDevice::getCameraFrames(unsigned input) const
{
    return input < maxInputs ? m_cameraFrames[input].load() : 0;
}

PixelFormat AnalogVideoCapturingDevice::getCameraFormat(unsigned input) const
{
    return input < maxInputs ? m_cameraFormats[input].load() : PixelFormat::PIXFMT_NONE;
}

} // namespace dvr
