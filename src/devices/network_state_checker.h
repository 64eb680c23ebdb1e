// dvrNetworkStateChecker: the watcher that turns a long loss of a camera's connection into an event.
#pragma once

#include "runtime/observer.h"

#include <cstdint>

class dvrCamera;

// Watches one camera's stream state ("streamState" of its statistics, 1 while connected and
// delivering) on every tick of the main loop while the camera's "dcstolog" is 1. When the link has
// been down for more than `limit` seconds it posts one "Connection lost" text event linked to the
// camera's name; the next one only after the link was up again. `limit` is 60 until the link is first
// seen up, then "dcstologtime" as read at the last tick that saw it up. Times are seconds of the
// replaceable clock.
//
// Owned by its camera, which links itself at each capture start and destroys the watcher first in
// its own destructor. Its fields are touched only on the main thread, in receiveNotify.
class dvrNetworkStateChecker : public dvrObserver {
public:
    dvrNetworkStateChecker() = default;
    // Detaches from every notifier, waiting for a tick in progress.
    ~dvrNetworkStateChecker() override;

    void linkToCamera(dvrCamera* camera) { m_camera = camera; }

    // A tick (DVR_NOTIFY_REFRESH) of the main loop; other flags and ticks before linking do nothing.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    std::int32_t m_downSince = -1; // when the link was first seen down; -1 while up or not seen down
    std::int32_t m_limit = 60;
    bool m_reported = false; // the event of the current outage has been posted
    dvrCamera* m_camera = nullptr;
};
