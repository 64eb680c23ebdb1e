// Tests of which settings received from a peer this recorder applies.
#include "link/received_settings.h"

#include "objects/setting.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>

using dvr::US;

SUITE(ReceivedSettings)
{
    // Saved settings are taken; secrets, passwords and local settings never; unsaved ones only as
    // live values; and the keys that steer a link or hold its credentials never, whatever flags a
    // set gives them.
    TEST(APeerGivesOnlySavedSettingsThatNeitherSteerALinkNorHoldASecret)
    {
        struct Case {
            char const* name;
            std::uint32_t flags;
            bool saved;
            bool live;
        };
        Case const cases[] = {
            {"sitename", 0, true, true},
            {"cmd_label_3", 0, true, true},
            {"cmd_x", 0, true, true},
            {"rt_cmd_", 0, true, true},
            {"state", DVR_SETTING_NOSAVE, false, true},
            {"apitoken", DVR_SETTING_SECRET, false, false},
            {"mailpassword", DVR_SETTING_PASSWORD, false, false},
            {"legacyname", DVR_SETTING_LOCAL, false, false},
            {"connect", 0, false, false},
            {"disconnect", 0, false, false},
            {"certaccept", 0, false, false},
            {"encryptionpolicy", 0, false, false},
            {"tempusername", 0, false, false},
            {"temppassword", 0, false, false},
            {"password", 0, false, false},
            {"cmd_0", 0, false, false},
            {"cmd_12", 0, false, false},
            {"rt_cmd_3", 0, false, false},
        };
        dvrSettingSet settings;
        for (Case const& c : cases)
            settings.addHidden(dvr::UString::fromUTF8(c.name), DVR_VALUE_STRING, c.flags);
        for (Case const& c : cases) {
            dvr::UString const name = dvr::UString::fromUTF8(c.name);
            CHECK_CASE_EQUAL(c.name, c.saved, dvr::mayTakeReceivedSetting(settings, name));
            CHECK_CASE_EQUAL(c.name, c.live, dvr::mayTakeReceivedSetting(settings, name, dvr::ReceivedValues::Live));
        }
        CHECK(!dvr::mayTakeReceivedSetting(settings, US("nosuchsetting"), dvr::ReceivedValues::Live));
    }

    // The result tells a whole answer from one cut short; the whole records before the cut are read.
    TEST(AnAnswerCutShortIsToldApart)
    {
        std::string const whole("a\0int\0" "1\0", 8);
        int records = 0;
        auto const count = [&records](dvr::UString const&, dvr::UString const&, dvr::UString const&) { ++records; };
        CHECK(dvr::doReceiveSettings(reinterpret_cast<unsigned char const*>(whole.data()),
                                     static_cast<unsigned>(whole.size()), count));
        std::string const cut = whole + "b\0int";
        CHECK(!dvr::doReceiveSettings(reinterpret_cast<unsigned char const*>(cut.data()),
                                      static_cast<unsigned>(cut.size()), count));
        CHECK_EQUAL(2, records);
        CHECK(dvr::doReceiveSettings(nullptr, 0, count));
        CHECK_EQUAL(2, records);
    }
}
