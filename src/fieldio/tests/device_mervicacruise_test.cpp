// Tests of the fire-alarm panel device: the camera links read from and written to "cameralinks" (also
// by two threads at once), the register values by their 30001-based numbers and the news raised when
// they change, the configuration and camera map uploads, a panel's settings replayed after a save,
// and the poll of the linked fire status registers against pymodbus as the panel.
#include "fieldio/device_mervicacruise.h"

#include "core/tests/core_device_fixture.h"
#include "devices/camera.h"
#include "fieldio/tests/fieldio_fixture.h"
#include "fieldio/tests/python_peer.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/base64.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

// The using-declarations make the three store methods callable from the tests, which can then hand
// in register values and configurations directly, without a poll or a panel on the network.
class FedPanel : public dvrDevice_mervicacruise {
public:
    // dvrObject is a virtual base, so the most derived class has to construct it; the initializer
    // in the panel's own constructor is ignored here.
    FedPanel() : dvrObject(nullptr) {}
    using dvrDevice_mervicacruise::storeConfiguration;
    using dvrDevice_mervicacruise::storeConfigurationFailure;
    using dvrDevice_mervicacruise::storeRegisterValues;
};

// The codes of the panel's flag-10 news, in order; told on the poll's worker, read by the test.
class NewsLog : public dvrObserver {
public:
    // The log is a local of the test and dies before the fixture's panel. Detaching has to happen
    // here, while the members still exist, or a late notification would reach a destroyed object.
    ~NewsLog() override { detachNotifiers(); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        // Notifications without data, of another data type or with another flag are passed over; a
        // dynamic_cast of null gives null.
        if (auto const* const news = dynamic_cast<MervicaNotify const*>(data);
            news != nullptr && flag == DVR_NOTIFY_CHANGED) {
            std::lock_guard const lock(m_lock);
            m_codes.push_back(news->code);
        }
    }
    std::vector<int> codes() const
    {
        // Returns a copy made under the lock, as the worker may append while the test compares.
        std::lock_guard const lock(m_lock);
        return m_codes;
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_codes;
};

std::string base64(std::string const& text)
{
    return dvr::base64encode(text.data(), static_cast<unsigned>(text.size()));
}

// Two panel devices of unit 1 and one of unit 2: 12 at zone 1, device 1 with its fire status on 30011
// (and registers the poll never reads: another kind, a kind with a leading blank, another function),
// and 14 at zone 2, device 7 with its fire status on 30021.
std::string const configuration = "1;4;30011;FireUnit;12;;;;1;;;1;;SMOKE HEAT;loop 1;\n"
                                  "1;4;30012;DisableUnit+ FireUnit;12;;;;1;;;1;;SMOKE HEAT;;\n"
                                  "1;3;40013;FireUnit;12;;;;1;;;1;;SMOKE HEAT;;\n"
                                  "2;4;30031;FireUnit;13;;;;3;;;3;;ELSEWHERE;;\n"
                                  "1;4;30021;FireUnit;14;;;;7;;;2;;HEAT;stairs;\n";

// Keeps the order of the devices, so the comparisons also check in which order the panel lists
// them.
std::vector<int> panelIdsOf(std::vector<MervicaDevice> const& devices)
{
    std::vector<int> ids;
    for (MervicaDevice const& device : devices)
        ids.push_back(device.getDeviceId());
    return ids;
}

struct PanelFixture {
    // Copies the links into standard types that compare with a literal map, keyed by zone and then
    // device address.
    std::map<std::pair<int, int>, std::string> links() const
    {
        std::map<std::pair<int, int>, std::string> result;
        for (auto const& [pair, name] : panel.getCameraLinks())
            result[pair] = name.getUTF8();
        return result;
    }
    // Writes the setting text itself, past linkCamera, so malformed texts can be tried too.
    void setLinks(char const* text)
    {
        panel.getSettingSet()->setSn(dvr::US("cameralinks"), dvr::UString::fromUTF8(text));
    }

    // The order of the members matters: the scheduler and the installed fakes come before the
    // panel, so they exist when it is built and are removed only after it is destroyed.
    fieldio_test::Scheduler scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
    dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> const services;
    FedPanel panel;
};

} // namespace

