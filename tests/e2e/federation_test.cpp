// Three daemons on loopback that reach each other, each as user "vorelt" with a home and a /dev/shm of
// its own. Recorder A records the local GStreamer source. Recorder B links to A twice, from its
// settings file as a user writes it: once with a password over TLS, once with a key that an
// administrator of A granted. B offers its links for forwarding: a scripted client of B gets the way to
// A under a key-only user that B sets up there for the client's key, logs in to A with that key, lists
// A's camera and reads its live frames, its index through the rights authorizer and its recorded
// frames. Recorder C links to B and reaches A by the same forwarding. When A stops, B's link is reported
// offline; when A is back, the same link logs in again and is offered once more.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tls.h"
#include "server/tests/protocol_client.h"
#include "text/ustring.h"
#include "tools/image_headers.h"
#include "tools/serializable_parameters.h"

#include <UnitTest++/UnitTestPP.h>

#include <botan/auto_rng.h>
#include <botan/base64.h>
#include <botan/ec_group.h>
#include <botan/ecdsa.h>
#include <botan/pkcs8.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::ask;
using dvr::e2e::encrypt;
using dvr::e2e::OtherResponses;
using dvr::e2e::passwordLogin;
using dvr::e2e::responseTo;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;
using servertest::ProtocolClient;
using servertest::Response;

namespace {

std::string const alicePassword = "Op3n-Sesame";
std::string const bobPassword = "B0b-Key7";
std::string const carolPassword = "Car0l!";
std::string const cameraPassword = "pa:ss@w/rd";

// A key pair of the kind a recorder keeps in "client.pem" (an elliptic-curve key, signed with
// EMSA1(SHA-256) in IEEE 1363 form, as the recorder signs with any key that is not RSA).
class TestKey {
public:
    TestKey() : m_key(m_random, Botan::EC_Group("secp256r1")) {}

