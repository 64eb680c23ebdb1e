// The fire-alarm panel device: its settings and registration, the configuration and camera map
// uploads, the camera links and the poll of the linked fire status registers.
#include "fieldio/device_mervicacruise.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "fieldio/mervica_config.h"
#include "fieldio/mervicacruise_messages.h"
#include "fieldio/translate.h"
#include "objects/setting_set.h"
#include "text/string_tools.h"
#include "text/text_extraction.h"
#include "tools/base64.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

namespace {

dvr::UString const cameraLinksSetting = dvr::US("cameralinks");
// Input registers are numbered from this one; the panel device keeps them by their offset from it.
constexpr int firstInputRegister = 30001;

using dvr::US;
using dvr::fieldio::tr;

dvrDevice* createMervicacruise(char const*, void*)
{
    return new dvrDevice_mervicacruise();
}

dvr::DeviceAdder const s_mervicacruiseAdder(PeripheralFactory<dvrDevice>(0, dvrDevice_mervicacruise::typeKey,
                                                                         "Mervica cruise", &createMervicacruise,
                                                                         nullptr, nullptr, dvr::Cameraness::NotCamera,
                                                                         dvr::DeviceCategory::IODevice));

dvr::UString const readConfigSetting = US("readconfig");
dvr::UString const readCameraMapSetting = US("readcameramap");
dvr::UString const notifyColorSetting = US("notifycolor");

// The Modbus function that reads input registers, the only registers the poll reads.
constexpr int readInputRegistersFunction = 4;

struct Describer {
    char const* prefix;
    dvr::UString (*describe)(unsigned short);
};

// In the order their texts are joined. "IOPinF" is a prefix of "IOPinFire", so it is tested only where
// "IOPinFire" did not match.
constexpr Describer describers[] = {
    {"FireUnit", &getFireUnitDescription},       {"DisableUnit", &getDisableUnitDescription},
    {"FaultUnit", &getFaultUnitDescription},     {"FireZone", &getFireZoneDescription},
    {"DisableZone", &getDisableZoneDescription}, {"FaultZone", &getFaultZoneDescription},
    {"IOPinA", &getIOPinADescription},           {"IOPinD", &getIOPinDDescription},
    {"IOPinFire", &getIOPinFireDescription},     {"IOPinF", &getIOPinFDescription},
    {"IOUnit", &getIOUnitDescription},           {"StatusIOUnit", &getStatusIOUnitDescription},
    {"FaultIOUnit", &getFaultIOUnitDescription},
};

// The base64 text decoded; the empty text when it is not base64.
std::string decodeUpload(dvr::UString const& text)
{
    std::string const encoded = text.getUTF8();
    std::string decoded(encoded.size() + 1, '\0');
    unsigned length = 0;
    if (!dvr::base64decode(encoded.c_str(), decoded.data(), static_cast<unsigned>(decoded.size()), &length))
        return std::string();
    decoded.resize(length);
    return decoded;
}

boost::optional<int> readNumber(std::string const& text)
{
    return dvr::tryFromString<int>(dvr::UString::fromUTF8(text));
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
    boost::optional<int> const zone = readNumber(text.substr(0, comma));
    boost::optional<int> const device = readNumber(text.substr(comma + 1));
    if (!zone || !device)
        return std::nullopt;
    return std::make_pair(*zone, *device);
}

} // namespace

