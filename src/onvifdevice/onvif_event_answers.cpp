// The answers of the ONVIF event service and of its pull points' subscription manager.
#include "onvifdevice/onvif_event_answers.h"

#include "network/http_request.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/events/onvif_create_pull_point_subscription.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_service_capabilities.h"
#include "onvif/events/onvif_get_event_properties.h"
#include "onvif/events/onvif_pull_messages.h"
#include "onvif/events/onvif_subscription_manager.h"
#include "onvifdevice/onvif_addresses.h"
#include "onvifdevice/onvif_answer_envelope.h"
#include "onvifdevice/onvif_recorder.h"
#include "tools/time.h"
#include "xml/ws_addressing_headers.h"
#include "xml/ws_base_fault.h"
#include "xml/ws_notification.h"

#include <algorithm>

namespace dvr {

namespace {

// Creates pull-point subscriptions, hands out their queued events, and renews, pauses or ends
// them. create stores each one under its id and returns an address made with that id; later
// requests bring the address back in their To header, where find reads the id for pull and
// wsResponse. The map of subscriptions is the shared state, guarded by m_lock, and expired entries
// are dropped before each lookup or creation. Null means the request is refused. Times come from
// dvrTime in whole seconds.
wxDateTime eventNow()
{
    return wxDateTime(static_cast<time_t>(dvrTime::now().secs()));
}

} // namespace

// One subscription with the login it belongs to.
struct ONVIFEventAnswers::Held {
    // Owns the object that find hands out as a raw pointer, so such a pointer is good only until
    // the entry is erased.
    std::unique_ptr<ONVIFSubscriptionManager> subscription;
    UString owner; // the login name of its maker; empty for the system flag
};

ONVIFEventAnswers::ONVIFEventAnswers(ONVIFRecorder& recorder, ONVIFEventCameras& cameras, UString ownAddress)
    : m_recorder(recorder), m_cameras(cameras), m_ownAddress(std::move(ownAddress))
{
}

ONVIFEventAnswers::~ONVIFEventAnswers() = default;

std::size_t ONVIFEventAnswers::subscriptions() const
{
    // Expired entries still count here until a later request drops them.
    std::lock_guard const lock(m_lock);
    return m_subscriptions.size();
}

UString ONVIFEventAnswers::pullPointSubscriptionId(WSEnvelope const& request)
{
    WSToHeader const* to = request.toHeader();
    if (to == nullptr)
        return {};
    UString path;
    http::ParameterMap const parameters = http::parseParameters(to->value, path);
    auto const id = parameters.find(US("id"));
    return id == parameters.end() ? UString() : id->second;
}

void ONVIFEventAnswers::dropExpired()
{
    // Destroys the expired subscriptions, so no pointer from an earlier find may be used after
    // this call.
    std::erase_if(m_subscriptions, [](auto const& entry) { return entry.second->subscription->hasExpired(); });
}

ONVIFSubscriptionManager* ONVIFEventAnswers::find(WSEnvelope const& request)
{
    dropExpired();
    auto const found = m_subscriptions.find(pullPointSubscriptionId(request));
    if (found == m_subscriptions.end())
        return nullptr;
    // Someone else's subscription gives the same null as an unknown id, so the caller cannot tell
    // the two apart.
    if (found->second->owner != m_recorder.currentLogin() && !m_recorder.isAdministrator())
        return nullptr;
    return found->second->subscription.get();
}

std::unique_ptr<SOAPEnvelope> ONVIFEventAnswers::eventServiceResponse(ONVIFEnvelope const& request)
{
    // The capability and property answers touch no subscription and take no lock; create and pull
    // lock for themselves.
    switch (request.operation()) {
    case ONVIFEnvelope::CreatePullPointSubscription:
        return create(request);
    case ONVIFEnvelope::GetEventProperties: {
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetEventPropertiesResponseBody>(*answer)) {
            body->topicNamespaceLocations.push_back(onvifRootTopicNamespace());
            body->fixedTopicSet = false;
            // release gives up ownership here, so from this point the tree belongs to the topic
            // set.
            body->topicSet.roots.push_back(motionAlarmTopicTree(answer.get()).release());
        }
        return answer;
    }
    case ONVIFEnvelope::GetEventServiceCapabilities: {
        auto answer = onvifAnswerTo(request);
        if (auto* body = onvifBodyOf<GetEventServiceCapabilitiesResponseBody>(*answer))
            body->capabilities = ONVIFEventServiceCapabilities::recorderCapabilities();
        return answer;
    }
    case ONVIFEnvelope::PullMessages:
        return pull(request);
    default:
        return nullptr;
    }
}

