// The credentials of the TLS filters: loading the own key and certificates, the trusted system stores
// and the fingerprint text.
#include "network/tls_credentials.h"

#include "network/tls.h"
#include "tools/path.h"

#include <botan/data_src.h>
#include <botan/pkcs8.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr char const* certificateBegin = "-----BEGIN CERTIFICATE-----";
constexpr char const* pemCertificateEnd = "-----END CERTIFICATE-----";

// Every complete certificate block of the text, in file order.
std::vector<std::string> certificateBlocks(std::string const& text)
{
    std::vector<std::string> blocks;
    std::size_t from = 0;
    for (;;) {
        std::size_t const begin = text.find(certificateBegin, from);
        if (begin == std::string::npos)
            break;
        std::size_t const end = text.find(pemCertificateEnd, begin);
        if (end == std::string::npos)
            break;
        from = end + std::char_traits<char>::length(pemCertificateEnd);
        blocks.push_back(text.substr(begin, from - begin));
    }
    return blocks;
}

bool readFile(std::string const& path, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

std::unique_ptr<Basic_Credentials_Manager> Basic_Credentials_Manager::fromFile(std::string const& path,
                                                                               std::string* error)
{
    std::string text;
    if (!readFile(path, &text)) {
        *error = "Certificate/key file " + path + " not found.";
        return nullptr;
    }
    Certificate_Info info;
    try {
        Botan::DataSource_Memory keySource(text);
        info.key.reset(Botan::PKCS8::load_key(keySource).release());
    } catch (std::exception const& failure) {
        *error = std::string("Certificate/key was corrupted: ") + failure.what();
        return nullptr;
    }
    for (std::string const& block : certificateBlocks(text)) {
        try {
            Botan::DataSource_Memory source(block);
            info.certs.emplace_back(source);
        } catch (std::exception const&) {
            // A damaged block is passed over; the others may still make a chain.
        }
    }
    auto manager = std::make_unique<Basic_Credentials_Manager>();
    manager->m_credentials.push_back(std::move(info));
    return manager;
}

std::vector<Botan::Certificate_Store*>
Basic_Credentials_Manager::trusted_certificate_authorities(std::string const& type, std::string const&)
{
    if (type == "tls-server")
        return {};
    std::call_once(m_storesLoaded, [this] {
        try {
            for (char const* folder : {"/etc/ssl/certs", "/usr/share/ca-certificates"})
                m_stores.push_back(std::make_shared<Botan::Certificate_Store_In_Memory>(folder));
        } catch (std::exception const&) {
            // A folder that cannot be read ends the loading with the stores made so far.
        }
    });
    std::vector<Botan::Certificate_Store*> stores;
    for (auto const& store : m_stores)
        stores.push_back(store.get());
    return stores;
}

std::vector<Botan::X509_Certificate> Basic_Credentials_Manager::cert_chain(std::vector<std::string> const& algorithms,
                                                                           std::string const&,
                                                                           std::string const& hostName)
{
    for (Certificate_Info const& info : m_credentials) {
        if (info.certs.empty() || !info.key)
            continue;
        bool const wanted =
            std::find(algorithms.begin(), algorithms.end(), info.key->algo_name()) != algorithms.end();
        if (!wanted)
            continue;
        if (!hostName.empty() && !info.certs.front().matches_dns_name(hostName))
            continue;
        return info.certs;
    }
    return {};
}

Botan::Private_Key* Basic_Credentials_Manager::private_key_for(Botan::X509_Certificate const& certificate,
                                                               std::string const&, std::string const&)
{
    for (Certificate_Info const& info : m_credentials) {
        if (!info.certs.empty() && info.certs.front() == certificate)
            return info.key.get();
    }
    return nullptr;
}

namespace dvrnet {

std::string certificateFingerprint(Botan::X509_Certificate const& certificate)
{
    return certificate.fingerprint("SHA-1");
}

std::string certificateFingerprintSha256(Botan::X509_Certificate const& certificate)
{
    return certificate.fingerprint("SHA-256");
}

std::string credentialsFileFingerprint(std::string const& path, FingerprintHash hash)
{
    std::string error;
    std::unique_ptr<Basic_Credentials_Manager> const manager = Basic_Credentials_Manager::fromFile(path, &error);
    if (!manager || manager->credentials().empty() || manager->credentials().front().certs.empty())
        return std::string();
    try {
        Botan::X509_Certificate const& certificate = manager->credentials().front().certs.front();
        return hash == FingerprintHash::Sha256 ? certificateFingerprintSha256(certificate)
                                               : certificateFingerprint(certificate);
    } catch (std::exception const&) {
        return std::string();
    }
}

std::string serverCredentialsPath()
{
    return getPath(dvrPath::ConfigFolder).getUTF8() + "/server.pem";
}

} // namespace dvrnet

std::string getTLSCertificateFingerprint()
{
    static std::mutex lock;
    static std::string cached;
    std::lock_guard guard(lock);
    if (cached.empty())
        cached = dvrnet::credentialsFileFingerprint(dvrnet::serverCredentialsPath());
    return cached;
}
