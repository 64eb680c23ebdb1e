// Tests of the session and control commands on a loopback connection: the client's serial number,
// entity rows and transactions (and their removal when the connection ends), console lines under the
// connection's login, the recompression codec, digital outputs, audio for camera loudspeakers,
// turning the connection around; and the accepter's watchdog registration.
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "audio/audio_clip.h"
#include "devices/device_services.h"
#include "devices/digital_io.h"
#include "link/device_client.h"
#include "objects/entity_id.h"
#include "objects/entity_manager.h"
#include "objects/local_host.h"
#include "protocol/serial_number.h"
#include "runtime/mutex.h"
#include "runtime/signal.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <mutex>
#include <set>
#include <utility>

using dvr::testing::eventually;

using servertest::FunctionRequest;
using servertest::ProtocolClient;
using servertest::Response;
using servertest::ScopedRequestKind;
using servertest::ServerFixture;

namespace {

// The fixture with two more request kinds that show the connection's session state: "codec" answers
// the recompression codec's number, "serial" the client's serial number ("none" without one).
struct SessionFixture : ServerFixture {
    ScopedRequestKind codec{"codec", [](FunctionRequest& request) {
                                request.answer(std::to_string(request.connection()->connectionSession().serverCodec.load()));
                            }};
    ScopedRequestKind serial{"serial", [](FunctionRequest& request) {
                                 std::optional<dvr::UString> const value = request.connection()->connectionSession().clientSerial();
                                 request.answer(value ? value->getUTF8() : "none");
                             }};

    // Starts the server and connects a client; logs it in when asked.
    std::unique_ptr<ProtocolClient> connect(bool login = true)
    {
        auto client = std::make_unique<ProtocolClient>(port());
        if (!client->connected() || (login && !client->login()))
            return nullptr;
        return client;
    }

    // The answer of a once-only request; the lines sent before it have been handled by then.
    std::string ask(ProtocolClient& client, std::string const& text)
    {
        client.request(++m_lastId, -1, text);
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->id == m_lastId ? answer->payload : std::string("no answer");
    }

    void sync(ProtocolClient& client) { ask(client, "echo sync"); }

private:
    std::uint32_t m_lastId = 100;
};

// A process-wide entity manager for one test. Made before the server and gone after it, since the
// connections apply rows to it and clean it when they end.
class ProcessEntities {
public:
    ProcessEntities()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        m_previous = g_entityManager;
        g_entityManager = &m_manager;
    }
    ~ProcessEntities()
    {
        dvrMutexLocker lock(g_entityManagerMutex);
        g_entityManager = m_previous;
    }
    ProcessEntities(ProcessEntities const&) = delete;
    ProcessEntities& operator=(ProcessEntities const&) = delete;

    // The ids of the sessions group in byte order, joined by blanks.
    std::string sessions() const
    {
        std::set<std::string> sorted;
        {
            // The handle keeps the snapshot of the group alive while it is read.
            auto const elements = m_manager.sessions.getElements();
            for (auto const& entry : *elements)
                sorted.insert(entry.first.str().getUTF8());
        }
        std::string ids;
        for (std::string const& id : sorted)
            ids += (ids.empty() ? "" : " ") + id;
        return ids;
    }
    void addSession(std::string const& id)
    {
        dvrReadOnlyMutexLocker lock(g_entityManagerMutex);
        m_manager.add(dvrEntityPath(dvr::UString::fromUTF8("sessions/" + id)), true);
    }

private:
    dvrEntityManager m_manager;
    dvrEntityManager* m_previous = nullptr;
};

// Grants the rights, and the sight of every camera but the refused ones (by object name), while the
// calling thread's login is the given user.
class RightsFake : public objects_fixture::CoreServicesFake {
public:
    RightsFake(dvrSharedObject<dvr::LoginUser> user, std::set<std::string> rights,
               std::set<std::string> refusedCameras = {})
        : m_user(std::move(user)), m_rights(std::move(rights)), m_refusedCameras(std::move(refusedCameras))
    {
    }
    bool hasRights(dvr::UString const& right) override { return isUser() && m_rights.count(right.getUTF8()) != 0; }
    bool hasCamRights(dvr::UString const& objectName) override
    {
        return isUser() && m_refusedCameras.count(objectName.getUTF8()) == 0;
    }

private:
    bool isUser() const { return dvr::LoginState::current().user.getVal().get() == m_user; }

