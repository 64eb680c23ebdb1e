// Tests of making domes by type key on a port text, of the Panasonic resender that repeats a running
// movement from the scheduler, and of the preset choices with their names.
#include "serial/dome.h"
#include "serial/dome_panasonic.h"
#include "serial/preset_filler.h"

#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "serial/tests/no_serial_settings.h"
#include "serial/tests/pseudo_terminal.h"
#include "serial/tests/recording_port.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <memory>
#include <string>

// Checks domes, the Panasonic resender and the preset choices by the bytes and texts they produce.
// The factory test drives ports opened from a port text through a pseudo-terminal and compares the
// frames read at its other end, while the resender test lets a scheduler write into a recording
// port. The base class test looks at the address before and after open, and the preset test fills
// a list from settings it builds itself.
SUITE(DomeFactory)
{
    TEST(ATypeKeyMakesItsProtocolOnTheSharedPortWithTheAddress)
    {
        objects_fixture::WithoutCore const withoutCore;
        dvr::testing::NoSerialSettings const settings;
        dvr::testing::PseudoTerminal line(true);
        struct Case {
            char const* key;
            // The lengths are explicit because the frames hold zero bytes, at which a plain C
            // string would end. The last byte is a checksum in both Pelco frames: for "pelcod" the
            // sum 01+00+02+3f+00 = 42, for "pelcop" the exclusive or of all bytes before it, 32
            // (all hexadecimal).
            std::string frame; // what pan_tilt_zoom(100, 0, 0) writes at address 1; empty: no dome
        } const cases[] = {
            {"pelcod", std::string("\xff\x01\x00\x02\x3f\x00\x42", 7)},
            {"pelcop", std::string("\xa0\x00\x00\x02\x3f\x00\xaf\x32", 8)},
            {"jvc", std::string("\xb1\x01\x01\x83\x45\x00\x1f", 7)},
            {"sanyossp", std::string("\xf5\x01\xf4\x01\x25\x01\x07\x0a", 8)},
            {"PelcoD", ""},
            {"network", ""},
            {"", ""},
        };
        for (Case const& c : cases) {
            std::unique_ptr<dvrDome> dome = dvrDome::create(line.path(), 1, dvr::UString::fromUTF8(c.key));
            // Keys match with their case, so "PelcoD" makes no dome, just like an unknown or empty
            // key.
            CHECK_CASE_EQUAL(c.key, !c.frame.empty(), dome != nullptr);
            if (!dome)
                continue;
            CHECK_CASE_EQUAL(c.key, 1, dome->getAddress());
            dome->pan_tilt_zoom(100, 0, 0);
            CHECK_CASE(c.key, c.frame == line.receive(c.frame.size()));
        }
        // A valid type key is not enough: a port that cannot be opened gives no dome either.
        CHECK(dvrDome::create(dvr::US("/nonexistent/ttyS9"), 1, dvr::US("pelcod")) == nullptr);

        // Two domes on one line share its port; deleting one leaves it open for the other.
        auto first = dvrDome::create(line.path(), 2, dvr::US("pelcod"));
        auto second = dvrDome::create(line.path(), 3, dvr::US("pelcod"));
        REQUIRE CHECK(first != nullptr && second != nullptr);
        // The first dome goes before the second one sends, so the frame below arrives only if the
        // shared port is still open. That frame carries address 3 and preset 1, with the checksum
        // 03+00+07+00+01 = 0b in hexadecimal.
        first.reset();
        second->gotoPreset(1);
        CHECK(std::string("\xff\x03\x00\x07\x00\x01\x0b", 7) == line.receive(7));
    }

    TEST(TheBaseSendsNothingAndReportsAnAddressOnlyOnceOneIsSet)
    {
        // Overrides the movement alone, so the address and the positions checked below come from
        // the base class.
        class OnlyMoves final : public dvrDome_impl {
        public:
            void pan_tilt_zoom(int, int, int) override {}
        } dome;
        CHECK_EQUAL(-7, dome.getAddress());
        // The text names no real device and the result is not looked at; the address is expected
        // to be set all the same.
        dome.open(dvr::US("anything"), 5);
        CHECK_EQUAL(5, dome.getAddress());
        CHECK_EQUAL(0, dome.getPan() + dome.getTilt() + dome.getZoom());
    }

    TEST(ThePanasonicResenderRepeatsARunningMoveUntilItStops)
    {
        // Ended by destroy() after the inner block, so the dome, the port and the installed core
        // are gone before their scheduler.
        dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(1);
        {
            dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler};
            dvr::testing::RecordingPort port;
            // Declared after the port and the core, so it is destroyed first, while both still
            // exist for a resend.
            dvr::Dome_Panasonic dome(&port);
            dome.setAddress(1);
            dome.pan_tilt_zoom(0, 0, 30);
            CHECK(dome.resending());
            // The literal is split after \x02 because a hexadecimal escape takes in every
            // hexadecimal digit that follows, and the "AD01" would become part of it.
            std::string const zoom = dvr::testing::RecordingPort::hex("\x02"
                                                                      "AD01;GC7:2021228"
                                                                      "\x03");
            // The first write pair, then each run resends the zoom alone.
            CHECK(dvr::testing::eventually([&] { return port.writes() >= 4; }));
            // Only the end is compared, since the number of resends by now depends on timing; the
            // fourth write is already the second resend.
            CHECK(port.written().ends_with(zoom));
            dome.pan_tilt_zoom(0, 0, 0);
            CHECK(!dome.resending());
        }
        scheduler->destroy();
    }

    TEST(PresetChoicesAreTheNumbersFrom1To256WithTheirNames)
    {
        objects_fixture::WithoutCore const withoutCore; // the settings set's own "set" lines go nowhere
        dvrSettingSet settings;
        // 0 lies outside 1 to 256, so its name must not show up; 3 and 256 are left without a name
        // on purpose.
        for (int preset : {1, 2, 5, 111, 0}) {
            dvr::UString const key = dvr::UString::fromUTF8("domepresetname" + std::to_string(preset));
            settings.add(key, key, dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
            settings.setS(key, dvr::UString::fromUTF8(preset == 2 ? "\xc3\xa4 b \xd1\x89" : "gate"));
        }
        // A key without a number belongs to no preset; its text "never" must not reach the list.
        settings.add(dvr::US("domepresetname"), dvr::US("x"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
        settings.setS(dvr::US("domepresetname"), dvr::US("never"));
        // The list starts with one entry that the filler has to keep: 1 + 256 = 257 entries, and
        // the index of a choice equals its preset number.
        dvr::ChoiceList choices{{dvr::US("Select preset"), dvr::UString()}};
        dvr::PresetFiller::doFillPresets(settings, choices);
        REQUIRE CHECK_EQUAL(257u, choices.size());
        struct Case {
            int preset;
            char const* label;
        } const cases[] = {
            {1, "1 - gate"}, {2, "2 - \xc3\xa4 b \xd1\x89"}, {3, "3"}, {5, "5 - gate"}, {111, "111 - gate"},
            {256, "256"}};
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.label, std::string(c.label), choices[c.preset].first.getUTF8());
            // The value stays the bare number even where the label carries a name: preset 111
            // shows "111 - gate" but stores "111".
            CHECK_CASE_EQUAL(c.label, std::to_string(c.preset), choices[c.preset].second.getUTF8());
        }
    }
}
