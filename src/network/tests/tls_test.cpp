// Tests of the TLS filter: our client against our server with traffic both ways at once, against
// openssl's client and server, fingerprints, and the failures that must close the connection.
#include "network/tls.h"

#include "testing/case_check.h"
#include "tls_peers.h"
#include "tools/brand.h"

#include <UnitTest++/UnitTestPP.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tlstest {

// Runs the TLS filter over real loopback connections, with the filter at both ends, with openssl
// as the peer and with peers that fail, and checks the fingerprints read from credentials files. A
// test lays a Filter_botan over a dvrNetwork and from then on sends and receives through the
// connection itself. The client filter has finished its handshake or failed when its constructor
// returns, while the server filter moves on only inside a receive, so two filters need separate
// threads. Seeded patterns show bytes that were lost, moved or sent back.
Filter_botan::Options serverOptions(std::string const& file = credentialsFile())
{
    Filter_botan::Options options;
    options.credentialsFile = file;
    return options;
}

Filter_botan::Options clientOptions(std::chrono::milliseconds timeout = 20s)
{
    Filter_botan::Options options;
    options.handshakeTimeout = timeout;
    return options;
}

// Our server filter on the accepted side, driven by its first receive, with our client handshaking
// against it. The server thread then runs serve.
struct TlsPair {
    // Returns with the client's handshake over, successful or not. If the pair could not connect,
    // clientFilter stays null, so a test has to require it before using it.
    explicit TlsPair(std::function<void(dvrNetwork&)> serve, Filter_botan::Options server = serverOptions(),
                     Filter_botan::Options client = clientOptions())
    {
        if (!pair.connect())
            return;
        // The server must have its own thread before the client filter is made, because the
        // client's handshake waits for answers that come only out of serve's first receive. The
        // thread holds its own options and callback but reaches the members through this, so the
        // object must outlive it.
        serverThread = std::thread([this, server, serve = std::move(serve)] {
            serverFilter = new Filter_botan(Filter_botan::Mode::Server, pair.accepted.get(), server);
            serve(*pair.accepted);
        });
        clientFilter = new Filter_botan(Filter_botan::Mode::Client, pair.client.get(), client);
    }
    // Joins before the members go, so the connection stays alive while serve uses it, also when a
    // failed REQUIRE leaves the test early. Destroying a joinable std::thread would end the
    // program.
    ~TlsPair() { join(); }
    void join()
    {
        if (serverThread.joinable())
            serverThread.join();
    }

    TlsLoopbackPair pair;
    std::thread serverThread;
    // Written by the server thread without a lock, so read it only after join().
    Filter_botan* serverFilter = nullptr; // owned by the accepted connection
    Filter_botan* clientFilter = nullptr; // owned by the client connection
};

std::string hostName()
{
    // A truncated host name may come without its terminator, so one byte less than the array is
    // offered and the zeroed last byte ends the string.
    std::array<char, 256> name{};
    ::gethostname(name.data(), name.size() - 1);
    return name.data();
}

unsigned char patternByte(std::size_t index, unsigned seed)
{
    // 251 is prime, so the values repeat only after 251 bytes and a shift by one 4096-byte block
    // shows: 4096 % 251 is 80, not 0. Index 2 gives 263 % 251 = 12 with seed 1 and 13 with seed 2.
    return static_cast<unsigned char>((index * 131 + seed) % 251);
}

// Sends total bytes of the seeded pattern in blocks of odd sizes; false when a send failed.
bool sendPattern(dvrNetwork& connection, std::size_t total, unsigned seed)
{
    std::vector<unsigned char> block;
    for (std::size_t sent = 0; sent < total;) {
        // The sizes go 1000, 2000, 4000 and round again, as sent % 7000 goes 0, 1000, 3000 and
        // back to 0. The last block is cut to the rest: at 297000 of 300000 bytes, 3000 are sent
        // instead of 4000.
        std::size_t const size = std::min<std::size_t>(total - sent, 1000 + sent % 7000);
        block.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            block[i] = patternByte(sent + i, seed);
        if (connection.sendData(block.data(), static_cast<unsigned>(size), nullptr) != static_cast<int>(size))
            return false;
        sent += size;
    }
    return true;
}

// Receives total bytes and compares them with the seeded pattern; false on a short read or a mismatch.
bool receivePattern(dvrNetwork& connection, std::size_t total, unsigned seed)
{
    std::vector<unsigned char> block(4096);
    for (std::size_t got = 0; got < total;) {
        // Blocks of 4096 do not line up with the sender's, so receives must join and split what
        // was sent. The last request is cut to the remainder, 992 of 300000 bytes, so nothing
        // behind the pattern is consumed.
        unsigned const size = static_cast<unsigned>(std::min<std::size_t>(total - got, block.size()));
        if (connection.receiveData(block.data(), size, nullptr) != static_cast<int>(size))
            return false;
        for (unsigned i = 0; i < size; ++i) {
            if (block[i] != patternByte(got + i, seed))
                return false;
        }
        got += size;
    }
    return true;
}

} // namespace tlstest

