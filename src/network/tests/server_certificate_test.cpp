// Tests of the recorder's own key and certificate file.
#include "network/server_certificate.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The standard output of a shell command; nothing when it cannot run or fails.
std::optional<std::string> runCommand(std::string const& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[512];
    while (std::size_t const count = std::fread(buffer, 1, sizeof(buffer), pipe.get()))
        output.append(buffer, count);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return output;
}

bool haveOpenSSL()
{
    return std::system("openssl version >/dev/null 2>&1") == 0;
}

} // namespace

SUITE(ServerCertificate)
{
    TEST(MissingFileGetsAnOwnerOnlyKeyAndCertificate)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const file = folder.file("server.pem");
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(file.string()));

        struct stat status {};
        CHECK_EQUAL(0, ::stat(file.c_str(), &status));
        CHECK_EQUAL(0600u, status.st_mode & 0777u);
        std::string const text = dvr::testing::TempFolder::read(file);
        std::size_t const keyAt = text.find("-----BEGIN PRIVATE KEY-----");
        std::size_t const certificateAt = text.find("-----BEGIN CERTIFICATE-----");
        CHECK_EQUAL(0u, keyAt);
        CHECK(certificateAt != std::string::npos && certificateAt > keyAt);

        // The file as another TLS implementation reads it.
        if (!haveOpenSSL())
            return;
        std::string const path = "'" + file.string() + "'";
        std::optional<std::string> const dates = runCommand("openssl x509 -in " + path + " -noout -dates -subject");
        CHECK(dates.has_value());
        std::string const shown = dates.value_or("");
        CHECK(shown.find("notBefore=Jul  1 00:00:00 2016 GMT") != std::string::npos);
        CHECK(shown.find("notAfter=Jan  1 00:00:00 2040 GMT") != std::string::npos);
        CHECK(shown.find("C = FI") != std::string::npos || shown.find("C=FI") != std::string::npos);
        std::optional<std::string> const extensions = runCommand("openssl x509 -in " + path + " -noout -text");
        CHECK(extensions.value_or("").find("CA:TRUE, pathlen:1") != std::string::npos);
        // The key signs handshakes as well as certificates.
        CHECK(extensions.value_or("").find("Digital Signature, Key Encipherment, Certificate Sign, CRL Sign") !=
              std::string::npos);
        CHECK(extensions.value_or("").find("sha256WithRSAEncryption") != std::string::npos);
        CHECK(extensions.value_or("").find("2048 bit") != std::string::npos);
        std::optional<std::string> const keyModulus =
            runCommand("openssl rsa -in " + path + " -noout -modulus 2>/dev/null");
        std::optional<std::string> const certificateModulus =
            runCommand("openssl x509 -in " + path + " -noout -modulus");
        CHECK(keyModulus.has_value() && keyModulus == certificateModulus);
    }

    TEST(ExistingOrUncreatableFileIsLeftAlone)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const existing = folder.write("server.pem", "mine");
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(existing.string()));
        CHECK_EQUAL("mine", dvr::testing::TempFolder::read(existing));

        // A dangling link is not followed to create its target.
        std::filesystem::path const link = folder.file("link.pem");
        std::filesystem::create_symlink(folder.file("target.pem"), link);
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(link.string()));
        CHECK(!std::filesystem::exists(folder.file("target.pem")));

        std::filesystem::path const nowhere = folder.file("missing/server.pem");
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(nowhere.string()));
        CHECK(!std::filesystem::exists(nowhere));
    }
}

SUITE(ServerCertificateRepair)
{
    // A file the generator began and never finished is moved aside and made anew; what it held is
    // kept in the ".bak" file.
    TEST(HalfWrittenFileIsRegenerated)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const complete = folder.file("complete.pem");
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(complete.string()));
        std::string const whole = dvr::testing::TempFolder::read(complete);
        std::size_t const certificateAt = whole.find("-----BEGIN CERTIFICATE-----");
        REQUIRE CHECK(certificateAt != std::string::npos);

        struct Case {
            char const* name;
            std::string text;
        } const cases[] = {
            {"empty", ""},
            {"cut in the key's first line", "-----BEGIN PRIV"},
            {"key only", whole.substr(0, certificateAt)},
            {"cut in the certificate", whole.substr(0, certificateAt + 100)},
        };
        for (Case const& test : cases) {
            std::filesystem::path const file = folder.write("server.pem", test.text);
            generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(file.string()));
            std::string const made = dvr::testing::TempFolder::read(file);
            CHECK_CASE(test.name, made.find("-----END CERTIFICATE-----") != std::string::npos);
            CHECK_CASE(test.name, made != whole);
            CHECK_CASE(test.name, dvr::testing::TempFolder::read(folder.file("server.pem.bak")) == test.text);
            struct stat status {};
            ::stat(file.c_str(), &status);
            CHECK_CASE(test.name, (status.st_mode & 0777u) == 0600u);
            std::filesystem::remove(file);
        }
        // No temporary file is left beside it.
        std::size_t entries = 0;
        for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder.path()))
            ++entries;
        CHECK_EQUAL(2u, entries);
    }
}
