// The fire-alarm panel's configuration file: the record range test and the parser.
#include "fieldio/mervica_config.h"

#include "text/text_extraction.h"
#include "tools/string_conversion.h"

#include <algorithm>

namespace {

std::string const byteOrderMark = "\xEF\xBB\xBF";

// Fields of a record line; a line ending in ";" has one more, empty or holding a carriage return.
constexpr std::size_t recordFields = 15;

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

bool withinOrNone(int value, int low, int high)
{
    return value == -1 || within(value, low, high);
}

// A decimal number with nothing after it (blanks before it allowed); -1 for anything else.
int number(dvr::UString const& field)
{
    boost::optional<int> const value = dvr::tryFromString<int>(field);
    return value ? *value : -1;
}

dvr::UString withoutQuotes(dvr::UString const& text)
{
    std::string bytes = text.getUTF8();
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '"'), bytes.end());
    return dvr::UString::fromUTF8(bytes);
}

MervicaData record(std::vector<dvr::UString> const& fields)
{
    MervicaData data;
    data.unit_id = number(fields[0]);
    data.function_code = number(fields[1]);
    data.modbus_register = number(fields[2]);
    data.tag_type = withoutQuotes(fields[3]);
    data.device_id = number(fields[4]);
    data.number5 = number(fields[5]);
    data.number6 = number(fields[6]);
    data.number7 = number(fields[7]);
    data.device_address = number(fields[8]);
    data.number9 = number(fields[9]);
    data.text10 = fields[10];
    data.zone_address = number(fields[11]);
    data.number12 = number(fields[12]);
    data.info_text = fields[13];
    data.info_detail = fields[14];
    return data;
}

// The line's records: two, equal but for the kind, when the kind holds "+".
std::vector<MervicaData> splitByKind(MervicaData const& data)
{
    std::string const kind = data.tag_type.getUTF8();
    std::size_t const plus = kind.find('+');
    if (plus == std::string::npos)
        return {data};
    MervicaData first = data;
    MervicaData second = data;
    first.tag_type = dvr::UString::fromUTF8(kind.substr(0, plus));
    second.tag_type = dvr::UString::fromUTF8(kind.substr(plus + 1));
    return {first, second};
}

} // namespace

bool verifyMervicaData(MervicaData const& data)
{
    if (!within(data.unit_id, 1, 30))
        return false;
    switch (data.function_code) {
    case 4:
        if (!within(data.modbus_register, 30001, 39999))
            return false;
        break;
    case 3:
    case 6:
    case 16:
        if (!within(data.modbus_register, 40001, 49999))
            return false;
        break;
    default:
        return false;
    }
    return withinOrNone(data.number5, 1, 30) && withinOrNone(data.number6, 1, 127) && within(data.number7, -1, 3) &&
           within(data.device_address, -1, 255) && within(data.number9, -1, 10) &&
           within(data.zone_address, -1, 9999) && within(data.number12, -1, 9999);
}

bool parseMervicaConfig(std::string const& text, std::vector<MervicaDevice>& devices, int unitId)
{
    std::vector<std::string> const lines = dvr::splitStdString(text, '\n');
    bool const marked = !lines.empty() && lines.front().rfind(byteOrderMark, 0) == 0;
    for (std::string const& line : lines) {
        if (line.empty())
            continue;
        std::vector<std::string> pieces = dvr::splitStdString(line, ';');
        if (pieces.size() != recordFields && pieces.size() != recordFields + 1)
            return false;
        if (marked) {
            std::size_t const mark = pieces[0].find(byteOrderMark);
            if (mark != std::string::npos)
                pieces[0].erase(mark, byteOrderMark.size());
        }
        std::vector<dvr::UString> const fields = stringVectorToUString(pieces);
        if (number(fields[0]) != unitId)
            continue;
        MervicaData const data = record(fields);
        if (data.device_id == -1 || data.zone_address == -1 || data.device_address == -1)
            continue;
        if (!verifyMervicaData(data))
            return false;
        std::vector<MervicaData> const records = splitByKind(data);
        auto const owner = std::find_if(devices.begin(), devices.end(), [&data](MervicaDevice const& device) {
            return device.getDeviceId() == data.device_id;
        });
        if (owner != devices.end())
            owner->m_data.insert(owner->m_data.end(), records.begin(), records.end());
        else
            devices.push_back(MervicaDevice{records});
    }
    return true;
}

std::optional<MervicaDevice> findDataByDeviceId(std::vector<MervicaDevice> const& devices, int deviceId)
{
    auto const found = std::find_if(devices.begin(), devices.end(), [deviceId](MervicaDevice const& device) {
        return device.getDeviceId() == deviceId;
    });
    if (found == devices.end())
        return std::nullopt;
    return *found;
}

std::vector<dvr::UString> stringVectorToUString(std::vector<std::string> const& strings)
{
    std::vector<dvr::UString> texts;
    texts.reserve(strings.size());
    for (std::string const& bytes : strings)
        texts.push_back(dvr::UString::fromUTF8(bytes));
    return texts;
}
