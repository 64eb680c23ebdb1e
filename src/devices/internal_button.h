// dvrInternalButton: a software push button that users press and rules test.
#pragma once

#include "objects/object.h"

#include <atomic>
#include <cstdint>

// A listed object of type "internalbutton", made by "add internalbutton <id>" (the registry's creator
// gives it the id) or by the web interface. Pressing toggles its "state" (0 up, 1 down) and advances
// its "presscounter" (0 to 1000, then 0 again), so a rule notices a press even when the down state
// was too short to be seen. With "automaticrelease" on, a button that went down springs back up on
// the second main-loop tick after it (100 to 200 ms plus the loop's own work).
//
// Settings in order: "name" (text, "Button"), "automaticrelease" (check box, 1), "description"
// (text), "statedescription" (read-only, not saved: "UP" or "DOWN", translated), "press" (the "Test
// button", not saved), and the hidden "state" (not saved), "stylehint", "iconhint" (free texts for
// user interfaces) and "presscounter" (not saved). State and counter start at 0 after a restart.
//
// Threads: ticks arrive on the main thread; presses and "state" lines come from the console, the web
// server and the protocol threads. Values are guarded by the setting set's lock; the tick count is
// atomic.
class dvrInternalButton : public dvrObject {
public:
    dvrInternalButton();
    ~dvrInternalButton() override;

    dvr::UString getType() const override;

    // Toggles "state" and advances "presscounter", both through the command path.
    virtual void press();

    // The rule condition: with automatic release on, whether the press counter moved since the last
    // call; with it off, also true while the button is down. The first call only records the counter
    // (false unless the button is held down without automatic release); a counter of -1 (a proxy
    // whose remote counter has not arrived) gives false and records nothing. The memory of the last
    // counter is the button's: a press is reported to the first caller after it, and to no other.
    bool isButtonPressed();

    dvr::UString getDescription() const;
    // "presscounter": presses since start-up, modulo 1001.
    int getPressCount() const;
    // Nothing to update: the description of the state follows "state" in handleCommand.
    void updateStateDescription() {}

    // "press" (any value) presses; "state" sets "statedescription" and, while the daemon interface
    // exists, subscribes the button to the main-loop tick when it went down with automatic release
    // on, else unsubscribes it. Every line is then stored as every object stores it.
    void handleCommand(dvrCommand const& command) override;

    using dvrObserver::receiveNotify;
    // The main-loop tick (DVR_NOTIFY_REFRESH): on the second tick since the button went down, writes
    // 0 to "state".
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    // Main-loop ticks since the button last went down with automatic release on.
    std::atomic<std::int32_t> releaseTicks = 0;
    std::atomic<bool> hasLastPressCount = false;
    std::atomic<std::int32_t> lastPressCount = 0;
};
