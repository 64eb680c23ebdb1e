// Opening a recorder link: the TCP connect, the switch to TLS and the decision on the server's
// certificate, on a scheduler worker.
#include "devices/connection_opener_task.h"

#include "devices/device_client.h"
#include "network/ip_address.h"
#include "network/network.h"
#include "network/tls.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using dvr::US;

namespace {

dvr::UString tr(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

// How long the user may take over a certificate, in s: the keep-alive must not drop the attempt.
constexpr int certificateDecisionTimeout = 3600;

} // namespace

dvrConnectionOpenerTask::dvrConnectionOpenerTask(dvrDevice_client* owner) : dvr::Task(0), m_owner(owner)
{
    wxASSERT(owner != nullptr);
}

// The flag must be set before the lock is requested: acceptCertificate holds m_lock while it waits
// for the user and leaves its loop only on an answer or this flag. Once this returns, the task no
// longer reaches the owner, because each use takes m_lock and tests m_owner first.
void dvrConnectionOpenerTask::ownerGone()
{
    m_abort.store(true);
    std::lock_guard lock(m_lock);
    m_owner = nullptr;
}

bool dvrConnectionOpenerTask::checkForAbort()
{
    if (m_abort.load())
        return true;
    std::unique_lock lock(m_lock, std::try_to_lock);
    // A lock held elsewhere means the owner is being cleared or used; the abort flag tells the rest.
    return lock.owns_lock() && m_owner == nullptr;
}

void dvrConnectionOpenerTask::execute()
{
    dvr::LoginState::SystemScope const system;
    dvr::UString host;
    int port = 0;
    int policy = 0;
    {
        // The settings are copied inside this block so that the lock is free during the connect,
        // which may take long. The owner can vanish afterwards, so later steps test m_owner again.
        std::lock_guard lock(m_lock);
        if (m_owner == nullptr)
            return;
        dvrSettingSet const& settings = *m_owner->getSettingSet();
        host = settings.getS(US("host"));
        port = settings.getI(US("port"));
        policy = settings.getI(US("encryptionpolicy"));
        if (host.empty() || port <= 0) {
            m_owner->setError(tr("Empty hostname or port"));
            m_owner->openerFinished(this);
            return;
        }
    }

    dvrNetworkClient* const client = dvrNetworkClient::create();
    dvrSharedObject<dvrNetwork> network(client);
    auto const start = std::chrono::steady_clock::now();
    int error = 0;
    // Passing the task itself lets the connect ask checkForAbort whether to give up.
    if (!client->connect(dvrIPAddress(host, port), &error, this)) {
        // An opening given up (the link closed or went away) is no failure of the host.
        if (error != 0 && !checkForAbort()) {
            dvr::UString const text = dvr::UString::format(tr("Host %s could not be contacted: %s"), host,
                                                           dvr::UString::fromUTF8(std::strerror(error)));
            wxLogError("%s", text.getWX());
            std::lock_guard lock(m_lock);
            if (m_owner != nullptr)
                m_owner->setError(text);
        }
        // A failed connect still reaches createConnection, with an empty handle, whereas a failed
        // encrypt skips that call.
        finish({}, true);
        return;
    }
    int const connectMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    // Policy 2 never asks for TLS, policy 1 insists on it, and policy 0 tries it and accepts a
    // refusal.
    if (policy != 2 && !encrypt(*network, policy, connectMs)) {
        finish({}, false);
        return;
    }
    finish(network, true);
}

bool dvrConnectionOpenerTask::encrypt(dvrNetwork& network, int policy, int connectMs)
{
    // The wait for the reply is derived from the time the connect took. Policy 1 raises it to at
    // least 10000, since a missing reply ends the link there: a derived 3000 becomes 10000 under
    // policy 1 and stays 3000 under policy 0.
    int timeout = unknownCommandTimeout(connectMs);
    if (policy == 1 && timeout < 10000)
        timeout = 10000;
    char line[256] = {};
    // Stays -1 when the request cannot be sent, which is then handled like a missing reply.
    int result = -1;
    if (network.sendText("encrypt\r\n", this) > 0)
        result = network.receiveLine(line, sizeof line, nullptr, timeout);
    std::fprintf(stderr, "%d: %s (timeout: %d)\n", result, result > 0 ? line : "", timeout);

    // Only the first six characters count, so any text may follow the code.
    if (result > 0 && std::strncmp(line, "100 OK", 6) == 0) {
        Filter_botan::Options options;
        options.abort = this;
        auto* const filter = new Filter_botan(Filter_botan::Mode::Client, &network, options);
        if (!filter->isActive()) {
            // The filter failed the handshake and closed the connection; the link ends with the task.
            std::fprintf(stdout, "TLS handshake with the server failed\n");
            return false;
        }
        return acceptCertificate(filter->getPeerFingerprint());
    }
    if (policy == 1) {
        std::lock_guard lock(m_lock);
        if (m_owner != nullptr) {
            m_owner->setError(tr("Server does not provide encrypted connections"));
            m_owner->setConnection(dvrDevice_client::s_disconnectedConnection);
        }
        return false;
    }
    // Policy 0 goes on in the clear; the login then uses the key or fails (no password in the clear).
    return true;
}

// Holds m_lock for the whole decision, so the owner and its settings stay valid while the loop
// waits.
bool dvrConnectionOpenerTask::acceptCertificate(std::string const& fingerprint)
{
    std::lock_guard lock(m_lock);
    if (m_owner == nullptr)
        return false;
    dvrSettingSet& settings = *m_owner->getSettingSet();
    dvr::UString const stored = settings.getS(US("peer_fingerprint"));
    dvr::UString const offered = dvr::UString::fromUTF8(fingerprint);
    // A known fingerprint passes without a question; a first contact or a changed certificate goes
    // to the user.
    if (!stored.empty() && stored == offered)
        return true;

    // The user's own timeout is remembered here and put back below, whichever way the wait ends.
    int const timeout = settings.getI(US("timeout"));
    settings.setIn(US("timeout"), certificateDecisionTimeout);
    dvrCommand dialog(US("certdialog"));
    dialog << m_owner->getName() << stored << offered
           << dvr::UString::format(US("%s:%d"), settings.getS(US("host")), settings.getI(US("port")));
    dvr::coreServices().runCommand(dialog);
    bool accepted = false;
    // Polls every 10 ms with no time limit of its own. The answer arrives through the "certaccept"
    // setting; any text other than "accept" is a rejection, and so is an abort.
    for (;;) {
        if (m_abort.load())
            break;
        dvr::UString const answer = settings.getS(US("certaccept"));
        if (!answer.empty()) {
            accepted = answer == US("accept");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Emptied so that the next certificate question does not take this answer for its own.
    settings.setSn(US("certaccept"), dvr::UString());
    settings.setIn(US("timeout"), timeout);
    if (accepted) {
        settings.setS(US("peer_fingerprint"), offered);
        return true;
    }
    // Also reached after an abort. m_owner is still set then, because ownerGone cannot clear it
    // before this method releases the lock.
    m_owner->setError(tr("Remote certificate was rejected"));
    m_owner->setConnection(dvrDevice_client::s_disconnectedConnection);
    return false;
}

void dvrConnectionOpenerTask::finish(dvrSharedObject<dvrNetwork> const& network, bool handOver)
{
    std::lock_guard lock(m_lock);
    if (m_owner == nullptr)
        return;
    // The connection is handed over before the owner hears that the opener is finished, both under
    // one lock so that the owner cannot go away in between.
    if (handOver)
        m_owner->createConnection(network, this);
    m_owner->openerFinished(this);
}
