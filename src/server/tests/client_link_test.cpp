// Tests of the recorder link's client side against this recorder's own server on loopback: opening,
// TLS with a pinned certificate, key and password logins, requests and their answers, and a lost link
// that comes back.
#include "devices/client_key.h"
#include "devices/device_client.h"
#include "network/tls.h"
#include "server/tests/link_fixture.h"

#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/stat.h>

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
using servertest::AnswerLog;
using servertest::LinkFixture;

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
}