SUITE(TlsFilter)
{
    using namespace tlstest;

    // Both ends send and receive at the same time on separate threads, through one filter each: the
    // channel is shared by the reader and the writer of each end.
    TEST(OurClientAndServerCarryDataBothWaysAtOnce)
    {
        constexpr std::size_t total = 300000;
        std::atomic<bool> serverReceived{false};
        std::atomic<bool> serverSent{false};
        TlsPair tls([&](dvrNetwork& connection) {
            // The first byte completes the server's handshake, after which it may send.
            char go = 0;
            if (connection.receiveData(&go, 1, nullptr) != 1)
                return;
            // The server sends with seed 2 and the client with seed 1, so an end that got its own
            // bytes back would fail the comparison. The second thread keeps this end reading while
            // it sends; two ends that only sent could stall on full socket buffers.
            std::thread writer([&] { serverSent = sendPattern(connection, total, 2); });
            serverReceived = receivePattern(connection, total, 1);
            writer.join();
        });
        REQUIRE CHECK(tls.clientFilter != nullptr);
        CHECK(tls.clientFilter->isActive());
        CHECK(tls.pair.client->isEncrypted());

        // This byte must go before the client's writer starts: the server takes the first byte as
        // its signal and compares what follows with the pattern from index 0.
        CHECK_EQUAL(1, tls.pair.client->sendData("g", 1, nullptr));
        std::atomic<bool> clientSent{false};
        std::thread writer([&] { clientSent = sendPattern(*tls.pair.client, total, 1); });
        CHECK(receivePattern(*tls.pair.client, total, 2));
        writer.join();
        tls.join();
        CHECK(clientSent);
        CHECK(serverSent);
        CHECK(serverReceived);

        // The client pins the server by the fingerprint of the certificate in its file; the server
        // asked for no client certificate.
        std::string const fingerprint = tls.clientFilter->getPeerFingerprint();
        CHECK_EQUAL(dvrnet::credentialsFileFingerprint(credentialsFile()), fingerprint);
        CHECK(std::regex_match(fingerprint, std::regex("([0-9A-F]{2}:){19}[0-9A-F]{2}")));
        CHECK_EQUAL("", tls.serverFilter->getPeerFingerprint());
        std::string const sha256 = tls.clientFilter->getPeerFingerprintSha256();
        CHECK_EQUAL(dvrnet::credentialsFileFingerprint(credentialsFile(), dvrnet::FingerprintHash::Sha256), sha256);
        CHECK(std::regex_match(sha256, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}")));
    }

    TEST(ReceiveHonoursLengthZeroAndReturnEarly)
    {
        TlsPair tls([](dvrNetwork& connection) {
            char buffer[3];
            if (connection.receiveData(buffer, 3, nullptr) == 3)
                connection.sendData("abc", 3, nullptr);
        });
        REQUIRE CHECK(tls.clientFilter != nullptr && tls.clientFilter->isActive());
        dvrNetwork& client = *tls.pair.client;
        char buffer[8] = {};
        CHECK_EQUAL(0, client.receiveData(buffer, 0, nullptr));
        // With the early-return flag an empty connection gives 0 at once. Without it the call
        // would wait for an answer that the server sends only after xyz.
        CHECK_EQUAL(0, client.receiveData(buffer, 8, nullptr, true));
        CHECK_EQUAL(3, client.sendData("xyz", 3, nullptr));
        CHECK_EQUAL(3, client.receiveData(buffer, 3, nullptr));
        CHECK_EQUAL(std::string("abc"), std::string(buffer, 3));
        CHECK(!client.hasData());
    }

    // An answer sent in one piece, larger than a send slice and read straight into the reader's
    // buffer: its header line, its payload and the line behind it arrive whole and in order.
    TEST(AFramedAnswerKeepsItsBounds)
    {
        constexpr std::size_t payloadSize = 300001;
        TlsPair tls([&](dvrNetwork& connection) {
            char go = 0;
            if (connection.receiveData(&go, 1, nullptr) != 1)
                return;
            std::string answer = "response 7 " + std::to_string(payloadSize) + "\r\n";
            for (std::size_t i = 0; i < payloadSize; ++i)
                answer += static_cast<char>(patternByte(i, 3));
            answer += "after\r\n";
            connection.sendData(answer.data(), static_cast<unsigned>(answer.size()), nullptr);
        });
        REQUIRE CHECK(tls.clientFilter != nullptr && tls.clientFilter->isActive());
        dvrNetwork& client = *tls.pair.client;
        CHECK_EQUAL(1, client.sendData("g", 1, nullptr));
        char line[64] = {};
        // The count is one more than the length of the stored text, which has no line end: 17
        // characters give 18 here, and the five of the last line give 6.
        CHECK_EQUAL(18, client.receiveLine(line, sizeof(line), nullptr, 20000));
        CHECK_EQUAL(std::string("response 7 300001"), std::string(line));
        CHECK(receivePattern(client, payloadSize, 3));
        CHECK_EQUAL(6, client.receiveLine(line, sizeof(line), nullptr, 20000));
        CHECK_EQUAL(std::string("after"), std::string(line));
        CHECK(!client.hasData());
    }

    // A client handshake that cannot succeed ends in bounded time with the connection closed.
    TEST(FailedClientHandshakesCloseTheConnection)
    {
        struct Case {
            char const* name;
            std::function<void(TlsLoopbackPair&)> server;
        };
        // The first peer keeps its side open and sends nothing, so only the handshake time limit
        // can end that case.
        Case const cases[] = {
            {"a peer that never answers", [](TlsLoopbackPair&) {}},
            {"a server without credentials",
             [](TlsLoopbackPair& pair) {
                 new Filter_botan(Filter_botan::Mode::Server, pair.accepted.get(), serverOptions("/nonexistent.pem"));
                 char buffer[1];
                 pair.accepted->receiveData(buffer, 1, nullptr);
             }},
            {"a peer that answers garbage",
             [](TlsLoopbackPair& pair) {
                 char buffer[64];
                 pair.accepted->receiveData(buffer, 64, nullptr, true);
                 pair.accepted->sendText("HTTP/1.0 400 Bad Request\r\n\r\n", nullptr);
             }},
        };
        for (Case const& test : cases) {
            TlsLoopbackPair pair;
            REQUIRE CHECK(pair.connect());
            // Started before the client filter, whose constructor blocks until the handshake ends.
            // No REQUIRE may stand between here and the join, as leaving the scope with a joinable
            // thread ends the program.
            std::thread server([&] { test.server(pair); });
            auto const started = std::chrono::steady_clock::now();
            auto* filter = new Filter_botan(Filter_botan::Mode::Client, pair.client.get(), clientOptions(400ms));
            auto const took = std::chrono::steady_clock::now() - started;
            server.join();
            CHECK_CASE(test.name, filter->hasFailed() && !filter->isActive());
            CHECK_CASE(test.name, !pair.client->isSocketGood());
            // A wide margin over the 400 ms limit, yet below the 20 s that clientOptions gives by
            // default, so a limit that was ignored would show.
            CHECK_CASE(test.name, took < 10s);
            char buffer[4];
            // On the closed connection a receive reports -1 but a send reports 0, so callers
            // cannot test both the same way.
            CHECK_CASE(test.name, pair.client->receiveData(buffer, 4, nullptr) == -1);
            CHECK_CASE(test.name, pair.client->sendData("abcd", 4, nullptr) == 0);
        }
    }

    TEST(ServerClosesTheConnectionOnBytesThatAreNoTls)
    {
        TlsLoopbackPair pair;
        REQUIRE CHECK(pair.connect());
        // One thread can play both ends here because the server filter's constructor does not wait
        // for the peer; the handshake starts in the receive below.
        auto* filter = new Filter_botan(Filter_botan::Mode::Server, pair.accepted.get(), serverOptions());
        CHECK(pair.client->sendText("GET / HTTP/1.0\r\n\r\n" + std::string(200, 'x'), nullptr) > 0);
        char buffer[16];
        CHECK_EQUAL(-1, pair.accepted->receiveData(buffer, sizeof(buffer), nullptr));
        CHECK(filter->hasFailed());
        CHECK(!pair.accepted->isSocketGood());
    }

    TEST(OurServerAgainstOpensslClient)
    {
        if (!haveTool("openssl version >/dev/null 2>&1"))
            return;
        TlsLoopbackPair pair;
        REQUIRE CHECK(pair.bound);
        // Declared before the child and so destroyed after it: the output file keeps its folder
        // while the child runs.
        dvr::testing::TempFolder folder;
        // With -ign_eof s_client does not stop at the end of its input, but it does when the
        // connection closes.
        ChildProcess client({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(pair.server->port()),
                             "-tls1_2", "-ign_eof"},
                            folder.file("s_client.txt").string());
        REQUIRE CHECK(client.running());
        client.write("ping\n");
        for (int i = 0; i < 2000 && !pair.accepted; ++i) {
            pair.accepted.reset(pair.server->accept());
            if (!pair.accepted)
                std::this_thread::sleep_for(5ms);
        }
        REQUIRE CHECK(pair.accepted != nullptr);
        new Filter_botan(Filter_botan::Mode::Server, pair.accepted.get(), serverOptions());
        char buffer[5] = {};
        CHECK_EQUAL(5, pair.accepted->receiveData(buffer, 5, nullptr));
        CHECK_EQUAL(std::string("ping\n"), std::string(buffer, 5));
        CHECK_EQUAL(5, pair.accepted->sendText("pong\n", nullptr));
        std::this_thread::sleep_for(200ms);
        pair.accepted.reset();
        CHECK(client.waitForExit(10s));

        std::string const shown = client.output();
        CHECK(shown.find("Protocol  : TLSv1.2") != std::string::npos);
        CHECK(shown.find("pong") != std::string::npos);
        std::size_t const subjectAt = shown.find("subject=");
        REQUIRE CHECK(subjectAt != std::string::npos);
        // Cuts out the subject line alone, so the name checks cannot match the issuer's line. If
        // no line end follows, the length is huge and substr stops at the end of the text.
        std::string const subject = shown.substr(subjectAt, shown.find('\n', subjectAt) - subjectAt);
        CHECK(subject.find("CN = " + hostName()) != std::string::npos);
        CHECK(subject.find("C = FI") != std::string::npos);
        std::string const product = getProductName().getUTF8();
        CHECK(product.empty() || subject.find("O = " + product) != std::string::npos);
    }

    TEST(OurClientAgainstOpensslServer)
    {
        if (!haveTool("openssl version >/dev/null 2>&1"))
            return;
        int const port = freePort();
        REQUIRE CHECK(port > 0);
        dvr::testing::TempFolder folder;
        std::string const& file = credentialsFile();
        // The second certificate and a server name make openssl report any name the client sends.
        ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", file,
                             "-key", file, "-cert2", file, "-key2", file, "-servername", "sni.invalid", "-alpn",
                             "next-protocols", "-tls1_2", "-naccept", "1"},
                            folder.file("s_server.txt").string());
        REQUIRE CHECK(server.running());
        std::unique_ptr<dvrNetworkClient> client;
        // openssl needs time to open its port, so the connect is tried up to 200 times, 25 ms
        // apart, about 5 s. With -naccept 1 the server takes a single connection, so the first
        // success must be the one used.
        for (int i = 0; i < 200; ++i) {
            client.reset(dvrNetworkClient::create());
            int error = 0;
            if (!client->connect(dvrIPAddress(dvr::UString("127.0.0.1"), port), &error, nullptr) == false)
                break;
            client.reset();
            std::this_thread::sleep_for(25ms);
        }
        REQUIRE CHECK(client != nullptr);
        auto* filter = new Filter_botan(Filter_botan::Mode::Client, client.get(), clientOptions());
        REQUIRE CHECK(filter->isActive());
        CHECK_EQUAL(dvrnet::credentialsFileFingerprint(file), filter->getPeerFingerprint());
        CHECK_EQUAL(5, client->sendText("ping\n", nullptr));
        server.write("pong\n");
        char buffer[5] = {};
        CHECK_EQUAL(5, client->receiveData(buffer, 5, nullptr));
        CHECK_EQUAL(std::string("pong\n"), std::string(buffer, 5));
        // Closing our side ends the one connection s_server accepts, then its input is closed, and
        // the wait lets it finish writing before the output file is read.
        client.reset();
        server.closeInput();
        server.waitForExit(5s);

        std::string const shown = server.output();
        CHECK(shown.find("ALPN protocols advertised by the client: next-protocols\n") != std::string::npos);
        CHECK(shown.find("Hostname in TLS extension") == std::string::npos);
        CHECK(shown.find("ping") != std::string::npos);
    }

    // A key-only file (its certificate was never written) gives credentials without a certificate.
    TEST(FingerprintsOfCredentialsFiles)
    {
        dvr::testing::TempFolder folder;
        std::string const text = dvr::testing::TempFolder::read(credentialsFile());
        // Relies on the key standing before the certificate: keyOnly is the text up to the marker,
        // and the rest becomes the file without a key.
        std::string const keyOnly = text.substr(0, text.find("-----BEGIN CERTIFICATE-----"));
        struct Case {
            char const* name;
            std::string path;
            bool expected;
        } const cases[] = {
            {"complete file", credentialsFile(), true},
            {"key only", folder.write("key.pem", keyOnly).string(), false},
            {"missing file", folder.file("none.pem").string(), false},
            {"no key", folder.write("cert.pem", text.substr(keyOnly.size())).string(), false},
        };
        for (Case const& test : cases)
            CHECK_CASE(test.name, dvrnet::credentialsFileFingerprint(test.path).size() == (test.expected ? 59u : 0u));
    }
}
