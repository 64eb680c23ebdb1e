// dvrConnectionOpenerTask: the slow start of a recorder link (TCP connect, "encrypt", TLS and the pinned
// certificate), run on the task scheduler.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <mutex>

class dvrDevice_client;
class dvrNetwork;

// One attempt to open the link of a client device. The device makes it, keeps it as its current
// opener and pushes it to the task scheduler; the task hands the connected connection (or none) to
// dvrDevice_client::createConnection and tells the device when it has ended. The device forgets it
// (ownerGone) before it goes, and a closing link aborts it.
//
// Threads: execute on a scheduler worker; abort, ownerGone and checkForAbort from any thread. The owner
// pointer is read and cleared only under the task mutex, which execute holds around every use of the
// owner.
class dvrConnectionOpenerTask : public dvr::Task, public dvrAbortChecker {
public:
    explicit dvrConnectionOpenerTask(dvrDevice_client* owner);

    void execute() override;
    void abort() { m_abort.store(true); }
    // The owner is going: raises the abort flag first, then clears the owner under the task mutex,
    // waiting for a step that uses it.
    void ownerGone();
    // Aborted, or the owner is gone.
    bool checkForAbort() override;

private:
    // The TLS step and the certificate decision; false when the link must end here (the reason is
    // written and the state set already).
    bool encrypt(dvrNetwork& network, int policy, int connectMs);
    // Pins the server's certificate: the first one the link meets is stored ("peer_fingerprint", as
    // SHA-256) and trusted; a stored SHA-1 fingerprint of the same certificate is replaced by its
    // SHA-256 form. Another certificate, or none, is refused: an error in the log, the system error
    // "certificatechanged_" and the link's name, "Remote certificate was rejected" in the link's
    // errors, and the link disconnected; a later trusted connection resolves the system error.
    bool acceptCertificate(std::string const& sha1, std::string const& sha256);
    // Hands over to the owner and tells it the task has ended.
    void finish(dvrSharedObject<dvrNetwork> const& network, bool handOver);

    std::recursive_mutex m_lock; // guards m_owner
    dvrDevice_client* m_owner;
    std::atomic<bool> m_abort{false};
};
