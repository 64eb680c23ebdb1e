// The fire-alarm panel's status texts. The phrases are the panel's own wording, spelling included,
// and the catalogues translate them as they stand.
#include "fieldio/mervicacruise_messages.h"

#include "fieldio/translate.h"

#include <array>
#include <cstdint>

namespace {

using dvr::UString;
using dvr::fieldio::tr;

void appendSpace(UString& result, UString const& phrase)
{
    if (!result.empty())
        result += dvr::US(" ");
    result += phrase;
}

bool bit(unsigned short value, int index)
{
    return ((value >> index) & 1U) != 0;
}

unsigned lowByte(unsigned short value)
{
    return value & 0xFFU;
}

// One phrase per set bit of the eight bits from `first`, numbered 1 to 8, every "%d" given the number.
void appendNumbered(UString& result, unsigned short value, int first, char const* format, int placeholders)
{
    UString const translated = tr(format);
    for (int n = 1; n <= 8; ++n) {
        if (!bit(value, first + n - 1))
            continue;
        appendSpace(result, placeholders == 2 ? UString::format(translated, n, n) : UString::format(translated, n));
    }
}

struct CodedPhrase {
    unsigned code;
    char const* phrase;
};

template <std::size_t N> void appendCoded(UString& result, unsigned code, std::array<CodedPhrase, N> const& table)
{
    for (CodedPhrase const& row : table)
        if (row.code == code) {
            appendSpace(result, tr(row.phrase));
            return;
        }
}

constexpr char reserved[] = "reserved for future use";
constexpr int firstErrorCode = 128;

// The texts of the codes 128 to 255 in code order; nullptr for a reserved code.
constexpr std::array<char const*, 128> errorCodeTexts = {
    // 128-143
    "no answer", "sensor fault", "dirty sensor", "too few loop units found", "too many loop units found",
    "in1 cable break", "in2 cable break", "ext 24v fail", "feedback fault", "position fault", "loop short circuit",
    "loop a short circuit", "loop b short circuit", "cable break positive", "cable break negative",
    "communication error",
    // 144-159
    "loop unit type changed", "unknown type of loop unit found", "timer stuck", nullptr, "double address",
    "short circuit", "valve closed", "configured not present", "present not configured", "high current on loop",
    nullptr, "earth fault positive", "earth fault negative", "fuse fault", "battery cable/fuse fault", "cable break",
    // 160-175
    "cable overload", nullptr, "emergency power fault", "battery fault", "battery charger", "external fault",
    "earth detection fault", "checksum eep", "restarted", nullptr, "external load", "external power source",
    "low power supply psu 1", "low power supply psu2", "low internal power", "low power supply operating",
    // 176-191
    "system configuration fault", "low pressure", "actuator 1", "actuator 2", "mains power", "internal fault",
    "external fire", "no answer ch 1 backbone", "no answer ch 2 backbone", "no poll from master", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    // 192-207
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    // 208-223
    nullptr, "wrong type of loop unit found", "cause/effect error", "door open", "synchronisation signal",
    "config not synchronized", "current limit exceeded", "charging current exceeded", "incompatible firmware",
    "high voltage psu 1", "high voltage psu 2", "fuse fault psu 1", "fuse fault psu 2", "psu1 present not configured",
    "psu2 present not configured", "internal voltage low",
    // 224-239
    "internal voltage high", "xfire signal", "primary system bus", "secondary system bus", "no answer system bus",
    "overheated", "low voltage ch 1 backbone", "low voltage ch 2 backbone", "invalid application", "relay output",
    "no answer extension bus", nullptr, "wrong type of module found", "history not saved", "air flow", "ga fault",
    // 240-255
    nullptr, "too many sci", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "unknown"};

// Translated once, at the first use (a function-local static: safe against simultaneous first calls).
std::array<UString, 128> const& errorCodeTable()
{
    static std::array<UString, 128> const table = [] {
        std::array<UString, 128> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = errorCodeTexts[i] != nullptr ? tr(errorCodeTexts[i]) : dvr::US(reserved);
        return texts;
    }();
    return table;
}

} // namespace

