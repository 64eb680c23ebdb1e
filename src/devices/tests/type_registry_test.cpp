// Tests of the device and dome type registries: the built-in records, display order, lookups by
// type key, type ids, the types offered to users and the display names.
#include "devices/type_registry.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <clocale>
#include <set>
#include <string>
#include <vector>

using dvr::UString;

namespace {

std::vector<std::string> keysOf(DeviceTypeList const& list)
{
    std::vector<std::string> keys;
    for (auto const& record : list)
        keys.push_back(record.typeKey.getUTF8());
    return keys;
}

PeripheralFactory<dvrDevice> record(std::int32_t sortKey, char const* key, char const* name)
{
    return PeripheralFactory<dvrDevice>(sortKey, key, name, nullptr, nullptr, nullptr, dvr::Cameraness::NotCamera,
                                        dvr::DeviceCategory::IODevice);
}

// Sets the collation of the C library for one test.
class Collation {
public:
    explicit Collation(char const* locale) : m_previous(std::setlocale(LC_COLLATE, nullptr))
    {
        std::setlocale(LC_COLLATE, locale);
    }
    ~Collation() { std::setlocale(LC_COLLATE, m_previous.c_str()); }
    Collation(Collation const&) = delete;
    Collation& operator=(Collation const&) = delete;

private:
    std::string m_previous;
};

bool isBoardModel(std::string const& key)
{
    return key != "zived" && (key.find("zived") != std::string::npos || key.find("xed") != std::string::npos ||
                              key.find("hdcap") != std::string::npos);
}

} // namespace

