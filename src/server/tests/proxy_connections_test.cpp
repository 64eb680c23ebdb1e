// Tests of forwarded connections: the server offering its links to other recorders with key access
// set up for the client, and a link that opens ad hoc links to the recorders its server forwards, in
// a chain of three recorders on loopback in one process.
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "link/client_key.h"
#include "link/device_client.h"
#include "network/tls.h"
#include "server/proxy_connections_observer.h"
#include "server/tests/link_fixture.h"

#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

using dvr::US;
using servertest::LinkFixture;
using servertest::ProtocolClient;

namespace {

using State = dvrConnection::State;

// While alive, the forwarded-connections requests this process's servers make count their runs (each
// run is one report, sent or, without a change, not).
class ProxyRunCounter {
public:
    ProxyRunCounter()
    {
        m_previous = dvr::replaceServerRequest(
            name, [runs = m_runs](dvrServerThread* connection, std::string const& text) -> dvrServerRequest* {
                return new Counted(connection, text, runs);
            });
    }
    ~ProxyRunCounter() { dvr::replaceServerRequest(name, m_previous); }
    ProxyRunCounter(ProxyRunCounter const&) = delete;
    ProxyRunCounter& operator=(ProxyRunCounter const&) = delete;

    int runs() const { return m_runs->load(); }

private:
    static constexpr char const* name = "observeproxyconnections";

    class Counted : public dvrServerRequest_observeProxyConnections {
    public:
        Counted(dvrServerThread* connection, std::string const& text, std::shared_ptr<std::atomic<int>> runs)
            : dvrServerRequest_observeProxyConnections(connection, text), m_runs(std::move(runs))
        {
        }
        void process() override
        {
            dvrServerRequest_observeProxyConnections::process();
            ++*m_runs;
        }

    private:
        std::shared_ptr<std::atomic<int>> const m_runs; // shared: a request may outlive the counter
    };

    std::shared_ptr<std::atomic<int>> const m_runs = std::make_shared<std::atomic<int>>(0);
    dvrServerRequest::Creator m_previous;
};

// The core as the link sees it: the devices added to it, and the console commands queued. A queued
// "deldevice" is only recorded: the core runs it later on its main loop, never inside the caller.
class ForwardingServices : public devices_fixture::DeviceServicesFake {
public:
    void queueCommand(dvrCommand const& command) override
    {
        std::lock_guard lock(m_lock);
        m_queued.push_back(command.command.getUTF8() + " " + command.param[0].getUTF8());
    }
    std::vector<dvrSharedObject<dvrDevice>> devices() override
    {
        std::lock_guard lock(m_lock);
        return m_devices;
    }
    bool addObject(dvrSharedObject<dvrObject> const& object) override
    {
        dvrSharedObject<dvrDevice> const device = object.dynamicCast<dvrDevice>();
        std::lock_guard lock(m_lock);
        if (!device)
            return false;
        m_devices.push_back(device);
        return true;
    }
    std::vector<std::string> queued()
    {
        std::lock_guard lock(m_lock);
        return m_queued;
    }
    void clear()
    {
        std::vector<dvrSharedObject<dvrDevice>> devices;
        std::lock_guard lock(m_lock);
        devices.swap(m_devices);
    }

private:
    std::mutex m_lock;
    std::vector<dvrSharedObject<dvrDevice>> m_devices;
    std::vector<std::string> m_queued;
};

// One element of a report.
struct ReportedConnection {
    std::string id;
    std::string connected;
    dvr::SerializableParameters settings;
};

std::string reportedValue(dvr::SerializableParameters const& parameters, char const* key)
{
    boost::optional<dvr::UString const&> const value = parameters.try_find_single_value(dvr::UString::fromUTF8(key));
    return value ? value->getUTF8() : std::string("(none)");
}

// The elements of a report; none for an empty one.
std::vector<ReportedConnection> reportedConnections(std::string const& payload)
{
    std::vector<ReportedConnection> elements;
    dvr::SerializableParameters report;
    if (payload.empty() || !report.deserialize(payload.substr(0, payload.find('\0'))))
        return elements;
    if (boost::optional<dvr::SerializableStringVector const&> const list = report.try_find(US("connections"))) {
        for (dvr::UString const& value : *list) {
            dvr::SerializableParameters element;
            ReportedConnection reported;
            if (element.deserialize(value.getUTF8())) {
                reported.id = reportedValue(element, "id");
                reported.connected = reportedValue(element, "connected");
                if (element.hasKey(US("settings")))
                    reported.settings.deserialize(reportedValue(element, "settings"));
            }
            elements.push_back(std::move(reported));
        }
    }
    return elements;
}

// The fixture's server is recorder B; it links to recorder C (the second server here) through
// "forwarded", which B offers for forwarding. The fixture's link is recorder A linking to B. The
// process's client key is the key A presents.
struct ForwardingFixture : LinkFixture {
    ForwardingFixture()
    {
        far.setBindHost("127.0.0.1");
        dvrSettingSet& farSettings = *far.getSettingSet();
        farSettings.setIn(US("port"), 0);
        farSettings.setIn(US("broadcastonlan"), 0);
        far.setTlsCredentialsFile(servertest::requestTestCredentials());
        REQUIRE CHECK(far.init() && far.listeningPort() > 0);
        REQUIRE CHECK(key != nullptr);
        dvr::replaceClientKey(key);

        forwarded->init();
        forwarded->setUUID(dvrObject::generateUUID());
        dvrSettingSet& link = *forwarded->getSettingSet();
        link.setS(US("name"), US("far recorder"));
        link.setS(US("host"), US("127.0.0.1"));
        link.setI(US("port"), far.listeningPort());
        link.setS(US("username"), US("alice"));
        link.setS(US("password"), encryptPassword(US("s3cret")));
        link.setI(US("encryptionpolicy"), 1);
        link.setS(US("peer_fingerprint"), dvr::UString::fromUTF8(dvrnet::credentialsFileFingerprint(
                                              servertest::requestTestCredentials())));
        link.setS(US("cmd_0"), US("preset 1"));
        environment.devices.push_back(dvrSharedObject<dvrObject>(forwarded));
        settings().setIn(US("allowconnectionforwarding"), 1);
    }
    ~ForwardingFixture()
    {
        link.closeConnection(false);
        server.deinit();
        environment.devices.clear();
        linkServices.clear();
        forwarded->closeConnection(false);
        far.deinit();
    }

