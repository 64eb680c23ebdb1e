// Tests of the fire-alarm panel's configuration file: the range test of a record, the parser's unit
// filter, byte-order mark, split kinds and rejected lines, and the lookup by device id.
#include "fieldio/mervica_config.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Seven lines for unit 1 behind a byte-order mark: device 12 (one line with a split kind), then
// devices 13, 13, 14, 14 and 15, written with a blank after every ";".
std::string const sevenLines =
    "\xEF\xBB\xBF"
    "1;4;32400;FireUnit;12;1;11;;1;;ALL_LOOP_DEVICES;1;1;SMOKE HEAT;;\n"
    "1;4;32401;DisableUnit+ FaultUnit; 12; 1; 11;; 1;; ALL_LOOP_DEVICES; 1; 1; SMOKE HEAT;;\n"
    "1; 4; 32402; FireUnit; 13; 1; 11;; 2;; ALL_LOOP_DEVICES; 1; 1; HEAT;;\n"
    "1; 4; 32403; FaultUnit; 13; 1; 11;; 2;; ALL_LOOP_DEVICES; 1; 1; HEAT;;\n"
    "1; 4; 32404; FireUnit; 14; 1; 11;; 3;; ALL_LOOP_DEVICES; 1; 1; MCP;;\n"
    "1; 4; 32405; FaultUnit; 14; 1; 11;; 3;; ALL_LOOP_DEVICES; 1; 1; MCP;;\n"
    "1; 4; 32406; FireUnit; 15; 1; 11;; 4;; ALL_LOOP_DEVICES; 1; 1; FLAME;;\n";

// Order and repeats are kept, so comparing the result with a list of ids checks both how lines are
// gathered into devices and where each device stands.
std::vector<int> idsOf(std::vector<MervicaDevice> const& devices)
{
    std::vector<int> ids;
    for (MervicaDevice const& device : devices)
        ids.push_back(device.getDeviceId());
    return ids;
}

// The base from which EachNumberIsRangeTested departs. device_id and the texts keep their
// defaults, so the range test has to pass without them being filled in.
MervicaData validRecord()
{
    MervicaData data;
    data.unit_id = 1;
    data.function_code = 4;
    // The register goes with function code 4 above; changing one alone can break the pair, as
    // function code 3 on this register is rejected.
    data.modbus_register = 34444;
    data.number5 = 1;
    data.number6 = 1;
    data.number7 = 1;
    data.device_address = 12;
    data.number9 = 1;
    data.zone_address = 123;
    data.number12 = 123;
    return data;
}

} // namespace

