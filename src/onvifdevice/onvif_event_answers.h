// dvr::ONVIFEventAnswers: the answers of the ONVIF event service and of the subscription manager of
// its pull points, with the pull-point subscriptions they keep.
#pragma once

#include "text/ustring.h"

#include <map>
#include <memory>
#include <mutex>

class ONVIFEnvelope;
class ONVIFSubscriptionManager;
class SOAPEnvelope;
class WSEnvelope;

namespace dvr {

class ONVIFEventCameras;
class ONVIFRecorder;

// Owned by the ONVIF device. The answers run on connection-task threads, several at once; every one
// that reads or changes the subscriptions holds m_lock from its lookup to its end, and a subscription's
// own queue lock only ever nests inside it (camera notifications take the queue lock alone).
//
// At most sc_maxSubscriptions live at once. A subscription ends by Unsubscribe or when its
// termination time has passed (it is then forgotten at the next request that looks at the list). Each
// has a random id and belongs to the login that made it: only that login, or an administrator, may
// pull, renew, pause, resume or end it; for anyone else it does not exist.
class ONVIFEventAnswers {
public:
    static constexpr std::size_t sc_maxSubscriptions = 5;

    ONVIFEventAnswers(ONVIFRecorder& recorder, ONVIFEventCameras& cameras, UString ownAddress);
    ~ONVIFEventAnswers();
    ONVIFEventAnswers(ONVIFEventAnswers const&) = delete;
    ONVIFEventAnswers& operator=(ONVIFEventAnswers const&) = delete;

    // CreatePullPointSubscription, GetEventProperties, GetServiceCapabilities and PullMessages; null
    // for SetSynchronizationPoint and everything else, and for a pull of a subscription that does not
    // exist (for the caller). With sc_maxSubscriptions live, a creation gets the
    // UnableToCreatePullPointFault.
    std::unique_ptr<SOAPEnvelope> eventServiceResponse(ONVIFEnvelope const& request);
    // Unsubscribe, Renew, PauseSubscription and ResumeSubscription by the request's action (or, sent
    // without one, by its body); null for other requests, for a subscription that does not exist
    // for the caller, and for a Renew to a time that has passed.
    std::unique_ptr<SOAPEnvelope> wsResponse(WSEnvelope const& request);

    // The "id" parameter of the To header's address; empty without header or parameter.
    static UString pullPointSubscriptionId(WSEnvelope const& request);
    // The number of live subscriptions.
    std::size_t subscriptions() const;

private:
    struct Held;

    std::unique_ptr<SOAPEnvelope> create(ONVIFEnvelope const& request);
    std::unique_ptr<SOAPEnvelope> pull(ONVIFEnvelope const& request);
    // Under m_lock: forgets the subscriptions whose termination time has passed.
    void dropExpired();
    // Under m_lock: the caller's subscription named by the request; null when there is none.
    ONVIFSubscriptionManager* find(WSEnvelope const& request);

    ONVIFRecorder& m_recorder;
    ONVIFEventCameras& m_cameras;
    UString const m_ownAddress;
    mutable std::recursive_mutex m_lock;
    std::map<UString, std::unique_ptr<Held>> m_subscriptions; // guarded by m_lock
};

} // namespace dvr