SUITE(TypeRegistry)
{
    TEST(TheBuiltInRegistryHoldsEveryTypeOnceInDisplayOrder)
    {
        DeviceTypeList const& devices = getSupportedDevices();
        std::vector<std::string> const keys = keysOf(devices);
        CHECK_EQUAL(57u, keys.size());
        CHECK_EQUAL(57u, std::set<std::string>(keys.begin(), keys.end()).size());

        // Sorted under the "C" locale before main: sort key -10 first, then "%s backup" ("%" sorts
        // before letters).
        CHECK_EQUAL("client", keys.at(0));
        CHECK_EQUAL("rtsp", keys.at(1));
        CHECK_EQUAL("onvif", keys.at(2));
        CHECK_EQUAL("backup", keys.at(3));
        for (std::size_t i = 1; i < devices.size(); ++i)
            CHECK(devices[i - 1].sortKey <= devices[i].sortKey);

        // The capture board models stand together.
        std::size_t first = keys.size();
        std::size_t last = 0;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].displayName == "Durare Capture Device") {
                first = std::min(first, i);
                last = i;
            }
        }
        CHECK_EQUAL(16u, last - first);

        PeripheralFactory<dvrDevice> const* const rtsp = getDeviceType("rtsp");
        CHECK(rtsp != nullptr && rtsp->isCamera && rtsp->category == dvr::DeviceCategory::IPCamera);
        PeripheralFactory<dvrDevice> const* const modbus = getDeviceType("modbus");
        CHECK(modbus != nullptr && !modbus->isCamera && modbus->category == dvr::DeviceCategory::IODevice);
        CHECK(isCameraDeviceType("onvif"));
        CHECK(!isCameraDeviceType("client"));
        CHECK(!isCameraDeviceType("nosuchtype"));
    }

    TEST(TheDomeRegistryKeepsItsFixedOrder)
    {
        std::vector<std::string> keys;
        for (auto const& dome : getSupportedDomes()) {
            keys.push_back(dome.typeKey.getUTF8());
            CHECK(dome.category == dvr::DeviceCategory::Dome && !dome.isCamera && dome.cameraCreator == nullptr);
        }
        std::vector<std::string> const expected{"pelcod", "pelcop",  "americandynamics",
                                                "jvc",    "network", "panasonic-conventional"};
        CHECK(expected == keys);
    }

    TEST(TypesOfferedToUsersLeaveOutTheBoardModels)
    {
        DeviceTypeList const available = getSupportedDevicesAvailableToUser();
        std::vector<std::string> const keys = keysOf(available);
        CHECK_EQUAL(41u, keys.size());
        CHECK(getDeviceType("zived") != nullptr);
        bool hasGenericBoard = false;
        for (auto const& key : keys) {
            CHECK(!isBoardModel(key));
            hasGenericBoard = hasGenericBoard || key == "zived";
        }
        CHECK(hasGenericBoard);
        CHECK(keysOf(getSupportedDevices()).at(0) == keys.at(0));
    }

    TEST(TypeIdsAndLookups)
    {
        struct Case {
            char const* key;
            int id;
        } const cases[] = {
            {"rtsp", 1399}, {"axis", 866}, {"client", 6522}, {"nosuchtype", 0}, {"RTSP", 0},
        };
        for (auto const& test : cases)
            CHECK_CASE_EQUAL(test.key, test.id, getDeviceTypeId(UString::fromUTF8(test.key)));
        // The server device registers from its own area; its key gives its id all the same.
        CHECK_EQUAL(1398, dvr::deviceTypeId(UString::fromUTF8("server")));
        CHECK(getDeviceType("RTSP") == nullptr);
        CHECK(getDeviceType("") == nullptr);

        // Of the algorithm itself: a byte from 0x80 up sets the whole high byte of its word.
        CHECK_EQUAL(0, dvr::deviceTypeId(UString()));
        CHECK_EQUAL(0x6100, dvr::deviceTypeId("a"));
        CHECK_EQUAL(0x56A9, dvr::deviceTypeId("\xc3\xa9")); // 0xFFA9 ^ 0xA900 under a UTF-8 locale
    }

    TEST(AddingSortsBySortKeyThenName)
    {
        Collation const c("C");
        DeviceTypeList list;
        dvr::addDeviceType(list, record(0, "b", "Beta"));
        dvr::addDeviceType(list, record(0, "pct", "%s thing"));
        dvr::addDeviceType(list, record(-10, "z", "Zulu"));
        dvr::addDeviceType(list, record(0, "a", "Alpha"));
        dvr::addDeviceType(list, record(0, "a", "Another alpha"));
        CHECK_EQUAL("[z][pct][a][a][b]", [&] {
            std::string all;
            for (auto const& key : keysOf(list))
                all += "[" + key + "]";
            return all;
        }());
        // A second record of a key is kept; lookups find the first in list order.
        CHECK(dvr::findDeviceType(list, "a") == &list[2]);
        CHECK(list[2].displayName == "Alpha");
    }

    // A driver's record and the built-in placeholder of its key, registered in either order.
    TEST(ADriversRecordReplacesThePlaceholderOfItsKey)
    {
        auto const driver = [] {
            return PeripheralFactory<dvrDevice>(
                0, "cam", "Camera", [](char const*, void*) -> dvrDevice* { return nullptr; }, nullptr, nullptr,
                dvr::Cameraness::IsCamera, dvr::DeviceCategory::IPCamera);
        };
        struct Case {
            char const* name;
            bool driverFirst;
        } const cases[] = {{"placeholder first", false}, {"driver first", true}};
        for (Case const& test : cases) {
            DeviceTypeList list;
            dvr::addDeviceType(list, record(0, "other", "Other"));
            if (test.driverFirst)
                dvr::addDeviceType(list, driver());
            dvr::addDeviceType(list, record(0, "cam", "Camera"));
            if (!test.driverFirst)
                dvr::addDeviceType(list, driver());
            CHECK_CASE_EQUAL(test.name, 2u, list.size());
            PeripheralFactory<dvrDevice> const* const found = dvr::findDeviceType(list, "cam");
            REQUIRE CHECK_CASE(test.name, found != nullptr);
            CHECK_CASE(test.name, found->creator != nullptr && found->isCamera);
        }
    }

    TEST(DisplayNamesAreFilledWithTheProductName)
    {
        PeripheralFactory<dvrDevice> const* const client = getDeviceType("client");
        CHECK(client != nullptr);
        wxString const product = dvr::peripheralDisplayName("%s");
        CHECK(client->getName() == product + " Server");
        CHECK(getDeviceType("axis")->getName() == "Axis camera");
        CHECK(dvr::peripheralDisplayName("100%% %d %s") == "100% %d " + product);
    }
}