std::unique_ptr<SOAPEnvelope> ONVIFEventAnswers::create(ONVIFEnvelope const& request)
{
    ONVIFRecorderInfo const info = m_recorder.info();
    // The subscription is reached through an address on the web server's port, so without that
    // server it could never be pulled.
    if (!info.httpServer)
        return nullptr;
    auto const* asked = onvifBodyOf<CreatePullPointSubscriptionBody>(request);
    if (asked == nullptr)
        return nullptr;
    std::lock_guard const lock(m_lock);
    // Expired entries must go before the count, or they would block new ones: with five held and
    // one expired, four remain and the creation succeeds.
    dropExpired();
    if (m_subscriptions.size() >= sc_maxSubscriptions) {
        // The fault travels in a WSEnvelope and the normal answer in an ONVIFEnvelope, which is
        // why the common SOAPEnvelope is returned.
        auto fault = std::make_unique<WSFault>(
            std::make_unique<WSBaseNotificationFault>(WSBaseNotificationFault::UnableToCreatePullPointFault));
        return std::make_unique<WSEnvelope>(std::move(fault));
    }
    // Without a Filter every topic is asked for: the recorder has the one, motion.
    auto subscription = std::make_unique<ONVIFSubscriptionManager>(m_cameras);
    // Zero means that no filter was accepted; the new subscription is not in the map yet and
    // simply disappears on return.
    if (subscription->setFilters(asked->filters) == 0)
        return nullptr;
    // An absolute time is taken as given. A positive duration counts from now: 60 seconds asked
    // for at second 1000 ends at 1060. A missing, zero or negative duration gets the default.
    XMLAbsoluteOrRelativeTimeType const& initial = asked->initialTerminationTime;
    if (initial.hasValue && initial.absolute)
        subscription->setExpirationTime(initial.absoluteTime());
    else if (initial.hasValue && initial.time.toMilliSeconds() > 0)
        subscription->setExpirationTime(wxDateTime(static_cast<time_t>((dvrTime::now() + initial.time).secs())));
    else
        subscription->useDefaultExpirationTime();
    auto answer = onvifAnswerTo(request);
    auto* body = onvifBodyOf<CreatePullPointSubscriptionResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    body->subscriptionReference.address = onvifPullPointAddress(m_ownAddress, info.httpPort, subscription->id);
    body->currentTime.setAbsoluteTime(eventNow());
    body->terminationTime.setAbsoluteTime(subscription->expirationTime);
    // The id is copied first because the next line moves the subscription away. Storing comes
    // last, so that a refusal above leaves no entry behind.
    UString const id = subscription->id;
    m_subscriptions[id] = std::make_unique<Held>(Held{std::move(subscription), m_recorder.currentLogin()});
    return answer;
}