    dvrSharedObject<dvr::LoginUser> const m_user;
    std::set<std::string> const m_rights;
    std::set<std::string> const m_refusedCameras;
};

// A device with digital outputs that records what was written.
class OutputDevice : public dvrDevice, public dvr::DigitalIO {
public:
    OutputDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    dvr::UString getType() const override { return dvr::US("outputs"); }
    unsigned numDIOInputs() const override { return 0; }
    unsigned numDIOOutputs() const override { return 2; }
    bool readDIOInput(unsigned) override { return false; }
    void writeDIOOutput(unsigned index, bool on) override
    {
        std::lock_guard lock(m_lock);
        m_writes += (m_writes.empty() ? "" : " ") + std::to_string(index) + (on ? "=on" : "=off");
    }
    std::string takeWrites()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_writes, std::string());
    }

private:
    std::mutex m_lock;
    std::string m_writes;
};

class PlainDevice : public dvrDevice {
public:
    PlainDevice() : dvrObject(nullptr), dvrDevice(nullptr) {}
    dvr::UString getType() const override { return dvr::US("plain"); }
};

// A network camera: the camera object is its own device.
class CameraDevice : public dvrDevice, public dvrCamera {
public:
    CameraDevice() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr) {}
    dvr::UString getType() const override { return dvr::US("netcam"); }
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

// Records the clips played on a camera's loudspeaker as "<format> <samples> <rate> <first sample>".
class ClipRecorder : public dvr::Slot<audio::AudioClip const&> {
public:
    ~ClipRecorder() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(audio::AudioClip const& clip) override
    {
        audio::AudioClip::Encoding const encoding = clip.getEncoding();
        std::uint8_t const* const samples =
            encoding == audio::AudioClip::Encoding::ALAW ? clip.getALAW() : clip.getMLAW();
        std::lock_guard lock(m_lock);
        m_clips.push_back(std::string(audio::AudioClip::getFormatString(encoding)) + " " + std::to_string(clip.size()) +
                          " " + std::to_string(clip.getRate()) + " " +
                          std::to_string(samples != nullptr && clip.size() > 0 ? samples[0] : -1));
    }
    std::vector<std::string> clips()
    {
        std::lock_guard lock(m_lock);
        return m_clips;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_clips;
};

TEST_FIXTURE(SessionFixture, SetCodecTakesOnlyExactCodecNames)
{
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);
    CHECK_EQUAL("0", ask(*client, "codec"));

    struct Case {
        char const* line;
        char const* codec;
    };
    Case const cases[] = {
        {"setcodec H264", "5"},     {"setcodec h264", "5"}, {"setcodec MJPG", "3"},       {"setcodec PNG", "11"},
        {"setcodec UNKNOWN", "11"}, {"setcodec", "11"},     {"setcodec MPG4 extra", "0"}, {"SETCODEC THEORA", "9"},
    };
    for (Case const& c : cases) {
        client->sendLine(c.line);
        CHECK_CASE_EQUAL(c.line, std::string(c.codec), ask(*client, "codec"));
    }
}

TEST_FIXTURE(SessionFixture, IdentifyClientKeepsTheLastForeignSerialNumber)
{
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect(false);
    REQUIRE CHECK(client != nullptr);
    // Taken before login.
    client->sendLine("identifyclient serialnumber=77 name=peer");
    REQUIRE CHECK(client->login());
    CHECK_EQUAL("77", ask(*client, "serial"));

    struct Case {
        std::string line;
        char const* serial;
    };
    Case const cases[] = {
        {"identifyclient name=other", "77"},
        {"identifyclient serialnumber=%ZZ", "77"},                                        // does not parse
        {"identifyclient serialnumber=" + dvrEntityId::getLocalHostId().getUTF8(), "77"}, // this recorder
        {"identifyclient serialnumber=" + std::to_string(dvr::protocol::serialNumber()), "77"},
        {"identifyclient serialnumber=0", "77"},    // a peer without a serial number
        {"identifyclient serialnumber=7x", "77"},   // not a number
        {"identifyclient serialnumber=", "77"},
        {"identifyclient", "77"},
        {"identifyclient serialnumber=0078", "78"}, // kept as the entity ids write the host
        {"identifyclient  serialnumber=78", "78"}, // the parameters start right after one separator
        {"identifyclient serialnumber=79", "79"},
    };
    for (Case const& c : cases) {
        client->sendLine(c.line);
        CHECK_CASE_EQUAL(c.line, std::string(c.serial), ask(*client, "serial"));
    }
}

