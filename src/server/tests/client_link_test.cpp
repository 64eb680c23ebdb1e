// Tests of the recorder link's client side against this recorder's own server on loopback: opening,
// TLS with a pinned certificate, key and password logins, requests and their answers, a lost link
// that comes back, remote SQL, and the mirror of the remote recorder's cameras, objects, inputs,
// outputs and events.
#include "database/db_query.h"
#include "database/db_sql_remote.h"
#include "devices/device_services.h"
#include "devices/digital_io.h"
#include "devices/internal_button.h"
#include "link/camera_client.h"
#include "link/client_key.h"
#include "link/device_client.h"
#include "link/internal_button_client.h"
#include "network/server_certificate.h"
#include "network/tls.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/local_host.h"
#include "protocol/serial_number.h"
#include "rules/event.h"
#include "rules/event_services.h"
#include "server/device_reverse_client.h"
#include "server/tests/link_fixture.h"
#include "server/tests/sql_index_fixture.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using dvr::testing::eventually;

using dvr::US;
using servertest::ProtocolClient;
using servertest::RequestFixture;

namespace {

using State = dvrConnection::State;
using servertest::AnswerLog;
using servertest::LinkFixture;

// A link to a server whose recording index holds the SQL tests' rows.
struct RemoteIndexFixture : LinkFixture, servertest::RecordingIndexFixture {
    // The column "r" of the query's rows, or "error N" with the query's error code.
    static std::vector<std::string> remoteRows(dvrDB_sql& db, char const* sql)
    {
        dvrDBCustomQuery query{dvr::UString::fromUTF8(sql)};
        if (!db.executeQuery(query))
            return {"error " + std::to_string(static_cast<int>(query.getErrorCode()))};
        std::vector<std::string> rows;
        for (dvrDBRow const& row : query.getRows())
            rows.push_back(row.get(US("r")).getUTF8());
        return rows;
    }
    // The same rows joined by spaces, for a check that shows what came.
    static std::string remoteText(dvrDB_sql& db, char const* sql)
    {
        std::string text;
        for (std::string const& row : remoteRows(db, sql))
            text += (text.empty() ? "" : " ") + row;
        return text;
    }
};

// A camera of the served recorder, without device.
class ServedCamera : public dvrCamera {
public:
    ServedCamera(char const* legacyName, char const* label) : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setLegacyName(dvr::UString::fromUTF8(legacyName));
        getSettingSet()->setSn(US("name"), dvr::UString::fromUTF8(label));
    }
    ~ServedCamera() override { deinit(); }
    dvr::UString getType() const override { return US("testcamera"); }
};

// An I/O unit of the served recorder with four inputs and two outputs.
class ServedIO : public dvrDevice, public dvr::DigitalIO {
public:
    ServedIO() : dvrObject(nullptr), dvrDevice(nullptr) { setLegacyName(US("dio1")); }
    ~ServedIO() override { deinit(); }
    dvr::UString getType() const override { return US("testio"); }
    unsigned numDIOInputs() const override { return 4; }
    unsigned numDIOOutputs() const override { return 2; }
    bool readDIOInput(unsigned index) override { return index < 4 && inputs[index].load(); }
    void writeDIOOutput(unsigned index, bool on) override
    {
        if (index < 2)
            outputs[index].store(on ? 1 : 0);
    }
    void setInput(unsigned index, bool on)
    {
        inputs[index].store(on);
        notify(DVR_NOTIFY_CHANGED);
    }

    std::atomic<bool> inputs[4] = {};
    std::atomic<int> outputs[2] = {-1, -1};
};

// Events serialised without their identity.
class LegacyEvents : public dvr::EventServices {
public:
    bool legacyNotifications() override { return true; }
    std::optional<dvr::EventCamera> camera(dvr::UString const&) override { return std::nullopt; }
    bool hasDevice(dvr::UString const&) override { return false; }
    void storeTextEvent(std::int64_t, dvr::UString const&, dvr::UString const&, dvr::UString const&) override {}
};

