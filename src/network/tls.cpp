// The TLS filter: the Botan channel, its callbacks, and the raw reads and writes that drive it.
#include "network/tls.h"

#include "network/tls_credentials.h"

#include <botan/hex.h>
#include <botan/system_rng.h>
#include <botan/tls_callbacks.h>
#include <botan/tls_client.h>
#include <botan/tls_policy.h>
#include <botan/tls_server.h>
#include <botan/tls_session_manager.h>

#include <wx/log.h>
#include <wx/string.h>

#include <atomic>
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto receivePause = std::chrono::milliseconds(5);
constexpr std::size_t handshakeReadSize = 16384;
constexpr std::size_t dataReadSize = 16384; // about one record, the most a peer sends at once
constexpr std::size_t sessionCacheSize = 1000;
constexpr auto sessionLifetime = std::chrono::seconds(7200);

wxString fromUTF8(std::string const& text)
{
    return wxString::FromUTF8(text.c_str());
}

} // namespace

struct Filter_botan::State {
    dvrNetwork* network = nullptr;
    mutable std::mutex writeLock;
    mutable std::mutex channelLock;
    // Guarded by channelLock:
    std::deque<unsigned char> plaintext;
    std::vector<std::uint8_t> outgoing;
    std::string peerFingerprint;
    std::atomic<bool> failed{false};
    std::atomic<bool> active{false};

    std::unique_ptr<Filter_botan::Callbacks> callbacks;
    Botan::TLS::Policy policy;
    Botan::System_RNG random;
    std::unique_ptr<Botan::TLS::Session_Manager_In_Memory> sessions;
    std::unique_ptr<Basic_Credentials_Manager> credentials;
    // Last, so that it goes first: it refers to everything above.
    std::unique_ptr<Botan::TLS::Channel> channel;
};

// The channel's callbacks; they run inside channel calls, with the channel lock held.
class Filter_botan::Callbacks : public Botan::TLS::Callbacks {
public:
    explicit Callbacks(State& state) : m_state(state) {}

    void tls_emit_data(std::uint8_t const data[], std::size_t size) override
    {
        m_state.outgoing.insert(m_state.outgoing.end(), data, data + size);
    }

    void tls_record_received(std::uint64_t, std::uint8_t const data[], std::size_t size) override
    {
        m_state.plaintext.insert(m_state.plaintext.end(), data, data + size);
    }

    void tls_alert(Botan::TLS::Alert alert) override { wxLogDebug("Alert: %s", fromUTF8(alert.type_string())); }

    bool tls_session_established(Botan::TLS::Session const& session) override
    {
        wxLogDebug("Handshake complete, %s using %s", fromUTF8(session.version().to_string()),
                   fromUTF8(session.ciphersuite().to_string()));
        if (!session.peer_certs().empty())
            m_state.peerFingerprint = dvrnet::certificateFingerprint(session.peer_certs().front());
        return true;
    }

    // Every chain is accepted: trust in a peer rests on the fingerprint its user pins.
    void tls_verify_cert_chain(std::vector<Botan::X509_Certificate> const&,
                               std::vector<std::shared_ptr<Botan::OCSP::Response const>> const&,
                               std::vector<Botan::Certificate_Store*> const&, Botan::Usage_Type, std::string const&,
                               Botan::TLS::Policy const&) override
    {
    }

private:
    State& m_state;
};

Filter_botan::Filter_botan(Mode mode, dvrNetwork* network) : Filter_botan(mode, network, Options())
{
}

Filter_botan::Filter_botan(Mode mode, dvrNetwork* network, Options const& options) : m_state(std::make_unique<State>())
{
    m_state->network = network;
    m_state->callbacks = std::make_unique<Callbacks>(*m_state);
    network->connectFilter(this);
    network->setEncrypted();
    createChannel(mode, options);
    if (mode == Mode::Client && !hasFailed())
        runClientHandshake(options);
}

Filter_botan::~Filter_botan() = default;

void Filter_botan::createChannel(Mode mode, Options const& options)
{
    std::string error;
    try {
        m_state->sessions = std::make_unique<Botan::TLS::Session_Manager_In_Memory>(
            m_state->random, sessionCacheSize, sessionLifetime);
        if (mode == Mode::Server) {
            std::string const file =
                options.credentialsFile.empty() ? dvrnet::serverCredentialsPath() : options.credentialsFile;
            m_state->credentials = Basic_Credentials_Manager::fromFile(file, &error);
            if (!m_state->credentials) {
                wxLogError("%s", fromUTF8(error));
                error.clear();
                m_state->credentials = std::make_unique<Basic_Credentials_Manager>();
            }
            std::lock_guard lock(m_state->channelLock);
            m_state->channel = std::make_unique<Botan::TLS::Server>(*m_state->callbacks, *m_state->sessions,
                                                                    *m_state->credentials, m_state->policy,
                                                                    m_state->random);
        } else {
            m_state->credentials = std::make_unique<Basic_Credentials_Manager>();
            std::lock_guard lock(m_state->channelLock);
            m_state->channel = std::make_unique<Botan::TLS::Client>(
                *m_state->callbacks, *m_state->sessions, *m_state->credentials, m_state->policy, m_state->random,
                Botan::TLS::Server_Information(), Botan::TLS::Protocol_Version::TLS_V12,
                std::vector<std::string>{"next-protocols"});
        }
    } catch (std::exception const& failure) {
        error = failure.what();
    }
    if (!error.empty()) {
        fail(error);
        return;
    }
    if (!flushOutgoing(true))
        fail("Socket write failed");
}