SUITE(MervicacruiseDevice)
{
    TEST_FIXTURE(PanelFixture, TheLinksAreReadByZoneAndDeviceAddress)
    {
        CHECK_EQUAL("mervicacruise", panel.getType().getUTF8());
        CHECK(links().empty());
        // Keys that are not two numbers are left out; of "03,12" and "3,12" the later in text order counts.
        setLinks("03%2c12=first 1%2c2=[gate][attic] 3%2c12=second x%2c1=bad 4=bad 1%2c2%2c3=bad 5%2c6");
        // %2c is the comma inside a key. "03,12" and "3,12" both read as zone 3, device 12, and
        // since '0' sorts before '3' the second one wins. Of the list [gate][attic] the first
        // entry counts, and 5,6 has no value and gives no link.
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{1, 2}, "gate"}, {{3, 12}, "second"}}));
        // A text that stops reading keeps the links read before the fault.
        setLinks("1%2c1=gate 2%2c2=[x");
        // The unclosed bracket ends the reading, but 1,1 came before it and stays.
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{1, 1}, "gate"}}));
    }

    TEST_FIXTURE(PanelFixture, ALinkIsReplacedOrRemovedAndOtherThreadsLinksAreKept)
    {
        panel.linkCamera(3, 12, dvr::US("gate"));
        // Negative zones are accepted and kept as they are.
        panel.linkCamera(-1, 4, dvr::US("attic"));
        panel.linkCamera(3, 12, dvr::US("yard"));
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{-1, 4}, "attic"}, {{3, 12}, "yard"}}));
        panel.linkCamera(-1, 4, dvr::UString());
        // Removing a link that does not exist leaves the others untouched.
        panel.linkCamera(8, 8, dvr::UString());
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{3, 12}, "yard"}}));

        // The two threads use different zones, so no pair is written twice and no link may be
        // missing. Each call reads, changes and rewrites the one setting text, so two calls that
        // overlapped unguarded would lose links.
        constexpr int perThread = 40;
        auto linkMany = [this](int zone) {
            for (int device = 0; device < perThread; ++device)
                panel.linkCamera(zone, device, dvr::US("gate"));
        };
        std::thread first(linkMany, 100);
        std::thread second(linkMany, 200);
        first.join();
        second.join();
        // Twice 40 new links and the one left from above make 81.
        CHECK_EQUAL(static_cast<std::size_t>(2 * perThread + 1), links().size());
    }

    TEST_FIXTURE(PanelFixture, RegisterValuesAreKeptByNumberAndTheirChangesAreTold)
    {
        NewsLog news;
        panel.addObserver(&news, DVR_NOTIFY_CHANGED);
        CHECK(!panel.getLatestRegisterValue(30001));
        // Numbers start at 30001, so 30000 is ignored. The two values stored by this call raise a
        // single piece of news.
        panel.storeRegisterValues({{30001, 7}, {32400, 0x0002}, {30000, 5}});
        CHECK(panel.getLatestRegisterValue(30001) == std::optional<std::uint16_t>(7));
        CHECK(panel.getLatestRegisterValue(32400) == std::optional<std::uint16_t>(0x0002));
        CHECK(!panel.getLatestRegisterValue(30000));
        // The same values again change nothing; a failed read drops the value.
        panel.storeRegisterValues({{30001, 7}});
        // Only 30001 held a value, so dropping it is the one change here; 39999 was never held.
        // The log therefore ends with two entries: the first store and this drop.
        panel.storeRegisterValues({{30001, std::nullopt}, {39999, std::nullopt}});
        CHECK(!panel.getLatestRegisterValue(30001));
        panel.storeRegisterValues({{39999, std::nullopt}});
        CHECK((news.codes() == std::vector<int>{MervicaNotify::RegistersChanged, MervicaNotify::RegistersChanged}));

        // Two records of the same device form one MervicaDevice, so the three records below count
        // as two devices.
        MervicaDevice twelve;
        twelve.m_data.resize(2);
        twelve.m_data[0].device_id = 12;
        twelve.m_data[1].device_id = 12;
        MervicaDevice thirteen;
        thirteen.m_data.resize(1);
        thirteen.m_data[0].device_id = 13;
        panel.storeConfiguration({twelve, thirteen});
        CHECK_EQUAL(2u, panel.getAllDevices().size());
        CHECK(panel.getDeviceByDeviceId(13) == thirteen);
        CHECK(!panel.getDeviceByDeviceId(14));
        // A failed read also discards the configuration loaded before; stale devices are not kept.
        panel.storeConfigurationFailure();
        CHECK(panel.getAllDevices().empty() && !panel.getDeviceByDeviceId(12));
        CHECK((news.codes() == std::vector<int>{MervicaNotify::RegistersChanged, MervicaNotify::RegistersChanged,
                                                MervicaNotify::ConfigurationRead, MervicaNotify::ConfigurationFailed}));
    }

    TEST_FIXTURE(PanelFixture, AnUploadedConfigurationIsLoadedForTheUnit)
    {
        NewsLog news;
        panel.addObserver(&news, DVR_NOTIFY_CHANGED);
        dvr::UString const name = panel.getName();
        // Setting "readconfig" loads the file at once, within the command. Device 13 belongs to
        // unit 2 and is left out.
        panel.handleCommand(fieldio_test::setLine(name, "readconfig", base64(configuration), true));
        CHECK((panelIdsOf(panel.getAllDevices()) == std::vector<int>{12, 14}));
        // Three lines of the file name this device, but "DisableUnit+ FireUnit" is split at the
        // plus sign into two records, which makes four. The second part keeps its leading blank.
        REQUIRE CHECK_EQUAL(4u, panel.getDataByZoneAndDevice(1, 1).size());
        CHECK_EQUAL(30021, panel.getDataByZoneAndDevice(2, 7).at(0).modbus_register);
        // The order is zone, then device address, the reverse of their order in the file; swapped
        // numbers find nothing.
        CHECK(panel.getDataByZoneAndDevice(7, 2).empty());
        // Another unit: only its records.
        panel.handleCommand(fieldio_test::setLine(name, "unitid", "2"));
        // Changing the unit reads the stored file again; no new upload is needed.
        CHECK((panelIdsOf(panel.getAllDevices()) == std::vector<int>{13}));
        // Back to unit 1, so that devices are loaded before the bad file arrives and the empty
        // list after it is a result of the rejection.
        panel.handleCommand(fieldio_test::setLine(name, "unitid", "1"));

        // A rejected file leaves no device and is emptied, so it is not saved.
        std::size_t const before = news.codes().size();
        // The record pairs function 4 with register 40001, while the accepted ones pair 4 with
        // numbers from 30001 up and 3 with 40013.
        panel.handleCommand(
            fieldio_test::setLine(name, "readconfig", base64("1;4;40001;FireUnit;7;;;;2;;;3;;x;y;"), true));
        CHECK(panel.getAllDevices().empty());
        CHECK(panel.getSettingSet()->getS(dvr::US("readconfig")).empty());
        std::vector<int> const rejected = news.codes();
        CHECK(std::count(rejected.begin() + static_cast<std::ptrdiff_t>(before), rejected.end(),
                         MervicaNotify::ConfigurationFailed) == 1);
        // Text that is not base64 reads as an empty configuration and stays.
        panel.handleCommand(fieldio_test::setLine(name, "readconfig", "not base64!", true));
        CHECK(panel.getAllDevices().empty());
        CHECK_EQUAL("not base64!", panel.getSettingSet()->getS(dvr::US("readconfig")).getUTF8());
        CHECK_EQUAL(static_cast<int>(MervicaNotify::ConfigurationRead), news.codes().back());
        panel.removeObserver(&news, DVR_NOTIFY_CHANGED);
    }

    TEST_FIXTURE(PanelFixture, TheLinkedFireStatusRegistersArePolledAndAChangeQueuesAnEvent)
    {
        fieldio_test::PythonPeer unit("modbus_unit.py");
        REQUIRE CHECK(unit.port() > 0);
        NewsLog news;
        panel.addObserver(&news, DVR_NOTIFY_CHANGED);
        dvr::UString const name = panel.getName();
        panel.handleCommand(fieldio_test::setLine(name, "readconfig", base64(configuration), true));
        // Only this pair is linked, which leaves 30011 as the one register to poll.
        panel.linkCamera(1, 1, dvr::US("gate"));
        // The peer counts from 0 while the panel's numbers start at 30001: 10 is 30011, 11 is
        // 30012 and 20 is 30021.
        CHECK_EQUAL("ok", unit.ask("ir 10 0"));
        CHECK_EQUAL("ok", unit.ask("ir 11 5"));
        CHECK_EQUAL("ok", unit.ask("ir 20 5"));
        panel.handleCommand(fieldio_test::setLine(name, "port", std::to_string(unit.port())));
        panel.handleCommand(fieldio_test::setLine(name, "host", "127.0.0.1", true));
        // The polling starts here, so the host, port, configuration and link are set beforehand.
        panel.init();
        auto const value = [this](int number) { return panel.getLatestRegisterValue(number); };
        auto const lines = [this] { return services.lines(); };

        // The first value read is the baseline only.
        CHECK(eventually([&] { return value(30011) == std::optional<std::uint16_t>(0); }));
        CHECK(lines().empty());
        // Not "FireUnit" exactly, or another function, or not linked: never read.
        CHECK(!value(30012) && !value(40013) && !value(30021));

        CHECK_EQUAL("ok", unit.ask("ir 10 2"));
        CHECK(eventually([&] { return value(30011) == std::optional<std::uint16_t>(2); }));
        // The queue is read without waiting, so this relies on the poll queueing the event no
        // later than the new value becomes readable.
        REQUIRE CHECK_EQUAL(1u, lines().size());
        // The text joins the description from the configuration, "SMOKE HEAT", with the phrase for
        // the value 2, "Fire Smoke". The camera is the one linked to zone 1, device 1.
        CHECK_EQUAL("event media gate motion ff0000 1 1: SMOKE HEAT\nFire Smoke", lines()[0]);
        // A new value whose low byte is zero is stored without an event.
        CHECK_EQUAL("ok", unit.ask("ir 10 256"));
        CHECK(eventually([&] { return value(30011) == std::optional<std::uint16_t>(256); }));
        CHECK_EQUAL(1u, lines().size());

        // A failed read drops the value; the next good read is a baseline again.
        CHECK_EQUAL("stopped", unit.ask("stop"));
        CHECK(eventually([&] { return !value(30011); }));
        // Written while the unit is stopped, so 4 is the first value read after the restart. Its
        // low byte is not zero, and still no event may follow, because the dropped value left
        // nothing to compare with.
        CHECK_EQUAL("ok", unit.ask("ir 10 4"));
        CHECK_EQUAL("started", unit.ask("start"));
        CHECK(eventually([&] { return value(30011) == std::optional<std::uint16_t>(4); }));
        CHECK_EQUAL(1u, lines().size());
        std::vector<int> const codes = news.codes();
        // The register changed five times: 0, 2, 256, dropped and 4. Asking for four holds even if
        // the news of the last one has not been told yet.
        CHECK(std::count(codes.begin(), codes.end(), MervicaNotify::RegistersChanged) >= 4);
        // The poll is stopped before the observer is removed and the peer goes away at the end of
        // the test.
        panel.deinit();
        panel.removeObserver(&news, DVR_NOTIFY_CHANGED);
    }
}

