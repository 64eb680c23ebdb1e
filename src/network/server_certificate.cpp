// Creation of the recorder's key and self-signed certificate.
#include "network/server_certificate.h"

#include "tools/brand.h"

#include <botan/pkcs8.h>
#include <botan/rsa.h>
#include <botan/system_rng.h>
#include <botan/x509self.h>

#include <wx/log.h>
#include <wx/string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using KeyMaker = std::function<std::unique_ptr<Botan::Private_Key>(Botan::RandomNumberGenerator&)>;

// The key makers by algorithm name; the recorder's credentials use "RSA".
std::unique_ptr<Botan::Private_Key> makeKey(std::string const& algorithm, Botan::RandomNumberGenerator& rng)
{
    static std::map<std::string, KeyMaker> const makers = {
        {"RSA",
         [](Botan::RandomNumberGenerator& random) {
             return std::make_unique<Botan::RSA_PrivateKey>(random, 2048, 65537);
         }},
    };
    auto const maker = makers.find(algorithm);
    if (maker == makers.end())
        throw std::runtime_error(algorithm + " not found");
    return maker->second(rng);
}

std::string hostName()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return std::string();
    return name.data();
}

// The key and the certificate as PEM text, key first.
std::string makeCredentials()
{
    Botan::System_RNG rng;
    std::unique_ptr<Botan::Private_Key> const key = makeKey("RSA", rng);

    Botan::X509_Cert_Options options("", 31536000);
    options.not_before("20160701000000Z");
    options.not_after("20400101000000Z");
    options.common_name = hostName();
    options.country = "FI";
    options.organization = getProductName().getUTF8();
    options.email = "";
    options.dns = "";
    options.CA_key(1);
    Botan::X509_Certificate const certificate = Botan::X509::create_self_signed_cert(options, *key, "SHA-256", rng);
    return Botan::PKCS8::PEM_encode(*key) + certificate.PEM_encode();
}

void writeAll(int file, std::string const& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t const count = ::write(file, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            throw std::runtime_error("cannot write the file");
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file) != 0)
        throw std::runtime_error("cannot write the file");
}

} // namespace

void generateServerCertificateIfMissing_impl(dvr::UString const& path)
{
    std::string const& file = path.getUTF8();
    struct stat existing {};
    if (file.empty() || ::lstat(file.c_str(), &existing) == 0)
        return;
    // Exclusive creation: never truncate or follow what another process put there in the meantime.
    int const descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    bool written = false;
    try {
        writeAll(descriptor, makeCredentials());
        written = true;
    } catch (std::exception const& failure) {
        wxLogError("generateServerCertificateIfMissing_impl failed: %s", wxString::FromUTF8(failure.what()));
    } catch (...) {
        wxLogError("generateServerCertificateIfMissing_impl failed: unknown error");
    }
    ::close(descriptor);
    if (!written)
        ::unlink(file.c_str());
}
