// Tests of a protocol connection switched to TLS by "encrypt": the exchange goes on encrypted, a
// second "encrypt" is refused, and under "only encrypted connections" the encrypted connection gets
// past the first command level.
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "network/server_certificate.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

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

// A client connection that puts "encrypt" in front of its first write, so that the command and the
// TLS client's first handshake record reach the server together, and that takes the server's reply
// line off the front of what it receives before the TLS bytes.
class EncryptInFront : public dvrNetwork {
public:
    explicit EncryptInFront(dvrNetwork& inner) : m_inner(inner) {}

    // The server's reply to the command.
    std::string reply;

protected:
    bool doDisconnect() override { return m_inner.disconnect(); }
    int doSendData(void const* data, unsigned length, dvrAbortChecker* abort) override
    {
        if (!m_sentCommand) {
            m_sentCommand = true;
            std::string const bytes = "encrypt\r\n" + std::string(static_cast<char const*>(data), length);
            int const sent = m_inner.sendData(bytes.data(), static_cast<unsigned>(bytes.size()), abort);
            return sent > 0 ? static_cast<int>(length) : sent;
        }
        return m_inner.sendData(data, length, abort);
    }
    int doReceiveData(void* buffer, unsigned length, dvrAbortChecker* abort, bool returnEarly,
                      dvrIPAddress* sender) override
    {
        if (!m_tookReply) {
            m_tookReply = true;
            std::vector<char> line(64);
            if (m_inner.receiveLine(line.data(), static_cast<unsigned>(line.size()), abort, 10000) < 1)
                return -1;
            reply = line.data();
        }
        return m_inner.receiveData(buffer, length, abort, returnEarly, sender);
    }
    bool doIsSocketGood() const override { return m_inner.isSocketGood(); }
    bool doHasData() override { return m_inner.hasData(); }
    dvrIPAddress doGetRemoteAddress() const override { return m_inner.getRemoteAddress(); }
    dvrIPAddress doGetLocalAddress() const override { return m_inner.getLocalAddress(); }

private:
    dvrNetwork& m_inner;
    bool m_sentCommand = false;
    bool m_tookReply = false;
};

TEST_FIXTURE(TlsServerFixture, AHandshakeSentRightBehindEncryptIsTaken)
{
    REQUIRE CHECK(start());
    std::unique_ptr<dvrNetworkClient> const inner(dvrNetworkClient::create());
    int error = 0;
    REQUIRE CHECK(!!inner->connect(dvrIPAddress(dvr::UString("127.0.0.1"), port()), &error, nullptr));
    EncryptInFront client(*inner);
    // The filter attaches itself to the client, which owns it; its handshake is done when it returns.
    auto const* const filter = new Filter_botan(Filter_botan::Mode::Client, &client);
    CHECK_EQUAL("100 OK", client.reply);
    REQUIRE CHECK(filter->isActive());
    client.sendText("ping\r\n", nullptr);
    std::vector<char> line(256);
    REQUIRE CHECK(client.receiveLine(line.data(), static_cast<unsigned>(line.size()), nullptr, 10000) > 1);
    CHECK(std::string(line.data()).rfind("100 pong ", 0) == 0);
}

} // namespace
