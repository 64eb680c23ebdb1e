// Filter_botan: TLS 1.2 over one connection, as the server or the client side, through Botan 2.
#pragma once

#include "network/network.h"

#include <chrono>
#include <memory>
#include <string>

// The TLS filter of a connection. The constructor attaches the filter to the connection, which owns
// and deletes it from then on. A server filter presents the key and certificate of its credentials
// file and runs the handshake inside the first receives; a client filter sends no server name, offers
// the one application protocol "next-protocols" and completes the handshake inside its constructor.
// Neither side verifies certificate chains: a peer is recognised by the fingerprint of its first
// certificate (getPeerFingerprint), which the user of the link pins.
//
// Threads: one thread may send while another receives. The channel and the plaintext queue are
// guarded by the channel lock, which is never held while waiting for the socket: records the channel
// makes are queued under it and written afterwards under the write lock, in the order the channel made
// them. A send holds the write lock from its first record to its last, protecting and writing 64 KiB
// at a time. A receiving thread never waits for the write lock (the sender holding it writes the
// receiver's records too), so two ends that both send while both receive cannot block each other.
// A receive decrypts straight into its caller's buffer while nothing is queued before.
// Lock order: write lock before channel lock.
//
// A TLS error, a failed or timed-out client handshake, or a peer that closes the socket fails the
// filter for good and closes the connection, so both threads stop: send then returns 0 and
// acquireData -1.
class Filter_botan : public dvrnet::Filter {
public:
    enum class Mode : int { Server = 0, Client = 1 };

    struct Options {
        // The PEM file with the server's key and certificate; empty: "server.pem" in the
        // configuration folder. Client filters present no certificate.
        std::string credentialsFile;
        // How long a client handshake may wait for the server, in ms.
        std::chrono::milliseconds handshakeTimeout{15000};
        // Polled during the client handshake; may be null.
        dvrAbortChecker* abort = nullptr;
    };

    Filter_botan(Mode mode, dvrNetwork* network);
    Filter_botan(Mode mode, dvrNetwork* network, Options const& options);
    ~Filter_botan() override;
    Filter_botan(Filter_botan const&) = delete;
    Filter_botan& operator=(Filter_botan const&) = delete;

    // Feeds raw bytes from the peer to the channel; what they decrypt to joins the plaintext queue.
    void received(unsigned char const* data, unsigned length, dvrAbortChecker* abort) override;
    // Protects and sends the bytes: length, or 0 when the filter failed, the handshake is not complete,
    // or the socket write failed.
    int send(unsigned char const* data, unsigned length) override;
    // Plaintext bytes, with the meaning of dvrNetwork::receiveData: length once all arrived; with
    // returnEarly what was there when nothing more was waiting (possibly 0); 0 for length 0 or an abort;
    // -1 once the filter failed or the connection closed (bytes delivered before are lost).
    int acquireData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                    dvrIPAddress* sender) override;
    // Plaintext bytes are queued (raw bytes waiting on the socket do not count).
    bool hasData() const override;
    // Copies queued plaintext bytes without taking them.
    unsigned peekData(void* buffer, unsigned length) const override;

    // The handshake completed and the filter has not failed.
    bool isActive() const;
    bool hasFailed() const;

    // The SHA-1 fingerprint of the peer's first certificate; empty until a handshake with one
    // completed.
    std::string getPeerFingerprint() const;
    // The same certificate's SHA-256 fingerprint (32 upper-case hexadecimal pairs joined by ":");
    // empty until a handshake with one completed.
    std::string getPeerFingerprintSha256() const;
    void setPeerFingerprint(std::string const& fingerprint);

private:
    struct State;
    class Callbacks;

    void createChannel(Mode mode, Options const& options);
    void runClientHandshake(Options const& options);
    // Feeds bytes to the channel under the channel lock, then writes what it made. What they decrypt
    // to goes to target, up to room bytes, when no plaintext is queued (target may be null); the rest
    // joins the queue. Answers the bytes that went to target.
    std::size_t feed(unsigned char const* data, std::size_t length, unsigned char* target, std::size_t room);
    // Takes up to length queued plaintext bytes; their count.
    unsigned takePlaintext(unsigned char* out, unsigned length);
    // Writes the queued records; false when the socket write failed. Without wait, records are left to
    // the thread that holds the write lock, if one does.
    bool flushOutgoing(bool wait);
    // Writes the queued records until none are left; the caller holds the write lock. False when the
    // socket write failed.
    bool writeQueued();
    // Fails the filter for good and closes the connection; a non-empty reason goes to the log, once.
    void fail(std::string const& reason);

    std::unique_ptr<State> m_state;
};

namespace dvrnet {

// The hash of a certificate fingerprint: SHA-1 (59 characters) is what older links stored and what
// the server shows of itself; SHA-256 (95 characters) is what links pin now.
enum class FingerprintHash : int { Sha1 = 0, Sha256 = 1 };

// The fingerprint of the first certificate of the first credentials in the PEM file at path; empty when
// the file cannot be loaded or holds no certificate.
std::string credentialsFileFingerprint(std::string const& path, FingerprintHash hash = FingerprintHash::Sha1);

// "server.pem" in the configuration folder.
std::string serverCredentialsPath();

} // namespace dvrnet

// The fingerprint of the recorder's own certificate ("server.pem"): computed at the first call that
// finds one and then kept until the process ends; empty (and looked for again at the next call) while
// there is none. Any thread.
std::string getTLSCertificateFingerprint();
