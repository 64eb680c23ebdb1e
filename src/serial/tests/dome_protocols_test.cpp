// Tests of the dome protocols: the frames of each operation byte for byte, with their checksums.
#include "serial/dome_ad.h"
#include "serial/dome_jvc.h"
#include "serial/dome_panasonic.h"
#include "serial/dome_pelco.h"
#include "serial/dome_sanyo.h"

#include "objects/tests/core_services_fake.h"
#include "serial/tests/recording_port.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using dvr::testing::RecordingPort;

// The tests drive each dome class over a RecordingPort and compare the bytes it writes with hex
// text written out by hand. A list of Step entries goes through runSteps, which empties the port,
// calls the dome through its base class and checks what was written. The dome object lives on from
// step to step, so the order of a list is part of the test: a step can depend on the pan, tilt or
// zoom left by the one before. The Panasonic test has its own loop because its expected texts are
// put together at run time. The queue test reads the frames waiting in a sender and runs that
// sender by hand under a fixed clock.
struct Step {
    char const* name;
    std::function<void(dvrDome&)> call;
    char const* expected; // the writes, as RecordingPort::written shows them
};

// Runs each step on a fresh port (the dome keeps its state) and compares the writes.
void runSteps(dvrDome& dome, RecordingPort& port, std::initializer_list<Step> steps)
{
    // An empty expected text is a real check: it demands that the step writes nothing, as for
    // "store 0" of Pelco D.
    for (Step const& step : steps) {
        port.clear();
        step.call(dome);
        CHECK_CASE_EQUAL(step.name, std::string(step.expected), port.written());
    }
}

// Gives pan, tilt and zoom the same value, so one frame shows the direction bits and both speeds
// together. The value is captured by copy because the Step is called after this function has
// returned; name and expected are kept as bare pointers and must outlive the list, which string
// literals do.
Step ptz(char const* name, int value, char const* expected)
{
    return {name, [value](dvrDome& dome) { dome.pan_tilt_zoom(value, value, value); }, expected};
}

} // namespace

