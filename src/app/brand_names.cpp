// The brand flags and the names built on the brand.
#include "app/brand_names.h"

#include "app/builtin_resources.h"
#include "app/globals.h"
#include "objects/setting_set.h"
#include "tools/brand.h"

#include <json/reader.h>
#include <json/value.h>

namespace dvr {

// Reads the brand's boolean flags from JSON into a map once, and answers brand questions from that
// map, from the brand texts or from the global settings. The reseller's page depends on both
// sources: a flag decides whether the text is looked up at all.
void parseBrandConfig(std::map<UString, bool>& table, char const* text, std::size_t length)
{
    if (text == nullptr)
        return;
    Json::Value root;
    try {
        Json::Reader reader;
        // The last argument tells the reader not to collect comments. The root must be an object
        // because the loop needs member names; an array or a bare value adds nothing.
        if (!reader.parse(text, text + length, root, false) || !root.isObject())
            return;
        for (auto member = root.begin(); member != root.end(); ++member) {
            boost::optional<UString> key = UString::tryFromUTF8(member.key().asString());
            // Only real booleans count: {"a": true, "b": 1, "c": "true"} adds a alone.
            if (!key || !member->isBool())
                continue;
            table[*key] = member->asBool();
        }
    } catch (Json::Exception const&) {
        // Text nested deeper than the reader's limit is text it cannot read.
    }
}

} // namespace dvr

bool getBrandBool(dvr::UString const& key)
{
    // Built once, by the first caller, while concurrent callers wait. The brand resource must be
    // loaded before that call, since a table built from empty contents would answer false from
    // then on.
    static std::map<dvr::UString, bool> const flags = [] {
        std::map<dvr::UString, bool> table;
        std::vector<std::uint8_t> const& contents = resources::brand.getContents();
        dvr::parseBrandConfig(table, reinterpret_cast<char const*>(contents.data()), contents.size());
        return table;
    }();
    auto const entry = flags.find(key);
    return entry != flags.end() && entry->second;
}

dvr::UString getProductHomeSite()
{
    return getBrandString("homepage");
}

dvr::UString getResellerHomeSite()
{
    if (!getBrandBool("showresellerhomepage"))
        return {};
    return getBrandString("resellerhomepage");
}

dvr::UString getRecorderName()
{
    dvrSettingSet const* settings = g_settings;
    return settings ? settings->getS(dvr::UString("recordername")) : dvr::UString();
}

dvr::UString getUIName()
{
    return "YRA";
}
