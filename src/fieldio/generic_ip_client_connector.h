// dvr::Device_genericIPClient_connector: the repeated task that connects a generic TCP client device
// and raises its connection-failure system error.
#pragma once

#include "runtime/observer.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/time.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace dvr {

class Device_genericIPClient;

// One connection attempt per run: reads "host" and "port", shows "Disconnected", "Connecting",
// "Connection failed" or "Ok" in "connectionstate", and hands a new connection to the device. While
// attempts fail for longer than "connectionfailuretimeout" s (with "erroronconnectionfailure" on),
// raises the system error "connectionfailure_<device name>" once per run of failures; the next
// connection resolves it.
//
// Held by the device and by the scheduler while scheduled; may outlive the device, which it then no
// longer touches. Threads: a scheduler worker runs execute; the device's threads call abort and
// receiveNotify. m_lock (recursive) guards the device pointer, the failure time, the alarm flag and
// every settings access of an attempt; the device's connection lock is taken inside it.
class Device_genericIPClient_connector : public Task, public dvrObserver, public dvrAbortChecker {
public:
    explicit Device_genericIPClient_connector(Device_genericIPClient* device);
    ~Device_genericIPClient_connector() override;

    void execute() override;
    // Evaluates the alarm, then answers whether abort() asked the attempt to end. Polled by connect.
    bool checkForAbort() override;
    // Forgets the device when it announces its destruction.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;
    using dvrObserver::receiveNotify;

    // Asks a running attempt to end and waits until none runs; changes nothing when none runs.
    void abort();

    // The system error id of a device of this name.
    static UString errorId(UString const& deviceName);

private:
    void setState(char const* text);
    void lockAndSetState(char const* text);
    void checkAlarm();

    std::recursive_mutex m_lock;
    Device_genericIPClient* m_device = nullptr; // not owned; guarded by m_lock
    std::atomic<bool> m_abort = false;
    std::optional<dvrTime> m_failingSince; // guarded by m_lock
    std::atomic<bool> m_alarmRaised = false;
};

} // namespace dvr
