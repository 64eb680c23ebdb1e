// The settings records of an "observesettings" answer.
#include "devices/received_settings.h"

#include <string>
#include <vector>

namespace dvr {

// Splits the answer at its NUL bytes in one pass and hands over each third text with the two
// before it. The last byte is checked first, so a cut-off answer is refused before callback runs.
bool doReceiveSettings(unsigned char const* data, unsigned length, ReceivedSetting const& callback)
{
    if (length == 0 || data == nullptr)
        return length == 0;
    if (data[length - 1] != 0)
        return false;
    std::vector<UString> record;
    unsigned start = 0;
    for (unsigned offset = 0; offset < length; ++offset) {
        if (data[offset] != 0)
            continue;
        // Two NULs in a row give an empty text, which still counts towards the three.
        record.push_back(UString::fromUTF8(std::string(reinterpret_cast<char const*>(data) + start, offset - start)));
        start = offset + 1;
        if (record.size() == 3) {
            callback(record[0], record[1], record[2]);
            record.clear();
        }
    }
    return true;
}

} // namespace dvr
