// The picture settings service's stand-in and the two settings read through it.
#include "image/image_settings.h"

#include "objects/setting_set.h"

namespace dvr {

namespace {

class NoImageSettings final : public ImageSettings {
public:
    dvrSettingSet const* globalSettings() override { return nullptr; }
};

NoImageSettings s_imageSettingsStandIn;
ServiceRegistration const s_imageSettingsRegistration = ServiceRegistration::of<ImageSettings>();

constexpr int kAreaAveraging = 32;

} // namespace

ImageSettings& ImageSettings::standIn()
{
    return s_imageSettingsStandIn;
}

int scaleAlgorithm()
{
    dvrSettingSet const* settings = service<ImageSettings>().globalSettings();
    return settings == nullptr ? kAreaAveraging : settings->getI(UString("scalealgorithm"));
}

bool useHalfRes()
{
    dvrSettingSet const* settings = service<ImageSettings>().globalSettings();
    // The null test short-circuits, so getB is reached only with settings present and their
    // absence yields true.
    return settings == nullptr || settings->getB(UString("usehalfres"));
}

} // namespace dvr
