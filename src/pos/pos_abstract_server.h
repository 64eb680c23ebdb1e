// POSAbstractServer: a point-of-sale feed device, the base of the devices that receive cash register
// feeds, and POSServer, the feed device of the full-receipt dialect.
#pragma once

#include "devices/device.h"
#include "pos/pos_manager.h"
#include "runtime/shared_object.h"

// A feed device: it receives a feed and hands what it reads to its manager, which holds the feed's
// registers and database. Shared through dvrSharedObject handles; any thread. The manager is fixed at
// construction.
//
// FIXME: the point-of-sale feeds add receiving (the UDP port and its settings), the feed parsers and
// the device types, with which the core makes these devices from the settings file.
class POSAbstractServer : public dvrDevice {
public:
    ~POSAbstractServer() override;

    // The manager fed by this device; never empty.
    dvrSharedObject<POSAbstractManager> manager() const { return m_manager; }

    bool isServer() const override { return true; }

protected:
    POSAbstractServer(dvrCore* core, dvrSharedObject<POSAbstractManager> manager);

private:
    dvrSharedObject<POSAbstractManager> const m_manager;
};

// The feed device of type "gorabposserver": a timestamped feed of the full-receipt dialect, with a
// local POSManager.
class POSServer : public POSAbstractServer {
public:
    static constexpr char typeKey[] = "gorabposserver";

    POSServer(dvrCore* core, dvrSharedObject<POSManager> const& manager);
    ~POSServer() override;

    dvr::UString getType() const override { return dvr::US(typeKey); }
    // The manager as its own kind.
    dvrSharedObject<POSManager> localManager() const { return m_localManager; }

private:
    dvrSharedObject<POSManager> const m_localManager;
};