// Counts the posted text events with a text.
class TextEvents : public dvr::EventSlot {
public:
    explicit TextEvents(std::string text) : m_text(std::move(text)) { dvr::Event::getSignal().connect(*this); }
    void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override
    {
        auto const* const posted = dynamic_cast<dvr::PlainTextEvent const*>(&*event);
        if (posted != nullptr && posted->get().getUTF8() == m_text) {
            std::lock_guard lock(m_lock);
            times.push_back(posted->getTime());
        }
    }
    std::vector<std::int64_t> seen()
    {
        std::lock_guard lock(m_lock);
        return times;
    }

private:
    std::string const m_text;
    std::mutex m_lock;
    std::vector<std::int64_t> times;
};

// The served recorder offers two cameras (the first named by a UUID, the second only by its legacy
// name), a button and an I/O unit with four inputs and two outputs; "addcamera" of the link makes a client camera as
// the core does.
struct MirrorFixture : LinkFixture {
    MirrorFixture()
    {
        front->setUUID(dvrObject::generateUUID());
        // Named by a legacy name only: a UUID would name the proxy exactly as the served button,
        // which lives in the same process.
        button->setLegacyName(US("button7"));
        environment.cameras = {front, back};
        environment.devices = {io};
        serverServices.addDevice("dio1", io);
        devices.offered = {button};
        std::function<void(dvrCommand const&)> const certificates = catcher.onCommand;
        catcher.onCommand = [this, certificates](dvrCommand const& command) {
            certificates(command);
            if (command.command != US("addcamera") || command.param[0] != link.getName())
                return;
            CHECK(dvr::LoginState::current().forceAdminMode);
            dvrSharedObject<dvrCamera_client> const camera(new dvrCamera_client(nullptr, &link));
            camera->selectChannel(std::atoi(command.param[1].getUTF8().c_str()));
            camera->parseId(command.param[2]);
            devices.addCamera(dvrSharedObject<dvrCamera>(camera));
        };
    }
    // The link ends before the objects it made.
    ~MirrorFixture() { linkSettings().setI(US("disconnect"), 1); }

    std::vector<dvrSharedObject<dvrCamera_client>> clientCameras()
    {
        std::vector<dvrSharedObject<dvrCamera_client>> found;
        for (dvrSharedObject<dvrCamera> const& camera : devices.madeCameras())
            found.push_back(camera.dynamicCast<dvrCamera_client>());
        return found;
    }

    dvrSharedObject<dvrCamera> front{new ServedCamera("front", "Front door")};
    dvrSharedObject<dvrCamera> back{new ServedCamera("back", "Back yard")};
    dvrSharedObject<dvrInternalButton> button{new dvrInternalButton};
    dvrSharedObject<ServedIO> io{new ServedIO};
};

// A process-wide error list for one test: the link raises its errors on the opening task's thread.
class ProcessErrors {
public:
    ProcessErrors()
    {
        dvrMutexLocker const lock(g_entityManagerMutex);
        m_previous = std::exchange(g_entityManager, &m_manager);
    }
    ~ProcessErrors()
    {
        dvrMutexLocker const lock(g_entityManagerMutex);
        g_entityManager = m_previous;
    }
    ProcessErrors(ProcessErrors const&) = delete;
    ProcessErrors& operator=(ProcessErrors const&) = delete;

    // "" when the error is not listed; else "raised: " or "resolved: " and its description.
    std::string state(std::string const& id) const
    {
        dvrMutexLocker const lock(g_entityManagerMutex);
        auto const elements = m_manager.errors.getElements();
        auto const found = elements->find(dvrEntityId(dvr::UString::fromUTF8(id), dvrEntityId::getLocalHostId()));
        if (found == elements->end())
            return "";
        return (found->second->resolved.getValue() ? "resolved: " : "raised: ") +
               found->second->description.getValue().getUTF8();
    }

private:
    dvrEntityManager m_manager;
    dvrEntityManager* m_previous = nullptr;
};

