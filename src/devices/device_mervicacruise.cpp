// The fire-alarm panel device: its panel devices, register values and camera links.
#include "devices/device_mervicacruise.h"

#include "objects/setting_set.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

dvr::UString const cameraLinksSetting = dvr::US("cameralinks");
// Input registers are numbered from this one; the panel device keeps them by their offset from it.
constexpr int firstInputRegister = 30001;

// The register kinds whose texts are known, in the order they are tested. "IOPinF" is known only
// where "IOPinFire" is not: both read as a known kind either way.
constexpr std::array<char const*, 13> knownKindPrefixes = {
    "FireUnit", "DisableUnit", "FaultUnit", "FireZone", "DisableZone",  "FaultZone",   "IOPinA",
    "IOPinD",   "IOPinFire",   "IOPinF",    "IOUnit",   "StatusIOUnit", "FaultIOUnit",
};

bool isKnownKind(dvr::UString const& kind)
{
    if (std::any_of(knownKindPrefixes.begin(), knownKindPrefixes.end(),
                    [&kind](char const* prefix) { return kind.startsWith(dvr::UString::fromASCII(prefix)); }))
        return true;
    std::string const bytes = kind.getUTF8();
    // An error-code group: the last character names the group, 1 to 8.
    return kind.startsWith(dvr::US("ECodeGrp")) && bytes.back() >= '1' && bytes.back() <= '8';
}

dvr::UString linkKey(int zoneAddress, int deviceAddress)
{
    return dvr::UString::format(dvr::US("%d,%d"), zoneAddress, deviceAddress);
}

// The two numbers of a key "zone,device", each read whole as a decimal number; none for any other key.
std::optional<std::pair<int, int>> readLinkKey(dvr::UString const& key)
{
    std::string const text = key.getUTF8();
    std::size_t const comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos)
        return std::nullopt;
    boost::optional<int> const zone = dvr::tryFromString<int>(dvr::UString::fromUTF8(text.substr(0, comma)));
    boost::optional<int> const device = dvr::tryFromString<int>(dvr::UString::fromUTF8(text.substr(comma + 1)));
    if (!zone || !device)
        return std::nullopt;
    return std::make_pair(*zone, *device);
}

} // namespace

dvrDevice_mervicacruise::dvrDevice_mervicacruise(dvrCore* core) : dvrObject(core), dvrDevice(core)
{
    getSettingSet()->addHidden(cameraLinksSetting, DVR_VALUE_STRING);
}

dvrDevice_mervicacruise::~dvrDevice_mervicacruise()
{
    deinit();
}

dvr::UString dvrDevice_mervicacruise::getType() const
{
    return dvr::US(typeKey);
}

std::vector<MervicaDevice> dvrDevice_mervicacruise::getAllDevices() const
{
    std::lock_guard lock(m_devicesMutex);
    return m_devices;
}

std::optional<MervicaDevice> dvrDevice_mervicacruise::getDeviceByDeviceId(int deviceId) const
{
    std::lock_guard lock(m_devicesMutex);
    auto const found = std::find_if(m_devices.begin(), m_devices.end(), [deviceId](MervicaDevice const& device) {
        return device.getDeviceId() == deviceId;
    });
    if (found == m_devices.end())
        return std::nullopt;
    return *found;
}

std::optional<std::uint16_t> dvrDevice_mervicacruise::getLatestRegisterValue(int registerNumber) const
{
    std::lock_guard lock(m_registerMutex);
    auto const found = m_registerValues.find(registerNumber - firstInputRegister);
    if (found == m_registerValues.end())
        return std::nullopt;
    return found->second;
}

dvr::UString dvrDevice_mervicacruise::getDescription(dvr::UString const& kind, unsigned short value)
{
    if (kind.empty() || !isKnownKind(kind))
        return {};
    return dvr::UString::format(dvr::US("0x%04X"), static_cast<unsigned>(value));
}

std::map<std::pair<int, int>, dvr::UString> dvrDevice_mervicacruise::getCameraLinks() const
{
    dvr::SerializableParameters links;
    // A text that stops reading part way gives the links read before the fault.
    links.deserialize(getSettingSet()->getS(cameraLinksSetting).getUTF8());
    std::map<std::pair<int, int>, dvr::UString> result;
    for (auto const& [key, cameras] : links) {
        std::optional<std::pair<int, int>> const pair = readLinkKey(key);
        if (pair && !cameras.empty())
            result[*pair] = cameras.front();
    }
    return result;
}

void dvrDevice_mervicacruise::linkCamera(int zoneAddress, int deviceAddress, dvr::UString const& cameraName)
{
    dvrSettingSet& settings = *getSettingSet();
    dvr::UString const key = linkKey(zoneAddress, deviceAddress);
    // One link at a time: the write's own "set" line stores its text again after the write, which
    // would undo a link that another thread wrote in between. A text written meanwhile by anything
    // else fails the write's expectation, and the link is set again on that text.
    std::lock_guard lock(m_linksMutex);
    while (true) {
        dvr::UString const current = settings.getS(cameraLinksSetting);
        dvr::SerializableParameters links;
        links.deserialize(current.getUTF8());
        links.erase(key);
        if (!cameraName.empty())
            links[key] = dvr::SerializableStringVector(cameraName);
        dvrSettingSet::SetResult const result =
            settings.setS(cameraLinksSetting, dvr::UString::fromUTF8(links.serialize()), current);
        if (result != dvrSettingSet::SetResult::UNEXPECTED_VALUE)
            return;
    }
}

void dvrDevice_mervicacruise::storeConfiguration(std::vector<MervicaDevice> devices)
{
    {
        std::lock_guard lock(m_devicesMutex);
        m_devices = std::move(devices);
    }
    raise(MervicaNotify::ConfigurationRead);
}

void dvrDevice_mervicacruise::storeConfigurationFailure()
{
    {
        std::lock_guard lock(m_devicesMutex);
        m_devices.clear();
    }
    raise(MervicaNotify::ConfigurationFailed);
}

void dvrDevice_mervicacruise::storeRegisterValues(std::map<int, std::optional<std::uint16_t>> const& reads)
{
    bool changed = false;
    {
        std::lock_guard lock(m_registerMutex);
        for (auto const& [number, read] : reads) {
            int const address = number - firstInputRegister;
            auto const stored = m_registerValues.find(address);
            if (!read) {
                if (stored != m_registerValues.end()) {
                    m_registerValues.erase(stored);
                    changed = true;
                }
                continue;
            }
            if (address < 0)
                continue;
            if (stored == m_registerValues.end() || stored->second != *read) {
                m_registerValues[address] = *read;
                changed = true;
            }
        }
    }
    if (changed)
        raise(MervicaNotify::RegistersChanged);
}

void dvrDevice_mervicacruise::raise(MervicaNotify::Code code)
{
    MervicaNotify data(code);
    notify(DVR_NOTIFY_CHANGED, &data);
}
