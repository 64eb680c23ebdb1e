// Tests of the digital I/O and settings requests on a loopback connection: the I/O device list and
// its right, the input observer's first answer and change reports, and the settings observer's first
// answer, its change reports and the secrets it never sends.
#include "server/io_requests.h"
#include "server/settings_observer.h"
#include "server/tests/repeat_checks.h"
#include "server/tests/request_fixture.h"

#include "devices/camera.h"
#include "devices/camera_settings.h"
#include "devices/counter.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/tests/device_services_fake.h"
#include "devices/digital_io.h"
#include "objects/setting.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

using servertest::nextNonEmpty;
using servertest::nextOf;
using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace observe_request_test {

// A board whose inputs the test sets; each change is announced as the polling of real hardware does.
class IoBoard : public dvrDevice, public dvr::DigitalIO {
public:
    // The count of inputs must stay within the eight entries of m_states, because readDIOInput
    // checks an index against m_inputs alone.
    IoBoard(char const* name, char const* label, unsigned inputs, unsigned outputs)
        : dvrObject(nullptr), dvrDevice(nullptr), m_inputs(inputs), m_outputs(outputs)
    {
        setLegacyName(dvr::UString::fromUTF8(name));
        dvrSettingSet& settings = *getSettingSet();
        // The setting is added only when the base classes have not already brought one. The label
        // goes into it, while the legacy name is what requests use: "board" finds the device,
        // "Door panel" is only shown.
        if (!settings.has(dvr::US("name")))
            settings.addHidden(dvr::US("name"), DVR_VALUE_STRING);
        settings.setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
    }
    dvr::UString getType() const override { return dvr::US("ioboard"); }
    unsigned numDIOInputs() const override { return m_inputs; }
    unsigned numDIOOutputs() const override { return m_outputs; }
    void writeDIOOutput(unsigned, bool) override {}
    // The range check comes first, so an index past the inputs reads as off without touching the
    // array.
    bool readDIOInput(unsigned index) override { return index < m_inputs && m_states[index].load(); }

    // Sets the input without telling anyone (as between two polls).
    void setQuietly(unsigned index, bool on) { m_states[index] = on; }
    // The state is stored before the notification, so whoever reads the inputs in answer to it
    // finds the new value.
    void setInput(unsigned index, bool on)
    {
        m_states[index] = on;
        notify(DVR_NOTIFY_CHANGED);
    }

private:
    unsigned const m_inputs;
    unsigned const m_outputs;
    // Atomic because the test thread sets the states while the running server reads them. The
    // empty braces start every input as off.
    std::array<std::atomic<bool>, 8> m_states{};
};

// A camera without device, with a login for its stream.
class SettingsCamera : public dvrCamera {
public:
    SettingsCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setLegacyName(dvr::US("door camera"));
        dvrSettingSet& settings = *getSettingSet();
        if (settings.getNum(dvr::US("client")) < 0)
            settings.addHidden(dvr::US("client"), DVR_VALUE_INT);
        // The password is added without a flag and the token with DVR_SETTING_SECRET. The camera
        // test expects both to be withheld, so each stands for a different way of being recognised
        // as secret.
        settings.addHidden(dvr::US("password"), DVR_VALUE_STRING);
        settings.setSn(dvr::US("password"), dvr::US("cam-pass-1"));
        settings.addHidden(dvr::US("token"), DVR_VALUE_STRING, DVR_SETTING_SECRET);
        settings.setSn(dvr::US("token"), dvr::US("cam-token-2"));
    }
    // Called here, while the object is still a whole SettingsCamera and its overrides are in
    // force, rather than from a base destructor.
    ~SettingsCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }
};

