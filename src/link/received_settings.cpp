// The settings records of an "observesettings" answer and the rule of which received settings apply.
#include "link/received_settings.h"

#include "objects/setting.h"
#include "objects/setting_set.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dvr {

namespace {

// "cmd_" or "rt_cmd_" followed by one or more decimal digits and nothing else.
bool isCustomCommandKey(std::string_view name)
{
    for (std::string_view const prefix : {std::string_view("cmd_"), std::string_view("rt_cmd_")}) {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view const digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") == std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

std::optional<UString> fetchSettingsField(unsigned char const*& position, long& remaining)
{
    if (remaining <= 0)
        return std::nullopt;
    long length = 0;
    while (length < remaining && position[length] != 0)
        ++length;
    std::string bytes(reinterpret_cast<char const*>(position), static_cast<std::size_t>(length));
    position += length + 1;
    remaining -= length + 1;
    boost::optional<UString> text = UString::tryFromUTF8(std::move(bytes));
    if (!text)
        return std::nullopt;
    return std::move(*text);
}

bool doReceiveSettings(unsigned char const* data, unsigned length, ReceivedSetting const& callback)
{
    if (data == nullptr || length == 0)
        return true;
    // An answer that does not end in NUL comes from the peer: not a broken expectation of this
    // program, so it is read as far as its whole records go without an assertion.
    unsigned char const* position = data;
    long remaining = static_cast<long>(length);
    while (remaining > 0) {
        std::optional<UString> const name = fetchSettingsField(position, remaining);
        if (remaining < 0)
            break;
        std::optional<UString> const type = fetchSettingsField(position, remaining);
        if (remaining < 0)
            break;
        std::optional<UString> const value = fetchSettingsField(position, remaining);
        if (remaining < 0)
            break;
        if (name && type && value)
            callback(*name, *type, *value);
    }
    return data[length - 1] == 0;
}

bool mayTakeReceivedSetting(dvrSettingSet const& settings, UString const& name, ReceivedValues values)
{
    static char const* const steering[] = {"connect",      "disconnect",   "certaccept", "encryptionpolicy",
                                           "tempusername", "temppassword", "password"};
    for (char const* key : steering)
        if (name == UString::fromASCII(key))
            return false;
    if (isCustomCommandKey(name.getUTF8()) || !settings.has(name))
        return false;
    std::uint32_t refused = DVR_SETTING_SECRET | DVR_SETTING_PASSWORD | DVR_SETTING_LOCAL;
    if (values == ReceivedValues::Saved)
        refused |= DVR_SETTING_NOSAVE;
    return (settings.getFlags(name) & refused) == 0;
}

} // namespace dvr