    std::string publicKeyPem() const { return Botan::X509::PEM_encode(m_key); }
    std::string emsa() const { return "EMSA1(SHA-256)"; }
    std::string sign(std::string const& text)
    {
        Botan::PK_Signer signer(m_key, m_random, emsa(), Botan::IEEE_1363);
        std::vector<std::uint8_t> const signature =
            signer.sign_message(reinterpret_cast<std::uint8_t const*>(text.data()), text.size(), m_random);
        return Botan::base64_encode(signature);
    }
    // Writes the private key as PKCS #8 PEM, owner-only, as the recorder keeps its "client.pem".
    bool save(std::filesystem::path const& file) const
    {
        std::ofstream(file) << Botan::PKCS8::PEM_encode(m_key);
        return ::chmod(file.c_str(), 0600) == 0;
    }

private:
    Botan::AutoSeeded_RNG m_random;
    Botan::ECDSA_PrivateKey m_key;
};

// The daemon options of the tests here: the home, and a /dev/shm of its own.
DaemonProcess::Options optionsIn(std::filesystem::path const& home)
{
    DaemonProcess::Options options = DaemonProcess::Options::inHome(home);
    options.ownShm = true;
    return options;
}

// Waits until the file holds the text at least count times.
bool waitForCount(std::filesystem::path const& file, std::string const& text, std::size_t count,
                  std::chrono::seconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (dvr::e2e::countInFile(file, text) < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

// A password login in the form the desktop client sends it; true when it succeeded.
bool login(ProtocolClient& client, std::string const& user, std::string const& password)
{
    return passwordLogin(client, user, password, OtherResponses::PassOver) == std::string("login successful", 17);
}

dvr::SerializableParameters parameters(std::vector<std::pair<char const*, std::string>> const& entries)
{
    dvr::SerializableParameters result;
    for (auto const& [key, value] : entries)
        result[dvr::UString::fromUTF8(key)] = dvr::SerializableStringVector(dvr::UString::fromUTF8(value));
    return result;
}

std::string single(dvr::SerializableParameters const& map, char const* key)
{
    boost::optional<dvr::UString const&> const value = map.try_find_single_value(dvr::UString::fromUTF8(key));
    return value ? value->getUTF8() : std::string("(none)");
}

// The reply map of a request that answers a parameter string and a NUL byte; "result" is "no reply"
// when there was none.
dvr::SerializableParameters askMap(ProtocolClient& client, std::uint32_t id, std::string const& name,
                                   dvr::SerializableParameters const& sent)
{
    std::string const payload = ask(client, id, name + " " + sent.serialize(), OtherResponses::PassOver);
    dvr::SerializableParameters reply;
    if (payload.empty() || payload.back() != '\0' || !reply.deserialize(payload.substr(0, payload.size() - 1)))
        reply = parameters({{"result", "no reply"}});
    return reply;
}

// Key authentication in two steps; "success", or what went wrong.
std::string keyLogin(ProtocolClient& client, TestKey& key, std::string const& user)
{
    dvr::SerializableParameters const first =
        askMap(client, 2, "keyauth", parameters({{"pubkey", key.publicKeyPem()}, {"username", user}}));
    if (single(first, "result") != "challenge")
        return single(first, "result") + ": " + single(first, "error");
    dvr::SerializableParameters const second = askMap(
        client, 3, "keyauth", parameters({{"emsa", key.emsa()}, {"signature", key.sign(single(first, "challenge"))}}));
    return single(second, "result") == "success" ? "success"
                                                 : single(second, "result") + ": " + single(second, "error");
}

// One connection of a forwarding report.
struct Forwarded {
    std::string id;
    bool connected = false;
    std::string name;
    std::string host;
    int port = 0;
    std::string username;
    bool carriesPassword = false;
};

std::vector<Forwarded> readReport(std::string const& payload)
{
    std::vector<Forwarded> found;
    dvr::SerializableParameters report;
    if (payload.empty() || !report.deserialize(payload.substr(0, payload.find('\0'))))
        return found;
    boost::optional<dvr::SerializableStringVector const&> const list = report.try_find(dvr::US("connections"));
    if (!list)
        return found;
    for (dvr::UString const& value : *list) {
        dvr::SerializableParameters element;
        if (!element.deserialize(value.getUTF8()))
            continue;
        Forwarded entry;
        entry.id = single(element, "id");
        entry.connected = single(element, "connected") == "1";
        dvr::SerializableParameters settings;
        if (element.hasKey(dvr::US("settings")) && settings.deserialize(single(element, "settings"))) {
            entry.name = single(settings, "name");
            entry.host = single(settings, "host");
            entry.port = std::atoi(single(settings, "port").c_str());
            entry.username = single(settings, "username");
            entry.carriesPassword = settings.hasKey(dvr::US("password"));
        }
        found.push_back(entry);
    }
    return found;
}

// Reads the reports of the forwarding request until the link of that name is reported in the state
// (connected or not); the entry as last reported.
std::optional<Forwarded> awaitReport(ProtocolClient& client, std::uint32_t id, std::string const& name,
                                     std::optional<std::string> const& knownId, bool connected,
                                     std::chrono::seconds limit)
{
    auto const end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::optional<Response> const answer = client.readResponse(5s);
        if (!answer)
            continue;
        if (answer->id != id)
            continue;
        for (Forwarded const& entry : readReport(answer->payload))
            if (entry.connected == connected && (knownId ? entry.id == *knownId : entry.name == name))
                return entry;
    }
    return std::nullopt;
}

// The values of an "sql" request's rows (the column names left out), or one "error ..." text.
std::vector<std::string> sqlValues(ProtocolClient& client, std::uint32_t id, std::string const& statement)
{
    std::vector<std::string> values;
    if (!client.request(id, -1, "sql " + statement))
        return {"no request"};
    std::size_t columns = 0;
    bool namesSkipped = false;
    for (;;) {
        std::optional<Response> const answer = responseTo(client, id, OtherResponses::PassOver);
        if (!answer)
            return {"no answer"};
        std::string const& payload = answer->payload;
        if (payload.rfind("done", 0) == 0)
            return values;
        if (payload.rfind("error", 0) == 0)
            return {payload};
        std::size_t const end = payload.find("\r\n");
        if (end == std::string::npos)
            return {"a chunk without header"};
        unsigned long first = 0;
        unsigned long rows = 0;
        unsigned long count = 0;
        if (std::sscanf(payload.substr(0, end).c_str(), "%lu %lu %lu", &first, &rows, &count) != 3)
            return {"a chunk header that does not parse"};
        columns = count;
        std::size_t at = end + 2;
        std::size_t skipped = 0;
        while (at < payload.size()) {
            std::size_t const stop = payload.find('\0', at);
            if (stop == std::string::npos)
                break;
            if (!namesSkipped && skipped < columns)
                ++skipped;
            else
                values.push_back(payload.substr(at, stop - at));
            at = stop + 1;
        }
        namesSkipped = true;
    }
}

// The first video frames of a "getvideo" stream, checked: their header lines name H.264 and the
// announced number of bytes follow. The reason when one is not so.
std::string readLiveFrames(ProtocolClient& client, std::uint32_t id, int wanted)
{
    if (!client.request(id, 0, "getvideo 0"))
        return "no request";
    for (int frames = 0; frames < wanted;) {
        std::optional<Response> const answer = client.readResponse(30s);
        if (!answer || answer->id != id)
            return "no frame after " + std::to_string(frames);
        std::string const& payload = answer->payload;
        std::size_t const end = payload.find("\r\n");
        char codec[8] = {};
        unsigned width = 0;
        unsigned height = 0;
        unsigned long bytes = 0;
        if (end == std::string::npos ||
            std::sscanf(payload.substr(0, end).c_str(), "%7s %u %u %lu", codec, &width, &height, &bytes) != 4)
            return "a frame without its header line";
        if (std::string(codec) != "H264" || bytes <= dvrImageHeader::MOTION_BYTES || end + 2 + bytes > payload.size())
            return "a frame that is not whole: " + payload.substr(0, end);
        ++frames;
    }
    client.sendLine("delrequest " + std::to_string(id));
    return {};
}

// The recorded frames at the index rows' places, read with "readframes": the reason when a chunk is
// not the stored H.264 frame record.
std::string readRecordedFrames(ProtocolClient& client, std::uint32_t id, std::vector<std::string> const& places)
{
    std::size_t const count = places.size() / 3;
    std::string text = "readframes " + std::to_string(count) + " 0 0";
    for (std::string const& word : places)
        text += " " + word;
    std::string const payload = ask(client, id, text, OtherResponses::PassOver);
    std::size_t const nul = payload.find('\0');
    if (nul == std::string::npos)
        return "no chunk lengths";
    std::istringstream lengths(payload.substr(0, nul));
    std::size_t at = nul + 1;
    std::size_t chunks = 0;
    for (std::size_t length = 0; lengths >> length; ++chunks) {
        if (at + length > payload.size() || length < dvrImageHeader::SIZE)
            return "chunk " + std::to_string(chunks) + " of " + std::to_string(length) + " bytes";
        dvrImageHeader const header = dvrImageHeader::deserialize(payload.data() + at);
        if (!header.isValid() || std::string(header.codec.data(), 4) != "H264" || header.recordSize() > length)
            return "chunk " + std::to_string(chunks) + " is not a stored H.264 frame";
        at += length;
    }
    return chunks == count ? std::string() : std::to_string(chunks) + " chunks for " + std::to_string(count);
}

// The fingerprint of the certificate a daemon made in its home: the SHA-1 form links stored before,
// or the SHA-256 form they pin now.
std::string certificateFingerprint(std::filesystem::path const& home,
                                   dvrnet::FingerprintHash hash = dvrnet::FingerprintHash::Sha1)
{
    return dvrnet::credentialsFileFingerprint((home / ".vorelt" / "server.pem").string(), hash);
}

// An "adddevice" line and the device's "set" lines, each setting with its type and value.
std::string deviceLines(std::string const& type, std::string const& uuid,
                        std::vector<std::pair<std::string, std::string>> const& settings)
{
    std::string lines = "adddevice " + type + " " + uuid + "\n";
    for (auto const& [key, value] : settings)
        lines += "set device " + uuid + " " + key + " " + value + "\n";
    return lines;
}

// The lines of a server device answering on the port, without LAN discovery.
std::string serverLines(std::string const& uuid, int port, bool forwarding)
{
    return deviceLines("server", uuid,
                       {{"port", "int " + std::to_string(port)},
                        {"broadcastonlan", "int 0"},
                        {"allowconnectionforwarding", forwarding ? "int 1" : "int 0"}});
}

// The lines of a link to the recorder on the port, as a user adds one: the certificate the user
// trusts (none: the link trusts the first it meets), encryption required, opened automatically.
std::string linkLines(std::string const& uuid, std::string const& name, int port, std::string const& user,
                      std::string const& password, std::string const& fingerprint, bool requestForwarded)
{
    std::vector<std::pair<std::string, std::string>> settings = {
        {"name", "string " + name},
        {"host", "string 127.0.0.1"},
        {"port", "int " + std::to_string(port)},
        {"username", "string " + user},
        {"encryptionpolicy", "int 1"},
        {"requestforwardedconnections", requestForwarded ? "int 1" : "int 0"},
    };
    if (!fingerprint.empty())
        settings.emplace_back("peer_fingerprint", "string " + fingerprint);
    if (!password.empty())
        settings.emplace_back("password", "string " + password);
    settings.emplace_back("autoconnect", "int 1");
    return deviceLines("client", uuid, settings);
}

} // namespace

SUITE(DaemonFederation)
{
    TEST(RecordersLinkByPasswordAndKeyForwardToAThirdAndFollowALostLink)
    {
        if (!DaemonProcess::runningAsRoot()) {
            std::printf("Daemon federation test skipped: several daemons of one user need root for a /dev/shm each\n");
            return;
        }
        // The source lives through the whole test: three daemons start before its frames are read.
        dvr::testing::LocalRtspSource source("digest", 0, "admin", cameraPassword, false, 300);
        if (!source.missing().empty()) {
            std::printf("Daemon federation test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const portA = dvr::e2e::freeLoopbackPort();
        int const portB = dvr::e2e::freeLoopbackPort();
        int const portC = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(portA > 0 && portB > 0 && portC > 0 && portA != portB && portB != portC && portA != portC);

        // Recorder A: its administrator alice and the camera, recorded into one space.
        dvr::e2e::DaemonHome homeA;
        std::string const camera = "c0000000-0000-4000-8000-0000000000a2";
        REQUIRE CHECK(homeA.writeSettings(
            "adduser alice " + alicePassword + "\n" + dvr::e2e::recordingSpaceLines() +
            serverLines("c0000000-0000-4000-8000-0000000000a1", portA, false) +
            dvr::e2e::localRtspCameraLines(
                {.id = camera, .port = source.port(), .user = "admin", .password = cameraPassword})));
        std::vector<std::string> const argumentsA = homeA.arguments();
        auto daemonA = std::make_unique<DaemonProcess>(argumentsA, optionsIn(homeA.path()));
        REQUIRE CHECK(daemonA->started());
        REQUIRE CHECK(daemonA->waitForFile(daemonA->logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(portA, 30s));
        std::string const fingerprintA = certificateFingerprint(homeA.path());
        REQUIRE CHECK(!fingerprintA.empty());

        // An administrator of A grants B's key (B's "client.pem", made before B starts) for a key-only
        // user; the grant lives as long as this connection.
        dvr::testing::TempFolder homeB;
        std::filesystem::create_directories(homeB.path() / ".vorelt");
        TestKey const keyB;
        REQUIRE CHECK(keyB.save(homeB.path() / ".vorelt" / "client.pem"));
        ProtocolClient adminA(portA);
        REQUIRE CHECK(encrypt(adminA));
        REQUIRE CHECK(login(adminA, "alice", alicePassword));
        dvr::SerializableParameters grant = parameters({{"action", "add"}, {"keys", keyB.publicKeyPem()}});
        dvr::SerializableParameters const granted = askMap(adminA, 4, "manageauthkeys", grant);
        REQUIRE CHECK_EQUAL("success", single(granted, "result"));
        std::string const keyUser = single(granted, "username");

        // Recorder B: its administrator bob, forwarding allowed, a link to A by password and one by key.
        std::string const passwordLink = "c0000000-0000-4000-8000-0000000000b2";
        std::ofstream(homeB.path() / ".vorelt" / "dvr.conf")
            << "adduser bob " + bobPassword + "\n" + serverLines("c0000000-0000-4000-8000-0000000000b1", portB, true) +
                   linkLines(passwordLink, "SiteA", portA, "alice", alicePassword, fingerprintA, false) +
                   linkLines("c0000000-0000-4000-8000-0000000000b3", "SiteAbyKey", portA, keyUser, "", fingerprintA,
                             false);
        DaemonProcess daemonB({"--disable-watchdog"}, optionsIn(homeB.path()));
        REQUIRE CHECK(daemonB.started());
        REQUIRE CHECK(daemonB.waitForFile(daemonB.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(portB, 30s));

        // Both links log in: A sees the password login of alice over TLS and the key login.
        CHECK(daemonA->waitForFile(daemonA->logFile(), "User \"alice\" logged in from a remote host.", 120s));
        CHECK(daemonA->waitForFile(daemonA->logFile(), "Key login as \"" + keyUser + "\"", 120s));
        CHECK(waitForCount(daemonB.logFile(), "[CLIENT] Login successful!", 2, 120s));

        // A client of B asks for B's forwarded connections with its own key: B has A make a key-only
        // user for that key and tells the client where A is and under which name, without a password.
        TestKey keyX;
        ProtocolClient clientOfB(portB);
        REQUIRE CHECK(encrypt(clientOfB));
        REQUIRE CHECK(login(clientOfB, "bob", bobPassword));
        REQUIRE CHECK(clientOfB.request(
            20, 1000, "observeproxyconnections " + parameters({{"pubkey", keyX.publicKeyPem()}}).serialize()));
        std::optional<Forwarded> const offered = awaitReport(clientOfB, 20, "SiteA", std::nullopt, true, 60s);
        REQUIRE CHECK(offered.has_value());
        CHECK_EQUAL("127.0.0.1", offered->host);
        CHECK_EQUAL(portA, offered->port);
        CHECK(offered->username != "alice" && offered->username != "(none)");
        CHECK(!offered->carriesPassword);

        {
            // The client reaches A by key: A's camera, its live frames, its index under the rights
            // authorizer, and its recorded frames.
            ProtocolClient forwarded(offered->port);
            REQUIRE CHECK(encrypt(forwarded));
            REQUIRE CHECK_EQUAL("success", keyLogin(forwarded, keyX, offered->username));
            std::string const cameras = ask(forwarded, 5, "listcameras", OtherResponses::PassOver);
            CHECK(cameras.starts_with("1\r\n"));
            CHECK(cameras.find("set camera tmpID name string Gate\n") != std::string::npos);
            CHECK_EQUAL("", readLiveFrames(forwarded, 6, 5));

            // Two seconds of recording, then the places of the oldest three frames.
            std::uint32_t sqlId = 40;
            auto const deadline = std::chrono::steady_clock::now() + 60s;
            auto recordedVideo = [&forwarded, &sqlId] {
                std::vector<std::string> const count =
                    sqlValues(forwarded, ++sqlId, "SELECT count(*) FROM Datum WHERE codec = 'H264'");
                return count.size() == 1 ? std::atoi(count[0].c_str()) : 0;
            };
            while (recordedVideo() < 30 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1s);
            std::vector<std::string> const places = sqlValues(
                forwarded, ++sqlId,
                "SELECT phys_partition, phys_fn, phys_offset FROM Datum WHERE codec = 'H264' ORDER BY id LIMIT 3");
            REQUIRE CHECK_EQUAL(9u, places.size());
            CHECK_EQUAL("", readRecordedFrames(forwarded, 1000, places));
            // Writing the index is refused, and the connection goes on.
            std::vector<std::string> const refused = sqlValues(forwarded, ++sqlId, "DELETE FROM Datum");
            CHECK(refused.size() == 1 && refused[0].rfind("error ", 0) == 0);
            CHECK_EQUAL(1u, sqlValues(forwarded, ++sqlId, "SELECT count(*) FROM Datum").size());
        }

        // Recorder C links to B without a stored certificate, trusts B's on first contact, and asks for
        // B's forwarded connections: it reaches A with its own key.
        std::size_t const keyLoginsBeforeC = dvr::e2e::countInFile(daemonA->logFile(), "[SERVER] Key login as");
        dvr::testing::TempFolder homeC;
        std::filesystem::create_directories(homeC.path() / ".vorelt");
        std::string const fingerprintB = certificateFingerprint(homeB.path(), dvrnet::FingerprintHash::Sha256);
        REQUIRE CHECK(!fingerprintB.empty());
        std::ofstream(homeC.path() / ".vorelt" / "dvr.conf")
            << "adduser carol " + carolPassword + "\n" +
                   serverLines("c0000000-0000-4000-8000-0000000000c1", portC, false) +
                   linkLines("c0000000-0000-4000-8000-0000000000c2", "SiteB", portB, "bob", bobPassword, "", true);
        DaemonProcess daemonC({"--disable-watchdog"}, optionsIn(homeC.path()));
        REQUIRE CHECK(daemonC.started());
        REQUIRE CHECK(daemonC.waitForFile(daemonC.logFile(), startedLine, 120s));
        CHECK(daemonC.waitForFile(daemonC.logFile(),
                                  "Trusting the certificate of 127.0.0.1:" + std::to_string(portB) +
                                      " on first contact: " + fingerprintB,
                                  120s));
        CHECK(waitForCount(daemonC.logFile(), "[CLIENT] Login successful!", 2, 120s));
        CHECK(waitForCount(daemonA->logFile(), "[SERVER] Key login as", keyLoginsBeforeC + 1, 120s));

        // A stops: B's link is reported offline. A starts again in the same home on the same port: the
        // same link logs in again and is offered again under the same id.
        std::size_t const loginsBeforeLoss = dvr::e2e::countInFile(daemonB.logFile(), "[CLIENT] Login successful!");
        daemonA->signal(SIGTERM);
        CHECK_EQUAL(1, daemonA->wait(120s).value_or(-1));
        daemonA.reset();
        CHECK(awaitReport(clientOfB, 20, "SiteA", offered->id, false, 60s).has_value());
        daemonA = std::make_unique<DaemonProcess>(argumentsA, optionsIn(homeA.path()));
        REQUIRE CHECK(daemonA->started());
        CHECK(waitForCount(daemonB.logFile(), "[CLIENT] Login successful!", loginsBeforeLoss + 1, 120s));
        std::optional<Forwarded> const again = awaitReport(clientOfB, 20, "SiteA", offered->id, true, 60s);
        REQUIRE CHECK(again.has_value());
        CHECK_EQUAL(portA, again->port);

        CHECK(!daemonB.ended());
        CHECK(!daemonC.ended());
        for (DaemonProcess* daemon : {daemonA.get(), &daemonB, &daemonC}) {
            daemon->signal(SIGTERM);
            CHECK_EQUAL(1, daemon->wait(120s).value_or(-1));
        }
        // No password went into B's log or a forwarding report.
        CHECK(dvr::e2e::readFile(daemonB.logFile()).find(alicePassword) == std::string::npos);
    }
}
