// Basic_Credentials_Manager: the key and certificates a TLS filter presents, read from a PEM file, and
// the system certificate stores it names as trusted; with the fingerprint text of certificates.
#pragma once

#include <botan/certstor.h>
#include <botan/credentials_manager.h>
#include <botan/pk_keys.h>
#include <botan/x509cert.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The credentials of one TLS filter, owned by it and used on the threads that drive its channel (the
// filter serialises them). Own credentials come from a PEM file holding a PKCS #8 private key and then
// the certificate chain, end-entity certificate first. The system stores ("/etc/ssl/certs", then
// "/usr/share/ca-certificates") are loaded at their first use only: the filter accepts every chain
// and pins peers by fingerprint, so the stores are named to the library and never decide anything.
class Basic_Credentials_Manager : public Botan::Credentials_Manager {
public:
    struct Certificate_Info {
        std::vector<Botan::X509_Certificate> certs;
        std::shared_ptr<Botan::Private_Key> key;
    };

    // No own credentials.
    Basic_Credentials_Manager() = default;

    // The credentials of a PEM file. Null, with the reason in *error, when the file cannot be read
    // ("Certificate/key file <path> not found.") or holds no loadable key ("Certificate/key was
    // corrupted: <reason>"). Certificate blocks that do not parse are passed over, so a file whose
    // certificate was never written gives credentials without certificates.
    static std::unique_ptr<Basic_Credentials_Manager> fromFile(std::string const& path, std::string* error);

    // For "tls-server" none (the server never asks for a client certificate); else the system stores.
    std::vector<Botan::Certificate_Store*> trusted_certificate_authorities(std::string const& type,
                                                                           std::string const& context) override;
    // The chain of the first credentials with at least one certificate whose key algorithm is asked for
    // and, for a non-empty host name, whose first certificate matches it; otherwise none.
    std::vector<Botan::X509_Certificate> cert_chain(std::vector<std::string> const& algorithms,
                                                    std::string const& type, std::string const& hostName) override;
    // The key of the first credentials whose first certificate is certificate; otherwise null.
    Botan::Private_Key* private_key_for(Botan::X509_Certificate const& certificate, std::string const& type,
                                        std::string const& context) override;

    std::vector<Certificate_Info> const& credentials() const { return m_credentials; }

private:
    std::vector<Certificate_Info> m_credentials;
    std::once_flag m_storesLoaded;
    std::vector<std::shared_ptr<Botan::Certificate_Store>> m_stores;
};

namespace dvrnet {

// The SHA-1 fingerprint of the certificate's DER encoding as 20 upper-case hexadecimal pairs joined by
// ":" (59 characters); recorder links compare such texts byte for byte.
std::string certificateFingerprint(Botan::X509_Certificate const& certificate);
// The same over SHA-256: 32 pairs (95 characters).
std::string certificateFingerprintSha256(Botan::X509_Certificate const& certificate);

} // namespace dvrnet
