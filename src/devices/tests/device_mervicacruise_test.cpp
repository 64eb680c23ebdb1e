// Tests of the fire-alarm panel device's own state: the camera links read from and written to
// "cameralinks" (also by two threads at once), the register values by their 30001-based numbers and
// the news raised when they change, and the register kinds that have a text.
#include "devices/device_mervicacruise.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/observer.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class FedPanel : public dvrDevice_mervicacruise {
public:
    FedPanel() : dvrObject(nullptr), dvrDevice_mervicacruise(nullptr) {}
    using dvrDevice_mervicacruise::storeConfiguration;
    using dvrDevice_mervicacruise::storeConfigurationFailure;
    using dvrDevice_mervicacruise::storeRegisterValues;
};

// The codes of the panel's flag-10 news, in order.
class NewsLog : public dvrObserver {
public:
    ~NewsLog() override { detachNotifiers(); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (auto const* const news = dynamic_cast<MervicaNotify const*>(data);
            news != nullptr && flag == DVR_NOTIFY_CHANGED)
            codes.push_back(news->code);
    }
    std::vector<int> codes;
};

struct PanelFixture {
    std::map<std::pair<int, int>, std::string> links() const
    {
        std::map<std::pair<int, int>, std::string> result;
        for (auto const& [pair, name] : panel.getCameraLinks())
            result[pair] = name.getUTF8();
        return result;
    }
    void setLinks(char const* text)
    {
        panel.getSettingSet()->setSn(dvr::US("cameralinks"), dvr::UString::fromUTF8(text));
    }

    objects_fixture::WithoutCore const withoutCore;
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
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{1, 2}, "gate"}, {{3, 12}, "second"}}));
        // A text that stops reading keeps the links read before the fault.
        setLinks("1%2c1=gate 2%2c2=[x");
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{1, 1}, "gate"}}));
    }

    TEST_FIXTURE(PanelFixture, ALinkIsReplacedOrRemovedAndOtherThreadsLinksAreKept)
    {
        panel.linkCamera(3, 12, dvr::US("gate"));
        panel.linkCamera(-1, 4, dvr::US("attic"));
        panel.linkCamera(3, 12, dvr::US("yard"));
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{-1, 4}, "attic"}, {{3, 12}, "yard"}}));
        panel.linkCamera(-1, 4, dvr::UString());
        panel.linkCamera(8, 8, dvr::UString());
        CHECK((links() == std::map<std::pair<int, int>, std::string>{{{3, 12}, "yard"}}));

        constexpr int perThread = 40;
        auto linkMany = [this](int zone) {
            for (int device = 0; device < perThread; ++device)
                panel.linkCamera(zone, device, dvr::US("gate"));
        };
        std::thread first(linkMany, 100);
        std::thread second(linkMany, 200);
        first.join();
        second.join();
        CHECK_EQUAL(static_cast<std::size_t>(2 * perThread + 1), links().size());
    }

    TEST_FIXTURE(PanelFixture, RegisterValuesAreKeptByNumberAndTheirChangesAreTold)
    {
        NewsLog news;
        panel.addObserver(&news, DVR_NOTIFY_CHANGED);
        CHECK(!panel.getLatestRegisterValue(30001));
        panel.storeRegisterValues({{30001, 7}, {32400, 0x0002}, {30000, 5}});
        CHECK(panel.getLatestRegisterValue(30001) == std::optional<std::uint16_t>(7));
        CHECK(panel.getLatestRegisterValue(32400) == std::optional<std::uint16_t>(0x0002));
        CHECK(!panel.getLatestRegisterValue(30000));
        // The same values again change nothing; a failed read drops the value.
        panel.storeRegisterValues({{30001, 7}});
        panel.storeRegisterValues({{30001, std::nullopt}, {39999, std::nullopt}});
        CHECK(!panel.getLatestRegisterValue(30001));
        panel.storeRegisterValues({{39999, std::nullopt}});
        CHECK((news.codes == std::vector<int>{MervicaNotify::RegistersChanged, MervicaNotify::RegistersChanged}));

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
        panel.storeConfigurationFailure();
        CHECK(panel.getAllDevices().empty() && !panel.getDeviceByDeviceId(12));
        CHECK((news.codes == std::vector<int>{MervicaNotify::RegistersChanged, MervicaNotify::RegistersChanged,
                                              MervicaNotify::ConfigurationRead, MervicaNotify::ConfigurationFailed}));
    }

    TEST(OnlyTheKnownRegisterKindsHaveAText)
    {
        struct Case {
            char const* kind;
            bool known;
        } const cases[] = {
            {"FireUnit", true},    {"DisableUnit", true}, {"FaultUnit", true},  {"FireZone", true},
            {"DisableZone", true}, {"FaultZone", true},   {"IOPinA", true},     {"IOPinD", true},
            {"IOPinFire", true},   {"IOPinF", true},      {"IOUnit", true},     {"StatusIOUnit", true},
            {"FaultIOUnit", true}, {"ECodeGrp1", true},   {"ECodeGrp8", true},  {"ECodeGrp0", false},
            {"ECodeGrp9", false},  {"ECodeGrp", false},   {" FireUnit", false}, {"fireunit", false},
            {"", false},           {"FireUnitX", true},
        };
        for (Case const& c : cases) {
            dvr::UString const text = dvrDevice_mervicacruise::getDescription(dvr::UString::fromUTF8(c.kind), 0x00a2);
            CHECK_CASE_EQUAL(c.kind, c.known ? "0x00A2" : "", text.getUTF8());
        }
    }
}
