// The feed manager's register list and the relay of its news.
#include "pos/pos_abstract_manager.h"

#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_events.h"

#include <algorithm>

// Keeps the feed's register list and passes the manager's queued events on to news. Each change to
// the list is completed under m_lock, and its event is queued once the lock is released. When the
// event is dispatched, the bindings made here lead it to relayNews, which raises the signal. An
// event type missing from this list would not reach news.
POSAbstractManager::POSAbstractManager()
{
    for (wxEventType const type :
         {dvrEVT_POS_LIVE_RECEIPT_UPDATED, dvrEVT_POS_RECEIPT_ADDED, dvrEVT_POS_LOG_ACTION_ADDED,
          dvrEVT_POS_MONEY_ACTION_ADDED, dvrEVT_POS_PRICE_INQUIRY_ACTION_ADDED, dvrEVT_POS_DEVICE_ADDED,
          dvrEVT_POS_DEVICE_REMOVED, dvrEVT_POS_DEVICES_CHANGED, dvrEVT_POS_DEVICE_CAMERAS_CHANGED})
        Bind(wxEventTypeTag<wxEvent>(type), &POSAbstractManager::relayNews, this);
}

POSAbstractManager::~POSAbstractManager()
{
    // No watcher hears of events that will never be dispatched.
    news.disconnectAll(dvr::WaitMode::Wait);
}

dvrSharedObject<POSDevice> POSAbstractManager::device(dvr::UString const& id) const
{
    std::lock_guard lock(m_lock);
    auto const found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [&id](dvrSharedObject<POSDevice> const& device) { return device->id() == id; });
    return found != m_devices.end() ? *found : dvrSharedObject<POSDevice>();
}

std::vector<dvrSharedObject<POSDevice>> POSAbstractManager::devices() const
{
    std::lock_guard lock(m_lock);
    // The returned copy is built before the guard unlocks, so a concurrent change cannot disturb
    // it.
    return m_devices;
}

void POSAbstractManager::setDevices(std::vector<dvrSharedObject<POSDevice>> const& devices)
{
    {
        std::lock_guard lock(m_lock);
        // Empty handles are dropped here because the id searches call through each entry
        // unchecked.
        m_devices.clear();
        for (dvrSharedObject<POSDevice> const& device : devices)
            if (device)
                m_devices.push_back(device);
    }
    AddPendingEvent(POSManagerEvent(dvrEVT_POS_DEVICES_CHANGED));
}

bool POSAbstractManager::addDevice(POSDevice* device)
{
    // The handle takes the register before the checks, so a refusal also releases it.
    dvrSharedObject<POSDevice> const added(device);
    if (!added)
        return false;
    {
        std::lock_guard lock(m_lock);
        // With ids "1" and "2" held, adding another "2" returns false and leaves two entries.
        bool const held =
            std::any_of(m_devices.begin(), m_devices.end(),
                        [&added](dvrSharedObject<POSDevice> const& other) { return other->id() == added->id(); });
        if (held)
            return false;
        m_devices.push_back(added);
    }
    // The local handle keeps the register alive for id(), even if another thread has already taken
    // it off the list.
    AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_ADDED, added->id()));
    return true;
}

bool POSAbstractManager::removeDevice(dvr::UString const& id)
{
    // Asked before m_lock is taken, so an override may call devices() without deadlocking on the
    // non-recursive mutex.
    if (!canRemoveDevice())
        return false;
    {
        std::lock_guard lock(m_lock);
        auto const found = std::find_if(m_devices.begin(), m_devices.end(),
                                        [&id](dvrSharedObject<POSDevice> const& device) { return device->id() == id; });
        if (found == m_devices.end())
            return false;
        // Drops only the manager's handle; copies given out by devices() stay valid.
        m_devices.erase(found);
    }
    AddPendingEvent(POSDeviceEvent(dvrEVT_POS_DEVICE_REMOVED, id));
    return true;
}

dvrSharedObject<POSAbstractServer> POSAbstractManager::server() const
{
    // The feed device's destructor waits for the lock to clear the pointer, so the object is there
    // while it is held; a device whose last handle is gone gives an empty handle.
    std::lock_guard lock(m_lock);
    return dvrSharedObjectContent::getSharedObject(m_server);
}

void POSAbstractManager::setServer(POSAbstractServer* server)
{
    std::lock_guard lock(m_lock);
    m_server = server;
}

void POSAbstractManager::forgetServer(POSAbstractServer const* server)
{
    std::lock_guard lock(m_lock);
    // If device B was set after device A, the end of A leaves the pointer to B in place.
    if (m_server == server)
        m_server = nullptr;
}

void POSAbstractManager::relayNews(wxEvent& event)
{
    // Other handlers bound on the manager see the event too.
    event.Skip();
    news.signal(event);
}
