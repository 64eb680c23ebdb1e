// The brand values and the brand file they are read from.
#include "tools/brand.h"

#include "text/file_reading.h"
#include "tools/installation_layout.h"
#include "tools/path.h"

#include <boost/optional.hpp>
#include <json/reader.h>
#include <json/value.h>
#include <wx/string.h>

#include <mutex>

namespace dvr {

namespace {

boost::optional<UString> tryParseJsonText(Json::Value const& value)
{
    if (!value.isString())
        return boost::none;
    return UString::tryFromUTF8(value.asString());
}

std::mutex g_contentsLock;
std::optional<std::string> g_contents; // guarded by g_contentsLock

} // namespace

void useBrandFileContents(std::optional<std::string> contents)
{
    {
        std::lock_guard lock(g_contentsLock);
        g_contents = std::move(contents);
    }
    // A new installation of the same layout builds its brand texts and path table afresh.
    setInstallationLayout(installationLayout());
}

void parseBrandConfig(std::map<UString, UString>& table, char const* text, std::size_t length)
{
    if (text == nullptr)
        return;
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text, text + length, root, false))
            return;
        if (!root.isObject())
            return;
        for (auto member = root.begin(); member != root.end(); ++member) {
            boost::optional<UString> key = UString::tryFromUTF8(member.key().asString());
            if (!key)
                continue;
            boost::optional<UString> value = tryParseJsonText(*member);
            if (!value)
                continue;
            table[*key] = std::move(*value);
        }
    } catch (Json::Exception const&) {
        // The reader refuses text nested deeper than its limit by throwing; that is text it cannot read.
    }
}

std::map<UString, UString> loadBrandTexts(Installation const& installation)
{
    std::optional<std::string> text;
    {
        std::lock_guard lock(g_contentsLock);
        text = g_contents;
    }
    if (!text) {
        UString const file = installation.redirectToProjectDir(installation.resourcesDirectory() + "/brand.json");
        text = readWholeFile(file);
    }
    std::map<UString, UString> table;
    parseBrandConfig(table, text->data(), text->size());
    return table;
}

} // namespace dvr

dvr::UString const& getBrandString(dvr::UString const& key)
{
    return dvr::Installation::current().brandText(key);
}

dvr::UString getProductName()
{
    return getBrandString("productname");
}

wxString extractProductFromBinaryName(wxString const& name)
{
    if (!name.empty() && name.Last() == 'd')
        return name.Left(name.length() - 1);
    return name;
}
