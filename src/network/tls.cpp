// The TLS filter: the Botan channel, its callbacks, and the raw reads and writes that drive it.
#include "network/tls.h"

#include "network/tls_credentials.h"

#include <botan/cpuid.h>
#include <botan/hex.h>
#include <botan/system_rng.h>
#include <botan/tls_callbacks.h>
#include <botan/tls_client.h>
#include <botan/tls_policy.h>
#include <botan/tls_server.h>
#include <botan/tls_session_manager.h>

#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto receivePause = std::chrono::milliseconds(5);
constexpr std::size_t handshakeReadSize = 16384;
// Raw bytes taken from the socket at once: a few records, so that a large answer costs few reads.
constexpr std::size_t dataReadSize = 65536;
// Application bytes protected at once before they are written: a large send is written in slices of
// this size, whose records are still in the cache when they go out.
constexpr unsigned sendSliceSize = 65536;
// Delivered plaintext at the front of the queue is dropped once there is at least this much of it.
constexpr std::size_t plaintextCompactSize = 65536;
constexpr std::size_t sessionCacheSize = 1000;
constexpr auto sessionLifetime = std::chrono::seconds(7200);

wxString fromUTF8(std::string const& text)
{
    return wxString::FromUTF8(text.c_str());
}

// The library's default policy, with the AES-GCM suites put first where the processor has AES and
// carry-less multiply instructions: there they are constant-time and about twice as fast as
// ChaCha20-Poly1305, which stays allowed. Without those instructions the default order stands. The
// allowed suites are the default ones either way.
class Policy : public Botan::TLS::Policy {
public:
    std::vector<std::string> allowed_ciphers() const override
    {
        std::vector<std::string> ciphers = Botan::TLS::Policy::allowed_ciphers();
        if (Botan::CPUID::has_hw_aes() && Botan::CPUID::has_carryless_multiply())
            std::stable_partition(ciphers.begin(), ciphers.end(), [](std::string const& cipher) {
                return cipher.rfind("AES-", 0) == 0 && cipher.find("/GCM") != std::string::npos;
            });
        return ciphers;
    }
};

} // namespace

struct Filter_botan::State {
    dvrNetwork* network = nullptr;
    mutable std::mutex writeLock;
    mutable std::mutex channelLock;
    // Guarded by channelLock:
    // Decrypted bytes not yet delivered: those of plaintext from plaintextBegin on.
    std::vector<unsigned char> plaintext;
    std::size_t plaintextBegin = 0;
    // While a receive feeds the channel with nothing queued: where decrypted bytes go first (the
    // receiver's own buffer) and how many more fit there; the rest joins the queue.
    unsigned char* direct = nullptr;
    std::size_t directRoom = 0;
    std::vector<std::uint8_t> outgoing;
    // Guarded by writeLock: the records being written; its memory goes back to outgoing afterwards.
    std::vector<std::uint8_t> writing;
    std::string peerFingerprint;
    std::string peerFingerprintSha256;
    std::atomic<bool> failed{false};
    std::atomic<bool> active{false};

    std::unique_ptr<Filter_botan::Callbacks> callbacks;
    std::unique_ptr<Botan::TLS::Policy> const policy = std::make_unique<Policy>();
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
        std::size_t const direct = std::min(size, m_state.directRoom);
        if (direct > 0) {
            std::memcpy(m_state.direct, data, direct);
            m_state.direct += direct;
            m_state.directRoom -= direct;
        }
        if (direct < size)
            m_state.plaintext.insert(m_state.plaintext.end(), data + direct, data + size);
    }

    void tls_alert(Botan::TLS::Alert alert) override { wxLogDebug("Alert: %s", fromUTF8(alert.type_string())); }

    bool tls_session_established(Botan::TLS::Session const& session) override
    {
        wxLogDebug("Handshake complete, %s using %s", fromUTF8(session.version().to_string()),
                   fromUTF8(session.ciphersuite().to_string()));
        if (!session.peer_certs().empty()) {
            m_state.peerFingerprint = dvrnet::certificateFingerprint(session.peer_certs().front());
            m_state.peerFingerprintSha256 = dvrnet::certificateFingerprintSha256(session.peer_certs().front());
        }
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
            m_state->channel = std::make_unique<Botan::TLS::Server>(
                *m_state->callbacks, *m_state->sessions, *m_state->credentials, *m_state->policy, m_state->random);
        } else {
            m_state->credentials = std::make_unique<Basic_Credentials_Manager>();
            std::lock_guard lock(m_state->channelLock);
            m_state->channel = std::make_unique<Botan::TLS::Client>(
                *m_state->callbacks, *m_state->sessions, *m_state->credentials, *m_state->policy, m_state->random,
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
            feed(buffer.data(), static_cast<std::size_t>(count), nullptr, 0);
    }
    fail("handshake ended without a session");
}

