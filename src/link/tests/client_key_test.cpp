// Tests of the key file a recorder logs in to other recorders with: which files are used as they are
// and which are made anew.
#include "link/client_key.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string keyFileText(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string const privateKeyBlockEnd = "-----END PRIVATE KEY-----\n";

} // namespace

SUITE(ClientKey)
{
    // A key file the user put there, a PKCS #8 key block without a certificate behind it, is the key
    // the recorder logs in with: it is neither moved aside nor replaced. A file with only the start of
    // a key block (a write that never finished) is made anew; a missing one is made.
    TEST(AWholeKeyIsUsedAsItIsAndOnlyAnUnfinishedFileIsMadeAnew)
    {
        dvr::testing::TempFolder folder;
        std::filesystem::path const made = folder.file("made.pem");
        std::shared_ptr<dvr::ClientKey const> const original = dvr::ClientKey::load(made.string());
        REQUIRE CHECK(original != nullptr);
        std::string const whole = keyFileText(made);
        std::size_t const end = whole.find(privateKeyBlockEnd);
        REQUIRE CHECK(end != std::string::npos);
        std::string const keyBlock = whole.substr(0, end + privateKeyBlockEnd.size());

        struct Case {
            char const* name;
            std::string text;
            bool sameKey; // the key in the file is the original one afterwards
        };
        Case const cases[] = {
            {"the key block alone", keyBlock, true},
            {"key and certificate", whole, true},
            {"half a key block", keyBlock.substr(0, keyBlock.size() / 2), false},
        };
        for (Case const& c : cases) {
            std::filesystem::path const file = folder.file("client.pem");
            std::filesystem::remove(file);
            std::filesystem::remove(folder.file("client.pem.bak"));
            std::ofstream(file) << c.text;
            std::shared_ptr<dvr::ClientKey const> const key = dvr::ClientKey::load(file.string());
            REQUIRE CHECK_CASE(c.name, key != nullptr);
            CHECK_CASE(c.name, (key->publicKeyPem() == original->publicKeyPem()) == c.sameKey);
            CHECK_CASE(c.name, std::filesystem::exists(folder.file("client.pem.bak")) == !c.sameKey);
            if (c.sameKey)
                CHECK_CASE(c.name, keyFileText(file) == c.text);
        }
    }
}