void Filter_botan::runClientHandshake(Options const& options)
{
    auto const deadline = std::chrono::steady_clock::now() + options.handshakeTimeout;
    std::vector<unsigned char> buffer(handshakeReadSize);
    while (!hasFailed()) {
        {
            std::lock_guard lock(m_state->channelLock);
            if (m_state->channel->is_active()) {
                m_state->active = true;
                return;
            }
            if (m_state->channel->is_closed())
                break;
        }
        if (options.abort != nullptr && options.abort->checkForAbort()) {
            fail("handshake aborted");
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            fail("handshake timed out");
            return;
        }
        int const count = m_receive(buffer.data(), handshakeReadSize, nullptr, true, nullptr);
        if (count < 0)
            break;
        if (count == 0)
            std::this_thread::sleep_for(receivePause);
        else
            feed(buffer.data(), static_cast<std::size_t>(count));
    }
    fail("handshake ended without a session");
}

void Filter_botan::feed(unsigned char const* data, std::size_t length)
{
    std::string error;
    {
        std::lock_guard lock(m_state->channelLock);
        if (!m_state->channel || m_state->failed)
            return;
        try {
            m_state->channel->received_data(data, length);
            if (m_state->channel->is_active())
                m_state->active = true;
        } catch (std::exception const& failure) {
            error = failure.what();
        }
    }
    // Alerts the channel made for the error still go out before the socket closes.
    bool const written = flushOutgoing(false);
    if (!error.empty())
        fail(error);
    else if (!written)
        fail("Socket write failed");
}

bool Filter_botan::flushOutgoing(bool wait)
{
    for (;;) {
        std::unique_lock writing(m_state->writeLock, std::defer_lock);
        // A reader never waits for a writer that may itself wait for the peer to read: the thread that
        // holds the write lock writes what was queued, and looks again after letting go.
        if (wait)
            writing.lock();
        else if (!writing.try_lock())
            return true;
        for (;;) {
            std::vector<std::uint8_t> records;
            {
                std::lock_guard lock(m_state->channelLock);
                records.swap(m_state->outgoing);
            }
            if (records.empty())
                break;
            std::size_t written = 0;
            while (written < records.size()) {
                int const count =
                    m_send(records.data() + written, static_cast<unsigned>(records.size() - written), nullptr);
                if (count <= 0)
                    return false;
                written += static_cast<std::size_t>(count);
            }
        }
        writing.unlock();
        std::lock_guard lock(m_state->channelLock);
        if (m_state->outgoing.empty())
            return true;
    }
}

void Filter_botan::fail(std::string const& reason)
{
    if (m_state->failed.exchange(true))
        return;
    m_state->active = false;
    if (!reason.empty())
        wxLogError("Connection failed: %s", fromUTF8(reason));
    m_state->network->disconnect();
}

void Filter_botan::received(unsigned char const* data, unsigned length, dvrAbortChecker*)
{
    if (length > 0)
        feed(data, length);
}

int Filter_botan::send(unsigned char const* data, unsigned length)
{
    if (length == 0)
        return 0;
    std::string error;
    {
        std::lock_guard lock(m_state->channelLock);
        if (!m_state->channel || m_state->failed || !m_state->channel->is_active())
            return 0;
        try {
            m_state->channel->send(data, length);
        } catch (std::exception const& failure) {
            error = failure.what();
        }
    }
    if (!error.empty()) {
        fail(error);
        return 0;
    }
    if (!flushOutgoing(true)) {
        fail("Socket write failed");
        return 0;
    }
    return static_cast<int>(length);
}

int Filter_botan::acquireData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                              dvrIPAddress* sender)
{
    if (length == 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    unsigned delivered = 0;
    std::vector<unsigned char> raw(dataReadSize);
    for (;;) {
        {
            std::lock_guard lock(m_state->channelLock);
            std::deque<unsigned char>& queue = m_state->plaintext;
            auto const count = static_cast<unsigned>(std::min<std::size_t>(length - delivered, queue.size()));
            std::copy_n(queue.begin(), count, out + delivered);
            queue.erase(queue.begin(), queue.begin() + count);
            delivered += count;
        }
        if (delivered == length)
            return static_cast<int>(length);
        if (hasFailed())
            return -1;
        if (abort != nullptr && abort->checkForAbort())
            return 0;
        int const count = m_receive(raw.data(), static_cast<unsigned>(raw.size()), abort, true, sender);
        if (count < 0) {
            fail(std::string());
            return -1;
        }
        if (count > 0) {
            feed(raw.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (returnEarly)
            return static_cast<int>(delivered);
        // Nothing waits on the socket: wait there for the next byte rather than sleep, so that a
        // reply that arrives in pieces is read as each piece lands. The rest follows without waiting.
        int const first = m_receive(raw.data(), 1, abort, false, sender);
        if (first < 0) {
            fail(std::string());
            return -1;
        }
        if (first > 0)
            feed(raw.data(), static_cast<std::size_t>(first));
    }
}

bool Filter_botan::hasData() const
{
    std::lock_guard lock(m_state->channelLock);
    return !m_state->plaintext.empty();
}

bool Filter_botan::isActive() const
{
    return m_state->active && !m_state->failed;
}

bool Filter_botan::hasFailed() const
{
    return m_state->failed;
}

std::string Filter_botan::getPeerFingerprint() const
{
    std::lock_guard lock(m_state->channelLock);
    return m_state->peerFingerprint;
}

void Filter_botan::setPeerFingerprint(std::string const& fingerprint)
{
    std::lock_guard lock(m_state->channelLock);
    m_state->peerFingerprint = fingerprint;
}