namespace {

// Real cameras in a core, as the camera map is resolved against their names and labels. Gate has a
// label of its own, while attic and yard share "Twin".
struct CorePanelFixture : device_fixture::CoreFixture {
    CorePanelFixture()
    {
        // makeDevice can only build types listed here, so the panel's type is added before any
        // panel is made.
        deviceTypes.push_back(*getDeviceType(dvr::US("mervicacruise")));
        board = makeDevice("board");
        gate = makeCamera(board, 0, "f47ac10b-58cc-4372-a567-0e02b2c3d479");
        attic = makeCamera(board, 1, "0b6e2b5c-1d4a-4f7e-9a57-3c2b1a0f9e8d");
        yard = makeCamera(board, 2, "7c9e6679-7425-40de-944b-e07fc1f90ae7");
        // The "name" setting supplies the label; the camera's own name stays the identifier given
        // to makeCamera, and it is that name which the links store.
        gate->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        attic->getSettingSet()->setSn(dvr::US("name"), dvr::US("Twin"));
        yard->getSettingSet()->setSn(dvr::US("name"), dvr::US("Twin"));
    }
    dvrSharedObject<dvrDevice_mervicacruise> makePanel()
    {
        // The cast gives an empty pointer if another type was built, which is why the tests
        // require the panel first.
        return makeDevice("mervicacruise").dynamicCast<dvrDevice_mervicacruise>();
    }