dvrDevice_mervicacruise::dvrDevice_mervicacruise() : dvrObject(dvr::deviceServices().core())
{
    dvrSettingSet& settings = *getSettingSet();
    for (char const* const name :
         {"inputaddr", "outputaddr", "invertinputs", "invertoutputs", "inputcount", "outputcount"}) {
        // Still building: no other thread sees the settings yet.
        if (std::shared_ptr<dvrSetting> const setting = settings.get(dvr::UString::fromASCII(name)))
            setting->control_type = DVR_HIDDEN;
    }
    settings.setIn(US("inputcount"), 0);
    settings.setIn(US("outputcount"), 0);
    settings.setI(US("errorrecovery"), 1);
    settings.add(readConfigSetting, tr("TAG file..."), dvr::UString(), {DVR_FILE_CONTENT, DVR_VALUE_STRING});
    settings.add(readCameraMapSetting, tr("Camera map file"), dvr::UString(), {DVR_FILE_CONTENT, DVR_VALUE_STRING},
                 DVR_SETTING_NOSAVE);
    settings.add(notifyColorSetting, tr("Notification color"), dvr::UString(), {DVR_COLOR, DVR_VALUE_STRING});
    settings.setSn(notifyColorSetting, US("ff0000"));
    settings.addHidden(cameraLinksSetting, DVR_VALUE_STRING);
    settings.addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

dvrDevice_mervicacruise::~dvrDevice_mervicacruise()
{
    getSettingSet()->removeObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    // The poll reads the panel devices and register values: it ends before they go.
    deinit();
    stop();
}

dvr::UString dvrDevice_mervicacruise::getType() const
{
    return US(typeKey);
}

bool dvrDevice_mervicacruise::startCapture()
{
    bool const started = dvrDevice::startCapture();
    if (started)
        start(sc_pollPeriod);
    return started;
}

void dvrDevice_mervicacruise::handleCommand(dvrCommand const& command)
{
    dvrDevice_modbus::handleCommand(command);
    if (command.isIdent(readConfigSetting) || command.isIdent(US("unitid")))
        loadConfig();
}

void dvrDevice_mervicacruise::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrDevice_modbus::receiveNotify(notifier, flag, data);
    auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
    if (flag != DVR_NOTIFY_SETTING_CHANGE || notifier != getSettingSet() || changed == nullptr ||
        changed->getS().empty())
        return;
    if (changed->getName() == readConfigSetting)
        loadConfig();
    else if (changed->getName() == readCameraMapSetting)
        readCameraMap();
}

void dvrDevice_mervicacruise::loadConfig()
{
    dvrSettingSet& settings = *getSettingSet();
    std::string const text = decodeUpload(settings.getS(readConfigSetting));
    {
        std::lock_guard lock(m_devicesMutex);
        m_devices.clear();
    }
    std::vector<MervicaDevice> devices;
    if (!parseMervicaConfig(text, devices, settings.getI(US("unitid")))) {
        // Emptied without a "set" line, so the rejected file is not loaded again from the settings file.
        settings.setSn(readConfigSetting, dvr::UString());
        storeConfigurationFailure();
        return;
    }
    storeConfiguration(std::move(devices));
}

void dvrDevice_mervicacruise::readCameraMap()
{
    dvrSettingSet& settings = *getSettingSet();
    std::string bytes = decodeUpload(settings.getS(readCameraMapSetting));
    dvr::UString const text = dvr::UString::fromUTF8(bytes);
    dvrCore const* const core = getCore();
    if (core != nullptr && (bytes.empty() || !text.empty())) {
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
        for (std::string const& line : dvr::splitStdString(bytes, '\n')) {
            std::vector<std::string> const fields = dvr::splitStdString(line, ';');
            if (fields.size() != 4 || fields[0].empty() || fields[1].empty() ||
                (fields[2].empty() && fields[3].empty()))
                continue;
            boost::optional<int> const zone = readNumber(fields[0]);
            boost::optional<int> const device = readNumber(fields[1]);
            if (!zone || !device)
                continue;
            if (!fields[2].empty()) {
                if (core->devices().getCamera(dvr::UString::fromUTF8(fields[2])))
                    linkCamera(*zone, *device, dvr::UString::fromUTF8(fields[2]));
                continue;
            }
            dvr::UString const label = dvr::UString::fromUTF8(fields[3]);
            dvrSharedObject<dvrCamera> match;
            bool ambiguous = false;
            if (auto const cameras = core->devices().getCameras()) {
                for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
                    if (!camera || camera->getLabel() != label)
                        continue;
                    if (match) {
                        ambiguous = true;
                        break;
                    }
                    match = camera;
                }
            }
            if (match && !ambiguous)
                linkCamera(*zone, *device, match->getName());
        }
    }
    settings.setSn(readCameraMapSetting, dvr::UString());
    raise(MervicaNotify::ConfigurationRead);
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

std::vector<MervicaData> dvrDevice_mervicacruise::getDataByZoneAndDevice(int zoneAddress, int deviceAddress) const
{
    std::vector<MervicaData> records;
    std::lock_guard lock(m_devicesMutex);
    for (MervicaDevice const& device : m_devices)
        for (MervicaData const& data : device.m_data)
            if (data.zone_address == zoneAddress && data.device_address == deviceAddress)
                records.push_back(data);
    return records;
}

