// Tests of the device classes of the settings menu by device category.
#include "devices/device.h"
#include "devices/peripheral_factory.h"
#include "testing/case_check.h"
#include "web/menu/device_class.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

// Checks the class name that httpXml::getDeviceClass gives a device type: capture boards, I/O
// devices and remote connections have one, while the other categories tried, a number outside the
// named ones and a null type give an empty text.
SUITE(WebMenuDeviceClass)
{
    TEST(ClassByCategory)
    {
        struct Case {
            dvr::DeviceCategory category;
            char const* expected;
        } const cases[] = {
            {dvr::DeviceCategory::CaptureBoard, "captureboard"},
            {dvr::DeviceCategory::IODevice, "iodevice"},
            {dvr::DeviceCategory::IPCamera, ""},
            {dvr::DeviceCategory::Remote, "remote"},
            {dvr::DeviceCategory::Dome, ""},
            {dvr::DeviceCategory::Service, ""},
            {static_cast<dvr::DeviceCategory>(9), ""},
        };
        for (auto const& test : cases) {
            // Only the category changes from case to case, so a different answer can come from
            // nothing else.
            PeripheralFactory<dvrDevice> const type(0, "kind", "Kind", nullptr, nullptr, nullptr,
                                                    dvr::Cameraness::NotCamera, test.category);
            // The category's number is passed along as the mark of the case, to tell which one
            // failed.
            CHECK_CASE_EQUAL(static_cast<int>(test.category), std::string(test.expected),
                             httpXml::getDeviceClass(&type).getUTF8());
        }
        CHECK(httpXml::getDeviceClass(nullptr).empty());
    }
}
