// One pull-point subscription of the ONVIF event service.
#include "onvif/events/onvif_subscription_manager.h"

#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_message.h"
#include "onvif/events/onvif_motion_message.h"
#include "onvif/notification/ws_expression.h"
#include "onvif/notification/ws_message_content.h"
#include "onvif/notification/ws_not_topic.h"
#include "onvif/notification/ws_notification_message.h"
#include "onvif/notification/ws_topic_expression_dialect.h"

#include <random>

namespace {

// The id is what a client presents to reach its subscription, so it is not to be guessed: 128 bits
// from the system's random source.
dvr::UString randomId()
{
    static char const digits[] = "0123456789abcdef";
    std::random_device source;
    std::string text;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t value = source();
        // Each 32-bit word gives eight digits, lowest four bits first: 0x1234abcd becomes
        // "dcba4321". Four words make an id of 32 characters.
        for (int nibble = 0; nibble < 8; ++nibble, value >>= 4)
            text += digits[value & 0xf];
    }
    return dvr::UString::fromASCII(text);
}

// The wxLongLong constructor counts milliseconds since the epoch, so the fraction that a time_t
// would lose is kept.
wxDateTime toWx(dvrTime const& time)
{
    return wxDateTime(wxLongLong(time.toMilliSeconds()));
}

// A notification that keeps alive the topic tree its Topic points into.
class MotionAlarmNotification final : public WSNotificationMessage {
public:
    explicit MotionAlarmNotification(WSEnvelope const* owner)
        : WSElement(owner), WSNotificationMessage(owner), m_tree(motionAlarmTopicTree(owner))
    {
        // Needs a tree whose root has at least one child, since front() on an empty list is
        // undefined. The first child is the alarm topic.
        setTopic(new WSNotTopic(m_tree->children.front(), owner));
    }
    // Clears the topic while the tree still exists: m_tree is destroyed after this body but before
    // the base class's destructor, which would otherwise be left with a topic pointing into a
    // deleted tree.
    ~MotionAlarmNotification() override { setTopic(nullptr); }

private:
    std::unique_ptr<ONVIFTopicSetTopic> m_tree;
};

// One matching expression is enough, and no topic expressions at all admits the alarm. An
// expression with no known dialect cannot match, so a filter made only of those admits nothing.
bool topicsAdmitMotionAlarm(WSExpressions const& filters)
{
    std::vector<WSTopicExpression*> const expressions = filters.topicExpressions();
    if (expressions.empty())
        return true;
    std::unique_ptr<ONVIFTopicSetTopic> const tree = motionAlarmTopicTree(nullptr);
    WSTopicSetTopic const* alarm = tree->children.front();
    for (WSTopicExpression const* expression : expressions) {
        if (WSTopicExpressionDialect const* dialect = expression->dialect();
            dialect != nullptr && dialect->matches(alarm, expression->value))
            return true;
    }
    return false;
}

// Tests the filters against a made-up alarm for this camera, with State "true" and the current
// time. As with topics, no filters admits the camera and one match is enough.
bool contentAdmits(std::vector<WSMessageContent*> const& filters, dvr::UString const& camera)
{
    if (filters.empty())
        return true;
    std::unique_ptr<ONVIFMessage> const sample = imagingMessage(camera, true, toWx(dvrTime::now()), nullptr);
    for (WSMessageContent const* filter : filters) {
        if (WSMessageContentDialect const* dialect = filter->dialect();
            dialect != nullptr && dialect->matches(sample.get(), filter->value, filter->namespaceBindings))
            return true;
    }
    return false;
}

} // namespace

ONVIFSubscriptionManager::ONVIFSubscriptionManager(dvr::ONVIFEventCameras& cameras) : id(randomId()), m_cameras(cameras)
{
}

ONVIFSubscriptionManager::~ONVIFSubscriptionManager()
{
    // setFilters registers this object by raw pointer, so it must be taken off before the memory
    // goes; the cameras object therefore has to outlive the subscription.
    m_cameras.removeMotionObserver(this);
}

