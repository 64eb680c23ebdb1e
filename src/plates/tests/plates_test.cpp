// Tests of the plate settings of the global schema, plate comparison and the per-source plate objects.
#include "plates/plate_compare.h"
#include "plates/plate_groups.h"
#include "plates/plate_settings.h"
#include "plates/vehicle_area.h"

#include "objects/tests/core_services_fake.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "tools/command.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The console lines that settings without an owner issue, recorded in place of the core's console.
class RecordedCommands final : public objects_fixture::CoreServicesFake {
public:
    void runCommand(dvrCommand const& command) override
    {
        std::string line = command.command.getUTF8();
        for (std::uint32_t i = 0; i < command.params; ++i)
            line += " " + command.param[i].getUTF8();
        lines.push_back(line);
    }

    std::vector<std::string> lines;

private:
    dvr::ScopedService<dvr::CoreServices> const m_installed{this};
};

} // namespace

SUITE(Plates)
{
    TEST(PlateSettingsComeFirstInTheirGroup)
    {
        dvrSettingSet settings;
        std::vector<std::string> announced;
        {
            RecordedCommands commands;
            initANPRSettings(settings);
            announced = commands.lines;
        }

        CHECK_EQUAL(DVR_GROUP_BEGIN, settings.get(0u)->control_type);
        CHECK(settings.get(0u)->name() == dvr::US("anpr_label"));
        char const* const keys[] = {"showanprcontrols",         "anprareastay",      "anprareastay_for_unknown",
                                    "anprtransliterate",        "anprmissinglettertolerance",
                                    "anpr_maxplatedaysenabled", "anpr_maxplatedays", "anpr_maxplatedays_entry",
                                    "anpr_maxplatedays_apply"};
        int index = 1;
        for (char const* key : keys) {
            CHECK_CASE_EQUAL(key, index, settings.getNum(dvr::UString::fromASCII(key)));
            ++index;
        }
        CHECK_EQUAL(DVR_GROUP_END, settings.get(static_cast<unsigned>(index))->control_type);

        CHECK_EQUAL(DVR_HIDDEN, settings.get(dvr::US("showanprcontrols"))->control_type);
        CHECK_EQUAL(1, settings.getI(dvr::US("anprtransliterate")));
        CHECK_EQUAL(1, settings.getI(dvr::US("anprmissinglettertolerance")));
        CHECK_EQUAL(99, settings.get(dvr::US("anprmissinglettertolerance"))->limits.second);
        CHECK_EQUAL(0, settings.getI(dvr::US("anpr_maxplatedaysenabled")));
        CHECK((settings.getFlags(dvr::US("anpr_maxplatedays")) & DVR_SETTING_READONLY) != 0);
        CHECK_EQUAL(365, settings.getI(dvr::US("anpr_maxplatedays_entry")));
        CHECK((settings.getFlags(dvr::US("anpr_maxplatedays_entry")) & DVR_SETTING_NOSAVE) != 0);
        CHECK_EQUAL(DVR_BUTTON, settings.get(dvr::US("anpr_maxplatedays_apply"))->control_type);
        CHECK((settings.getFlags(dvr::US("anpr_maxplatedays_apply")) & DVR_SETTING_NOSAVE) != 0);

        // Only the transliteration default is announced, as a console command.
        std::vector<std::string> const expected{"set global global anprtransliterate int 1"};
        CHECK(expected == announced);
    }

    TEST(PlateComparison)
    {
        struct Case {
            char const* plate;
            char const* search;
            bool transliterate;
            bool match;
        };
        Case const cases[] = {
            {"ABC123", "C12", false, true}, {"ABC123", "c12", false, false}, {"ABC123", "c12", true, true},
            {"ABC123", "", false, true},    {"ABC123", "X", true, false},
        };
        for (Case const& c : cases) {
            g_anprTransliterate = c.transliterate;
            CHECK_CASE(std::string(c.plate) + "/" + c.search,
                       c.match == plateCompare(dvr::UString::fromUTF8(c.plate), dvr::UString::fromUTF8(c.search)));
        }
        g_anprTransliterate = false;
    }

    TEST(PlateObjectsKeepTheirSource)
    {
        dvrRecordSource const source(dvr::US("remote"), dvr::US("7"));
        std::unique_ptr<dvr::VehicleArea> const area(dvr::VehicleArea::create(source, 1));
        CHECK(area->getSource() == source);
        CHECK_EQUAL(1, area->getMode());
        dvr::PlateGroups const groups(source);
        CHECK(groups.getSource() == source);
    }
}
