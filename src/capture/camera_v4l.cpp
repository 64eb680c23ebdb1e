// The Video4Linux camera: its sizes and format, its picture sliders, and its place in its device's
// input table.
#include "capture/camera_v4l.h"

#include "capture/device_v4l.h"
#include "devices/camera_thread.h"
#include "devices/device_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"
#include "tools/time.h"

#include <wx/intl.h>

#include <cstdio>
#include <cstdlib>

namespace {

using dvr::US;

int s_startCalls = 0;
int s_stopCalls = 0;

struct SizeRow {
    int width;
    int height;
    char const* name;
    char const* label;
};

// The row's index is also the value of the "resolution" option, since initResolutions uses it for
// both, so the two tables must keep the same order: value 2 is 352 x 288 here and 320 x 240 in
// s_ntsc.
constexpr SizeRow s_pal[4] = {{704, 576, "4CIF", "704 x 576"},
                              {704, 288, "2CIF", "704 x 288"},
                              {352, 288, "CIF", "352 x 288"},
                              {176, 144, "QCIF", "176 x 144"}};
constexpr SizeRow s_ntsc[4] = {{704, 480, "4CIF", "704 x 480"},
                               {704, 240, "2CIF", "704 x 240"},
                               {320, 240, "CIF", "320 x 240"},
                               {160, 120, "QCIF", "160 x 120"}};

// These keys are also idents that handleCommand compares with, and s_sliderLabels runs parallel to
// them, so a new slider needs an entry at the same index in both arrays and a branch there.
char const* const s_sliders[] = {"brightness", "contrast", "color", "hue"};
char const* const s_sliderLabels[] = {"Brightness", "Contrast", "Color", "Hue"};

// Null when the camera has no device or one of another type, so callers test the result before
// they use it.
dvrDevice_v4l* v4lDevice(dvrCamera& camera)
{
    return dynamic_cast<dvrDevice_v4l*>(camera.getDevice());
}

} // namespace

dvrCamera_v4l::dvrCamera_v4l(dvrDevice* device)
    : dvrObject(dvr::deviceServices().core()), dvr::AnalogCamera(dvr::deviceServices().core(), device)
{
    // The lists are filled before index 0 and YUY2 are chosen. A virtual call made in a
    // constructor stops at this class, so these run the versions below.
    initResolutions();
    initFormats();
    setResolution(0);
    setFormat(dvr::PixelFormat::YUY2);
    setFramerate(1);
    dvrSettingSet& settings = *getSettingSet();
    settings.setVisible(US("resolution"), false);
    settings.setVisible(US("framerate"), false);
    settings.beginGroup(US("grp_imageadjustments"), dvr::UString::fromWX(wxGetTranslation("Image adjustments")));
    for (std::size_t i = 0; i < std::size(s_sliders); ++i) {
        dvr::UString const key = dvr::UString::fromASCII(s_sliders[i]);
        settings.add(key, dvr::UString::fromWX(wxGetTranslation(s_sliderLabels[i])), dvr::UString(),
                     {DVR_SLIDER, DVR_VALUE_INT});
        settings.setLimitsAndDefault(key, {0, 255}, 128);
    }
    settings.endGroup();
}

dvrCamera_v4l::~dvrCamera_v4l()
{
    // Called here because m_pool and this class's overrides still exist; from a base destructor a
    // virtual call would no longer reach the stopCapture below.
    deinit();
}

dvr::UString dvrCamera_v4l::getType() const
{
    return US("v4lcam");
}

void dvrCamera_v4l::initResolutions()
{
    dvr::AnalogCamera::initResolutions();
    auto const* const device = dynamic_cast<dvr::AnalogVideoCapturingDevice const*>(getDevice());
    // 1 picks the PAL rows and 0 the NTSC rows; with another value, or -1 for a device that is no
    // analog capture device, the base class's set-up stands alone.
    int const standard = device != nullptr ? device->getVideoStandard() : -1;
    SizeRow const* const rows = standard == 1 ? s_pal : standard == 0 ? s_ntsc : nullptr;
    if (rows == nullptr)
        return;
    dvrSettingSet& settings = *getSettingSet();
    for (int index = 0; index < 4; ++index) {
        SizeRow const& row = rows[index];
        resolutions[index] =
            Resolution{math::Size_template<int>(row.width, row.height), dvr::UString::fromASCII(row.name)};
        settings.addOption(US("resolution"), dvr::UString::fromASCII(row.label), index);
    }
}

void dvrCamera_v4l::initFormats()
{
    dvr::AnalogCamera::initFormats();
    formats.push_back(dvr::PixelFormat::YUY2);
    getSettingSet()->addOption(US("format"), US("YUY2"), 1);
}

bool dvrCamera_v4l::startCapture()
{
    // The base class starts first, so a camera that failed to start never enters the input table,
    // from which the device's thread picks the cameras it processes.
    bool const started = dvr::AnalogCamera::startCapture();
    if (started)
        if (dvrDevice_v4l* const device = v4lDevice(*this))
            device->attachCamera(getChannel(), this);
    std::fprintf(stderr, "%s: %d\n", "startCapture", ++s_startCalls);
    return started;
}

void dvrCamera_v4l::stopCapture()
{
    // Detaching comes first because it waits until the capture thread has finished with this
    // camera; the base class then stops it with no frame in processing, unless the call came from
    // that thread.
    if (dvrDevice_v4l* const device = v4lDevice(*this))
        device->detachCamera(this);
    dvr::AnalogCamera::stopCapture();
    std::fprintf(stderr, "%s: %d\n", "stopCapture", ++s_stopCalls);
}

void dvrCamera_v4l::handleCommand(dvrCommand const& command)
{
    dvrDevice_v4l* const device = v4lDevice(*this);
    if (device != nullptr && command.isType(US("int"))) {
        unsigned const channel = static_cast<unsigned>(getChannel());
        unsigned const value = static_cast<unsigned>(std::atoi(command.param[4].getUTF8().c_str()));
        if (command.isIdent(US("brightness")))
            device->setBrightness(channel, value);
        else if (command.isIdent(US("contrast")))
            device->setContrast(channel, value);
        else if (command.isIdent(US("whiteness")))
            device->setWhiteness(channel, value);
        else if (command.isIdent(US("color")))
            device->setColor(channel, value);
        else if (command.isIdent(US("hue")))
            device->setHue(channel, value);
    }
    dvr::AnalogCamera::handleCommand(command);
}

int dvrCamera_v4l::motionDetect()
{
    // Only a result above 0 counts as motion; its time restarts the delay that the device's
    // refresh measures.
    int const result = dvrCamera::motionDetect();
    if (result > 0)
        if (dvrDevice_v4l* const device = v4lDevice(*this))
            device->setLastMotion(static_cast<long>(dvrTime::now().secs()));
    return result;
}