    // Opens B's link to C.
    bool connectForwarded()
    {
        forwarded->getSettingSet()->setI(US("connect"), 1);
        return eventually([this] {
            forwarded->refresh();
            return forwarded->getConnectionState() == State::Connected;
        });
    }

    // The answer of C to the first step of a key login with A's key under the login name.
    std::string farKeyLogin(std::string const& loginName)
    {
        ProtocolClient client(far.listeningPort());
        dvr::SerializableParameters step;
        step[US("pubkey")] = dvr::UString::fromUTF8(key->publicKeyPem());
        step[US("username")] = dvr::UString::fromUTF8(loginName);
        client.request(3, -1, "keyauth " + step.serialize());
        std::optional<servertest::Response> const answer = client.readResponse();
        dvr::SerializableParameters reply;
        if (!answer || !reply.deserialize(answer->payload.substr(0, answer->payload.find('\0'))))
            return "none";
        return reportedValue(reply, "result");
    }

    // Reads the responses of the request until a non-empty report comes; its elements.
    static std::optional<std::vector<ReportedConnection>> nextReport(ProtocolClient& client, std::uint32_t id)
    {
        for (int i = 0; i < 400; ++i) {
            std::optional<servertest::Response> const response = client.readResponse();
            if (!response)
                return std::nullopt;
            if (response->id == id && !response->payload.empty())
                return reportedConnections(response->payload);
        }
        return std::nullopt;
    }

    dvr::testing::TempFolder folder;
    std::shared_ptr<dvr::ClientKey const> const key = dvr::ClientKey::load(folder.file("client.pem").string());
    dvrDevice_server far{nullptr};
    dvrSharedObject<dvrDevice_client> forwarded{new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary)};
    dvr::Installed<dvr::DeviceServices, ForwardingServices> installedServices;
    ForwardingServices& linkServices = installedServices;
};

} // namespace

