// Fuzzes URL template expansion and the reading of values out of camera replies. The input is split
// at zero bytes into the text to expand, a free text setting, a host setting and four templates
// that may refer to each other and to themselves. Expansion must always end, stay within its bound,
// leave a text without elements as it is, and never expand what a setting value holds; a value read
// from a reply is part of that reply; a URL's login never stays in the URL it is split from.
#include "cameras/url_template.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/url_credentials.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "text/ustring.h"

#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class FuzzedCamera final : public dvrURLTemplate {
public:
    FuzzedCamera() : dvrObject(nullptr)
    {
        dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
        // Not saved: the harness has no core to save settings.
        getSettingSet()->add("title", "", "", text, DVR_SETTING_NOSAVE);
        getSettingSet()->add("host", "", "", text, DVR_SETTING_NOSAVE | DVR_SETTING_HOST);
        getSettingSet()->add("port", "", "", dvrSetting::Type{DVR_TEXT, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    }
    dvr::UString getType() const override { return dvr::US("FuzzedCamera"); }
};

std::vector<dvr::UString> pieces(std::string const& bytes)
{
    std::vector<dvr::UString> result;
    std::size_t start = 0;
    while (result.size() < 7) {
        std::size_t const end = bytes.find('\0', start);
        boost::optional<dvr::UString> text = dvr::UString::tryFromUTF8(bytes.substr(start, end - start));
        result.push_back(text ? *text : dvr::UString());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    result.resize(7);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    std::vector<dvr::UString> const input = pieces(bytes);
    // A camera per input: its command thread must not outlive the run, and none is left at exit.
    FuzzedCamera fuzzed;
    fuzzed.getSettingSet()->setSn("title", input[1]);
    fuzzed.getSettingSet()->setSn("host", input[2]);
    for (int index = 0; index < 4; ++index)
        fuzzed.addTemplate(dvr::US("t") << index, input[3 + index], "", input[3 + (index + 1) % 4]);

    for (bool const useGetText : {true, false}) {
        dvr::UString const expanded = fuzzed.parseBrackets(input[0], useGetText);
        FUZZ_CHECK(expanded.getUTF8().size() <= dvrURLTemplate::maxExpandedBytes);
        // Left out: a byte-order mark at the start, which the text type drops from every UTF-8 text.
        if (!containsTemplateElements(input[0]) && !input[0].startsWith(dvr::US("\xEF\xBB\xBF")))
            FUZZ_CHECK(expanded == input[0]);
    }
    // A setting's value comes back as stored, whatever brackets it holds.
    dvr::UString const title = fuzzed.getSettingSet()->getS("title");
    if (!title.startsWith(dvr::US("\xEF\xBB\xBF")))
        FUZZ_CHECK(fuzzed.parseBrackets("[title]", true) == title);

    dvr::UString const value = dvrURLTemplate::findValueFromString(input[0], input[1]);
    FUZZ_CHECK(input[0].getUTF8().find(value.getUTF8()) != std::string::npos);

    dvr::UrlLogin const login = dvr::splitUrlLogin(input[0]);
    if (!login.user.empty() || !login.password.empty())
        FUZZ_CHECK(login.url.getUTF8().size() < input[0].getUTF8().size());
    FUZZ_CHECK(dvr::splitUrlLogin(login.url).url == login.url);
    return 0;
}