TEST(EntityRowsApplyAtOnceOrAsOneTransaction)
{
    ProcessEntities entities;
    SessionFixture fixture;
    REQUIRE CHECK(fixture.start());
    std::unique_ptr<ProtocolClient> const client = fixture.connect();
    REQUIRE CHECK(client != nullptr);

    client->sendLine("alterentity +sessions/a@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77", entities.sessions());

    // Two lines collected, applied together with the second.
    client->sendLine("entitytransaction cmdcount=2");
    client->sendLine("alterentity +sessions/b@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77", entities.sessions());
    client->sendLine("alterentity +sessions/c@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77 b@77 c@77", entities.sessions());

    // A count that is not wholly a number means no transaction.
    client->sendLine("entitytransaction cmdcount=2x");
    client->sendLine("alterentity +sessions/d@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77 b@77 c@77 d@77", entities.sessions());
    // A start line that does not parse leaves the transaction in progress as it was.
    client->sendLine("entitytransaction cmdcount=2");
    client->sendLine("entitytransaction cmdcount=%ZZ");
    client->sendLine("alterentity +sessions/e@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77 b@77 c@77 d@77", entities.sessions());
    client->sendLine("alterentity +sessions/f@77");
    fixture.sync(*client);
    CHECK_EQUAL("a@77 b@77 c@77 d@77 e@77 f@77", entities.sessions());
    // Lines without parameter text change nothing and keep the connection.
    client->sendLine("alterentity");
    client->sendLine("entitytransaction");
    CHECK_EQUAL("ok", fixture.ask(*client, "echo ok"));
}

TEST(ClientEntitiesGoWhenALoggedInConnectionEnds)
{
    ProcessEntities entities;
    SessionFixture fixture;
    std::string const own = "own@" + dvrEntityId::getLocalHostId().getUTF8();
    entities.addSession(own);
    entities.addSession("kept@78");
    REQUIRE CHECK(fixture.start());
    {
        std::unique_ptr<ProtocolClient> const client = fixture.connect();
        REQUIRE CHECK(client != nullptr);
        client->sendLine("identifyclient serialnumber=77");
        client->sendLine("alterentity +sessions/mirrored@77");
        fixture.sync(*client);
        CHECK_EQUAL("kept@78 mirrored@77 " + own, entities.sessions());
    }
    CHECK(dvr::testing::eventually([&] { return entities.sessions() == "kept@78 " + own; }));

    // A client that claims this recorder's serial number, or never logs in, removes nothing.
    entities.addSession("mirrored@77");
    {
        std::unique_ptr<ProtocolClient> const claimsOwn = fixture.connect();
        std::unique_ptr<ProtocolClient> const anonymous = fixture.connect(false);
        REQUIRE CHECK(claimsOwn != nullptr && anonymous != nullptr);
        claimsOwn->sendLine("identifyclient serialnumber=" + dvrEntityId::getLocalHostId().getUTF8());
        anonymous->sendLine("identifyclient serialnumber=77");
        fixture.sync(*claimsOwn);
        anonymous->sendLine("ping");
        CHECK(anonymous->readLine().has_value());
    }
    CHECK(dvr::testing::eventually([&] { return fixture.server.connectionCount() == 0; }));
    CHECK_EQUAL("kept@78 mirrored@77 " + own, entities.sessions());
}

TEST_FIXTURE(SessionFixture, ConsoleLinesAreQueuedUnderTheConnectionsLogin)
{
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect(false);
    REQUIRE CHECK(client != nullptr);
    client->sendLine("console set global 0 recordername string before");
    REQUIRE CHECK(client->login());
    client->sendLine("console");
    client->sendLine("console set global 0 recordername string two  blanks");
    sync(*client);

    std::vector<servertest::ServerServicesFake::QueuedLine> const queued = serverServices.queued();
    REQUIRE CHECK_EQUAL(1u, queued.size());
    CHECK_EQUAL("set global 0 recordername string two  blanks", queued[0].line);
    CHECK(queued[0].user == user);
    CHECK(!queued[0].forceAdminMode);
}