SUITE(MervicaConfig)
{
    TEST(TheExportIsReadIntoDevicesInTheOrderOfTheirIds)
    {
        std::vector<MervicaDevice> devices;
        // The byte-order mark stands directly before the first unit number, so the first line
        // counts for unit 1 only when the mark is skipped.
        CHECK(parseMervicaConfig(sevenLines, devices, 1));
        // Seven lines give four devices, because lines with the same device id are gathered into
        // one.
        CHECK((idsOf(devices) == std::vector<int>{12, 13, 14, 15}));
        // Device 12 has two lines but three records, as the split kind gives one record for each
        // side of its plus. REQUIRE ends the test on a mismatch, so the indexed reads below stay
        // inside the list.
        REQUIRE CHECK_EQUAL(3u, devices[0].m_data.size());
        MervicaData const& first = devices[0].m_data[0];
        CHECK_EQUAL(1, first.unit_id);
        CHECK_EQUAL(4, first.function_code);
        CHECK_EQUAL(32400, first.modbus_register);
        CHECK_EQUAL("FireUnit", first.tag_type.getUTF8());
        // An empty number field is read as -1, meaning no number. In the first line the eighth
        // field, between 11 and 1, is empty, and so is the tenth, which gives number9.
        CHECK_EQUAL(-1, first.number7);
        CHECK_EQUAL(1, first.device_address);
        CHECK_EQUAL(-1, first.number9);
        CHECK_EQUAL("ALL_LOOP_DEVICES", first.text10.getUTF8());
        CHECK_EQUAL(1, first.zone_address);
        CHECK_EQUAL("SMOKE HEAT", first.info_text.getUTF8());
        CHECK_EQUAL("", first.info_detail.getUTF8());
        // The split kind keeps its blanks; the texts are not trimmed.
        CHECK_EQUAL("DisableUnit", devices[0].m_data[1].tag_type.getUTF8());
        CHECK_EQUAL(" FaultUnit", devices[0].m_data[2].tag_type.getUTF8());
        // Both halves of a split kind take the other fields of their line, so this record has the
        // same register as the one before it.
        CHECK_EQUAL(32401, devices[0].m_data[2].modbus_register);
        CHECK_EQUAL(" ALL_LOOP_DEVICES", devices[0].m_data[2].text10.getUTF8());

        std::vector<MervicaDevice> none;
        // Lines of other units are passed over without counting as an error, so a unit that does
        // not occur gives success and an empty list.
        CHECK(parseMervicaConfig(sevenLines, none, 2));
        CHECK(none.empty());
    }

    TEST(TextsThatReadOrNot)
    {
        std::string fourteenFields = sevenLines;
        // The first match is in the line of register 32402. Three semicolons become one, so its 16
        // fields, counting the empty one after the last semicolon, shrink to 14.
        fourteenFields.replace(fourteenFields.find("; 2;; "), 6, "; 2 ");
        std::string runTogether = sevenLines;
        // Without this line feed the lines of registers 32402 and 32403 form one line of 31
        // fields, which shows that too many fields are rejected as well as too few.
        runTogether.erase(runTogether.find("\n1; 4; 32403"), 1);
        struct Case {
            char const* name;
            std::string text;
            // False when a line is rejected; a line that is only dropped leaves it true. The field
            // count is tested before the unit filter and the ranges after it: for unit 2, a line
            // of 14 fields fails, while register 40001 with function code 4 passes.
            bool reads;
            // Compared after a failure too: devices read before the rejected line stay, and
            // reading stops there. In the 14-field case the next line, also for device 13, is
            // intact, yet only 12 is listed.
            std::vector<int> ids;
        } const cases[] = {
            {"empty", "", true, {}},
            {"line feeds only", "\n\n\n", true, {}},
            {"a line of 14 fields", fourteenFields, false, {12}},
            {"two lines run together", runTogether, false, {12}},
            {"a quoted kind and a carriage return", "1;4;30001;\"FireUnit\";7;;;;2;;;3;;x;y;\r\n", true, {7}},
            {"carriage return in the last of 15 fields", "1;4;30001;FireUnit;7;;;;2;;;3;;x;y\r\n", true, {7}},
            {"no zone address: dropped", "1;4;30001;FireUnit;7;;;;2;;;;;x;y;\n", true, {}},
            {"no device id: dropped", "1;4;30001;FireUnit;;;;;2;;;3;;x;y;\n", true, {}},
            {"out of range for its unit", "1;4;40001;FireUnit;7;;;;2;;;3;;x;y;\n", false, {}},
            {"out of range for another unit", "2;4;40001;FireUnit;7;;;;2;;;3;;x;y;\n", true, {}},
            {"another unit still needs its fields", "2;4;40001;FireUnit;7;;;;2;;;3;;x\n", false, {}},
            {"a number with a trailing blank", "1;4;30001;FireUnit;7;;;;2 ;;;3;;x;y;\n", true, {}},
        };
        for (Case const& c : cases) {
            std::vector<MervicaDevice> devices;
            CHECK_CASE_EQUAL(c.name, c.reads, parseMervicaConfig(c.text, devices, 1));
            CHECK_CASE(c.name, idsOf(devices) == c.ids);
        }
        std::vector<MervicaDevice> devices;
        parseMervicaConfig("1;4;30001;FireUnit;7;;;;2;;;3;;x;y\r\n", devices, 1);
        REQUIRE CHECK_EQUAL(1u, devices.size());
        // With 15 fields the carriage return belongs to the last text and is kept. With a
        // semicolon after y it would fall into the sixteenth field instead.
        CHECK_EQUAL("y\r", devices[0].m_data[0].info_detail.getUTF8());
    }

    TEST(AKindIsSplitAtItsFirstPlusOnly)
    {
        std::vector<MervicaDevice> devices;
        // No line feed ends this text, so the last line has to be read without one. The kinds are
        // made up, since the parser accepts names it does not know.
        CHECK(parseMervicaConfig("1;4;30001;A+B+C;7;;;;2;;;3;;x;y;", devices, 1));
        REQUIRE CHECK_EQUAL(1u, devices.size());
        REQUIRE CHECK_EQUAL(2u, devices[0].m_data.size());
        CHECK_EQUAL("A", devices[0].m_data[0].tag_type.getUTF8());
        CHECK_EQUAL("B+C", devices[0].m_data[1].tag_type.getUTF8());
    }

    TEST(EachNumberIsRangeTested)
    {
        // The unchanged record must pass first; otherwise the cases expecting false would prove
        // nothing about the field they change.
        CHECK(verifyMervicaData(validRecord()));
        struct Case {
            char const* name;
            std::function<void(MervicaData&)> change;
            bool valid;
        } const cases[] = {
            {"unit 40", [](MervicaData& d) { d.unit_id = 40; }, false},
            {"unit 0", [](MervicaData& d) { d.unit_id = 0; }, false},
            {"function 400", [](MervicaData& d) { d.function_code = 400; }, false},
            {"register 99999", [](MervicaData& d) { d.modbus_register = 99999; }, false},
            {"function 3 on an input register", [](MervicaData& d) { d.function_code = 3; }, false},
            {"function 16 on 40001",
             [](MervicaData& d) {
                 // Function code and register change together because the register's range depends
                 // on the code: 16 with 40001 is valid, while 4 with 40001 is rejected in the
                 // parser's cases.
                 d.function_code = 16;
                 d.modbus_register = 40001;
             },
             true},
            {"function 6 on 49999",
             [](MervicaData& d) {
                 d.function_code = 6;
                 d.modbus_register = 49999;
             },
             true},
            {"number5 500", [](MervicaData& d) { d.number5 = 500; }, false},
            {"number5 none", [](MervicaData& d) { d.number5 = -1; }, true},
            {"number5 0", [](MervicaData& d) { d.number5 = 0; }, false},
            {"number6 200", [](MervicaData& d) { d.number6 = 200; }, false},
            {"number7 6", [](MervicaData& d) { d.number7 = 6; }, false},
            {"device address 300", [](MervicaData& d) { d.device_address = 300; }, false},
            {"number9 11", [](MervicaData& d) { d.number9 = 11; }, false},
            {"zone address 999999", [](MervicaData& d) { d.zone_address = 999999; }, false},
            {"number12 99999", [](MervicaData& d) { d.number12 = 99999; }, false},
        };
        for (Case const& c : cases) {
            // A fresh record for each case, so that a failure comes from that case's change alone.
            MervicaData data = validRecord();
            c.change(data);
            CHECK_CASE_EQUAL(c.name, c.valid, verifyMervicaData(data));
        }
    }

    TEST(DevicesAreFoundByTheirId)
    {
        std::vector<MervicaDevice> devices;
        for (int id = 10; id < 20; ++id) {
            MervicaDevice device;
            // A device takes its id from its records, so one record with device_id set is enough
            // for getDeviceId.
            device.m_data.resize(1);
            device.m_data[0].device_id = id;
            devices.push_back(device);
        }
        CHECK_EQUAL(11, findDataByDeviceId(devices, 11)->getDeviceId());
        CHECK_EQUAL(19, findDataByDeviceId(devices, 19)->getDeviceId());
        // 3 lies below the first id and 25 above the last, so a miss is tested at both ends of the
        // list.
        CHECK(!findDataByDeviceId(devices, 3));
        CHECK(!findDataByDeviceId(devices, 25));
    }

    TEST(StringsThatAreNotUTF8BecomeEmpty)
    {
        std::vector<dvr::UString> const texts = stringVectorToUString({"a", "\xC3\xA9", "\xFF", ""});
        // Unreadable and empty strings keep their places, so the positions of the other strings do
        // not shift. The byte FF cannot occur in UTF-8, while C3 A9 is one valid two-byte
        // character.
        REQUIRE CHECK_EQUAL(4u, texts.size());
        CHECK_EQUAL("\xC3\xA9", texts[1].getUTF8());
        CHECK_EQUAL("", texts[2].getUTF8());
    }
}