    dvrSharedObject<dvrDevice> board;
    dvrSharedObject<dvrCamera> gate;
    dvrSharedObject<dvrCamera> attic;
    dvrSharedObject<dvrCamera> yard;
};

} // namespace

SUITE(MervicacruiseDeviceInTheCore)
{
    TEST_FIXTURE(CorePanelFixture, ACameraMapLinksByNameOrByASingleLabel)
    {
        dvrSharedObject<dvrDevice_mervicacruise> const panel = makePanel();
        REQUIRE CHECK(panel);
        // A link made before the upload; the map adds to the links and does not replace them.
        panel->linkCamera(9, 9, dvr::US("kept"));
        // A line holds zone, device address, camera name and label, each ended by a semicolon
        // except that the label may end with the line. The name may be empty if the label fits
        // exactly one camera.
        std::string const map = "3;12;;" + gate->getLabel().getUTF8() +
                                "\r\n" // by its single label
                                "4;1;;" +
                                attic->getLabel().getUTF8() +
                                "\n" // two cameras have it
                                "5;1;" +
                                yard->getName().getUTF8() +
                                ";\n" // by name, empty label
                                "6;1;nosuchcamera;\n"
                                "7;1;" +
                                yard->getName().getUTF8() +
                                "\n" // three fields
                                "x;1;" +
                                yard->getName().getUTF8() + ";\n";
        // The map only tests what it claims to if one label is unique and the other is shared.
        REQUIRE CHECK(gate->getLabel() != attic->getLabel() && attic->getLabel() == yard->getLabel());
        panel->getSettingSet()->setS(dvr::US("readcameramap"), dvr::UString::fromUTF8(base64(map)));
        std::map<std::pair<int, int>, std::string> links;
        for (auto const& [pair, camera] : panel->getCameraLinks())
            links[pair] = camera.getUTF8();
        CHECK((links == std::map<std::pair<int, int>, std::string>{{{3, 12}, gate->getName().getUTF8()},
                                                                   {{5, 1}, yard->getName().getUTF8()},
                                                                   {{9, 9}, "kept"}}));
        // The map is used up once applied and is not saved; the result lives on in "cameralinks".
        CHECK(panel->getSettingSet()->getS(dvr::US("readcameramap")).empty());
        CHECK(panel->getLinkedCamera(3, 12) == gate->getName());
        CHECK(!panel->getLinkedCamera(4, 1));
    }

    TEST_FIXTURE(CorePanelFixture, APanelsSettingsSurviveASave)
    {
        dvrSharedObject<dvrDevice_mervicacruise> const panel = makePanel();
        REQUIRE CHECK(panel);
        dvrSettingSet& settings = *panel->getSettingSet();
        settings.setS(dvr::US("host"), dvr::US("192.0.2.7"));
        settings.setI(dvr::US("unitid"), 1);
        // Unlike the camera map, an accepted configuration stays in its setting, so a saved panel
        // can load it again.
        settings.setS(dvr::US("readconfig"), dvr::UString::fromUTF8(base64(configuration)));
        settings.setS(dvr::US("notifycolor"), dvr::US("00ff00"));
        panel->linkCamera(1, 1, gate->getName());

        dvrSharedObject<dvrDevice_mervicacruise> const again = makePanel();
        // Each line is taken by value because its device name is rewritten below.
        for (dvrCommand line : settings.collectSettings()) {
            // These two identify the first panel; replayed, they would give two devices the same
            // identity.
            if (line.param[2] == dvr::US("uuid") || line.param[2] == dvr::US("ID"))
                continue;
            // A command names its device in param[1] and the setting in param[2], so the saved
            // lines have to be addressed to the new panel.
            line.param[1] = again->getName();
            again->handleCommand(line);
        }
        dvrSettingSet const& replayed = *again->getSettingSet();
        for (char const* name : {"host", "unitid", "readconfig", "notifycolor", "cameralinks", "errorrecovery"})
            CHECK_CASE_EQUAL(name, settings.getS(dvr::UString::fromASCII(name)).getUTF8(),
                             replayed.getS(dvr::UString::fromASCII(name)).getUTF8());
        // The replay does more than copy texts: the configuration has been parsed for unit 1 and
        // the link is found again.
        CHECK((panelIdsOf(again->getAllDevices()) == std::vector<int>{12, 14}));
        CHECK(again->getLinkedCamera(1, 1) == gate->getName());
        CHECK_EQUAL(0, replayed.getI(dvr::US("inputcount")));
        CHECK(dvrDevice_mervicacruise::getDescription(dvr::US("FireUnit"), 2) == dvr::US("Fire Smoke"));
    }
}