SUITE(ForwardedConnections)
{
    // Only a logged-in client learns the server's links.
    TEST_FIXTURE(ForwardingFixture, TheRequestIsRefusedBeforeLogin)
    {
        ProtocolClient client(port());
        client.request(4, 1000, "observeproxyconnections pubkey=x");
        CHECK_EQUAL("403 Login required", client.readLine().value_or("none"));
    }

    // A link is reported "connected" only while forwarding is on and the client's key is granted on
    // the remote recorder; switching forwarding off withdraws the key there again.
    TEST_FIXTURE(ForwardingFixture, ALinkIsOfferedWithAGrantedKeyWhileForwardingIsOn)
    {
        REQUIRE CHECK(connectForwarded());
        settings().setI(US("allowconnectionforwarding"), 0);
        ProtocolClient client(port());
        REQUIRE CHECK(logIn(client, "alice", "s3cret"));
        dvr::SerializableParameters parameters;
        parameters[US("pubkey")] = dvr::UString::fromUTF8(key->publicKeyPem());
        client.request(7, 50, "observeproxyconnections " + parameters.serialize());

        // Forbidden: reported once, not connected, then no report while nothing changes.
        std::optional<std::vector<ReportedConnection>> report = nextReport(client, 7);
        REQUIRE CHECK(report.has_value() && report->size() == 1u);
        CHECK_EQUAL("0", report->front().connected);
        std::string const id = report->front().id;
        CHECK(!client.readResponse(std::chrono::milliseconds(500)).has_value());

        settings().setI(US("allowconnectionforwarding"), 1);
        std::optional<ReportedConnection> granted;
        for (int i = 0; i < 4 && !granted; ++i) {
            report = nextReport(client, 7);
            REQUIRE CHECK(report.has_value() && report->size() == 1u);
            CHECK_EQUAL(id, report->front().id);
            if (report->front().connected == "1")
                granted = report->front();
        }
        REQUIRE CHECK(granted.has_value());
        std::string const remoteUser = reportedValue(granted->settings, "username");
        CHECK(remoteUser != "alice" && remoteUser != "(none)");
        CHECK_EQUAL("127.0.0.1", reportedValue(granted->settings, "host"));
        CHECK_EQUAL(std::to_string(far.listeningPort()), reportedValue(granted->settings, "port"));
        CHECK_EQUAL("far recorder", reportedValue(granted->settings, "name"));
        CHECK(!granted->settings.hasKey(US("password")));
        CHECK(!granted->settings.hasKey(US("connectionstatus")));
        CHECK_EQUAL("challenge", farKeyLogin(remoteUser));

        settings().setI(US("allowconnectionforwarding"), 0);
        report = nextReport(client, 7);
        REQUIRE CHECK(report.has_value() && report->size() == 1u);
        CHECK_EQUAL("0", report->front().connected);
        CHECK(eventually([&] { return farKeyLogin(remoteUser) == "failure"; }));
    }

    // Without a key of the client nothing can be granted: the link is ready but never "connected".
    TEST_FIXTURE(ForwardingFixture, WithoutAPublicKeyALinkIsNeverReportedConnected)
    {
        REQUIRE CHECK(connectForwarded());
        ProtocolClient client(port());
        REQUIRE CHECK(logIn(client, "alice", "s3cret"));
        client.request(7, 50, "observeproxyconnections ");
        std::optional<std::vector<ReportedConnection>> const report = nextReport(client, 7);
        REQUIRE CHECK(report.has_value() && report->size() == 1u);
        CHECK_EQUAL("0", report->front().connected);
        CHECK(!client.readResponse(std::chrono::milliseconds(1500)).has_value());
    }

    // A reaches C through B: its link to B learns B's link to C and opens an ad hoc link of its own,
    // logged in with A's key under the user B set up on C. It takes neither a password nor B's remote
    // commands from B's report, and it insists on encryption. When A's link to B is closed, the ad
    // hoc link closes and asks the core to remove it.
    TEST_FIXTURE(ForwardingFixture, AThirdRecorderIsReachedThroughTheForwardedLinkAndDroppedWithIt)
    {
        ProxyRunCounter const reports;
        REQUIRE CHECK(connectForwarded());
        linkSettings().setI(US("requestforwardedconnections"), 1);
        REQUIRE CHECK(connectUntil(State::Connected));

        dvrSharedObject<dvrDevice_client> adHoc;
        CHECK(eventually([&] {
            std::vector<dvrSharedObject<dvrDevice>> const devices = linkServices.devices();
            if (devices.size() == 1)
                adHoc = devices.front().dynamicCast<dvrDevice_client>();
            return adHoc && adHoc->getConnectionState() == State::Connected;
        }));
        REQUIRE CHECK(static_cast<bool>(adHoc));
        CHECK(adHoc->adHoc);
        dvrSettingSet const& settings = *adHoc->getSettingSet();
        CHECK_EQUAL(far.listeningPort(), settings.getI(US("port")));
        CHECK_EQUAL("far recorder", settings.getS(US("name")).getUTF8());
        CHECK(settings.getS(US("username")) != US("alice"));
        CHECK(settings.getS(US("password")).empty());
        CHECK_EQUAL(1, settings.getI(US("encryptionpolicy")));
        CHECK(settings.getS(US("cmd_0")).empty());

        // The next two reports (a second apart) change nothing: the ad hoc link already goes to C.
        int const reported = reports.runs();
        eventually("two more reports", [&] { return reports.runs() >= reported + 2; });
        CHECK_EQUAL(1u, linkServices.devices().size());

        linkSettings().setI(US("disconnect"), 1);
        CHECK(eventually([&] { return adHoc->getConnectionState() == State::Disconnected; }));
        std::vector<std::string> const queued = linkServices.queued();
        CHECK(std::find(queued.begin(), queued.end(), "deldevice " + adHoc->getName().getUTF8()) != queued.end());
    }

    // Forwarding follows the setting while A's link to B stays open: switched on, the link to C
    // opens; switched off, it closes and A's link to B stays.
    TEST_FIXTURE(ForwardingFixture, TheForwardedLinksFollowTheSettingWhileTheLinkIsOpen)
    {
        REQUIRE CHECK(connectForwarded());
        REQUIRE CHECK(connectUntil(State::Connected));
        CHECK(linkServices.devices().empty());

        linkSettings().setI(US("requestforwardedconnections"), 1);
        dvrSharedObject<dvrDevice_client> adHoc;
        REQUIRE CHECK(eventually([&] {
            std::vector<dvrSharedObject<dvrDevice>> const devices = linkServices.devices();
            if (devices.size() == 1)
                adHoc = devices.front().dynamicCast<dvrDevice_client>();
            return adHoc && adHoc->getConnectionState() == State::Connected;
        }));

        linkSettings().setI(US("requestforwardedconnections"), 0);
        CHECK(eventually([&] { return adHoc->getConnectionState() == State::Disconnected; }));
        CHECK(link.getConnectionState() == State::Connected);
    }

    // While A's link to B is only lost and comes back, the ad hoc link to C stays open, and the first
    // report after the reconnect takes it over with the new user B set up on C.
    TEST_FIXTURE(ForwardingFixture, AnAdHocLinkOutlivesAReconnectAndIsTakenOverAgain)
    {
        REQUIRE CHECK(connectForwarded());
        linkSettings().setI(US("requestforwardedconnections"), 1);
        REQUIRE CHECK(connectUntil(State::Connected));
        dvrSharedObject<dvrDevice_client> adHoc;
        REQUIRE CHECK(eventually([&] {
            std::vector<dvrSharedObject<dvrDevice>> const devices = linkServices.devices();
            if (devices.size() == 1)
                adHoc = devices.front().dynamicCast<dvrDevice_client>();
            return adHoc && adHoc->getConnectionState() == State::Connected;
        }));
        std::string const firstUser = adHoc->getSettingSet()->getS(US("username")).getUTF8();

        server.deinit();
        CHECK(superviseUntil(State::LostDisconnected));
        CHECK(adHoc->getConnectionState() == State::Connected);
        REQUIRE CHECK(start());
        linkSettings().setIn(US("port"), port());
        CHECK(superviseUntil(State::Connected));
        CHECK(eventually([&] { return adHoc->getSettingSet()->getS(US("username")).getUTF8() != firstUser; }));
        CHECK(adHoc->getConnectionState() == State::Connected);
        CHECK_EQUAL(1u, linkServices.devices().size());
        CHECK(linkServices.queued().empty());
    }
}