UString getFireZoneDescription(unsigned short value)
{
    UString result;
    if (lowByte(value) == 0)
        appendSpace(result, tr("No fire"));
    if (bit(value, 0) && !bit(value, 4))
        appendSpace(result, tr("Fire is detected. Detector type is unknown"));
    if (bit(value, 1))
        appendSpace(result, tr("Fire Smoke"));
    if (bit(value, 2))
        appendSpace(result, tr("Fire Heat"));
    if (bit(value, 1) && bit(value, 2))
        appendSpace(result, tr("Fire SmokeHeat"));
    if (bit(value, 3))
        appendSpace(result, tr("Fire MCP"));
    if (bit(value, 4))
        appendSpace(result, tr("Fire Conventional, Zone or AE"));
    if (bit(value, 5))
        appendSpace(result, tr("Fire Flame"));
    if (bit(value, 6))
        appendSpace(result, tr("Fire Sprinkler"));
    if (bit(value, 7))
        appendSpace(result, tr("Fire alam is un-muted"));
    return result;
}

UString getFaultZoneDescription(unsigned short value)
{
    UString result;
    if (lowByte(value) == 0)
        appendSpace(result, tr("No faults"));
    if (lowByte(value) == 1)
        appendSpace(result, tr("The zone has a fault. Device type is unknown"));
    if (bit(value, 1))
        appendSpace(result, tr("Fault Smoke"));
    if (bit(value, 2))
        appendSpace(result, tr("Fault Heat"));
    if (bit(value, 1) && bit(value, 2))
        appendSpace(result, tr("Fault SmokeHeat"));
    if (bit(value, 3))
        appendSpace(result, tr("Fault MCP"));
    if (bit(value, 4))
        appendSpace(result, tr("Fault Conventional, Zone or AE"));
    if (bit(value, 5))
        appendSpace(result, tr("Fault Flame"));
    if (bit(value, 6))
        appendSpace(result, tr("Fault Sprinkler"));
    if (bit(value, 14))
        appendSpace(result, tr("Fault is un-muted"));
    return result;
}

UString getDisableZoneDescription(unsigned short value)
{
    UString result;
    if (lowByte(value) == 0)
        appendSpace(result, tr("None Disablement is active"));
    if (lowByte(value) == 1)
        appendSpace(result, tr("Disablement all"));
    if (bit(value, 1))
        appendSpace(result, tr("Disablement Smoke"));
    if (bit(value, 2))
        appendSpace(result, tr("Disablement Heat"));
    if (bit(value, 3))
        appendSpace(result, tr("Disablement MCP"));
    if (bit(value, 4))
        appendSpace(result, tr("Disablement Conventional, Zone or AE"));
    if (bit(value, 5))
        appendSpace(result, tr("Disablement Flame"));
    if (bit(value, 6))
        appendSpace(result, tr("Disablement Sprinkler"));
    if (bit(value, 7))
        appendSpace(result, tr("Disablement Detector"));
    return result;
}

UString getFireUnitDescription(unsigned short value)
{
    UString result;
    unsigned const low = lowByte(value);
    if (low == 0)
        appendSpace(result, tr("No fire or pre-alams"));
    if (bit(value, 0) && (low & 0x1EU) == 0)
        appendSpace(result, tr("Fire is detected. Detector type is unknown"));
    if (bit(value, 1))
        appendSpace(result, tr("Fire Smoke"));
    if (bit(value, 2))
        appendSpace(result, tr("Fire Heat"));
    if (bit(value, 1) && bit(value, 2))
        appendSpace(result, tr("Fire SmokeHeat"));
    if (bit(value, 3))
        appendSpace(result, tr("Fire MCP"));
    if (low == 0x10)
        appendSpace(result, tr("Fire Conventional"));
    if (low == 0x20)
        appendSpace(result, tr("Fire Flame"));
    if (low == 0x30)
        appendSpace(result, tr("Fire Sprinkler"));
    if (bit(value, 7))
        appendSpace(result, tr("Fire alarm is un-muted"));
    if (bit(value, 12))
        appendSpace(result, tr("Pre-alarm unknown type"));
    if (bit(value, 13))
        appendSpace(result, tr("Pre-alarm smoke"));
    if (bit(value, 14))
        appendSpace(result, tr("Pre-alarm heat"));
    if (bit(value, 15))
        appendSpace(result, tr("The pre-alarm is un-muted"));
    return result;
}

