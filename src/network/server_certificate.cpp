// Creation of the recorder's key and self-signed certificate.
#include "network/server_certificate.h"

#include "tools/brand.h"

#include <botan/pkcs8.h>
#include <botan/rsa.h>
#include <botan/system_rng.h>
#include <botan/x509_ext.h>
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
#include <string_view>
#include <cstdio>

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
    // A certificate authority's key usage alone (certificate and CRL signing) would bar the key from
    // signing and deciphering handshakes: TLS clients that check the usage, ours among them, would
    // refuse the certificate. The usage given here is kept over the authority's default.
    options.extensions.add(new Botan::Cert_Extension::Key_Usage(
                               Botan::Key_Constraints(Botan::DIGITAL_SIGNATURE | Botan::KEY_ENCIPHERMENT |
                                                      Botan::KEY_CERT_SIGN | Botan::CRL_SIGN)),
                           true);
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

constexpr std::string_view keyBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view certificateEnd = "-----END CERTIFICATE-----";
constexpr std::size_t largestCheckedFile = 65536;

// A regular file that the generator began and never finished: empty, or the start of its key block
// (or the whole block, or more) without the end of a certificate. Anything else, also a file that is
// not PEM at all, was put there on purpose and is not ours to replace.
bool isHalfWritten(std::string const& file)
{
    int const descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    std::string text;
    bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                   static_cast<std::size_t>(status.st_size) <= largestCheckedFile;
    if (regular) {
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t const count = ::read(descriptor, text.data() + got, text.size() - got);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            got += static_cast<std::size_t>(count);
        }
        text.resize(got);
    }
    ::close(descriptor);
    if (!regular)
        return false;
    bool const startsLikeOurs = text.starts_with(keyBegin) || keyBegin.starts_with(text);
    return startsLikeOurs && text.find(certificateEnd) == std::string::npos;
}

// Writes the credentials beside file under a temporary name and then links them to file, so that
// file appears only complete. False, leaving nothing behind, when the folder takes no new file or
// file was created in the meantime; a failure of making or writing the credentials is logged.
bool writeCompleteFile(std::string const& file)
{
    std::string temporary = file + ".XXXXXX";
    // mkstemp creates the file exclusively, with mode 0600: it holds a private key.
    int const descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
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
    // link never replaces what another process put at file meanwhile, nor follows a link there.
    bool const linked = written && ::link(temporary.c_str(), file.c_str()) == 0;
    ::unlink(temporary.c_str());
    return linked;
}

} // namespace

void generateServerCertificateIfMissing_impl(dvr::UString const& path)
{
    std::string const& file = path.getUTF8();
    if (file.empty())
        return;
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0) {
        if (!isHalfWritten(file))
            return;
        wxLogWarning("Moving the unfinished key and certificate file %s aside.", wxString::FromUTF8(file.c_str()));
        if (std::rename(file.c_str(), (file + ".bak").c_str()) != 0)
            return;
    }
    writeCompleteFile(file);
}
