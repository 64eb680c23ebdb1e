// The analytics kinds: their type keys and shown names.
#include "devices/analytics_type.h"

#include <wx/intl.h>

#include <array>
#include <cstddef>

namespace analytics {

namespace {

// Indexed by the kind's number.
constexpr std::array<char const*, 5> s_typeKeys{"", "motiondetector", "motionanalyzer", "tripwire", "tamperdetector"};
// The untranslated names shown for the kinds, indexed as s_typeKeys.
constexpr std::array<char const*, 5> s_shownNames{"", "Motion detector", "Motion analyzer", "Alert line",
                                                  "Tampering detector"};

// The table position of a kind; 0 for None and values outside the table.
std::size_t positionOf(Type type)
{
    auto const kind = static_cast<std::int32_t>(type);
    if (kind < 1 || kind >= static_cast<std::int32_t>(s_typeKeys.size()))
        return 0;
    return static_cast<std::size_t>(kind);
}

} // namespace

Type getType(dvr::UString const& key)
{
    for (std::size_t kind = 1; kind < s_typeKeys.size(); ++kind)
        if (key.getUTF8() == s_typeKeys[kind])
            return static_cast<Type>(kind);
    return Type::None;
}

dvr::UString getTypeString(Type type)
{
    return dvr::UString::fromUTF8(s_typeKeys[positionOf(type)]);
}

std::vector<dvr::UString> getAllTypesString()
{
    std::vector<dvr::UString> keys;
    for (std::size_t kind = 1; kind < s_typeKeys.size(); ++kind)
        keys.push_back(dvr::UString::fromUTF8(s_typeKeys[kind]));
    return keys;
}

dvr::UString getShowableTypeString(Type type)
{
    std::size_t const kind = positionOf(type);
    if (kind == 0)
        return {};
    return dvr::UString::fromWX(wxGetTranslation(s_shownNames[kind]));
}

dvr::UString getShowableTypeString(dvr::UString const& key)
{
    return getShowableTypeString(getType(key));
}

} // namespace analytics
