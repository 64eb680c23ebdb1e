// dvrEntitySynchronizer_client: mirrors a subtree of a remote recorder's entity tree into this one and
// sends local changes of it back; dvrEntityLinkDevice, what it uses of the link to that recorder.
#pragma once

#include "objects/entity_synchronizer_output.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"

#include <atomic>
#include <mutex>

class dvrResponseHandler;

// What an entity link uses of the client device that stands for one remote recorder. Implemented by
// the recorder link's client device (dvrDevice_client); tests implement it with an in-memory pipe.
// Called from the threads that create links, change the device's settings or change the tree.
class dvrEntityLinkDevice {
public:
    virtual ~dvrEntityLinkDevice() = default;

    // Raises DVR_NOTIFY_DESTROYED when the device is destroyed.
    virtual dvrNotifier& getDeviceNotifier() = 0;

    // The device's setting set, which raises DVR_NOTIFY_SETTING_CHANGE on every setting change (the
    // connection's state and the arrival of the camera list among them).
    virtual dvrNotifier& getSettingsNotifier() = 0;

    // The host number the remote recorder reported (its serial number); 0 until it is known.
    virtual int getServerSerial() const = 0;

    // Whether the remote camera list has arrived since login.
    virtual bool hasReceivedCameras() const = 0;

    // The state number of the current connection (4: connected and logged in); none without one.
    virtual boost::optional<int> getLinkState() const = 0;

    // Registers handler for the responses to a request with this text and answers its id; 0 when the
    // connection cannot take requests now. A request that is not once stays registered and every
    // response with its id goes to handler. sendNow queues the request at once.
    virtual unsigned processRequest(dvrSharedObject<dvrResponseHandler> const& handler, dvr::UString const& text,
                                    int interval, bool once, bool flag, bool sendNow) = 0;

    // Drops the request and asks the remote recorder to end it; false when the id is not registered.
    virtual bool deleteRequests(unsigned id) = 0;

    // Queues message (lines ended by CR LF) for the remote recorder while the connection is in state
    // 4, else drops it; a non-empty key replaces a queued message with the same key. True when queued.
    virtual bool queueMessage(dvr::UString const& message, dvr::UString const& key) = 0;
};

// One mirrored subtree: "errors" and "analytics_responses" (additions not sent) or a shared playback
// session (additions sent). Once the device's connection is up and the remote camera list has
// arrived, it asks the remote recorder with "observeentity <remote path>", applies every answer to
// the local subtree (the first answer is the whole remote subtree, then one per change), and sends
// the local changes back as "alterentity <row>" lines, a batch of two rows or more announced by
// "entitytransaction cmdcount=<rows>". While the link is up the local subtree is not master; when it
// is down or has no device, it is.
//
// Owned by the client device (a shared handle or a member); dies with it or when the device's
// settings drop it. The constructor and settings changes run on the main or the connection thread,
// responses on the connection thread, local changes on whatever thread made them. The device lock
// guards the device pointer and is released before the output's lock is taken.
class dvrEntitySynchronizer_client : public dvrEntitySynchronizerOutput, public dvrNotifier {
public:
    // Watches the subtree at localPath (made when missing), observes the device's destruction and
    // settings, and evaluates the connection at once. device may be null: the link then sends
    // nothing and the subtree stays master.
    dvrEntitySynchronizer_client(dvrEntityLinkDevice* device, dvrEntityPath const& localPath,
                                 dvrEntityPath const& remotePath, bool sendAdditions,
                                 boost::optional<dvr::LoginState> const& user);

    // Lets its response handler forget it (waiting for a response being applied), stops observing and
    // stops.
    ~dvrEntitySynchronizer_client() override;

    // Connected (state 4): sends the "observeentity" request unless one is registered or the camera
    // list has not arrived, and marks the subtree not master. Otherwise forgets the request id (the
    // device's matter to cancel), expects a first answer again and marks the subtree master.
    void connectionStateChanged();

    // One answer of the remote recorder: its rows are applied with the remote recorder as origin and
    // moved from the remote path to the local one. After the first answer of a link that sends
    // additions, the local entities that answer lacked are sent to the remote recorder.
    void receiveEntityData(unsigned char* data, unsigned length, unsigned id);

    // Sends the rows (split at line feeds, trimmed, blank ones dropped, rows with a byte above 0x7F
    // left out) as "alterentity" lines, preceded by "entitytransaction cmdcount=N" when N, the number
    // of rows actually sent, is 2 or more. Nothing without a device or for an empty text.
    void sendData(char const* rows, dvr::UString const& key) override;

    // The remote recorder's host id, cached once the device knows it.
    boost::optional<dvr::UString> getRemoteId() const override;

    // The output's handling; then the device's DVR_NOTIFY_DESTROYED forgets the device and a settings
    // change (DVR_NOTIFY_SETTING_CHANGE) re-evaluates the connection.
    using dvrEntitySynchronizerOutput::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The output's stop, then ends the "observeentity" request on the remote recorder.
    void stop() override;

    // The id of the registered "observeentity" request; 0 for none.
    unsigned getRequestId() const { return m_requestId.load(); }

protected:
    bool isClientLink() const override { return true; }

private:
    mutable dvrMutex m_deviceLock{false};
    dvrEntityLinkDevice* m_device;         // guarded by m_deviceLock; not owned
    dvrNotifier* const m_deviceNotifier;   // compared only
    dvrNotifier* const m_settingsNotifier; // compared only
    mutable std::mutex m_remoteIdLock;
    mutable boost::optional<dvr::UString> m_remoteId; // guarded by m_remoteIdLock
    std::atomic<unsigned> m_requestId{0};
    std::atomic<bool> m_firstResponsePending;
};
