// The private key with which this recorder logs in to other recorders ("client.pem").
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace dvr {

// A private key with its public half, loaded from a PKCS #8 PEM file. Immutable; any thread.
class ClientKey {
public:
    ~ClientKey();
    // The key in the file at path, made first when the file is missing (owner-only, as the server's
    // credentials are); null when the file cannot be read or holds no valid key ("Invalid client.pem"
    // is logged for the latter).
    static std::shared_ptr<ClientKey const> load(std::string const& path);

    // The public key as X.509 PEM text.
    std::string publicKeyPem() const;
    // The padding the signatures use: "EMSA4(SHA-256)" for an RSA key, "EMSA1(SHA-256)" otherwise.
    std::string emsa() const;
    // The signature of the UTF-8 bytes in IEEE 1363 form, Base64 encoded; nothing when signing failed.
    std::optional<std::string> sign(std::string const& text) const;

private:
    struct Impl;
    explicit ClientKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// "client.pem" in the configuration folder.
std::string clientKeyPath();

// The process's client key: loaded from clientKeyPath at the first call and kept (also when there is
// none). Any thread; loaded once.
std::shared_ptr<ClientKey const> getClientKey();

// Puts key in place of the process's client key and answers the one it replaced, so a test can put
// its own in and take it out. Marks the key as loaded.
std::shared_ptr<ClientKey const> replaceClientKey(std::shared_ptr<ClientKey const> key);

} // namespace dvr
