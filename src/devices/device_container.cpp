// The core's device list: creation by type, naming, numbering, lookups and removal.
#include "devices/device_container.h"

#include "devices/device.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "text/message_text.h"

#include <wx/log.h>

#include <algorithm>
#include <string>

namespace {

// The types of which the system holds at most one device: the recorder protocol server and the web
// server.
bool isSingleInstanceType(dvr::UString const& typeKey)
{
    return typeKey == dvr::US("server") || typeKey == dvr::US("httpserver");
}

void deinitialiseAll(dvrDeviceContainer::DeviceList const& devices)
{
    for (dvrSharedObject<dvrDevice> const& device : devices)
        if (device)
            device->deinit();
}

} // namespace

dvrDeviceContainer::dvrDeviceContainer(DeviceTypeList const* types) : m_types(types), m_list(new DeviceList)
{
}

PeripheralFactory<dvrDevice> const* dvrDeviceContainer::findType(dvr::UString const& typeKey) const
{
    return m_types != nullptr ? dvr::findDeviceType(*m_types, typeKey) : getDeviceType(typeKey);
}

dvrDeviceContainer::~dvrDeviceContainer()
{
    delDevices();
}

dvrSharedObject<dvrDeviceContainer::DeviceList const> dvrDeviceContainer::snapshot() const
{
    dvrReadOnlyMutexLocker locker(m_lock);
    return m_list;
}

dvrSharedObject<dvrDeviceContainer::DeviceList const> dvrDeviceContainer::getDevices() const
{
    return snapshot();
}

dvrDeviceContainer::DeviceList& dvrDeviceContainer::writableList()
{
    ++m_listVersion;
    if (!m_list.unique())
        m_list.attach(new DeviceList(*m_list));
    return *m_list;
}

dvrSharedObject<dvrDevice> dvrDeviceContainer::getDevice(dvr::UString const& name) const
{
    dvrSharedObject<DeviceList const> devices;
    std::uint64_t version = 0;
    {
        dvrReadOnlyMutexLocker locker(m_lock);
        devices = m_list;
        version = m_listVersion;
    }
    std::size_t const position = m_names.find(*devices, version, name);
    return position != dvrNameIndex::npos ? (*devices)[position] : dvrSharedObject<dvrDevice>();
}

int dvrDeviceContainer::getNextID(short typeId) const
{
    return m_ledger.nextId(typeId);
}

void dvrDeviceContainer::addDevice(dvrSharedObject<dvrDevice> device, std::optional<unsigned> position)
{
    if (!device)
        return;
    dvrMutexLocker locker(m_lock);
    if (device->getID() == -1) {
        dvr::UString const typeKey = device->getType();
        int const typeId = m_types == nullptr             ? getDeviceTypeId(typeKey)
                           : findType(typeKey) != nullptr ? dvr::deviceTypeId(typeKey)
                                                          : 0;
        device->getSettingSet()->setI(dvr::US("ID"), getNextID(static_cast<short>(typeId)));
    }
    m_ledger.list(*device);
    DeviceList& devices = writableList();
    auto const where = position && *position < devices.size() ? devices.begin() + *position : devices.end();
    devices.insert(where, std::move(device));
}

dvrSharedObject<dvrDevice> dvrDeviceContainer::addDevice(dvr::UString const& typeKey, dvr::UString const& idText,
                                                         std::optional<unsigned> position)
{
    dvrSharedObject<dvrDevice> const device(m_types != nullptr ? dvr::createDeviceOfType(*m_types, typeKey)
                                                               : createDeviceOfType(typeKey));
    dvr::UString const recordKey = device ? device->getType() : typeKey;
    PeripheralFactory<dvrDevice> const* const record = findType(recordKey);
    if (record == nullptr || !device) {
        wxLogError("[DEVICE] Device type %s not handled in dvrDeviceContainer::addDevice().",
                   dvr::quotewx(typeKey.getWX()));
        return dvrSharedObject<dvrDevice>();
    }

    // The name is chosen under the lock but given after it: two additions at the same moment may
    // choose the same name.
    dvrSettingSet& settings = *device->getSettingSet();
    if (settings.has(dvr::US("name"))) {
        dvr::UString name;
        {
            dvrMutexLocker locker(m_lock);
            name = m_ledger.nextName(dvr::UString::fromWX(record->getName()));
        }
        settings.setS(dvr::US("name"), name);
    }

    dvrMutexLocker locker(m_lock);
    if (isSingleInstanceType(device->getType())) {
        for (dvrSharedObject<dvrDevice> const& listed : *m_list) {
            if (listed && listed->getType() == typeKey) {
                wxLogError("[DEVICE] Cannot add more than one device of type %s.", dvr::quotewx(typeKey.getWX()));
                return dvrSharedObject<dvrDevice>();
            }
        }
    }
    // A settings file with two devices of one id would otherwise list both, and every lookup by that
    // id would reach only the first.
    if (!idText.empty() && getDevice(idText)) {
        wxLogError("[DEVICE] A device named %s exists already; the second one is not added.",
                   dvr::quotewx(idText.getWX()));
        return dvrSharedObject<dvrDevice>();
    }
    if (idText.empty())
        device->setUUID(dvrObject::generateUUID());
    else
        device->parseId(idText);
    addDevice(device, position);
    return device;
}

bool dvrDeviceContainer::delDevice(dvr::UString const& name)
{
    dvrSharedObject<dvrDevice> removed;
    {
        dvrMutexLocker locker(m_lock);
        DeviceList const& current = *m_list;
        auto const found = std::find_if(current.begin(), current.end(), [&](dvrSharedObject<dvrDevice> const& device) {
            return device && device->nameMatches(name);
        });
        if (found != current.end()) {
            removed = *found;
            m_ledger.unlist(*removed);
            auto const index = found - current.begin();
            DeviceList& devices = writableList();
            devices.erase(devices.begin() + index);
        }
    }
    if (!removed)
        return false;
    removed->deinit();
    return true;
}

bool dvrDeviceContainer::delDevices()
{
    dvrSharedObject<DeviceList const> old;
    {
        dvrMutexLocker locker(m_lock);
        old = m_list;
        if (!old->empty()) {
            m_list.attach(new DeviceList);
            ++m_listVersion;
            m_ledger.clear();
        }
    }
    deinitialiseAll(*old);
    return !old->empty();
}