// Three boards cover the cases of the device list: inputs and outputs (3 and 2), neither, and
// outputs only (0 and 4). The settings cover plain values beside values that must be held back.
struct ObserveFixture : RequestFixture {
    ObserveFixture()
    {
        environment.devices.push_back(dvrSharedObject<dvrObject>(board));
        environment.devices.push_back(dvrSharedObject<dvrObject>(silent));
        environment.devices.push_back(dvrSharedObject<dvrObject>(spare));
        // Only this board can be found by name through the server's services; the other two appear
        // in the device list alone.
        serverServices.addDevice("board", board);
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
        // The board is listed beside the counter, so "observesettings board" in the last test
        // names an object that exists and must still answer empty.
        objects.listed = {dvrSharedObject<dvrObject>(counter), dvrSharedObject<dvrObject>(board)};
        dvrSettingSet& globals = environment.globals;
        globals.addHidden(dvr::US("sitename"), DVR_VALUE_STRING);
        globals.setSn(dvr::US("sitename"), dvr::US("Depot"));
        // One setting for each flag, password and secret, so that the observer is checked against
        // both.
        globals.addHidden(dvr::US("mailpassword"), DVR_VALUE_STRING, DVR_SETTING_PASSWORD);
        globals.setSn(dvr::US("mailpassword"), dvr::US("mail-secret"));
        globals.addHidden(dvr::US("apitoken"), DVR_VALUE_STRING, DVR_SETTING_SECRET);
        globals.setSn(dvr::US("apitoken"), dvr::US("api-secret"));
    }
    // The members of this fixture are destroyed before its base, so the server is stopped first,
    // while the boards, the camera and the installed services still exist. The lists are then
    // emptied so that the environment in the base does not hold the objects beyond the services
    // declared here.
    ~ObserveFixture()
    {
        server.deinit();
        environment.devices.clear();
        environment.cameras.clear();
        objects.listed.clear();
    }

    // The answer to a request sent once (answers of repeated requests meanwhile are passed over).
    static std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text)
    {
        // A period of -1 asks for a single answer; the observers in these tests pass 20 and keep
        // answering.
        client.request(id, -1, text);
        // Ends at the answer with this id or when no answer comes. Replies with other ids are
        // lost, so a change report that a test still wants must be read before calling this.
        for (;;) {
            std::optional<Response> const response = client.readResponse();
            if (!response)
                return "<no answer>";
            if (response->id == id)
                return response->payload;
        }
    }

    // Declared before the devices and the camera, so the services are installed when those are
    // built and are removed only after they are gone.
    dvr::Installed<dvr::CameraSettings, devices_fixture::GlobalSettings> cameraSettings;
    dvr::Installed<dvr::DeviceServices, devices_fixture::ListedObjects> objects;
    dvrSharedObject<IoBoard> board{new IoBoard("board", "Door panel", 3, 2)};
    dvrSharedObject<IoBoard> silent{new IoBoard("silent", "Nothing wired", 0, 0)};
    dvrSharedObject<IoBoard> spare{new IoBoard("spare", "Spare", 0, 4)};
    dvrSharedObject<SettingsCamera> camera{new SettingsCamera};
    dvrSharedObject<dvrCounter> counter{new dvrCounter};
};

// The records of a settings reply, in order, as "name=type:value"; "<malformed>" when the reply does
// not end with a whole record.
std::vector<std::string> settingRecords(std::string const& reply)
{
    // Each field ends with a NUL and three fields make a record: "sitename", "string", "Depot"
    // become "sitename=string:Depot". An empty reply gives no records and is not malformed.
    std::vector<std::string> fields;
    std::size_t position = 0;
    while (position < reply.size()) {
        std::size_t const end = reply.find('\0', position);
        // Text left over after the last NUL means that a field was cut off.
        if (end == std::string::npos)
            return {"<malformed>"};
        fields.push_back(reply.substr(position, end - position));
        position = end + 1;
    }
    if (fields.size() % 3 != 0)
        return {"<malformed>"};
    std::vector<std::string> records;
    for (std::size_t i = 0; i < fields.size(); i += 3)
        records.push_back(fields[i] + "=" + fields[i + 1] + ":" + fields[i + 2]);
    return records;
}