// Records the states a link passes through.
class StateLog : public dvr::Slot<State> {
public:
    ~StateLog() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(State state) override
    {
        std::lock_guard lock(m_lock);
        m_states.push_back(state);
    }
    bool saw(State state)
    {
        std::lock_guard lock(m_lock);
        return std::find(m_states.begin(), m_states.end(), state) != m_states.end();
    }

private:
    std::mutex m_lock;
    std::vector<State> m_states;
};

// A reverse link to the server, which logs in as "alice" and asks the server to log back in to
// this recorder as "alice" too.
struct ReverseFixture : LinkFixture {
    ReverseFixture()
    {
        catcher.onCommand = [this](dvrCommand const& command) {
            if (command.command == US("certdialog"))
                reverse.getSettingSet()->setSn(US("certaccept"), US("accept"));
        };
        reverse.init();
        reverse.setUUID(dvrObject::generateUUID());
        dvrSettingSet& settings = *reverse.getSettingSet();
        settings.setSn(US("host"), US("127.0.0.1"));
        settings.setIn(US("port"), port());
        settings.setSn(US("username"), US("alice"));
        settings.setSn(US("password"), encryptPassword(US("s3cret")));
        settings.setIn(US("encryptionpolicy"), 1);
        settings.setSn(US("reverseusername"), US("alice"));
        settings.setSn(US("reversepassword"), encryptPassword(US("s3cret")));
    }

    dvrDevice_reverse_client reverse{nullptr};
};

} // namespace