std::unique_ptr<SOAPEnvelope> ONVIFEventAnswers::pull(ONVIFEnvelope const& request)
{
    auto const* asked = onvifBodyOf<PullMessagesBody>(request);
    // Held to the end, as another request could otherwise erase the subscription while its
    // messages are being collected.
    std::lock_guard const lock(m_lock);
    ONVIFSubscriptionManager* const subscription = find(request);
    if (subscription == nullptr || asked == nullptr)
        return nullptr;
    // Each pull starts the default term afresh, so a client that keeps pulling keeps such a
    // subscription alive. This must precede the reading of expirationTime for the answer.
    if (subscription->usesDefaultExpirationTime)
        subscription->useDefaultExpirationTime();
    auto answer = onvifAnswerTo(request);
    auto* body = onvifBodyOf<PullMessagesResponseBody>(*answer);
    if (body == nullptr)
        return nullptr;
    body->currentTime.setAbsoluteTime(eventNow());
    body->terminationTime.setAbsoluteTime(subscription->expirationTime);
    // Clamped while still signed: a limit of -1 becomes 0, whereas converting it first would give
    // a huge unsigned number. With 0 the queue is left untouched and the answer carries only the
    // two times.
    std::size_t const limit = static_cast<std::size_t>(
        std::clamp<std::int32_t>(asked->messageLimit, 0, ONVIFSubscriptionManager::maxQueuedEvents));
    // The request's Timeout is not waited for: the answer holds what is queued now.
    if (limit > 0)
        body->addMessages(subscription->notificationMessages(limit, answer.get()));
    return answer;
}

std::unique_ptr<SOAPEnvelope> ONVIFEventAnswers::wsResponse(WSEnvelope const& request)
{
    WSActionHeader::Action action = request.action();
    if (action == WSActionHeader::NoAction) {
        if (auto const* body = onvifBodyOf<WSBody>(request))
            action = body->action;
    }
    // Other actions are turned away before the lock is taken, so they neither wait for it nor drop
    // expired entries.
    if (action != WSActionHeader::UnsubscribeRequest && action != WSActionHeader::RenewRequest &&
        action != WSActionHeader::PauseSubscriptionRequest && action != WSActionHeader::ResumeSubscriptionRequest)
        return nullptr;
    std::lock_guard const lock(m_lock);
    ONVIFSubscriptionManager* const subscription = find(request);
    if (subscription == nullptr)
        return nullptr;
    switch (action) {
    case WSActionHeader::UnsubscribeRequest:
        // This destroys the object that subscription points to, so nothing may use the pointer
        // afterwards.
        m_subscriptions.erase(subscription->id);
        return std::make_unique<WSEnvelope>(WSActionHeader::UnsubscribeResponse);
    case WSActionHeader::RenewRequest: {
        auto const* renew = onvifBodyOf<WSSubscriptionManagerRenew>(request);
        if (renew == nullptr || !renew->terminationTime.hasValue)
            return nullptr;
        wxDateTime const now = eventNow();
        wxDateTime requested = renew->terminationTime.absoluteTime();
        // A duration is added to the present termination time, not to the current time: with an
        // end at second 1000, a renewal by 60 seconds gives 1060 even when it arrives at 950.
        // Without a valid termination time there is nothing to add to.
        if (!renew->terminationTime.absolute) {
            if (!subscription->expirationTime.IsValid())
                return nullptr;
            requested = wxDateTime(subscription->expirationTime.GetTicks() + renew->terminationTime.time.secs());
        }
        // Checked before anything is changed, so a refused renewal keeps the old termination time.
        // A time equal to now still passes.
        if (!requested.IsValid() || requested.IsEarlierThan(now))
            return nullptr;
        subscription->setExpirationTime(requested);
        auto answer = std::make_unique<WSEnvelope>(WSActionHeader::RenewResponse);
        if (auto* body = onvifBodyOf<WSSubscriptionManagerRenewResponse>(*answer)) {
            body->terminationTime.setAbsoluteTime(subscription->expirationTime);
            body->currentTime.setAbsoluteTime(now);
        }
        return answer;
    }
    case WSActionHeader::PauseSubscriptionRequest:
        // Pausing changes only this flag; the termination time stays as it was.
        subscription->paused = true;
        return std::make_unique<WSEnvelope>(WSActionHeader::PauseSubscriptionResponse);
    case WSActionHeader::ResumeSubscriptionRequest:
        subscription->paused = false;
        return std::make_unique<WSEnvelope>(WSActionHeader::ResumeSubscriptionResponse);
    default:
        return nullptr;
    }
}

} // namespace dvr
