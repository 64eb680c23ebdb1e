// The device and dome type registries.
#include "devices/type_registry.h"

#include "tools/brand.h"

#include <wx/intl.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

struct DeviceRegistry {
    DeviceTypeList list;
    // Taken exclusively by registrations and shared by the lookups that answer values.
    std::shared_mutex lock;
};

DeviceRegistry& deviceRegistry()
{
    static DeviceRegistry s_registry;
    return s_registry;
}

// The records name the types without creators: a camera makes its dome by type key through
// dvrDome::create (serial/dome.h), so nothing here depends on the protocols.
DomeTypeList makeDomeTypes()
{
    using Dome = PeripheralFactory<dvrDome>;
    auto dome = [](char const* key, char const* name) {
        return Dome(0, key, name, nullptr, nullptr, nullptr, dvr::Cameraness::NotCamera, dvr::DeviceCategory::Dome);
    };
    return {
        dome("pelcod", "Pelco D"), dome("pelcop", "Pelco P"),  dome("americandynamics", "American Dynamics"),
        dome("jvc", "JVC JCBP-S"), dome("network", "Network"), dome("panasonic-conventional", "Panasonic"),
    };
}

bool contains(dvr::UString const& text, char const* part)
{
    return text.getUTF8().find(part) != std::string::npos;
}

} // namespace

namespace dvr {

wxString peripheralDisplayName(wxString const& displayName)
{
    wxString const translated = wxGetTranslation(displayName);
    wxString const product = getProductName().getWX();
    wxString shown;
    for (auto it = translated.begin(); it != translated.end(); ++it) {
        auto const next = it + 1;
        if (*it == '%' && next != translated.end() && (*next == 's' || *next == '%')) {
            if (*next == 's')
                shown += product;
            else
                shown += '%';
            it = next;
            continue;
        }
        shown += *it;
    }
    return shown;
}

void addDeviceType(DeviceTypeList& list, PeripheralFactory<dvrDevice> record)
{
    // A placeholder (no creator) and its driver's record may come in either order during static
    // initialisation: the driver's record wins, keeping a single record of the key.
    auto const sameKey = std::find_if(list.begin(), list.end(), [&record](auto const& listed) {
        return listed.typeKey == record.typeKey && (listed.creator == nullptr) != (record.creator == nullptr);
    });
    if (sameKey != list.end()) {
        if (record.creator == nullptr)
            return;
        list.erase(sameKey);
    }
    list.push_back(std::move(record));
    std::sort(list.begin(), list.end(), [](auto const& a, auto const& b) {
        return std::wcscoll(a.displayName.ToStdWstring().c_str(), b.displayName.ToStdWstring().c_str()) < 0;
    });
    std::stable_sort(list.begin(), list.end(), [](auto const& a, auto const& b) { return a.sortKey < b.sortKey; });
}

PeripheralFactory<dvrDevice> const* findDeviceType(DeviceTypeList const& list, UString const& typeKey)
{
    for (auto const& record : list)
        if (record.typeKey == typeKey)
            return &record;
    return nullptr;
}

DeviceTypeList devicesAvailableToUser(DeviceTypeList const& list)
{
    DeviceTypeList available;
    for (auto const& record : list) {
        UString const& key = record.typeKey;
        bool const boardModel = contains(key, "zived") || contains(key, "xed") || contains(key, "hdcap");
        if (!boardModel || key == UString("zived"))
            available.push_back(record);
    }
    return available;
}

int deviceTypeId(UString const& typeKey)
{
    std::string const& bytes = typeKey.getLegacy();
    std::uint16_t h = 0;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        auto const high = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << 8);
        char const nextByte = i + 1 < bytes.size() ? bytes[i + 1] : '\0';
        auto const low = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(nextByte)));
        h = static_cast<std::uint16_t>(h ^ (high | low));
    }
    return static_cast<std::int16_t>(h);
}

DeviceAdder::DeviceAdder(PeripheralFactory<dvrDevice> const& record)
{
    registerDeviceType(record);
}

DeviceAdder::DeviceAdder(void (*registration)(void (*)(PeripheralFactory<dvrDevice>)))
{
    if (registration != nullptr)
        registration(&registerDeviceType);
}

} // namespace dvr

void registerDeviceType(PeripheralFactory<dvrDevice> record)
{
    DeviceRegistry& registry = deviceRegistry();
    std::unique_lock lock(registry.lock);
    dvr::addDeviceType(registry.list, std::move(record));
}

DeviceTypeList const& getSupportedDevices()
{
    return deviceRegistry().list;
}

PeripheralFactory<dvrDevice> const* getDeviceType(dvr::UString const& typeKey)
{
    return dvr::findDeviceType(deviceRegistry().list, typeKey);
}

int getDeviceTypeId(dvr::UString const& typeKey)
{
    DeviceRegistry& registry = deviceRegistry();
    std::shared_lock lock(registry.lock);
    PeripheralFactory<dvrDevice> const* const record = dvr::findDeviceType(registry.list, typeKey);
    return record != nullptr ? dvr::deviceTypeId(record->typeKey) : 0;
}

bool isCameraDeviceType(dvr::UString const& typeKey)
{
    DeviceRegistry& registry = deviceRegistry();
    std::shared_lock lock(registry.lock);
    PeripheralFactory<dvrDevice> const* const record = dvr::findDeviceType(registry.list, typeKey);
    return record != nullptr && record->isCamera;
}

DeviceTypeList getSupportedDevicesAvailableToUser()
{
    DeviceRegistry& registry = deviceRegistry();
    std::shared_lock lock(registry.lock);
    return dvr::devicesAvailableToUser(registry.list);
}

DomeTypeList const& getSupportedDomes()
{
    static DomeTypeList const s_domes = makeDomeTypes();
    return s_domes;
}