SUITE(ClientLink)
{
    // First contact trusts the server's certificate without asking anyone and pins its SHA-256
    // fingerprint; the password login runs over TLS; the next opening trusts the pinned certificate,
    // and a stored SHA-1 fingerprint of it is replaced by the SHA-256 one. A second server with
    // another certificate in front of the same address is refused before the link sends it anything,
    // with an error in the log and a system error, which the rightful server's return resolves.
    TEST_FIXTURE(LinkFixture, TheCertificateIsPinnedOnFirstContactAndAChangedOneRefused)
    {
        ProcessErrors errors;
        // The link's mirror of the served recorder's errors would share the process's error list.
        linkSettings().setIn(US("enablesystemerrors"), 0);
        std::string const pinned =
            dvrnet::credentialsFileFingerprint(servertest::requestTestCredentials(), dvrnet::FingerprintHash::Sha256);
        REQUIRE CHECK(connectUntil(State::Connected));
        CHECK_EQUAL(pinned, text("peer_fingerprint"));
        CHECK(dialogs().empty());
        CHECK_EQUAL(20, linkSettings().getI(US("timeout")));
        CHECK_EQUAL("Connected \xF0\x9F\x94\x92", text("connectionstatus"));
        CHECK_EQUAL(dvr::protocol::serialNumber(), linkSettings().getI(US("sernr")));

        linkSettings().setI(US("disconnect"), 1);
        linkSettings().setS(US("peer_fingerprint"), dvr::UString::fromUTF8(dvrnet::credentialsFileFingerprint(
                                                        servertest::requestTestCredentials())));
        REQUIRE CHECK(connectUntil(State::Connected));
        CHECK_EQUAL(pinned, text("peer_fingerprint"));

        // Another server, with a certificate of its own, answers on the same address.
        linkSettings().setI(US("disconnect"), 1);
        int const address = port();
        server.deinit();
        dvr::testing::TempFolder otherFolder;
        std::string const otherCredentials = otherFolder.file("server.pem").string();
        generateServerCertificateIfMissing_impl(dvr::UString::fromUTF8(otherCredentials));
        server.setTlsCredentialsFile(otherCredentials);
        settings().setIn(US("port"), address);
        REQUIRE CHECK(start());
        REQUIRE CHECK_EQUAL(address, port());
        dvr::testing::LogCapture const captured;
        StateLog states;
        link.connectionStateChanged.connect(states);
        linkSettings().setI(US("connect"), 1);
        CHECK(eventually([this] { return text("connectionerror") == "Remote certificate was rejected"; }));
        CHECK(superviseUntil(State::Disconnected));
        CHECK(!states.saw(State::Handshaking));
        CHECK(logged(captured, "not the certificate this link trusts (" + pinned + ")"));
        CHECK_EQUAL(pinned, text("peer_fingerprint"));
        std::string const errorId = "certificatechanged_" + link.getName().getUTF8();
        CHECK_EQUAL("raised: Certificate of server has changed", errors.state(errorId));
        CHECK(dialogs().empty());

        server.deinit();
        server.setTlsCredentialsFile(servertest::requestTestCredentials());
        REQUIRE CHECK(start());
        REQUIRE CHECK(connectUntil(State::Connected));
        CHECK_EQUAL("resolved: Certificate of server has changed", errors.state(errorId));
    }

    // A link dropped and opened again while its first opening still waits for the answer to
    // "encrypt" (from a peer that never answers), then destroyed: neither opening touches the
    // destroyed link when its wait ends.
    TEST_FIXTURE(LinkFixture, OpeningsStillRunningLeaveADestroyedLinkAlone)
    {
        int const listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        REQUIRE CHECK(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(listener, 4) == 0 &&
                      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        {
            dvrSharedObject<dvrDevice_client> other(new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary));
            setUp(*other);
            dvrSettingSet& settings = *other->getSettingSet();
            settings.setIn(US("port"), ntohs(address.sin_port));
            settings.setIn(US("encryptionpolicy"), 0);
            settings.setI(US("connect"), 1);
            other->closeConnection(false);
            settings.setI(US("connect"), 1);
        }
        // Both waits end (a few hundred ms each) while the listener still holds the connections.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::close(listener);
    }

    // Without TLS no password line is sent: the link fails with the reason when the client never
    // asks for encryption (policy 2). This server never refuses encryption, whatever its policy.
    TEST_FIXTURE(LinkFixture, APasswordIsNeverSentWithoutEncryption)
    {
        struct Case {
            char const* name;
            int serverPolicy;
            int clientPolicy;
        };
        Case const cases[] = {{"client never encrypts", 0, 2}};
        dvr::testing::LogCapture const captured;
        for (Case const& c : cases) {
            settings().setIn(US("encryptionpolicy"), c.serverPolicy);
            linkSettings().setIn(US("encryptionpolicy"), c.clientPolicy);
            linkSettings().setI(US("connect"), 1);
            CHECK_CASE(c.name, eventually([this] {
                           link.refresh();
                           return text("connectionerror") == "Server does not provide encrypted connections";
                       }));
            CHECK_CASE(c.name, superviseUntil(State::Disconnected));
            linkSettings().setSn(US("connectionerror"), dvr::UString());
        }
        CHECK(!logged(captured, "Password login of user"));
    }

    TEST_FIXTURE(LinkFixture, AWrongPasswordFailsTheLoginAndAsksForCredentials)
    {
        linkSettings().setSn(US("password"), encryptPassword(US("wrong")));
        dvr::RequestHandler<dvr::UString>& credentials = dvrDevice_client::getCredentialsRequestsHandler();
        unsigned const before = credentials.size();
        linkSettings().setI(US("connect"), 1);
        CHECK(eventually([this] { return text("connectionerror") == "Login failed"; }));
        CHECK(superviseUntil(State::Disconnected));
        CHECK_EQUAL(before + 1, credentials.size());
    }

    // A key granted on the server logs the link in without any password.
    TEST_FIXTURE(LinkFixture, AGrantedKeyLogsInWithoutAPassword)
    {
        dvr::testing::TempFolder folder;
        std::string const path = folder.file("client.pem").string();
        REQUIRE CHECK(dvr::ClientKey::load(path) != nullptr);
        // A key file that others may read is made owner-only before it is used.
        ::chmod(path.c_str(), 0644);
        std::shared_ptr<dvr::ClientKey const> const key = dvr::ClientKey::load(path);
        REQUIRE CHECK(key != nullptr);
        struct stat status {};
        CHECK_EQUAL(0, ::stat(path.c_str(), &status));
        CHECK_EQUAL(0600, static_cast<int>(status.st_mode & 0777));
        dvr::replaceClientKey(key);

        ProtocolClient admin(port());
        REQUIRE CHECK(logIn(admin, "alice", "s3cret"));
        dvr::SerializableParameters grant;
        grant[US("action")] = dvr::SerializableStringVector(US("add"));
        grant[US("keys")] = dvr::SerializableStringVector(dvr::UString::fromUTF8(key->publicKeyPem()));
        admin.request(5, -1, "manageauthkeys " + grant.serialize());
        std::optional<servertest::Response> const answer = admin.readResponse();
        REQUIRE CHECK(answer.has_value());
        dvr::SerializableParameters reply;
        REQUIRE CHECK(reply.deserialize(answer->payload.substr(0, answer->payload.find('\0'))));
        boost::optional<dvr::UString const&> const user = reply.try_find_single_value(US("username"));
        REQUIRE CHECK(user.has_value());

        linkSettings().setSn(US("username"), *user);
        linkSettings().setSn(US("password"), dvr::UString());
        CHECK(connectUntil(State::Connected));
    }

    // Requests answered once leave the table with their answer; repeated ones keep answering until
    // deleted, and come back after a lost link has been opened again.
    TEST_FIXTURE(LinkFixture, RequestsReachTheirHandlersAndALostLinkComesBack)
    {
        REQUIRE CHECK(connectUntil(State::Connected));
        dvrSharedObject<AnswerLog> const once(new AnswerLog);
        std::uint32_t const onceId = link.processRequest(once, US("echo once"), -1, true);
        REQUIRE CHECK(onceId != 0);
        CHECK(eventually([&] { return once->count() == 1; }));
        CHECK_EQUAL("once", once->first());
        {
            std::lock_guard lock(link.getRequestsMutex());
            CHECK(link.getRequest(onceId) == nullptr);
        }

        dvrSharedObject<AnswerLog> const repeated(new AnswerLog);
        std::uint32_t const repeatedId = link.processRequest(repeated, US("echo again"), 20, true);
        CHECK(eventually([&] { return repeated->count() >= 3; }));

        // The server goes away: the link is lost, waits, and opens again once the server is back.
        server.deinit();
        CHECK(superviseUntil(State::LostDisconnected));
        CHECK(!link.getConnection()->getClient());
        REQUIRE CHECK(start());
        linkSettings().setIn(US("port"), port());
        std::size_t const before = repeated->count();
        CHECK(superviseUntil(State::Connected));
        CHECK(eventually([&] { return repeated->count() >= before + 3; }));

        CHECK(link.deleteRequests(repeatedId));
        CHECK(!link.deleteRequests(repeatedId));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::size_t const settled = repeated->count();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CHECK_EQUAL(settled, repeated->count());
    }

    // The remote recorder's index answers through the link under the rights of the link's login: rows
    // come back, a table no right reaches and a lost right fail with the remote error, and the link
    // stays up through the refusals.
    TEST_FIXTURE(RemoteIndexFixture, RemoteSqlRunsOverTheLinkUnderTheRemoteRights)
    {
        REQUIRE CHECK(ready);
        REQUIRE CHECK(connectUntil(State::Connected));
        dvrDB_sql_remote db(&link.getSqlLink(), dvrDB_sql_remote::RecordingDatabase);
        CHECK_EQUAL("500", remoteText(db, "SELECT count(*) AS r FROM Datum WHERE camera = 7"));
        CHECK_EQUAL("999 1000", remoteText(db, "SELECT id AS r FROM Datum WHERE id > 998 ORDER BY id"));

        std::vector<std::string> const refused = remoteRows(db, "SELECT x AS r FROM Pointer");
        CHECK(refused.size() == 1 && refused[0].rfind("error ", 0) == 0);
        grantOnly({});
        std::vector<std::string> const withoutRight = remoteRows(db, "SELECT count(*) AS r FROM Datum");
        CHECK(withoutRight.size() == 1 && withoutRight[0].rfind("error ", 0) == 0);
        CHECK(link.getConnectionState() == State::Connected);

        // A link that is gone sends nothing: the query fails at once instead of waiting.
        linkSettings().setI(US("disconnect"), 1);
        grantOnly({"c_rec"});
        CHECK_EQUAL("error 14", remoteText(db, "SELECT 1 AS r"));
    }

    // After login the link mirrors the served recorder: two client cameras keyed by the remote UUID
    // and by "<link>_<channel>", with the remote settings and record ids, a button proxy, and the
    // inputs and outputs of the I/O unit. A lost link that comes back updates the same objects.
    TEST_FIXTURE(MirrorFixture, CamerasObjectsAndInputsAreMirroredAndFoundAgainAfterAReconnect)
    {
        REQUIRE CHECK(connectUntil(State::Connected));
        REQUIRE CHECK(eventually([&] { return linkSettings().getI(US("receivedcameras")) == 1; }));
        CHECK_EQUAL(2, link.numCameraInputs());
        std::vector<dvrSharedObject<dvrCamera_client>> const cameras = clientCameras();
        REQUIRE CHECK_EQUAL(2u, cameras.size());
        struct Expected {
            std::string key;
            std::string original;
            std::string label;
            int channel;
        };
        std::string const backKey = link.getName().getUTF8() + "_1";
        Expected const expected[] = {{front->getName().getUTF8(), "front", "Front door", 0},
                                     {backKey, "back", "Back yard", 1}};
        for (std::size_t n = 0; n < 2; ++n) {
            dvrCamera_client const& camera = *cameras[n];
            std::string const& name = expected[n].key;
            CHECK_CASE_EQUAL(name, name, camera.getName().getUTF8());
            CHECK_CASE_EQUAL(name, link.getName().getUTF8() + "_" + std::to_string(n),
                             camera.getLegacyName().getUTF8());
            CHECK_CASE_EQUAL(name, expected[n].original, camera.getSettingSet()->getS(US("original")).getUTF8());
            CHECK_CASE_EQUAL(name, expected[n].label, camera.getSettingSet()->getS(US("name")).getUTF8());
            CHECK_CASE_EQUAL(name, expected[n].channel, camera.getChannel());
            // The served cameras have no device: the list gives -1 for both record ids.
            CHECK_CASE_EQUAL(name, -1, camera.getRecordDeviceID());
            CHECK_CASE_EQUAL(name, -1, camera.getRecordChannel());
        }
        std::string const buttonKey = button->getName().getUTF8() + "_" + link.getName().getUTF8();
        std::vector<dvrSharedObject<dvrObject>> proxies = devices.addedOfType("internalbutton_client");
        REQUIRE CHECK(eventually([&] {
            proxies = devices.addedOfType("internalbutton_client");
            return proxies.size() == 1;
        }));
        CHECK_EQUAL(buttonKey, proxies[0]->getLegacyName().getUTF8());
        CHECK_EQUAL(button->getName().getUTF8(), proxies[0]->getSettingSet()->getS(US("original")).getUTF8());

        // The I/O unit: its inputs follow the served ones, an output switched here switches there.
        REQUIRE CHECK(eventually([&] { return link.numDIOInputs() == 4 && link.numDIOOutputs() == 2; }));
        CHECK_EQUAL("dio1", link.getRealDeviceNameForDIN(3).getUTF8());
        CHECK_EQUAL("", link.getRealDeviceNameForDIN(4).getUTF8());
        io->setInput(2, true);
        CHECK(eventually([&] { return link.readDIOInput(2); }));
        CHECK(!link.readDIOInput(1));
        link.writeDIOOutput(1, true);
        CHECK(eventually([&] { return io->outputs[1].load() == 1; }));
        link.writeDIOOutput(2, true);
        CHECK_EQUAL(-1, io->outputs[0].load());

        // The server goes and comes back: the lists find the same cameras and the same proxy, and
        // update them.
        std::size_t const made = devices.addedCount() + clientCameras().size();
        front->getSettingSet()->setSn(US("name"), US("Front gate"));
        server.deinit();
        CHECK(superviseUntil(State::LostDisconnected));
        REQUIRE CHECK(start());
        linkSettings().setIn(US("port"), port());
        REQUIRE CHECK(superviseUntil(State::Connected));
        CHECK(eventually([&] { return linkSettings().getI(US("receivedcameras")) == 1; }));
        CHECK_EQUAL(made, devices.addedCount() + clientCameras().size());
        CHECK_EQUAL("Front gate", cameras[0]->getSettingSet()->getS(US("name")).getUTF8());
    }

    // An event posted on the served recorder is posted again here, once: the relayed copy is not
    // passed back to the link's own observer. Both recorders share this process's event signal, which
    // drops an identity it has just posted, so the events travel without their identity, as for
    // older peers.
    TEST_FIXTURE(MirrorFixture, RemoteEventsArePostedHereOnceWithTheirOwnTime)
    {
        dvr::Installed<dvr::EventServices, LegacyEvents> const legacy;
        REQUIRE CHECK(connectUntil(State::Connected));
        REQUIRE CHECK(eventually([&] { return link.numDIOInputs() == 4; }));
        TextEvents events("gate opened");
        // The observing request runs once the login-time set is in; an event before it would be missed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dvr::Event::postEvent(
            dvrSharedObject<dvr::Event const>(new dvr::PlainTextEvent(1700000000, US("gate opened"), US("north"))));
        CHECK(eventually([&] { return events.seen().size() >= 2; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<std::int64_t> const seen = events.seen();
        REQUIRE CHECK_EQUAL(2u, seen.size());
        CHECK_EQUAL(1700000000, seen[1]);
    }

    // The link's buttons and custom commands against the server: "connect" opens whatever value is
    // written, "autoconnect" 1 opens a closed link as a lost one (so failures are retried), and each
    // write of a custom command's trigger runs its console line on the server once.
    TEST_FIXTURE(LinkFixture, ButtonsAndCustomCommandsReachTheServer)
    {
        linkSettings().setI(US("connect"), 0);
        REQUIRE CHECK(superviseUntil(State::Connected));
        linkSettings().setS(US("cmd_3"), US("pressbutton gate"));
        linkSettings().setI(US("rt_cmd_3"), 1);
        linkSettings().setI(US("rt_cmd_3"), 1);
        auto const gates = [this] {
            std::size_t count = 0;
            for (servertest::ServerServicesFake::QueuedLine const& queued : serverServices.queued())
                count += queued.line == "pressbutton gate" ? 1 : 0;
            return count;
        };
        CHECK(eventually([&] { return gates() == 2; }));

        linkSettings().setI(US("disconnect"), 1);
        REQUIRE CHECK(link.getConnectionState() == State::Disconnected);
        // A link that is not open: nothing is sent and nothing is kept for later.
        linkSettings().setI(US("rt_cmd_3"), 1);
        StateLog states;
        link.connectionStateChanged.connect(states);
        linkSettings().setI(US("autoconnect"), 1);
        CHECK(superviseUntil(State::Connected));
        CHECK(states.saw(State::LostConnecting));
        CHECK(!states.saw(State::Connecting));
        CHECK_EQUAL(2u, gates());
    }

    // The role switch: the reverse link logs in, hands the connection to its private server and
    // closes; the server makes a link of its own on that connection, which logs in to this recorder
    // and is answered by the private server. Of the settings sent, the server's link takes none that
    // steer a link.
    TEST_FIXTURE(ReverseFixture, TheRoleSwitchTurnsTheConnectionAround)
    {
        // The server's new link is ad hoc: when it closes it asks the device services to remove it.
        dvr::ScopedDeviceServices const withoutCore(dvr::DeviceServices::standIn());
        // It outlives the test in the server's device list: it closes while the services are there.
        struct CloseAtEnd {
            ~CloseAtEnd()
            {
                for (dvrSharedObject<dvrDevice> const& device : services.added())
                    device->getSettingSet()->setI(US("disconnect"), 1);
            }
            servertest::ServerServicesFake& services;
        } const closeAtEnd{serverServices};
        dvrSettingSet& settings = *reverse.getSettingSet();
        settings.setS(US("cmd_1"), US("shutdown"));
        settings.setIn(US("autoconnect"), 1);
        settings.setI(US("connect"), 1);
        REQUIRE CHECK(eventually([this] {
            reverse.refresh();
            return serverServices.added().size() == 1 && reverse.getConnectionState() == State::Disconnected;
        }));
        dvrSharedObject<dvrDevice_client> const turned = serverServices.added()[0].dynamicCast<dvrDevice_client>();
        REQUIRE CHECK(turned.isValid());
        CHECK(eventually([&] { return turned->getConnectionState() == State::Connected; }));
        CHECK_EQUAL(1u, reverse.server().connectionCount());
        // The server lets go of the connection it served.
        CHECK(eventually([this] { return server.connectionCount() == 0; }));

        dvrSharedObject<AnswerLog> const answer(new AnswerLog);
        REQUIRE CHECK(turned->processRequest(answer, US("echo turned"), -1, true) != 0);
        CHECK(eventually([&] { return answer->count() == 1; }));
        CHECK_EQUAL("turned", answer->first());

        dvrSettingSet const& taken = *turned->getSettingSet();
        CHECK_EQUAL("alice", taken.getS(US("username")).getUTF8());
        CHECK_EQUAL(0, taken.getI(US("encryptionpolicy")));
        CHECK_EQUAL(0, taken.getI(US("autoconnect")));
        CHECK_EQUAL("", taken.getS(US("cmd_1")).getUTF8());
        CHECK_EQUAL("", taken.getS(US("host")).getUTF8());
    }

    // The role-switch line: the reverse credentials under the login keys, this recorder's name,
    // no host and no unsaved setting, "autoconnect" off, text percent-encoded and numbers in
    // decimal; without encryption no password at all.
    TEST_FIXTURE(ReverseFixture, TheRoleSwitchLineCarriesTheReverseCredentials)
    {
        dvrSettingSet& settings = *reverse.getSettingSet();
        settings.setSn(US("username"), US("bob"));
        settings.setSn(US("reverseusername"), US("alice x=y"));
        settings.setSn(US("host"), US("recorder.example"));
        settings.setIn(US("autoconnect"), 1);
        settings.setIn(US("port"), 9300);
        settings.setSn(US("name"), US("Device name"));
        std::string const line = dvrDevice_reverse_client::switchRolesLine(settings, US("Rec 1"), true);
        std::string const password = settings.getS(US("reversepassword")).getURL();
        CHECK_EQUAL(0u, line.find("switchroles "));
        for (std::string const& part :
             {std::string(" username=alice%20x%3dy "), " password=" + password + " ", std::string(" autoconnect=0 "),
              std::string(" port=9300 "), std::string(" name=Rec%201 ")})
            CHECK_CASE(part, (line + " ").find(part) != std::string::npos);
        for (char const* absent :
             {"bob", "host=", "recorder.example", "reverseusername", "reversepassword", "connectionstatus", "Device"})
            CHECK_CASE(absent, line.find(absent) == std::string::npos);
        CHECK(dvrDevice_reverse_client::switchRolesLine(settings, US("Rec 1"), false).find(" password=") ==
              std::string::npos);
    }
}
