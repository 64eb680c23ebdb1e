// The LAN search as a scheduler task, and the refresh of the configured links it finds.
#include "network/server_search_task.h"

#include "network/ip_address.h"
#include "objects/setting.h"
#include "objects/setting_set.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Runs one search under the task's lock, then matches the found recorders against the configured
// devices by integer serial number. A differing name or port is written to the matching device at
// once, while a differing numeric IPv4 host is queued until confirmAddressChanges is called. The
// getters take the same lock and so wait for a finished run; the abort flag is atomic and stays
// outside it.
dvr::UString const linkSerialKey = dvr::US("sernr");
dvr::UString const linkNameKey = dvr::US("name");
dvr::UString const linkHostKey = dvr::US("host");
dvr::UString const linkPortKey = dvr::US("port");

// The object's integer serial number setting, or nothing when it has none.
std::optional<int> linkSerialOf(dvrObject const& object)
{
    dvrSettingSet const* const settings = object.getSettingSet();
    if (settings == nullptr)
        return std::nullopt;
    std::shared_ptr<dvrSetting const> const serial = settings->get(linkSerialKey);
    // A serial stored as anything but an integer counts as none, so such a device is never
    // matched.
    if (!serial || serial->value_type != DVR_VALUE_INT)
        return std::nullopt;
    return settings->getI(linkSerialKey);
}

} // namespace

dvrServerSearchTask::dvrServerSearchTask(std::string const& broadcastAddress)
    : dvr::Task(0), m_broadcastAddress(broadcastAddress)
{
}

void dvrServerSearchTask::execute()
{
    std::lock_guard lock(m_lock);
    dvr::ServerSearch& search = dvr::service<dvr::ServerSearch>();
    search.search(&m_found, this, m_broadcastAddress);
    if (checkForAbort())
        return;
    // The configured list is asked for anew for each found recorder. m_configured stores bare
    // pointers, which stay valid because m_found keeps a handle to each object and is never
    // cleared.
    for (dvrSharedObject<dvrObject> const& found : m_found)
        if (found && refreshLink(*found, search.configuredDevices()))
            m_configured.push_back(found.operator->());
}

bool dvrServerSearchTask::refreshLink(dvrObject const& found, FoundList const& configured)
{
    std::optional<int> const serial = linkSerialOf(found);
    if (!serial)
        return false;
    for (dvrSharedObject<dvrObject> const& device : configured) {
        // serial holds a value here, so a device without one compares unequal and is passed over.
        if (!device || device.operator->() == &found || linkSerialOf(*device) != serial)
            continue;
        // Both sets exist: linkSerialOf gave a serial for each object, which it does only after
        // finding a non-null set.
        dvrSettingSet& settings = *device->getSettingSet();
        dvrSettingSet const& offered = *found.getSettingSet();
        if (settings.getS(linkNameKey) != offered.getS(linkNameKey))
            settings.setS(linkNameKey, found.getLabel());
        dvr::UString const host = settings.getS(linkHostKey);
        dvr::UString const foundHost = offered.getS(linkHostKey);
        // The host read now is kept with the change, so that confirmAddressChanges can tell
        // whether the link was edited in between.
        if (host != foundHost && dvrIPAddress::isNumericV4(host))
            m_addressChanges.push_back({device, host, foundHost});
        if (settings.getI(linkPortKey) != offered.getI(linkPortKey))
            settings.setI(linkPortKey, offered.getI(linkPortKey));
        return true;
    }
    return false;
}

void dvrServerSearchTask::abort()
{
    // Must not take m_lock: execute holds it during the search, so abort would wait for the very
    // run it has to end.
    m_abortRequested.store(true);
}

bool dvrServerSearchTask::checkForAbort()
{
    return m_abortRequested.load();
}

dvrServerSearchTask::FoundList dvrServerSearchTask::getFoundDevices() const
{
    std::lock_guard lock(m_lock);
    return m_found;
}

bool dvrServerSearchTask::isConfigured(dvrObject const* found) const
{
    std::lock_guard lock(m_lock);
    // Compares object addresses, not serial numbers, so the pointer must come from this task's own
    // found list.
    return std::find(m_configured.begin(), m_configured.end(), found) != m_configured.end();
}

std::vector<dvrServerSearchTask::AddressChange> dvrServerSearchTask::getAddressChanges() const
{
    std::lock_guard lock(m_lock);
    return m_addressChanges;
}

int dvrServerSearchTask::confirmAddressChanges()
{
    std::lock_guard lock(m_lock);
    int written = 0;
    // The host seen during the run goes along as the expected old value. With three changes and
    // one link edited since, two are written and the answer is 2.
    for (AddressChange const& change : m_addressChanges)
        if (change.device->getSettingSet()->setS(linkHostKey, change.foundHost, change.configuredHost) ==
            dvrSettingSet::SetResult::SUCCESS)
            ++written;
    m_addressChanges.clear();
    return written;
}