dvr::UString dvrDevice_mervicacruise::getDescription(dvr::UString const& kind, unsigned short value)
{
    dvr::UString text;
    bool pinFire = false;
    for (Describer const& describer : describers) {
        std::string const prefix = describer.prefix;
        if (prefix == "IOPinF" && pinFire)
            continue;
        if (!st::startsWith(kind, dvr::UString::fromASCII(describer.prefix)))
            continue;
        pinFire = pinFire || prefix == "IOPinFire";
        text += describer.describe(value);
    }
    std::string const bytes = kind.getUTF8();
    if (st::startsWith(bytes, "ECodeGrp") && bytes.back() >= '1' && bytes.back() <= '8')
        text += getErrorcodeDescription(kind, value, bytes.back() - '0');
    return text;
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

std::optional<dvr::UString> dvrDevice_mervicacruise::getLinkedCamera(int zoneAddress, int deviceAddress) const
{
    dvr::SerializableParameters links;
    links.deserialize(getSettingSet()->getS(cameraLinksSetting).getUTF8());
    auto const found = links.find(linkKey(zoneAddress, deviceAddress));
    if (found == links.end() || found->second.empty())
        return std::nullopt;
    return found->second.front();
}

void dvrDevice_mervicacruise::clearCameraLinks()
{
    std::lock_guard lock(m_linksMutex);
    getSettingSet()->setS(cameraLinksSetting, dvr::UString());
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
        for (auto const& [number, read] : reads)
            changed = storeRead(number - firstInputRegister, read) || changed;
    }
    if (changed)
        raise(MervicaNotify::RegistersChanged);
}

bool dvrDevice_mervicacruise::storeRead(int address, std::optional<std::uint16_t> read)
{
    auto const stored = m_registerValues.find(address);
    if (!read) {
        if (stored == m_registerValues.end())
            return false;
        m_registerValues.erase(stored);
        return true;
    }
    if (address < 0 || (stored != m_registerValues.end() && stored->second == *read))
        return false;
    m_registerValues[address] = *read;
    return true;
}

void dvrDevice_mervicacruise::readInputRegisters()
{
    dvrSettingSet const& settings = *getSettingSet();
    dvr::UString const colour = settings.getS(notifyColorSetting);
    dvr::SerializableParameters links;
    if (!links.deserialize(settings.getS(cameraLinksSetting).getUTF8()))
        return;
    bool changed = false;
    for (auto const& [key, cameras] : links) {
        std::optional<std::pair<int, int>> const pair = readLinkKey(key);
        // A key without a camera (written by hand) links nothing.
        if (!pair || cameras.empty())
            continue;
        for (MervicaData const& data : getDataByZoneAndDevice(pair->first, pair->second)) {
            if (data.function_code != readInputRegistersFunction || data.tag_type != US("FireUnit"))
                continue;
            int const address = data.modbus_register - firstInputRegister;
            ModbusRegisterValue const read = readInputRegister(address);
            std::lock_guard lock(m_registerMutex);
            auto const stored = m_registerValues.find(address);
            // The first value read (also after a failed read) is the baseline only.
            if (read.valid && stored != m_registerValues.end() && stored->second != read.value &&
                (read.value & 0xFFU) != 0)
                raiseEvent(data, cameras.front(), colour, read.value);
            changed =
                storeRead(address, read.valid ? std::optional<std::uint16_t>(read.value) : std::nullopt) || changed;
        }
    }
    if (changed) {
        // The poll's end reads errno to know whether to connect again; observers must not change that.
        int const error = errno;
        raise(MervicaNotify::RegistersChanged);
        errno = error;
    }
}

void dvrDevice_mervicacruise::raiseEvent(MervicaData const& data, dvr::UString const& camera,
                                         dvr::UString const& colour, std::uint16_t value)
{
    dvrCommand event(US("event"));
    event << US("media") << camera << US("motion") << colour
          << dvr::UString::format(US("%d %d: %s\n%s"), data.zone_address, data.device_address, data.info_text,
                                  getDescription(data.tag_type, value));
    int const error = errno;
    dvr::deviceServices().queueCommand(event);
    errno = error;
}

void dvrDevice_mervicacruise::raise(MervicaNotify::Code code)
{
    MervicaNotify data(code);
    notify(DVR_NOTIFY_CHANGED, &data);
}
