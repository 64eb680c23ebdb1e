// Tests of the fire-alarm panel's status texts: each describer's bits, codes and joining, and the
// error-code groups, untranslated (no catalogue is loaded).
#include "fieldio/mervicacruise_messages.h"

#include "fieldio/device_mervicacruise.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

// The describers are plain functions from a 16-bit word to a text, so the first two tests call
// them directly. The last one goes through the device's getDescription, which has to pick the
// describer from the kind's name.
SUITE(MervicacruiseMessages)
{
    TEST(EachKindDescribesItsBits)
    {
        // Several cases pin down how bits affect each other. Smoke and heat together, 0x0006, add
        // a third text for the combination in the fire and fault zones, but disabling has no such
        // text. Bit 0 means an unknown type or all only when it stands alone: with smoke, 0x0003
        // gives just the smoke text.
        struct Case {
            char const* name;
            // One signature for all describers lets a single table cover them; a describer that
            // needs more arguments, such as getErrorcodeDescription, needs a table of its own.
            dvr::UString (*describe)(unsigned short);
            // Which byte counts depends on the describer. I/O pins use the low byte for active and
            // disabled and the high byte for fault and fire: 0x0200 is bit 9, and 9 - 8 + 1 gives
            // input 2.
            unsigned short value;
            // Texts of several set bits are joined by one blank, from the lowest bit upwards. For
            // the fire unit, 0x7086 splits into 0x0006 for smoke, heat and both, 0x0080 for the
            // un-muted alarm and 0x7000 for three pre-alarms. The comparison is exact, so the
            // spelling must match the source's texts.
            char const* text;
        } const cases[] = {
            {"fire zone 0", &getFireZoneDescription, 0x0000, "No fire"},
            {"fire zone high byte unread", &getFireZoneDescription, 0x0100, "No fire"},
            {"fire zone unknown type", &getFireZoneDescription, 0x0001, "Fire is detected. Detector type is unknown"},
            {"fire zone smoke and heat", &getFireZoneDescription, 0x0006, "Fire Smoke Fire Heat Fire SmokeHeat"},
            {"fire zone conventional", &getFireZoneDescription, 0x0011, "Fire Conventional, Zone or AE"},
            {"fire zone un-muted", &getFireZoneDescription, 0x0080, "Fire alam is un-muted"},
            {"fault zone un-muted", &getFaultZoneDescription, 0x4000, "No faults Fault is un-muted"},
            {"fault zone unknown", &getFaultZoneDescription, 0x0001, "The zone has a fault. Device type is unknown"},
            {"fault zone bit 7", &getFaultZoneDescription, 0x0080, ""},
            {"fault zone smoke and heat", &getFaultZoneDescription, 0x0006, "Fault Smoke Fault Heat Fault SmokeHeat"},
            {"disable zone no combination", &getDisableZoneDescription, 0x0003, "Disablement Smoke"},
            {"disable zone all", &getDisableZoneDescription, 0x0001, "Disablement all"},
            {"disable zone none", &getDisableZoneDescription, 0x0000, "None Disablement is active"},
            {"fire unit sprinkler", &getFireUnitDescription, 0x0030, "Fire Sprinkler"},
            {"fire unit conventional and bit 0", &getFireUnitDescription, 0x0011, ""},
            {"fire unit pre-alarm un-muted", &getFireUnitDescription, 0x8000,
             "No fire or pre-alams The pre-alarm is un-muted"},
            {"fire unit unknown", &getFireUnitDescription, 0x0001, "Fire is detected. Detector type is unknown"},
            {"fire unit smoke", &getFireUnitDescription, 0x0002, "Fire Smoke"},
            {"fire unit pre-alarms", &getFireUnitDescription, 0x7086,
             "Fire Smoke Fire Heat Fire SmokeHeat Fire alarm is un-muted Pre-alarm unknown type Pre-alarm smoke "
             "Pre-alarm heat"},
            {"disable unit unknown code", &getDisableUnitDescription, 0x0005, ""},
            {"disable unit enabling bit", &getDisableUnitDescription, 0x8000,
             "The device is not disabled The bit is used for enabling the device"},
            {"disable unit module", &getDisableUnitDescription, 0x0040, "The module is disabled"},
            {"fault unit 0", &getFaultUnitDescription, 0x0000, ""},
            {"fault unit 0x30", &getFaultUnitDescription, 0x3000, "Fault Sprinkler"},
            {"fault unit 0x10", &getFaultUnitDescription, 0x1000, "Fault Sprinkler"},
            {"fault unit SCI un-muted", &getFaultUnitDescription, 0x8700, "Fault SCI Fault alarm is un-muted"},
            {"fault unit low byte unread", &getFaultUnitDescription, 0x00FF, ""},
            {"I/O unit", &getIOUnitDescription, 0x0101, "Channel 1 is active Loop unit has a fault"},
            {"I/O unit high bits unread", &getIOUnitDescription, 0xE000, ""},
            {"I/O unit loop bits", &getIOUnitDescription, 0x1E00,
             "Fault is un-muted Loop unit is disabled Loop unit is activated Module is disabled"},
            {"I/O pin active", &getIOPinADescription, 0x0081,
             "Input 1 / Output 1 is active Input 8 / Output 8 is active"},
            {"I/O pin disabled", &getIOPinDDescription, 0x0004, "Input 3 / Output 3 is disabled"},
            {"I/O pin fault", &getIOPinFDescription, 0x0200, "Input 2 / Output 2 has a fault"},
            {"I/O pin fire", &getIOPinFireDescription, 0x8000, "X-fire input 8 has fire alarm"},
            {"status I/O unit high byte", &getStatusIOUnitDescription, 0x0100, ""},
            {"status I/O unit", &getStatusIOUnitDescription, 0x0003, "Channel 1 is disabled Channel 2 is disabled"},
            {"fault I/O unit", &getFaultIOUnitDescription, 0x0100, "Channel 1 has a fault"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.text), c.describe(c.value).getUTF8());
    }

    // A code is 128 + 16 * (group - 1) + bit. Bit 9 of group 3 gives 128 + 32 + 9 = 169, and bit
    // 15 of group 8 gives 128 + 112 + 15 = 255, the highest code.
    TEST(ErrorCodesAreNumberedByTheirGroup)
    {
        struct Case {
            char const* name;
            unsigned short value;
            // Groups run from 1 to 8; 0 and 9 lie just outside and give an empty text even with a
            // bit set.
            int group;
            char const* text;
        } const cases[] = {
            {"group 1 bit 0", 0x0001, 1, "128 no answer"},
            {"group 1 two bits", 0x0003, 1, "128 no answer 129 sensor fault"},
            {"reserved", 0x0200, 3, "169 reserved for future use"},
            {"group 8 bit 15", 0x8000, 8, "255 unknown"},
            {"group 8 bit 1", 0x0002, 8, "241 too many sci"},
            {"group 6 bit 15", 0x8000, 6, "223 internal voltage low"},
            {"word 0", 0x0000, 4, ""},
            {"group 0", 0x0001, 0, ""},
            {"group 9", 0x0001, 9, ""},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.name, std::string(c.text),
                             getErrorcodeDescription(dvr::US("ECodeGrp1"), c.value, c.group).getUTF8());
            // The same result under an unrelated name shows that the group number alone decides
            // the code, not the name passed with it.
            CHECK_CASE_EQUAL(c.name, std::string(c.text),
                             getErrorcodeDescription(dvr::US("other"), c.value, c.group).getUTF8());
        }
    }

    // Matching is by prefix and exact in case: FireUnitX still counts as FireUnit, while a leading
    // blank or small letters match nothing and give an empty text.
    TEST(TheDeviceChoosesTheDescribersByTheKindsPrefix)
    {
        struct Case {
            // IOPinFire also begins with IOPinF, so the longer prefix has to be tried first;
            // otherwise fire inputs would be described as faults. For ECodeGrp the digit after the
            // prefix is the group: ECodeGrp3 with bit 0 gives 160, and a missing digit, 0 or 9
            // gives an empty text.
            char const* kind;
            // The same word under two kinds tells their describers apart: 0x0200 is a fire alarm
            // for IOPinFire and a fault for IOPinF.
            unsigned short value;
            char const* text;
        } const cases[] = {
            {"FireUnit", 0x0002, "Fire Smoke"},
            {"FireUnitX", 0x0002, "Fire Smoke"},
            {" FireUnit", 0x0002, ""},
            {"fireunit", 0x0002, ""},
            {"", 0x0002, ""},
            {"IOPinFire", 0x0200, "X-fire input 2 has fire alarm"},
            {"IOPinF", 0x0200, "Input 2 / Output 2 has a fault"},
            {"ECodeGrp3", 0x0001, "160 cable overload"},
            {"ECodeGrp9", 0x0001, ""},
            {"ECodeGrp", 0x0001, ""},
            {"ECodeGrp0", 0x0001, ""},
        };
        // The kind doubles as the name of its case, and getDescription is called on the class, so
        // no device has to be set up.
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(
                c.kind, std::string(c.text),
                dvrDevice_mervicacruise::getDescription(dvr::UString::fromUTF8(c.kind), c.value).getUTF8());
    }
}
