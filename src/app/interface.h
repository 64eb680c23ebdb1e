// dvrInterface: the daemon's interface object, whose life bounds the main loop and whose refresh is
// the main-loop tick; the console verbs it registers; and the interface questions the core asks.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "text/ustring.h"

#include <boost/core/noncopyable.hpp>
#include <wx/timer.h>

#include <optional>

class dvrAbortChecker;
class dvrCommand;

// One per process, reached through g_inter: made by the global start-up after the settings replay,
// deleted by "quit". Main thread only, except that observers add and remove themselves from any
// thread. It is its own timer owner; the timer never runs.
class dvrInterface : public wxTimer, public dvrNotifier, private boost::noncopyable, public dvrObserver {
public:
    // Registers "language" and logs "%s (%s) started." (translated) with product name and version.
    dvrInterface();
    // Detaches from what it observes, tells its observers the notifier ends (kind 0) and detaches
    // them, then logs "Exiting." (translated).
    ~dvrInterface() override;

    // Registers "language" (at least 1 parameter).
    void registerAlwaysEnabledCommands();
    // Registers "certdialog" (4), "incrementcounter" (2), "clearcounter" (1) and "setcounter" (2).
    void init();
    // The main-loop tick: notifies the observers of DVR_NOTIFY_REFRESH on the calling thread.
    void refresh();

    // There is no local login prompt: false at once, so a missing right stays missing.
    bool queryLogin(dvr::UString const& right, bool flag, dvrAbortChecker* abortChecker);
    // There are no local displays.
    int getDisplayCount() const { return 0; }
    void openYRAwindow(int) {}
    void closeYRAwindow(int) {}

    void Notify() override {}
    void receiveNotify(dvrNotifier*, dvrNotifyFlag) override {}
};

// The process-wide interface object; null before the global start-up made it and after "quit".
// Written and read on the main thread only.
extern dvrInterface* g_inter;

namespace dvr {

// What the counter verbs carry: the counter's object name and, for "incrementcounter" and
// "setcounter", the value.
struct CounterCommand {
    UString counter;
    std::optional<int> value;
};

// Reads the parameter strings of a counter verb (parameters from 0 to params - 1 after the verb, all
// collected into one map): nothing without a "counter" value, or when needValue is set and "value"
// is missing or not a whole 32-bit number (C locale).
std::optional<CounterCommand> readCounterCommand(dvrCommand const& command, bool needValue);

} // namespace dvr