UString getDisableUnitDescription(unsigned short value)
{
    static constexpr std::array<CodedPhrase, 11> types = {{
        {0x00, "The device is not disabled"},
        {0x01, "Smoke Disabled"},
        {0x02, "Heat Disabled"},
        {0x03, "SmokeHeat Disabled"},
        {0x04, "MCP Disabled"},
        {0x08, "Detector"},
        {0x10, "Sprinkler"},
        {0x20, "Flame"},
        {0x30, "Conventional or Address unit"},
        {0x40, "The module is disabled"},
        {0x80, "Disabled, type is unknown"},
    }};
    UString result;
    appendCoded(result, lowByte(value), types);
    if (bit(value, 15))
        appendSpace(result, tr("The bit is used for enabling the device"));
    return result;
}

UString getFaultUnitDescription(unsigned short value)
{
    static constexpr std::array<CodedPhrase, 12> types = {{
        {0x01, "Fault Smoke"},
        {0x02, "Fault Heat"},
        {0x03, "Fault SmokeHeat"},
        {0x04, "Fault MCP"},
        {0x07, "Fault SCI"},
        {0x10, "Fault Sprinkler"},
        {0x20, "Fault Flame"},
        {0x30, "Fault Sprinkler"},
        {0x40, "Fault Module"},
        {0x50, "Fault Timer"},
        {0x60, "Fault Conventional or Address unit."},
        {0x70, "Fault, type is ALL or unknown"},
    }};
    UString result;
    appendCoded(result, (value >> 8) & 0x7FU, types);
    if (bit(value, 15))
        appendSpace(result, tr("Fault alarm is un-muted"));
    return result;
}

UString getStatusIOUnitDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 0, "Channel %d is disabled", 1);
    return result;
}

UString getFaultIOUnitDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 8, "Channel %d has a fault", 1);
    return result;
}

UString getIOUnitDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 0, "Channel %d is active", 1);
    if (bit(value, 8))
        appendSpace(result, tr("Loop unit has a fault"));
    if (bit(value, 9))
        appendSpace(result, tr("Fault is un-muted"));
    if (bit(value, 10))
        appendSpace(result, tr("Loop unit is disabled"));
    if (bit(value, 11))
        appendSpace(result, tr("Loop unit is activated"));
    if (bit(value, 12))
        appendSpace(result, tr("Module is disabled"));
    return result;
}

UString getIOPinFireDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 8, "X-fire input %d has fire alarm", 1);
    return result;
}

UString getIOPinADescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 0, "Input %d / Output %d is active", 2);
    return result;
}

UString getIOPinDDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 0, "Input %d / Output %d is disabled", 2);
    return result;
}

UString getIOPinFDescription(unsigned short value)
{
    UString result;
    appendNumbered(result, value, 8, "Input %d / Output %d has a fault", 2);
    return result;
}

UString getErrorcodeDescription(UString const&, unsigned short value, int group)
{
    UString result;
    if (group < 1 || group > 8)
        return result;
    std::array<UString, 128> const& table = errorCodeTable();
    for (int i = 0; i < 16; ++i) {
        if (!bit(value, i))
            continue;
        int const index = 16 * (group - 1) + i;
        appendSpace(result,
                    UString::format(dvr::US("%d %s"), firstErrorCode + index, table[static_cast<std::size_t>(index)]));
    }
    return result;
}