SUITE(DomeProtocols)
{
    // The last byte is the sum of the bytes after FF, modulo 256. For ptz 123 that is
    // 01+00+32+3F+3F = B1; for "clear 255" the sum is 105 hex, of which 05 remains.
    TEST(PelcoDFramesCarryTheirSumAndClampedSpeeds)
    {
        RecordingPort port;
        dvrDome_Pelco dome(&port, 'D');
        dome.setAddress(1);
        // Speeds run from 00 to 3F: 100 gives 3F (63), 35 gives 16 hex (22, from 35*63/100 =
        // 22.05), and 123 or -283 are cut to the limit first. "ptz 100" directly after "ptz 123"
        // also shows that an unchanged position is written again, unlike in the Panasonic test.
        runSteps(dome, port,
                 {
                     ptz("ptz 123", 123, "FF 01 00 32 3F 3F B1"),
                     ptz("ptz 100", 100, "FF 01 00 32 3F 3F B1"),
                     ptz("ptz 35", 35, "FF 01 00 32 16 16 5F"),
                     ptz("ptz 0", 0, "FF 01 00 00 00 00 01"),
                     ptz("ptz -100", -100, "FF 01 00 4C 3F 3F CB"),
                     ptz("ptz -283", -283, "FF 01 00 4C 3F 3F CB"),
                     {"iris 111", [](dvrDome& d) { d.iris(111); }, "FF 01 02 00 00 00 03"},
                     {"iris 0", [](dvrDome& d) { d.iris(0); }, "FF 01 00 00 00 00 01"},
                     {"iris -1", [](dvrDome& d) { d.iris(-1); }, "FF 01 04 00 00 00 05"},
                     {"focus 1", [](dvrDome& d) { d.focus(1); }, "FF 01 00 80 00 00 81"},
                     {"focus -1", [](dvrDome& d) { d.focus(-1); }, "FF 01 01 00 00 00 02"},
                     {"aux 1 set", [](dvrDome& d) { d.special(dvr::US("aux 1 set")); }, "FF 01 00 09 00 01 0B"},
                     {"aux 8 set", [](dvrDome& d) { d.special(dvr::US("aux 8 set")); }, "FF 01 00 09 00 08 12"},
                     {"aux 1 clear", [](dvrDome& d) { d.special(dvr::US("aux 1 clear")); }, "FF 01 00 0B 00 01 0D"},
                     {"aux 8 clear", [](dvrDome& d) { d.special(dvr::US("aux 8 clear")); }, "FF 01 00 0B 00 08 14"},
                     {"menu twice", [](dvrDome& d) { d.special(dvr::US("menu")); },
                      "FF 01 40 00 00 00 41 | FF 01 40 00 00 00 41"},
                     {"store 0", [](dvrDome& d) { d.storePreset(0); }, ""},
                     {"store 256", [](dvrDome& d) { d.storePreset(256); }, ""},
                     {"store 1", [](dvrDome& d) { d.storePreset(1); }, "FF 01 00 03 00 01 05"},
                     {"clear 255", [](dvrDome& d) { d.clearPreset(255); }, "FF 01 00 05 00 FF 05"},
                     {"goto 256", [](dvrDome& d) { d.gotoPreset(256); }, "FF 01 00 07 00 00 08"},
                     {"flip", [](dvrDome& d) { d.flip(); }, "FF 01 00 07 00 21 29"},
                     {"zero pan", [](dvrDome& d) { d.zeroPan(); }, "FF 01 00 07 00 22 2A"},
                     {"text", [](dvrDome& d) { d.setText(3, 'A'); }, "FF 01 00 15 03 41 5A"},
                     {"zone scan off", [](dvrDome& d) { d.zoneScan(false); }, "FF 01 00 1D 00 00 1E"},
                     {"focus speed", [](dvrDome& d) { d.focusSpeed(2); }, "FF 01 00 27 00 02 2A"},
                 });
        // The dome keeps the clamped values, not the arguments: 123 is stored as 100, while -5
        // lies within the range and stays.
        dome.pan_tilt_zoom(123, -5, 0);
        CHECK_EQUAL(100, dome.getPan());
        CHECK_EQUAL(-5, dome.getTilt());
    }

    // The last byte is the exclusive or of the bytes before it. A0 and AF give 0F, and with 32
    // that makes 3D. Equal pan and tilt speeds cancel out, so "ptz 123" and "ptz 35" end in the
    // same 3D although their speed bytes differ.
    TEST(PelcoPFramesCarryTheirExclusiveOrAndTheAddressLessOne)
    {
        RecordingPort port;
        dvrDome_Pelco dome(&port, 'P');
        dome.setAddress(1);
        // Address 1 goes out as 00 in the second byte, where the D dialect sends 01 for the same
        // address.
        runSteps(dome, port,
                 {
                     ptz("ptz 123", 123, "A0 00 00 32 3F 3F AF 3D"),
                     ptz("ptz 35", 35, "A0 00 00 32 16 16 AF 3D"),
                     ptz("ptz 0", 0, "A0 00 00 00 00 00 AF 0F"),
                     ptz("ptz -100", -100, "A0 00 00 4C 3F 3F AF 43"),
                     {"iris 1", [](dvrDome& d) { d.iris(1); }, "A0 00 04 00 00 00 AF 0B"},
                     {"iris -1", [](dvrDome& d) { d.iris(-1); }, "A0 00 08 00 00 00 AF 07"},
                     {"focus 1", [](dvrDome& d) { d.focus(1); }, "A0 00 01 00 00 00 AF 0E"},
                     {"focus -1", [](dvrDome& d) { d.focus(-1); }, "A0 00 02 00 00 00 AF 0D"},
                     {"aux 1 set", [](dvrDome& d) { d.special(dvr::US("aux 1 set")); }, "A0 00 00 09 00 01 AF 07"},
                     {"aux 8 set", [](dvrDome& d) { d.special(dvr::US("aux 8 set")); }, "A0 00 00 09 00 08 AF 0E"},
                     {"aux 1 clear", [](dvrDome& d) { d.special(dvr::US("aux 1 clear")); }, "A0 00 00 0B 00 01 AF 05"},
                     {"aux 8 clear", [](dvrDome& d) { d.special(dvr::US("aux 8 clear")); }, "A0 00 00 0B 00 08 AF 0C"},
                 });
        // runSteps leaves the frame of its last step in the port, so it has to go before the next
        // comparison. Address 0 must give 00 as well: taking one off must not wrap round to FF.
        port.clear();
        dome.setAddress(0);
        dome.gotoPreset(1);
        CHECK_EQUAL("A0 00 00 07 00 01 AF 09", port.written());
    }

    TEST(PelcoSendsNothingForTextsItDoesNotKnowOrAnotherDialect)
    {
        RecordingPort port;
        dvrDome_Pelco dome(&port, 'D');
        dome.setAddress(1);
        // Near misses of the known texts: a missing number or verb, a number outside 1 to 8, a
        // letter for the number, a capital M, a second blank and the empty text. The port is not
        // cleared in between, so one stray frame from one of them fails the check after the loop.
        for (char const* text : {"aux", "aux 1", "aux 1 blabla", "aux 0 set", "aux 0 clear", "aux 9 set", "aux 9 clear",
                                 "aux x set", "Menu", "aux  1 set", ""})
            dome.special(dvr::UString::fromUTF8(text));
        CHECK_EQUAL("", port.written());
        // A dialect letter other than D and P still gives a dome that can be called, but it writes
        // nothing. It shares the port with the first dome, so the count of 0 covers both.
        dvrDome_Pelco other(&port, 'X');
        other.pan_tilt_zoom(10, 10, 10);
        other.gotoPreset(1);
        CHECK_EQUAL(0u, port.writes());
    }

    // The last byte brings the sum of the frame to a multiple of 256: 01+8A+75 = 100 hex, and
    // 01+C0+82+64+59 = 200 hex.
    TEST(AmericanDynamicsStopsBeforeAReversalAndSumsEachFrameToZero)
    {
        RecordingPort port;
        dvr::Dome_AD dome(&port, false);
        dome.setAddress(1);
        // A change of sign sends the stop frame of that axis first: zoom 42 and then -57 gives 8C
        // before 8B, and pan -283 and then 10 gives 83 before 82. Starting from 0 needs no such
        // stop, which is why "pan -283" after "pan 0" is a single frame. A value of 0 sends the
        // stop twice. The casts are valid because the dome given to runSteps is a Dome_AD.
        runSteps(dome, port,
                 {
                     {"zoom 42", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).zoom(42); }, "01 8A 75"},
                     {"zoom -57", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).zoom(-57); }, "01 8C 73 | 01 8B 74"},
                     {"pan 123", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).pan(123); }, "01 C0 82 64 59"},
                     {"pan 35", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).pan(35); }, "01 C0 82 23 9A"},
                     {"pan 0", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).pan(0); }, "01 83 7C | 01 83 7C"},
                     {"pan -283", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).pan(-283); }, "01 C0 81 64 5A"},
                     {"pan 10 reverses", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).pan(10); },
                      "01 83 7C | 01 C0 82 0A B3"},
                     {"tilt 100", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).tilt(100); }, "01 C0 84 64 57"},
                     {"tilt 0", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).tilt(0); }, "01 86 79 | 01 86 79"},
                     {"tilt -100", [](dvrDome& d) { static_cast<dvr::Dome_AD&>(d).tilt(-100); }, "01 C0 85 64 56"},
                     {"goto 1", [](dvrDome& d) { d.gotoPreset(1); }, "01 C7 02 00 36"},
                     {"store 97", [](dvrDome& d) { d.storePreset(97); }, ""},
                 });
        // Checks the sum on its own, for frames with zero to three data bytes. An empty optional
        // is a byte the frame does not have and adds nothing. First row: 07+C0+82+0A = 153 hex,
        // and AD brings it to 200 hex.
        struct Sum {
            unsigned char address;
            unsigned char command;
            std::optional<unsigned char> b1, b2, b3;
            unsigned char expected;
        } const sums[] = {
            {0x07, 0xC0, 0x82, 0x0A, {}, 0xAD},   {0x07, 0x83, {}, {}, {}, 0x76}, {0x04, 0x81, {}, {}, {}, 0x7B},
            {0x05, 0xC0, 0x85, 0x1E, {}, 0x98},   {0x0A, 0x86, {}, {}, {}, 0x70}, {0x03, 0xE6, {}, {}, {}, 0x17},
            {0x03, 0xC4, 0x02, 0x06, 0x0C, 0x25},
        };
        // The casts to int make a failure print numbers; an unsigned char would be printed as a
        // character.
        for (Sum const& s : sums)
            CHECK_EQUAL(static_cast<int>(s.expected),
                        static_cast<int>(dvr::Dome_AD::calcChecksum(s.address, s.command, s.b1, s.b2, s.b3)));
        // The steps ended with pan at 10, so this call reverses and writes frames that the clear
        // drops. They also left tilt at -100 and zoom at -57, the values passed next, so those two
        // axes stay silent and only the pan frame is expected. It needs no stop, as the sign stays
        // the same.
        dome.pan(-100);
        port.clear();
        dome.pan_tilt_zoom(-123, -100, -57); // the stored pan is -100: -123 differs and is sent again
        CHECK_EQUAL("01 C0 81 64 5A", port.written());
    }

    TEST(TheAmericanDynamicsSenderReplacesAWaitingFrameOfTheSameMovementInPlace)
    {
        objects_fixture::WithoutCore const withoutScheduler; // the test runs the sender itself
        // The clock moves only when the test advances it, so the sender's interval does not depend
        // on how fast the test runs.
        dvr::FixedClock clock(dvrTime(1700000000, 0));
        RecordingPort port;
        // With true the frames wait in the dome's sender; with false, as in the test before, they
        // are written within the call. The dome is held by a pointer so that it can be destroyed
        // before its sender runs for the last time.
        auto dome = std::make_unique<dvr::Dome_AD>(&port, true);
        dome->setAddress(1);
        dome->pan(10);
        dome->pan(20);
        dome->pan(30);
        // Three pan calls leave one frame, with the last value: 30 is 1E hex. Older speeds that
        // were not sent yet are overwritten rather than piled up on a slow line.
        CHECK_EQUAL("01 C0 82 1E 9F", RecordingPort::hex(dome->sender()->queued().front()));
        CHECK_EQUAL(1u, dome->sender()->queued().size());

        dome->pan(-50); // a stop first, queued behind the pan frame, which now carries -50
        std::list<std::string> const queued = dome->sender()->queued();
        // REQUIRE ends the test here if the count is wrong, because front and back of an empty
        // list are undefined.
        REQUIRE CHECK_EQUAL(2u, queued.size());
        CHECK_EQUAL("01 C0 81 32 8C", RecordingPort::hex(queued.front()));
        CHECK_EQUAL("01 83 7C", RecordingPort::hex(queued.back()));

        // One run writes at most one frame, the oldest. The second run comes at the same clock
        // time and leaves the other frame in the queue.
        dome->sender()->execute();
        dome->sender()->execute(); // within 90 ms of the last run: nothing
        CHECK_EQUAL("01 C0 81 32 8C", port.written());
        clock.advance(dvrTime(0, 100));
        dome->sender()->execute();
        CHECK_EQUAL("01 C0 81 32 8C | 01 83 7C", port.written());

        dome->gotoPreset(2);
        // Fetched before the reset, since the dome cannot be asked for its sender afterwards.
        auto const sender = dome->sender();
        dome.reset(); // a frame still queued is never written
        // Moves past the interval, so that the missing third write is due to the destroyed dome
        // and not to a run that came too early.
        clock.advance(dvrTime(0, 100));
        sender->execute();
        CHECK_EQUAL(2u, port.writes());
    }

    TEST(PanasonicWritesTwoFramesPerCommandAndClampsItsDigits)
    {
        objects_fixture::WithoutCore const withoutScheduler;
        RecordingPort port;
        dvr::Dome_Panasonic dome(&port);
        dome.setAddress(1);
        std::string const ron = "02 52 4F 4E 3A 37 03";
        // Builds the expected text of one command: the fixed first frame, then the command between
        // 02 and 03, joined as RecordingPort::written joins two writes.
        auto const frame = [&ron](std::string const& text) {
            return ron + " | 02 " + RecordingPort::hex(text) + " 03";
        };
        // The cases share one dome and run in order, so each starts from the state left before it.
        // "same again" is silent because nothing changed, and "zoom 30" repeats pan and tilt so
        // that only the zoom command goes out. Speeds become one digit from 0 to 7: 100 gives 7,
        // 50 gives 3, and 200 stays at 7. Preset numbers count from zero in steps of 10 hex: store
        // 1 is 2640, and store 64 is 2640 + 63*10 hex = 2A30.
        struct Case {
            char const* name;
            std::function<void()> call;
            std::string expected;
        } const cases[] = {
            {"goto 1", [&] { dome.gotoPreset(1); }, frame("AD01;GCF:00219F0:0022000")},
            {"store 1", [&] { dome.storePreset(1); }, frame("AD01;GCF:00219F0:0022640")},
            {"store 64", [&] { dome.storePreset(64); }, frame("AD01;GCF:00219F0:0022A30")},
            {"goto 0", [&] { dome.gotoPreset(0); }, ""},
            {"goto 65", [&] { dome.gotoPreset(65); }, ""},
            {"pan 100", [&] { dome.pan_tilt_zoom(100, 0, 0); }, frame("AD01;GCF:202136C:2022700")},
            {"same again", [&] { dome.pan_tilt_zoom(100, 0, 0); }, ""},
            {"stop", [&] { dome.pan_tilt_zoom(0, 0, 0); }, frame("AD01;GCF:2021364:2022000")},
            {"tilt -50", [&] { dome.pan_tilt_zoom(0, -50, 0); }, frame("AD01;GCF:202136A:2022030")},
            {"pan 200 keeps one digit", [&] { dome.pan_tilt_zoom(200, -50, 0); }, frame("AD01;GCF:202136B:2022730")},
            {"zoom 30", [&] { dome.pan_tilt_zoom(200, -50, 30); }, frame("AD01;GC7:2021228")},
            {"zoom -30", [&] { dome.pan_tilt_zoom(200, -50, -30); }, frame("AD01;GC7:202122C")},
            {"iris 1", [&] { dome.iris(1); }, frame("AD01;GC7:0021002")},
            {"iris 0", [&] { dome.iris(0); }, frame("AD01;GC7:0021004")},
            {"address 150",
             [&] {
                 // The new address stays with the dome, so the two address cases stand last; the
                 // cases before them expect AD01. Addresses are held within 0 to 99: 150 becomes
                 // 99 and -3 becomes 00.
                 dome.setAddress(150);
                 dome.gotoPreset(1);
             },
             frame("AD99;GCF:00219F0:0022000")},
            {"address -3",
             [&] {
                 dome.setAddress(-3);
                 dome.gotoPreset(1);
             },
             frame("AD00;GCF:00219F0:0022000")},
        };
        for (Case const& c : cases) {
            port.clear();
            c.call();
            CHECK_CASE_EQUAL(c.name, c.expected, port.written());
        }
        // A new dome, because the cases left the other one at address 00. The port is shared and
        // still holds the last case's frames, hence the clear.
        dvr::Dome_Panasonic focusing(&port);
        focusing.setAddress(1);
        port.clear();
        focusing.focus(5);
        CHECK_EQUAL(frame("AD01;GC7:202122E"), port.written());
    }

    // The fourth byte is 80 hex plus the number of bytes after it: 82 for a bare command, 83 when
    // a data byte follows.
    TEST(JVCFramesCarryADataByteOnlyForSpeedsAndPresets)
    {
        RecordingPort port;
        dvr::Dome_JVC dome(&port);
        dome.setAddress(5);
        // Each helper returns a step that holds its own copy of the speed. The cast is valid only
        // because these steps run on the Dome_JVC of this test.
        auto const zoom = [](int v) { return [v](dvrDome& d) { static_cast<dvr::Dome_JVC&>(d).zoom(v); }; };
        auto const pan = [](int v) { return [v](dvrDome& d) { static_cast<dvr::Dome_JVC&>(d).pan(v); }; };
        // Pan speeds run from 10 to 1F hex: 20 gives 10 + 20*15/100 = 13 and 60 gives 19, while
        // -1000 is cut to 1F. Zoom knows only 00 to 03. The sign selects the command byte, not the
        // data: pan 20 and pan -20 both carry 13. Zero is a command of its own, without data.
        runSteps(dome, port,
                 {
                     {"zoom 0", zoom(0), "B1 01 05 82 45 0E"},
                     {"zoom 1", zoom(1), "B1 01 05 83 45 0C 00"},
                     {"zoom 20", zoom(20), "B1 01 05 83 45 0C 00"},
                     {"zoom 60", zoom(60), "B1 01 05 83 45 0C 02"},
                     {"zoom 100", zoom(100), "B1 01 05 83 45 0C 03"},
                     {"zoom -60", zoom(-60), "B1 01 05 83 45 0D 02"},
                     {"zoom -100", zoom(-100), "B1 01 05 83 45 0D 03"},
                     {"pan 0", pan(0), "B1 01 05 82 45 02"},
                     {"pan 1", pan(1), "B1 01 05 83 45 00 10"},
                     {"pan 20", pan(20), "B1 01 05 83 45 00 13"},
                     {"pan 60", pan(60), "B1 01 05 83 45 00 19"},
                     {"pan 100", pan(100), "B1 01 05 83 45 00 1F"},
                     {"pan -20", pan(-20), "B1 01 05 83 45 01 13"},
                     {"pan -1000", pan(-1000), "B1 01 05 83 45 01 1F"},
                     {"goto 0", [](dvrDome& d) { d.gotoPreset(0); }, "B1 01 05 83 42 00 00"},
                     {"store 100", [](dvrDome& d) { d.storePreset(100); }, ""},
                     {"select", [](dvrDome& d) { d.special(dvr::US("select")); }, "B1 01 05 82 45 2A"},
                     {"unknown", [](dvrDome& d) { d.special(dvr::US("onoff")); }, ""},
                 });
    }

    TEST(SanyoFramesSendEveryCallAndShareTheZoomOutBit)
    {
        RecordingPort port;
        dvrDome_Sanyo dome(&port);
        dome.setAddress(2);
        // The frames end in a fixed 0A instead of a checksum. "again" expects the same bytes a
        // second time: this dome does not compare with its stored position before it writes.
        runSteps(dome, port,
                 {
                     {"pan 100", [](dvrDome& d) { d.pan_tilt_zoom(100, 0, 0); }, "F5 01 F4 02 25 01 07 0A"},
                     {"again", [](dvrDome& d) { d.pan_tilt_zoom(100, 0, 0); }, "F5 01 F4 02 25 01 07 0A"},
                     {"mixed", [](dvrDome& d) { d.pan_tilt_zoom(-50, 50, 10); }, "F5 01 F4 02 25 0A 64 0A"},
                     {"stop", [](dvrDome& d) { d.pan_tilt_zoom(0, 0, 0); }, "F5 01 F4 02 25 00 00 0A"},
                     {"goto 3", [](dvrDome& d) { d.gotoPreset(3); }, "F5 01 F4 02 B8 0A 03 0A"},
                     {"iris 0", [](dvrDome& d) { d.iris(0); }, "F5 01 F4 02 15 0A"},
                 });
        // The stop step set the stored pan back to 0, and the preset and iris steps after it must
        // leave it there.
        CHECK_EQUAL(0, dome.getPan());
    }
}