std::size_t Filter_botan::feed(unsigned char const* data, std::size_t length, unsigned char* target, std::size_t room)
{
    std::string error;
    std::size_t delivered = 0;
    {
        std::lock_guard lock(m_state->channelLock);
        if (!m_state->channel || m_state->failed)
            return 0;
        // Bytes already queued come first: then the new ones queue behind them.
        if (m_state->plaintextBegin == m_state->plaintext.size()) {
            m_state->direct = target;
            m_state->directRoom = target != nullptr ? room : 0;
        }
        try {
            m_state->channel->received_data(data, length);
            if (m_state->channel->is_active())
                m_state->active = true;
        } catch (std::exception const& failure) {
            error = failure.what();
        }
        if (m_state->direct != nullptr)
            delivered = static_cast<std::size_t>(m_state->direct - target);
        m_state->direct = nullptr;
        m_state->directRoom = 0;
    }
    // Alerts the channel made for the error still go out before the socket closes.
    bool const written = flushOutgoing(false);
    if (!error.empty())
        fail(error);
    else if (!written)
        fail("Socket write failed");
    return delivered;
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
        if (!writeQueued())
            return false;
        writing.unlock();
        std::lock_guard lock(m_state->channelLock);
        if (m_state->outgoing.empty())
            return true;
    }
}

bool Filter_botan::writeQueued()
{
    std::vector<std::uint8_t>& records = m_state->writing;
    for (;;) {
        records.clear();
        {
            std::lock_guard lock(m_state->channelLock);
            records.swap(m_state->outgoing);
        }
        if (records.empty())
            return true;
        std::size_t written = 0;
        while (written < records.size()) {
            int const count =
                m_send(records.data() + written, static_cast<unsigned>(records.size() - written), nullptr);
            if (count <= 0)
                return false;
            written += static_cast<std::size_t>(count);
        }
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
        feed(data, length, nullptr, 0);
}

int Filter_botan::send(unsigned char const* data, unsigned length)
{
    if (length == 0)
        return 0;
    // The whole send holds the write lock, so that the records of two senders never interleave; a
    // receiver's records meanwhile go out between the slices.
    std::unique_lock writing(m_state->writeLock);
    for (unsigned sent = 0; sent < length;) {
        unsigned const slice = std::min(length - sent, sendSliceSize);
        std::string error;
        {
            std::lock_guard lock(m_state->channelLock);
            if (!m_state->channel || m_state->failed || !m_state->channel->is_active())
                return 0;
            try {
                m_state->channel->send(data + sent, slice);
            } catch (std::exception const& failure) {
                error = failure.what();
            }
        }
        if (!error.empty()) {
            writing.unlock();
            fail(error);
            return 0;
        }
        if (!writeQueued()) {
            writing.unlock();
            fail("Socket write failed");
            return 0;
        }
        sent += slice;
    }
    writing.unlock();
    // Records a receiver queued while this send held the lock.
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
    std::unique_ptr<unsigned char[]> const raw = std::make_unique_for_overwrite<unsigned char[]>(dataReadSize);
    for (;;) {
        delivered += takePlaintext(out + delivered, length - delivered);
        if (delivered == length)
            return static_cast<int>(length);
        if (hasFailed())
            return -1;
        if (abort != nullptr && abort->checkForAbort())
            return 0;
        int const count = m_receive(raw.get(), static_cast<unsigned>(dataReadSize), abort, true, sender);
        if (count < 0) {
            fail(std::string());
            return -1;
        }
        // What the bytes decrypt to goes straight to the caller as far as it fits.
        if (count > 0) {
            delivered += static_cast<unsigned>(
                feed(raw.get(), static_cast<std::size_t>(count), out + delivered, length - delivered));
            if (delivered == length)
                return static_cast<int>(length);
            continue;
        }
        if (returnEarly)
            return static_cast<int>(delivered);
        // Nothing waits on the socket: wait there for the next byte rather than sleep, so that a
        // reply that arrives in pieces is read as each piece lands. The rest follows without waiting.
        int const first = m_receive(raw.get(), 1, abort, false, sender);
        if (first < 0) {
            fail(std::string());
            return -1;
        }
        if (first > 0)
            delivered += static_cast<unsigned>(
                feed(raw.get(), static_cast<std::size_t>(first), out + delivered, length - delivered));
    }
}

unsigned Filter_botan::takePlaintext(unsigned char* out, unsigned length)
{
    std::lock_guard lock(m_state->channelLock);
    std::vector<unsigned char>& queue = m_state->plaintext;
    std::size_t& begin = m_state->plaintextBegin;
    auto const count = static_cast<unsigned>(std::min<std::size_t>(length, queue.size() - begin));
    if (count > 0)
        std::memcpy(out, queue.data() + begin, count);
    begin += count;
    if (begin == queue.size()) {
        queue.clear();
        begin = 0;
    } else if (begin >= plaintextCompactSize) {
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(begin));
        begin = 0;
    }
    return count;
}

bool Filter_botan::hasData() const
{
    std::lock_guard lock(m_state->channelLock);
    return m_state->plaintextBegin < m_state->plaintext.size();
}

unsigned Filter_botan::peekData(void* buffer, unsigned length) const
{
    std::lock_guard lock(m_state->channelLock);
    auto const count =
        static_cast<unsigned>(std::min<std::size_t>(length, m_state->plaintext.size() - m_state->plaintextBegin));
    if (count > 0)
        std::memcpy(buffer, m_state->plaintext.data() + m_state->plaintextBegin, count);
    return count;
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

std::string Filter_botan::getPeerFingerprintSha256() const
{
    std::lock_guard lock(m_state->channelLock);
    return m_state->peerFingerprintSha256;
}

void Filter_botan::setPeerFingerprint(std::string const& fingerprint)
{
    std::lock_guard lock(m_state->channelLock);
    m_state->peerFingerprint = fingerprint;
}
