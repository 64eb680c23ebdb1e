// Tests of the recorder link's client side against this recorder's own server on loopback: opening,
// TLS with a pinned certificate, key and password logins, requests and their answers, and a lost link
// that comes back.
#include "devices/client_key.h"
#include "devices/device_client.h"
#include "devices/device_services.h"
#include "network/tls.h"
#include "server/device_reverse_client.h"
#include "server/tests/request_fixture.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::US;
using servertest::ProtocolClient;
using servertest::RequestFixture;

namespace {

using State = dvrConnection::State;

// Runs the console commands of the link through a function of the test.
class CommandCatcher : public objects_fixture::CoreServicesFake {
public:
    void runCommand(dvrCommand const& command) override
    {
        std::function<void(dvrCommand const&)> run;
        {
            std::lock_guard lock(m_lock);
            commands.push_back(command);
            run = onCommand;
        }
        if (run)
            run(command);
    }
    std::vector<dvrCommand> taken()
    {
        std::lock_guard lock(m_lock);
        return commands;
    }

    std::function<void(dvrCommand const&)> onCommand;
    std::vector<dvrCommand> commands;

private:
    std::mutex m_lock;
};

// Keeps every answer of one request.
class AnswerLog : public dvrResponseHandler {
public:
    void* getBuffer(unsigned length, unsigned) override
    {
        m_buffer.assign(length, '\0');
        return m_buffer.data();
    }
    void dataReceived(void* data, unsigned length, unsigned) override
    {
        std::lock_guard lock(m_lock);
        answers.emplace_back(static_cast<char const*>(data), length);
    }
    std::size_t count()
    {
        std::lock_guard lock(m_lock);
        return answers.size();
    }
    std::string first()
    {
        std::lock_guard lock(m_lock);
        return answers.empty() ? std::string("none") : answers.front();
    }

private:
    std::mutex m_lock;
    std::string m_buffer;
    std::vector<std::string> answers;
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

// A server with real accounts and TLS, and one link to it that logs in as "alice" unless a test
// changes its settings. The link's certificate question is answered "accept" while
// acceptCertificate is set, else "decline".
struct LinkFixture : RequestFixture {
    LinkFixture()
    {
        REQUIRE CHECK(start());
        catcher.onCommand = [this](dvrCommand const& command) {
            if (command.command == US("certdialog"))
                link.getSettingSet()->setSn(US("certaccept"), acceptCertificate.load() ? US("accept") : US("decline"));
        };
        link.init();
        link.setUUID(dvrObject::generateUUID());
        dvrSettingSet& settings = *link.getSettingSet();
        settings.setSn(US("host"), US("127.0.0.1"));
        settings.setIn(US("port"), port());
        settings.setSn(US("username"), US("alice"));
        settings.setSn(US("password"), encryptPassword(US("s3cret")));
        // Only encrypted links: under "prefer encryption" a link that waits less than half a second for
        // the answer to "encrypt" would go on in the clear whenever a busy machine answers late.
        settings.setIn(US("encryptionpolicy"), 1);
    }
    ~LinkFixture() { dvr::replaceClientKey(previousKey); }

    // Waits at most 30 s: opening a link takes a TLS handshake and several round trips, which a busy
    // machine may stretch well past the server tests' usual limit.
    static bool eventually(std::function<bool()> const& condition)
    {
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    dvrSettingSet& linkSettings() { return *link.getSettingSet(); }
    std::string text(char const* key) { return link.getSettingSet()->getS(dvr::UString::fromUTF8(key)).getUTF8(); }

    // Opens the link and supervises it until it reaches the state.
    bool connectUntil(State state)
    {
        linkSettings().setI(US("connect"), 1);
        return superviseUntil(state);
    }
    bool superviseUntil(State state)
    {
        return eventually([&] {
            link.refresh();
            return link.getConnectionState() == state;
        });
    }
    std::vector<dvrCommand> dialogs()
    {
        std::vector<dvrCommand> found;
        for (dvrCommand const& command : catcher.taken())
            if (command.command == US("certdialog"))
                found.push_back(command);
        return found;
    }

    dvr::Installed<dvr::CoreServices, CommandCatcher> catchCommands;
    CommandCatcher& catcher = catchCommands;
    std::atomic<bool> acceptCertificate{true};
    // Without a client key the link logs in with its password.
    std::shared_ptr<dvr::ClientKey const> const previousKey = dvr::replaceClientKey(nullptr);
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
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
    // First contact asks about the certificate and pins it; the password login runs over TLS; the
    // next opening trusts the pinned certificate without asking; a different one is refused.
    TEST_FIXTURE(LinkFixture, TheCertificateIsPinnedOnFirstContactAndAChangedOneRefused)
    {
        REQUIRE CHECK(connectUntil(State::Connected));
        std::string const fingerprint = dvrnet::credentialsFileFingerprint(servertest::requestTestCredentials());
        std::vector<dvrCommand> asked = dialogs();
        REQUIRE CHECK_EQUAL(1u, asked.size());
        CHECK_EQUAL(link.getName().getUTF8(), asked[0].param[0].getUTF8());
        CHECK_EQUAL("", asked[0].param[1].getUTF8());
        CHECK_EQUAL(fingerprint, asked[0].param[2].getUTF8());
        CHECK_EQUAL("127.0.0.1:" + std::to_string(port()), asked[0].param[3].getUTF8());
        CHECK_EQUAL(fingerprint, text("peer_fingerprint"));
        CHECK_EQUAL("", text("certaccept"));
        CHECK_EQUAL(20, linkSettings().getI(US("timeout")));
        CHECK_EQUAL("Connected \xF0\x9F\x94\x92", text("connectionstatus"));
        CHECK_EQUAL(dvrServerRequest_getserialnumber::serialNumber(), linkSettings().getI(US("sernr")));

        linkSettings().setI(US("disconnect"), 1);
        CHECK(link.getConnectionState() == State::Disconnected);
        REQUIRE CHECK(connectUntil(State::Connected));
        CHECK_EQUAL(1u, dialogs().size());

        linkSettings().setI(US("disconnect"), 1);
        linkSettings().setS(US("peer_fingerprint"), US("00:11:22"));
        acceptCertificate.store(false);
        linkSettings().setI(US("connect"), 1);
        CHECK(eventually([this] { return text("connectionerror") == "Remote certificate was rejected"; }));
        CHECK(superviseUntil(State::Disconnected));
        CHECK_EQUAL(2u, dialogs().size());
        CHECK_EQUAL("00:11:22", text("peer_fingerprint"));
    }

    // Without TLS no password line is sent: the link fails with the reason, whether the server
    // refuses encryption (client policy 0 or 1) or the client never asks for it (policy 2).
    TEST_FIXTURE(LinkFixture, APasswordIsNeverSentWithoutEncryption)
    {
        struct Case {
            char const* name;
            int serverPolicy;
            int clientPolicy;
        };
        Case const cases[] = {{"server refuses, client prefers", 2, 0},
                              {"server refuses, client requires", 2, 1},
                              {"client never encrypts", 0, 2}};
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