TEST_FIXTURE(SessionFixture, SetDoutNeedsTheRightAndAnOutputInRange)
{
    dvrSharedObject<OutputDevice> const device(new OutputDevice);
    serverServices.addDevice("io", dvrSharedObject<dvrDevice>(device));
    serverServices.addDevice("plain", dvrSharedObject<dvrDevice>(new PlainDevice));
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);

    // Without the right nothing is written.
    client->sendLine("setdout io 1 1");
    sync(*client);
    CHECK_EQUAL("", device->takeWrites());

    dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, std::set<std::string>{"c_devadjust"});
    struct Case {
        char const* line;
        char const* writes;
    };
    Case const cases[] = {
        {"setdout io 1 5", "1=on"}, {"setdout io 0 0", "0=off"}, {"setdout io 2 1", ""},   {"setdout io -1 1", ""},
        {"setdout io 1 x", ""},     {"setdout io 1", ""},        {"setdout none 0 1", ""}, {"setdout plain 0 1", ""},
    };
    for (Case const& c : cases) {
        client->sendLine(c.line);
        sync(*client);
        CHECK_CASE_EQUAL(c.line, std::string(c.writes), device->takeWrites());
    }
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

TEST_FIXTURE(SessionFixture, SpeakAudioPlaysClipsWhoseLengthIsTheBase64Length)
{
    dvrSharedObject<CameraDevice> const camera(new CameraDevice);
    serverServices.addDevice("cam", dvrSharedObject<dvrDevice>(camera));
    serverServices.addDevice("plain", dvrSharedObject<dvrDevice>(new PlainDevice));
    ClipRecorder recorder;
    camera->m_audioClipSignal.connect(recorder);
    dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, std::set<std::string>{"c_live"});
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);

    {
        dvr::testing::LogCapture captured;
        // "AQID" decodes to the bytes 1 2 3; only the first four characters name the format.
        client->sendLine("speakaudio cam MLAW 4 AQID");
        client->sendLine("speakaudio cam ALAWx 4 AQID");
        // Not played, and not an error: an unknown format, a device that is no camera, an unknown
        // device.
        client->sendLine("speakaudio cam OPUS 4 AQID");
        client->sendLine("speakaudio plain MLAW 4 AQID");
        client->sendLine("speakaudio none MLAW 4 AQID");
        sync(*client);
        std::vector<std::string> const expected{"MLAW 3 8000 1", "ALAW 3 8000 1"};
        CHECK(recorder.clips() == expected);
        CHECK(!logged(captured, "Receiving binary data failed"));
    }
    // The decoded byte count in place of the text's length, and text that is not base64.
    for (char const* line : {"speakaudio cam MLAW 3 AQID", "speakaudio cam MLAW 4 A-ID"}) {
        dvr::testing::LogCapture captured;
        client->sendLine(line);
        sync(*client);
        CHECK_CASE(line, logged(captured, "Receiving binary data failed"));
    }
    CHECK_EQUAL(2u, recorder.clips().size());
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

TEST_FIXTURE(SessionFixture, SpeakAudioNeedsLiveVideoAndTheCamera)
{
    dvrSharedObject<CameraDevice> const open(new CameraDevice);
    dvrSharedObject<CameraDevice> const hidden(new CameraDevice);
    hidden->setLegacyName(dvr::US("hidden camera"));
    REQUIRE CHECK(open->getName() != hidden->getName());
    serverServices.addDevice("open", dvrSharedObject<dvrDevice>(open));
    serverServices.addDevice("hidden", dvrSharedObject<dvrDevice>(hidden));
    ClipRecorder openClips;
    ClipRecorder hiddenClips;
    open->m_audioClipSignal.connect(openClips);
    hidden->m_audioClipSignal.connect(hiddenClips);
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);

    struct Case {
        std::set<std::string> rights;
        char const* line;
        std::size_t openClips;
        std::size_t hiddenClips;
    };
    Case const cases[] = {
        {{}, "speakaudio open MLAW 4 AQID", 0, 0},                  // no right to live video
        {{"c_devadjust"}, "speakaudio open MLAW 4 AQID", 0, 0},     // another right
        {{"c_live"}, "speakaudio hidden MLAW 4 AQID", 0, 0},        // a camera the user may not see
        {{"c_live"}, "speakaudio open MLAW 4 AQID", 1, 0},
    };
    for (Case const& c : cases) {
        dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, c.rights,
                                                                   std::set<std::string>{hidden->getName().getUTF8()});
        client->sendLine(c.line);
        sync(*client);
        CHECK_CASE_EQUAL(c.line, c.openClips, openClips.clips().size());
        CHECK_CASE_EQUAL(c.line, c.hiddenClips, hiddenClips.clips().size());
    }
}

