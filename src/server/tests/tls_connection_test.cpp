// Tests of a protocol connection switched to TLS by "encrypt": the exchange goes on encrypted, a
// second "encrypt" is refused, and under "only encrypted connections" the encrypted connection gets
// past the first command level.
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "network/server_certificate.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

using servertest::ProtocolClient;
using servertest::Response;
using servertest::ServerFixture;

namespace {

// A key and certificate made once for the whole run.
std::string const& credentialsFile()
{
    static dvr::testing::TempFolder folder;
    static std::string const path = [] {
        std::string const file = folder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(file));
        return file;
    }();
    return path;
}

struct TlsServerFixture : ServerFixture {
    TlsServerFixture() { server.setTlsCredentialsFile(credentialsFile()); }

    // Connects, switches to TLS and checks the switch.
    bool encrypt(ProtocolClient& client)
    {
        if (!client.connected() || !client.sendLine("encrypt") || client.readLine().value_or("") != "100 OK")
            return false;
        client.startTls();
        return true;
    }
};

TEST_FIXTURE(TlsServerFixture, TheExchangeGoesOnEncrypted)
{
    settings().setIn(dvr::US("encryptionpolicy"), 1);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(encrypt(client));
    client.sendLine("ping");
    CHECK(client.readLine().value_or("").rfind("100 pong ", 0) == 0);
    CHECK(client.login());
    client.request(4, -1, "echo secret");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL("secret", answer->payload);
    client.sendLine("encrypt");
    CHECK_EQUAL("400 Already encrypted", client.readLine().value_or("none"));
}

} // namespace
