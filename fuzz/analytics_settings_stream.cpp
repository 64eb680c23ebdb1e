// Fuzzes the settings stream a linked recorder sends for an analytics object mirrored here (the
// answers to "observesettings"): any bytes are applied as far as their whole records go, and never
// change the camera the mirror watches or the name of the object it mirrors.
#include "devices/analytics_motion_detector.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "link/analytics_mirror_link.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::start();
    // No core: the save request of each change goes nowhere.
    static objects_fixture::WithoutCore const withoutCore;
    static auto* const mirror = [] {
        auto* const made = new analytics::MotionDetector_Object();
        made->getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::US("cam1"));
        made->getSettingSet()->setSn(dvr::US("original"), dvr::US("hall"));
        return made;
    }();
    if (size > dvrAnalyticsMirrorLink::sc_responseLimit)
        return 0;
    dvrAnalyticsMirrorLink::applySettings(*mirror, data, static_cast<std::uint32_t>(size));
    dvrSettingSet const& settings = *mirror->getSettingSet();
    FUZZ_CHECK(settings.getS(dvr::US("analytic_camera")) == dvr::US("cam1"));
    FUZZ_CHECK(settings.getS(dvr::US("original")) == dvr::US("hall"));
    return 0;
}