// Matches the whole record, so a wrong type or value counts as missing.
bool holds(std::vector<std::string> const& records, std::string const& record)
{
    return std::find(records.begin(), records.end(), record) != records.end();
}

// The compared length includes the "=", so "token" does not match a setting whose name merely
// begins with it. An empty or malformed reply mentions nothing either, which is why the tests pair
// this with a check that an expected record is there.
bool mentions(std::vector<std::string> const& records, std::string const& name)
{
    for (std::string const& record : records)
        if (record.compare(0, name.size() + 1, name + "=") == 0)
            return true;
    return false;
}

TEST_FIXTURE(ObserveFixture, TheDeviceListShowsOnlyDevicesWithInputsOrOutputs)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    struct Case {
        char const* text;
        char const* expected;
    };
    // The expected texts leave out "silent" and keep the order in which the fixture added the
    // boards. The last case shows that a value of 0 gives the same short form as leaving the word
    // out.
    Case const cases[] = {
        {"listdiodevices", "board 3 2\r\nspare 0 4"},
        {"listdiodevices includedeviceinfo=1",
         "devicelabel=Door%20panel devicename=board inputcount=3 outputcount=2\r\n"
         "devicelabel=Spare devicename=spare inputcount=0 outputcount=4"},
        {"listdiodevices includedeviceinfo=0", "board 3 2\r\nspare 0 4"},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases)
        CHECK_CASE(c.text, std::string(c.expected) == ask(client, id++, c.text));
}

TEST_FIXTURE(ObserveFixture, WithoutTheDeviceRightTheIoRequestsAnswerEmpty)
{
    board->setQuietly(1, true);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logInAs(client, plain));
    CHECK_EQUAL("", ask(client, 2, "listdiodevices"));

    // The request is left running through the refusal; the same id must deliver the states once
    // the right is granted, without being sent again.
    client.request(3, 20, "observedin board");
    CHECK(servertest::answersOnlyEmpty(client, 3));
    // The first states wait for a run with the right.
    rights.grant("c_devadjust");
    CHECK_EQUAL("0 0\r\n1 1\r\n2 0\r\n", nextNonEmpty(client, 3));
    CHECK_EQUAL("board 3 2\r\nspare 0 4", ask(client, 4, "listdiodevices"));
}

TEST_FIXTURE(ObserveFixture, TheInputObserverSendsTheFirstStatesThenTheChanges)
{
    // Set before the server starts, so the first answer has to read the board's state rather than
    // wait for an announcement.
    board->setQuietly(1, true);
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(3, 20, "observedin board");
    std::optional<Response> const answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL("0 0\r\n1 1\r\n2 0\r\n", answer->payload);
    CHECK(servertest::answersOnlyEmpty(client, 3));

    // The first announcement reports every input, later ones only what changed.
    board->setInput(2, true);
    CHECK_EQUAL("0 0\r\n1 1\r\n2 1\r\n", nextNonEmpty(client, 3));
    // Input 2 is still on but was already reported, so only the line for input 0 is expected.
    board->setInput(0, true);
    CHECK_EQUAL("0 1\r\n", nextNonEmpty(client, 3));

    client.request(4, 20, "observedin nosuchboard");
    CHECK(servertest::answersOnlyEmpty(client, 4));
}

