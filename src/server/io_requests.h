// The digital I/O requests: "listdiodevices" lists the devices with digital inputs or outputs,
// "observedin" follows the inputs of one of them.
#pragma once

#include "runtime/observer.h"
#include "server/server_request.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// "listdiodevices [includedeviceinfo=1]": the devices of this recorder that have at least one digital
// input or output, in the core's device order, without the links to other recorders (their I/O is
// another recorder's). Items are joined by CR LF (none after the last), no NUL byte:
//   plain:  "<name> <inputs> <outputs>"
//   detail: the parameter string "devicelabel=.. devicename=.. inputcount=.. outputcount=.." (when any
//           word of the text is exactly "includedeviceinfo=1").
// Without the right "c_devadjust" the reply is empty.
class dvrServerRequest_listdiodevices : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;
};

// "observedin <device>": the inputs of one device as lines "<input> <state>\r\n" (no NUL byte). The
// first run that holds the right "c_devadjust" sends every input's state as it was when the request
// was made; later runs send the inputs reported changed since. A device notifies a change of its
// inputs without saying which: the first notification reports every input once more, later ones
// only the inputs that differ from what the previous notification read. Every run answers, with a
// response of length 0 when there is nothing to tell. Without the right a run answers empty and drops the
// changes queued meanwhile (the initial states stay for a run with the right). A missing device, or
// one without digital I/O, gives empty replies for ever.
//
// Threads: made on the connection's receiver thread; notifications arrive on the device's polling
// thread, runs on scheduler workers; m_lock guards the change queue.
class dvrServerRequest_observedin : public dvrServerRequest, public dvrObserver {
public:
    dvrServerRequest_observedin(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observedin() override;

    void process() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    std::vector<int> m_initialStates;  // runs only; emptied once sent
    std::vector<int> m_lastKnownStates; // notifications only
    std::mutex m_lock;
    std::deque<std::pair<unsigned, int>> m_changes; // guarded by m_lock: (input, state), oldest first
};