TEST_FIXTURE(SessionFixture, SwitchRolesNeedsTheRightsToAddDevicesAndCameras)
{
    dvr::ScopedDeviceServices const withoutCore(dvr::DeviceServices::standIn());
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);
    for (std::set<std::string> const& granted :
         {std::set<std::string>{}, std::set<std::string>{"c_devsetup"}, std::set<std::string>{"c_camsetup"},
          std::set<std::string>{"c_setup", "c_devadjust", "c_camadjust"}}) {
        dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, granted);
        client->sendLine("switchroles name=peer port=9200");
        sync(*client);
    }
    CHECK(serverServices.added().empty());
    CHECK_EQUAL(1u, server.connectionCount());
}

TEST_FIXTURE(SessionFixture, SwitchRolesHandsTheSocketToANewLinkDevice)
{
    dvr::ScopedDeviceServices const withoutCore(dvr::DeviceServices::standIn());
    dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, std::set<std::string>{"c_devsetup", "c_camsetup"});
    REQUIRE CHECK(start());
    std::unique_ptr<ProtocolClient> const client = connect();
    REQUIRE CHECK(client != nullptr);
    client->sendLine("switchroles name=peer%20one port=9200 sitenumber=x unknown=1 sernr");
    REQUIRE CHECK(eventually([this] { return !serverServices.added().empty(); }));
    // The server lets go of the connection, but the socket stays open for the new link.
    CHECK(eventually([this] { return server.connectionCount() == 0; }));
    // The new link speaks the client side over the socket at once: its handshake begins.
    CHECK_EQUAL("", client->readLine().value_or("none"));
    CHECK_EQUAL("request 1 -1 11", client->readLine().value_or("none"));
    CHECK_EQUAL("versioninfo", client->readBytes(11).value_or("none"));
    CHECK(!client->closed(std::chrono::milliseconds(300)));

    REQUIRE CHECK_EQUAL(1u, serverServices.added().size());
    dvrSharedObject<dvrDevice_client> const link = serverServices.added()[0].dynamicCast<dvrDevice_client>();
    REQUIRE CHECK(link.isValid());
    CHECK(link->getMode() == dvrDevice_client::Mode::AdHoc);
    CHECK(link->adHoc);
    CHECK(link->getConnectionState() == dvrConnection::State::Handshaking);
    dvrSettingSet const& settings = *link->getSettingSet();
    CHECK_EQUAL("peer one", settings.getS(dvr::US("name")).getUTF8());
    CHECK_EQUAL(9200, settings.getI(dvr::US("port")));
    CHECK_EQUAL(0, settings.getI(dvr::US("sitenumber")));
    CHECK_EQUAL(0, settings.getI(dvr::US("sernr")));
}

TEST_FIXTURE(SessionFixture, SwitchRolesBeforeLoginIsIgnored)
{
    dvr::ScopedDeviceServices const withoutCore(dvr::DeviceServices::standIn());
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.connected());
    client.sendLine("switchroles name=peer port=9200");
    client.sendLine("ping");
    CHECK_EQUAL(0u, client.readLine().value_or("none").find("100 pong "));
    CHECK(serverServices.added().empty());
    CHECK_EQUAL(1u, server.connectionCount());
}

TEST_FIXTURE(SessionFixture, SwitchRolesWithASettingThatDoesNotDecodeEndsTheConnection)
{
    dvr::ScopedDeviceServices const withoutCore(dvr::DeviceServices::standIn());
    dvr::Installed<dvr::CoreServices, RightsFake> const rights(user, std::set<std::string>{"c_devsetup", "c_camsetup"});
    REQUIRE CHECK(start());
    for (char const* line : {"switchroles name=%ZZ", "switchroles na%ZZme=peer"}) {
        std::unique_ptr<ProtocolClient> const client = connect();
        REQUIRE CHECK(client != nullptr);
        client->sendLine(line);
        CHECK_CASE(line, client->closed());
    }
    CHECK(serverServices.added().empty());
    // The connection threads read the rights installed in this body: they end before the rights go.
    server.deinit();
}

TEST_FIXTURE(ServerFixture, TheAccepterReportsToTheWatchdogWhileItRuns)
{
    REQUIRE CHECK(start());
    CHECK(eventually([this] { return serverServices.reports() >= 2; }));
    std::map<void*, std::string> const watched = serverServices.watched();
    REQUIRE CHECK_EQUAL(1u, watched.size());
    CHECK_EQUAL("20 s unknown", watched.begin()->second);
    server.deinit();
    CHECK(serverServices.watched().empty());
}

} // namespace
