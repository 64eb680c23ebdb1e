// One pull-point subscription of the ONVIF event service: the cameras its filter chose, their
// queued motion changes, and the notification messages a pull turns them into.
#pragma once

#include "onvif/events/onvif_event_cameras.h"
#include "tools/time.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <wx/datetime.h>

class WSEnvelope;
class WSExpressions;
class WSNotificationMessage;

// One queued change of a camera's motion state.
struct CameraMotionEvent {
    wxDateTime time;     // when it was queued, milliseconds included
    dvr::UString camera; // the camera's object name
    bool state = false;
};

// Owned by the ONVIF device front-end, one per subscription in its map. Camera threads enter through
// motionChanged and take only `m_mutex`; request threads call the rest with the front-end's map lock
// held first. The front-end reads and writes the public fields under its map lock (`paused` is read by
// camera threads without it). Times are whole seconds of the recorder's clock (dvrTime::now).
class ONVIFSubscriptionManager final : public dvr::ONVIFMotionObserver {
public:
    static constexpr std::size_t maxQueuedEvents = 100;
    // The lifetime of a subscription whose request named none, and the longest any request may ask
    // for, in seconds.
    static constexpr std::int32_t defaultLifetime = 100;
    static constexpr std::int32_t maxLifetime = 24 * 3600;

    // A random id of 32 lower-case hexadecimal digits, an empty queue, no termination time.
    explicit ONVIFSubscriptionManager(dvr::ONVIFEventCameras& cameras);
    ONVIFSubscriptionManager(ONVIFSubscriptionManager const&) = delete;
    ONVIFSubscriptionManager& operator=(ONVIFSubscriptionManager const&) = delete;
    // Ends every registration first, waiting for a delivery in progress.
    ~ONVIFSubscriptionManager();

    // The termination time 100 s after the current second, renewed so after every pull.
    void useDefaultExpirationTime();
    // The requested termination time, moved back to maxLifetime from now when it lies further ahead.
    void setExpirationTime(wxDateTime const& requested);
    // True once the termination time has passed; the front-end then ends the subscription.
    bool hasExpired() const;

    // Chooses the cameras once, on the request thread whose login is the subscriber's: the filter's
    // topic expressions must admit VideoSource/MotionAlarm (none given admits it), then each enabled
    // camera the login may see is chosen when no message filter is given or one admits its sample
    // payload. An expression without a known dialect admits nothing. Registers for the chosen
    // cameras' motion; the result is the number of cameras chosen.
    std::size_t setFilters(WSExpressions const& filters);

    // Queues the change unless paused; at most one change per camera and second, the oldest dropped
    // beyond maxQueuedEvents.
    void motionChanged(dvr::UString const& cameraName, bool state) override;

    // Takes up to maxMessages of the oldest events and returns one message each, oldest first, with
    // the MotionAlarm topic (the message owns its topic tree) and the camera's payload. Events of a
    // camera the calling thread's login may no longer see, or that is gone, are dropped unsent.
    std::vector<std::unique_ptr<WSNotificationMessage>> notificationMessages(std::size_t maxMessages,
                                                                             WSEnvelope const* owner);

    // The number of events queued now.
    std::size_t queued() const;

    dvr::UString const id;
    wxDateTime expirationTime;
    bool usesDefaultExpirationTime = false;
    std::atomic<bool> paused{false};

private:
    dvr::ONVIFEventCameras& m_cameras;
    mutable std::mutex m_mutex;
    std::deque<CameraMotionEvent> m_events;           // guarded by m_mutex
    std::map<dvr::UString, std::int32_t> m_lastEvent; // second of each camera's last queued event; guarded
};
