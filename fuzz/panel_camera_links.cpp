// Fuzzes the reading of a fire-alarm panel's camera links, the setting "cameralinks" as the settings
// file or a "set" line gives it: a link set on top of any text is then read as set, and every other
// link reads as it did before.
#include "devices/tests/device_services_fake.h"
#include "fieldio/device_mervicacruise.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/service.h"
#include "text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // No core: the save request of each change goes nowhere.
    static objects_fixture::WithoutCore const withoutCore;
    static dvr::Installed<dvr::DeviceServices, devices_fixture::DeviceServicesFake> const services;
    static auto* const panel = new dvrDevice_mervicacruise();

    std::string const text(reinterpret_cast<char const*>(data), size);
    if (dvr::findInvalidUTF8(text) != std::string::npos || text.find('\0') != std::string::npos)
        return 0;
    panel->getSettingSet()->setSn(dvr::US("cameralinks"), dvr::UString::fromUTF8(text));
    std::map<std::pair<int, int>, dvr::UString> links = panel->getCameraLinks();

    std::pair<int, int> const pair(7, -3);
    panel->linkCamera(pair.first, pair.second, dvr::US("camera"));
    std::map<std::pair<int, int>, dvr::UString> after = panel->getCameraLinks();
    FUZZ_CHECK(after[pair] == dvr::US("camera"));
    links.erase(pair);
    after.erase(pair);
    FUZZ_CHECK(after == links);

    panel->linkCamera(pair.first, pair.second, dvr::UString());
    std::map<std::pair<int, int>, dvr::UString> removed = panel->getCameraLinks();
    removed.erase(pair);
    FUZZ_CHECK(removed == links);
    return 0;
}
