// Loading the client key and signing key-login challenges with it.
#include "link/client_key.h"

#include "network/server_certificate.h"
#include "tools/base64.h"
#include "tools/path.h"

#include <wx/log.h>

#include <botan/auto_rng.h>
#include <botan/data_src.h>
#include <botan/pk_keys.h>
#include <botan/pkcs8.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <sys/stat.h>

#include <exception>
#include <mutex>

namespace dvr {

namespace {

// Whether the file holds a whole PKCS #8 key.
bool holdsKey(std::string const& path)
{
    try {
        Botan::DataSource_Stream source(path);
        return Botan::PKCS8::load_key(source) != nullptr;
    } catch (std::exception const&) {
        return false;
    }
}

} // namespace

struct ClientKey::Impl {
    std::unique_ptr<Botan::Private_Key> key;
};

ClientKey::ClientKey(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

ClientKey::~ClientKey() = default;

std::shared_ptr<ClientKey const> ClientKey::load(std::string const& path)
{
    // A missing or unfinished file is made by the maker of the server's credentials (a key block and a
    // certificate, owner-only). A file that holds a whole key is used as it is, also without a
    // certificate behind the key: that maker would take it for an unfinished file of its own and move
    // a key the user put there aside.
    if (!holdsKey(path))
        generateServerCertificateIfMissing_impl(UString::fromUTF8(path));
    // A key file that others may read is made owner-only before it is used.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return nullptr;
    if ((status.st_mode & 077) != 0)
        ::chmod(path.c_str(), status.st_mode & 0700);
    try {
        Botan::DataSource_Stream source(path);
        Botan::AutoSeeded_RNG rng;
        auto impl = std::make_unique<Impl>();
        impl->key = Botan::PKCS8::load_key(source);
        if (!impl->key)
            return nullptr;
        return std::shared_ptr<ClientKey const>(new ClientKey(std::move(impl)));
    } catch (std::exception const& error) {
        wxLogError("Invalid client.pem: %s", error.what());
        return nullptr;
    }
}

std::string ClientKey::publicKeyPem() const
{
    return Botan::X509::PEM_encode(*m_impl->key);
}

std::string ClientKey::emsa() const
{
    return m_impl->key->algo_name() == "RSA" ? "EMSA4(SHA-256)" : "EMSA1(SHA-256)";
}

std::optional<std::string> ClientKey::sign(std::string const& text) const
{
    try {
        Botan::AutoSeeded_RNG rng;
        Botan::PK_Signer signer(*m_impl->key, rng, emsa(), Botan::IEEE_1363);
        std::vector<std::uint8_t> const signature =
            signer.sign_message(reinterpret_cast<std::uint8_t const*>(text.data()), text.size(), rng);
        return base64encode(signature.data(), static_cast<unsigned>(signature.size()));
    } catch (std::exception const& error) {
        wxLogError("Signing with the client key failed: %s", error.what());
        return std::nullopt;
    }
}

std::string clientKeyPath()
{
    return getPath(dvrPath::ConfigFolder).getUTF8() + "/client.pem";
}

namespace {

// The process's client key as loaded or replaced. Never destroyed: a key's memory comes from the
// crypto library's own pool, which is torn down at exit before a static of this file would be.
struct KeyCache {
    std::mutex lock;
    bool loaded = false;
    std::shared_ptr<ClientKey const> key;
};

KeyCache& keyCache()
{
    static KeyCache* const cache = new KeyCache;
    return *cache;
}

} // namespace

std::shared_ptr<ClientKey const> getClientKey()
{
    KeyCache& cache = keyCache();
    std::lock_guard lock(cache.lock);
    if (!cache.loaded) {
        cache.key = ClientKey::load(clientKeyPath());
        cache.loaded = true;
    }
    return cache.key;
}

std::shared_ptr<ClientKey const> replaceClientKey(std::shared_ptr<ClientKey const> key)
{
    KeyCache& cache = keyCache();
    std::lock_guard lock(cache.lock);
    cache.loaded = true;
    std::swap(cache.key, key);
    return key;
}

} // namespace dvr
