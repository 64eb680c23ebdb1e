// Opening a recorder link: the TCP connect, the switch to TLS and the decision on the server's
// certificate, on a scheduler worker.
#include "link/connection_opener_task.h"

#include "link/certificate_pin.h"
#include "link/device_client.h"
#include "network/ip_address.h"
#include "network/network.h"
#include "network/tls.h"
#include "objects/error.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/steady_clock.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using dvr::US;

namespace {

dvr::UString openerText(char const* text)
{
    return dvr::UString::fromWX(wxGetTranslation(text));
}

} // namespace

dvrConnectionOpenerTask::dvrConnectionOpenerTask(dvrDevice_client* owner) : dvr::Task(0), m_owner(owner)
{
    wxASSERT(owner != nullptr);
}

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
        std::lock_guard lock(m_lock);
        if (m_owner == nullptr)
            return;
        dvrSettingSet const& settings = *m_owner->getSettingSet();
        host = settings.getS(US("host"));
        port = settings.getI(US("port"));
        policy = settings.getI(US("encryptionpolicy"));
        if (host.empty() || port <= 0) {
            m_owner->setError(openerText("Empty hostname or port"));
            m_owner->openerFinished(this);
            return;
        }
    }

    dvrNetworkClient* const client = dvrNetworkClient::create();
    dvrSharedObject<dvrNetwork> network(client);
    auto const start = dvrSteadyClock::now();
    int error = 0;
    if (!client->connect(dvrIPAddress(host, port), &error, this)) {
        // An opening given up (the link closed or went away) is no failure of the host.
        if (error != 0 && !checkForAbort()) {
            dvr::UString const text = dvr::UString::format(openerText("Host %s could not be contacted: %s"), host,
                                                           dvr::UString::fromUTF8(std::strerror(error)));
            wxLogError("%s", text.getWX());
            std::lock_guard lock(m_lock);
            if (m_owner != nullptr)
                m_owner->setError(text);
        }
        finish({}, true);
        return;
    }
    int const connectMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(dvrSteadyClock::now() - start).count());
    if (policy != 2 && !encrypt(*network, policy, connectMs)) {
        finish({}, false);
        return;
    }
    finish(network, true);
}

bool dvrConnectionOpenerTask::encrypt(dvrNetwork& network, int policy, int connectMs)
{
    int timeout = unknownCommandTimeout(connectMs);
    if (policy == 1 && timeout < 10000)
        timeout = 10000;
    char line[256] = {};
    int result = -1;
    if (network.sendText("encrypt\r\n", this) > 0)
        result = network.receiveLine(line, sizeof line, nullptr, timeout);
    std::fprintf(stderr, "%d: %s (timeout: %d)\n", result, result > 0 ? line : "", timeout);

    if (result > 0 && std::strncmp(line, "100 OK", 6) == 0) {
        Filter_botan::Options options;
        options.abort = this;
        auto* const filter = new Filter_botan(Filter_botan::Mode::Client, &network, options);
        if (!filter->isActive()) {
            // The filter failed the handshake and closed the connection; the link ends with the task.
            std::fprintf(stdout, "TLS handshake with the server failed\n");
            return false;
        }
        return acceptCertificate(filter->getPeerFingerprint(), filter->getPeerFingerprintSha256());
    }
    if (policy == 1) {
        std::lock_guard lock(m_lock);
        if (m_owner != nullptr) {
            m_owner->setError(openerText("Server does not provide encrypted connections"));
            m_owner->setConnection(dvrDevice_client::s_disconnectedConnection);
        }
        return false;
    }
    // Policy 0 goes on in the clear; the login then uses the key or fails (no password in the clear).
    return true;
}

bool dvrConnectionOpenerTask::acceptCertificate(std::string const& sha1, std::string const& sha256)
{
    std::lock_guard lock(m_lock);
    if (m_owner == nullptr)
        return false;
    dvrSettingSet& settings = *m_owner->getSettingSet();
    dvr::UString const address = dvr::UString::format(US("%s:%d"), settings.getS(US("host")), settings.getI(US("port")));
    dvr::UString const errorId = US("certificatechanged_") + m_owner->getName();
    std::string const stored = settings.getS(US("peer_fingerprint")).getUTF8();
    dvr::UString const presented = dvr::UString::fromUTF8(sha256);

    // Nobody can be asked about a certificate here: the link trusts the first one it meets, keeps
    // trusting it, and refuses any other until a user clears or replaces the stored fingerprint.
    switch (dvr::client::checkCertificatePin(stored, {sha1, sha256})) {
    case dvr::client::PinVerdict::FirstContact:
        wxLogMessage("[CLIENT] Trusting the certificate of %s on first contact: %s", address.getWX(), presented.getWX());
        settings.setS(US("peer_fingerprint"), presented);
        dvr::resolveSystemError(errorId);
        return true;
    case dvr::client::PinVerdict::MatchSha1:
        // The same certificate, pinned from now on by its stronger fingerprint.
        settings.setS(US("peer_fingerprint"), presented);
        dvr::resolveSystemError(errorId);
        return true;
    case dvr::client::PinVerdict::Match:
        dvr::resolveSystemError(errorId);
        return true;
    case dvr::client::PinVerdict::Refused:
        break;
    }
    dvr::UString const offered = sha256.empty() ? openerText("no certificate") : presented;
    wxLogError("[CLIENT] The server at %s presents %s, not the certificate this link trusts (%s). The connection "
               "is refused: someone may be standing between the recorders. If the server's certificate was "
               "replaced on purpose, clear the link's server fingerprint to trust the new one.",
               address.getWX(), offered.getWX(), dvr::UString::fromUTF8(stored).getWX());
    dvr::systemError(errorId, US("Certificate of server has changed"),
                     dvr::UString::format(US("%s (%s)"), m_owner->getLabel(), address));
    m_owner->setError(openerText("Remote certificate was rejected"));
    m_owner->setConnection(dvrDevice_client::s_disconnectedConnection);
    return false;
}

void dvrConnectionOpenerTask::finish(dvrSharedObject<dvrNetwork> const& network, bool handOver)
{
    std::lock_guard lock(m_lock);
    if (m_owner == nullptr)
        return;
    if (handOver)
        m_owner->createConnection(network, this);
    m_owner->openerFinished(this);
}