void ONVIFSubscriptionManager::useDefaultExpirationTime()
{
    usesDefaultExpirationTime = true;
    expirationTime = wxDateTime(static_cast<time_t>(dvrTime::now().secs()) + defaultLifetime);
}

// Caps the request at maxLifetime from now and also uses that cap when no valid time is given. A
// time already past is accepted as it stands.
void ONVIFSubscriptionManager::setExpirationTime(wxDateTime const& requested)
{
    wxDateTime const latest(static_cast<time_t>(dvrTime::now().secs()) + maxLifetime);
    expirationTime = !requested.IsValid() || requested.IsLaterThan(latest) ? latest : requested;
}

// Works in whole seconds with a strict comparison: a subscription ending at second 100 is still
// live during 100 and has expired at 101. One without a valid time does not expire.
bool ONVIFSubscriptionManager::hasExpired() const
{
    return expirationTime.IsValid() && expirationTime.GetTicks() < dvrTime::now().secs();
}

// Registers this object with each camera that is enabled, permitted and admitted by the content
// filters, and returns how many that was. Zero means that no camera will feed the queue from this
// call.
std::size_t ONVIFSubscriptionManager::setFilters(WSExpressions const& filters)
{
    if (!topicsAdmitMotionAlarm(filters))
        return 0;
    std::vector<WSMessageContent*> const contentFilters = filters.messageFilters();
    std::size_t chosen = 0;
    for (dvr::ONVIFEventCameras::Camera const& camera : m_cameras.cameras()) {
        if (!camera.enabled || !m_cameras.hasCamRights(camera.objectName) ||
            !contentAdmits(contentFilters, camera.objectName))
            continue;
        m_cameras.addMotionObserver(camera.objectName, this);
        ++chosen;
    }
    return chosen;
}

void ONVIFSubscriptionManager::motionChanged(dvr::UString const& cameraName, bool state)
{
    // Changes that arrive while paused are lost, not queued for later.
    if (paused.load())
        return;
    dvrTime const now = dvrTime::now();
    std::lock_guard<std::mutex> const lock(m_mutex);
    // Queues at most one event per camera in each clock second: after one at 5.2 s, a change at
    // 5.9 s is dropped whatever its state. Testing for equality, not order, means a clock set back
    // does not block later events.
    auto const last = m_lastEvent.find(cameraName);
    if (last != m_lastEvent.end() && last->second == now.secs())
        return;
    m_lastEvent[cameraName] = now.secs();
    // A full queue gives up its oldest event, so a client that polls slowly still gets the latest
    // ones.
    if (m_events.size() >= maxQueuedEvents)
        m_events.pop_front();
    m_events.push_back({toWx(now), cameraName, state});
}

std::vector<std::unique_ptr<WSNotificationMessage>>
ONVIFSubscriptionManager::notificationMessages(std::size_t maxMessages, WSEnvelope const* owner)
{
    // Events are moved out under the lock and the messages built after it is released, so
    // motionChanged does not wait while topic trees are made. With 3 queued and a maximum of 10,
    // count is 3.
    std::vector<CameraMotionEvent> taken;
    {
        std::lock_guard<std::mutex> const lock(m_mutex);
        std::size_t const count = std::min(maxMessages, m_events.size());
        taken.assign(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count));
        m_events.erase(m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count));
    }
    std::vector<std::unique_ptr<WSNotificationMessage>> messages;
    for (CameraMotionEvent const& event : taken) {
        // Rights are checked again at delivery, as they may have changed since setFilters. The
        // event has already left the queue, so it is discarded and the result can be shorter than
        // count.
        if (!m_cameras.hasCamRights(event.camera))
            continue;
        auto message = std::make_unique<MotionAlarmNotification>(owner);
        // release() hands the payload over to the notification, which owns it from here on.
        message->setMessage(imagingMessage(event.camera, event.state, event.time, owner).release());
        messages.push_back(std::move(message));
    }
    return messages;
}

std::size_t ONVIFSubscriptionManager::queued() const
{
    std::lock_guard<std::mutex> const lock(m_mutex);
    return m_events.size();
}