TEST_FIXTURE(ObserveFixture, TheGlobalSettingsObserverSendsEverythingOnceThenTheChanges)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    client.request(5, 20, "observesettings global");
    std::optional<Response> answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    std::vector<std::string> const first = settingRecords(answer->payload);
    // The records are sorted as whole texts, which here comes down to the order of the setting
    // names.
    CHECK(std::is_sorted(first.begin(), first.end()));
    CHECK(holds(first, "sitename=string:Depot"));
    CHECK(holds(first, "dualauth_limitperiod=int:5"));
    CHECK(!mentions(first, "mailpassword"));
    CHECK(!mentions(first, "apitoken"));

    // Without a change the full list must not come again; this also passes over the idle replies
    // before the changes below.
    CHECK(servertest::answersOnlyEmpty(client, 5));

    // A secret's change is never reported; the integer change after it is the only record.
    environment.globals.setSn(dvr::US("apitoken"), dvr::US("api-secret-2"));
    environment.globals.setIn(dvr::US("dualauth_limitperiod"), 9);
    std::vector<std::string> const expected = {"dualauth_limitperiod=int:9"};
    std::vector<std::string> const changed = settingRecords(nextNonEmpty(client, 5));
    CHECK(expected == changed);
    // The comparison above only tells that the lists differ; this loop prints the record that does
    // not belong.
    for (std::string const& record : changed)
        CHECK_EQUAL("dualauth_limitperiod=int:9", record);
    environment.globals.setSn(dvr::US("sitename"), dvr::US("Gate"));
    // The length is given because the text holds NULs, at which a plain literal would end: 8 + 6 +
    // 4 characters and three NULs make 21.
    CHECK_EQUAL(std::string("sitename\0string\0Gate\0", 21), nextNonEmpty(client, 5));
}

TEST_FIXTURE(ObserveFixture, TheCameraSettingsObserverFollowsTheListedCameraWithoutItsSecrets)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(logIn(client, "alice", "s3cret"));
    CHECK(ask(client, 2, "listcameras").compare(0, 3, "1\r\n") == 0);

    client.request(6, 20, "observesettings camera 0");
    std::optional<Response> answer = client.readResponse();
    REQUIRE CHECK(answer.has_value());
    std::vector<std::string> const first = settingRecords(answer->payload);
    CHECK(holds(first, "client=int:0"));
    CHECK(!mentions(first, "password"));
    CHECK(!mentions(first, "token"));
    // Writing the value it already has must not be reported, nor may the two secrets after it.
    // Only the change to 2 is left for the next reply that is not empty.
    camera->getSettingSet()->setIn(dvr::US("client"), 0);
    camera->getSettingSet()->setSn(dvr::US("token"), dvr::US("cam-token-3"));
    camera->getSettingSet()->setSn(dvr::US("password"), dvr::US("cam-pass-4"));
    camera->getSettingSet()->setIn(dvr::US("client"), 2);
    // The literal is split before the 2 because "\02" would be read as one octal escape. The
    // length is 6 + 3 + 1 characters and three NULs.
    CHECK_EQUAL(std::string("client\0int\0" "2\0", 13), nextNonEmpty(client, 6));

    // A counter is followed by its id.
    client.request(7, 20, "observesettings " + counter->getName().getUTF8());
    // Request 6 is still repeating on this connection, so the reply is picked by its id instead of
    // taking the next one to arrive.
    answer = nextOf(client, 7);
    REQUIRE CHECK(answer.has_value());
    CHECK(holds(settingRecords(answer->payload), "count=int:0"));
    counter->getSettingSet()->setSn(dvr::US("name"), dvr::US("Visitors"));
    CHECK_EQUAL(std::string("name\0string\0Visitors\0", 21), nextNonEmpty(client, 7));

    // Targets that name nothing answer empty replies.
    char const* const unknown[] = {"observesettings camera 99", "observesettings camera x",
                                   "observesettings nosuchobject", "observesettings board"};
    // Ids from 20 on stay clear of requests 6 and 7, which are still running.
    std::uint32_t id = 20;
    for (char const* text : unknown) {
        client.request(id, 20, text);
        CHECK_CASE(text, servertest::answersOnlyEmpty(client, id));
        // Ends the repeating request, so that its empty replies do not pile up among those of the
        // next case.
        client.sendLine("delrequest " + std::to_string(id));
        ++id;
    }
}

} // namespace
