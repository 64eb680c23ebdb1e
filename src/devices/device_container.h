// dvrDeviceContainer: the core's list of every device object.
#pragma once

#include "devices/device_ledger.h"
#include "devices/type_registry.h"
#include "objects/name_index.h"
#include "runtime/mutex.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class dvrAbortChecker;
class dvrDevice;

// The list of every device in the system, in list order. The core owns exactly one; everything else
// reaches devices through the core or through a snapshot of the list.
//
// The container creates devices by type key through the device type registry, names and numbers them
// (the "name" and "ID" settings), gives them their identity, keeps at most one device of each of the
// types "server" and "httpserver", finds devices by name (UUID text or legacy name) and removes them,
// deinitialising each device it removes. It never initialises a device: the core does.
//
// Threads: any thread. The list is copy-on-write: readers copy the list handle under the shared lock
// and walk their snapshot without a lock; writers hold the lock exclusively and edit the vector in
// place only when no snapshot shares it. The lock is re-entrant and is the core's device alteration
// mutex: code that adds or removes devices in several steps holds it throughout. Deinitialisation
// runs after the lock is let go, so a device may look at the container while it stops.
class dvrDeviceContainer {
public:
    using DeviceList = std::vector<dvrSharedObject<dvrDevice>>;

    // types: the device types to create devices of and to number them by; null for the process-wide
    // registry. A given list is not owned and must outlive the container.
    explicit dvrDeviceContainer(DeviceTypeList const* types = nullptr);
    // Removes and deinitialises every listed device, as delDevices does.
    ~dvrDeviceContainer();
    dvrDeviceContainer(dvrDeviceContainer const&) = delete;
    dvrDeviceContainer& operator=(dvrDeviceContainer const&) = delete;

    // A snapshot of the list; it never changes and keeps its devices alive.
    dvrSharedObject<DeviceList const> getDevices() const;

    // The first listed device that answers to the name (its UUID text or legacy name); an empty
    // handle when none does or the name is empty.
    dvrSharedObject<dvrDevice> getDevice(dvr::UString const& name) const;

    // The first free numeric id of the type id: typeId * 65536 + 1, 2, ..., the lowest that no listed
    // device has (a negative type id gives negative ids), also after listed devices changed their
    // "ID". The caller holds the lock exclusively.
    int getNextID(short typeId) const;

    // Lists the device at the position (the end when none is given or it is past the end). A device
    // whose "ID" is -1 gets the first free id of its type first; any other id is kept as it is, even
    // when another device has it. Nothing stops listing the same device twice.
    void addDevice(dvrSharedObject<dvrDevice> device, std::optional<unsigned> position = std::nullopt);

    // Creates a device of the registered type, names it ("<type display name> <n>", the lowest n no
    // listed device has as its "name", when the device has a "name" setting), gives it its identity
    // (an empty id text gives a new random UUID; a UUID text becomes its UUID; any other text its
    // legacy name beside a new UUID), numbers it and lists it at the position. The device is not
    // initialised. An empty handle, with an error logged and nothing listed, when the type is not
    // registered or has no creator, when a second "server" or "httpserver" is asked for, or when the
    // id text already names a listed device (a duplicate from the settings file is refused rather than
    // listed beside the first).
    dvrSharedObject<dvrDevice> addDevice(dvr::UString const& typeKey, dvr::UString const& idText,
                                         std::optional<unsigned> position = std::nullopt);

    // Takes the first device that answers to the name out of the list and deinitialises it; false,
    // and nothing changes, when no device answers. The device object lives on while other handles
    // hold it.
    bool delDevice(dvr::UString const& name);

    // Empties the list and deinitialises every device it held, in list order; false when the list
    // was empty.
    bool delDevices();

    // The record of the type key in the device types in use (the first with that key); null when none
    // has it. Valid until the next registration of a type.
    PeripheralFactory<dvrDevice> const* findType(dvr::UString const& typeKey) const;

    // The lock: re-entrant, shared for readers, exclusive for writers (the device alteration mutex).
    dvrMutex& getMutex() { return m_lock; }

    // ==== LAN discovery (defined by the core in core/lan_discovery.cpp) ====
    // The search speaks the network area's protocol and makes its links for the core, so the area
    // above defines it; nothing in this area calls it.

    // Searches the local network for other recorders: broadcasts one query to UDP port 9191 at the
    // broadcast address (dotted IPv4 text; empty for 255.255.255.255) and appends one initialised
    // remote-recorder link device per recorder that answers with a valid proof, in order of arrival,
    // to result. Listens until 1000 ms have passed since the query or the last accepted answer, or
    // until the abort checker (may be null) reports an abort; devices found so far stay. Nothing at
    // all happens when result is null. The devices belong to no container. Runs on the calling
    // thread, takes no container lock. See core/lan_discovery.h.
    static void findServers(std::deque<dvrSharedObject<dvrDevice>>* result, dvrAbortChecker* abortChecker,
                            std::string const& broadcastAddress);

    // ==== End of LAN discovery ====

private:
    // The current list; empty handle never (an empty vector when no device is listed).
    dvrSharedObject<DeviceList const> snapshot() const;
    // The vector to edit under the exclusive lock: the current one when no snapshot shares it, else a
    // fresh copy that has been attached as the list.
    DeviceList& writableList();

    DeviceTypeList const* const m_types;
    mutable dvrMutex m_lock{true};
    dvrSharedObject<DeviceList> m_list;
    // The number of the current list for the name index; every change of the list counts one more.
    std::uint64_t m_listVersion = 0;
    dvrNameIndex m_names;
    // The numbers and names of the listed devices, for numbering and naming new ones; guarded by
    // m_lock (exclusive).
    mutable dvrDeviceLedger m_ledger;
};
