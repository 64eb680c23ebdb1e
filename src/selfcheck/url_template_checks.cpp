// Built-in check cases of URL templates: values found in sample camera replies read from the data
// folder, and the expansion of settings and nested templates, with the password unscrambled, a
// numeric IPv6 host put in brackets, and the login encoded where the template asks for it.
#include "cameras/url_template.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "selfcheck/self_check_registry.h"
#include "selfcheck/self_check_runner.h"
#include "users/passwords.h"

#include <wx/string.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr dvr::SelfCheckGroup kURLTemplateChecks{"tests/URLTemplateTest", 4};

// The most bytes of a sample reply that are read.
constexpr std::size_t kMaxReplyBytes = 130048;

// The smallest concrete template set.
class TestURLTemplate final : public dvrURLTemplate {
public:
    TestURLTemplate() : dvrObject(nullptr) {}
    ~TestURLTemplate() override = default;
    dvr::UString getType() const override { return dvr::US("TestURLTemplate"); }
};

// The sample reply in the data folder, up to its first zero byte; empty when the file cannot be read
// or is not UTF-8.
dvr::UString readReplyFile(char const* fileName)
{
    std::string const path = dvr::UString::fromWX(getUnitTestDataPath()).getUTF8() + "/" + fileName;
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::vector<char> buffer(kMaxReplyBytes);
    std::size_t const count = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    std::string text(buffer.data(), count);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return dvr::UString::fromUTF8(text);
}

dvrSetting::Type const kText{DVR_TEXT, DVR_VALUE_STRING};
dvrSetting::Type const kInteger{DVR_TEXT, DVR_VALUE_INT};

// The template set of the bracket checks: host, port, user and password settings, and the templates
// "base" (with the given text) and "rotozoom" nesting it.
void setUp(TestURLTemplate& camera, dvr::UString const& password, dvr::UString const& baseText)
{
    dvrSettingSet& set = *camera.getSettingSet();
    set.add("host", "", "", kText, DVR_SETTING_HOST, nullptr);
    set.add("port", "", "", kInteger, 0, nullptr);
    set.add("user", "", "", kText, 0, nullptr);
    set.add("password", "", "", kText, DVR_SETTING_SECRET, nullptr);
    set.add("base", "", "", kText, 0, nullptr);
    set.setSn("host", "localhost");
    set.setSn("user", "rainbow");
    set.setIn("port", 80);
    set.setSn("password", encryptPassword(password));
    camera.addTemplate("base", baseText, "", "");
    camera.addTemplate("rotozoom", "[#base]/cgi-bin/psychedelic_rotozoomer.cgi", "", "");
}

// The eight expansions of both bracket checks; login is the user, ":" and the password as the base
// template writes them.
void checkBrackets(TestURLTemplate& camera, std::string const& login)
{
    dvrSettingSet& set = *camera.getSettingSet();
    std::string const path = "/cgi-bin/psychedelic_rotozoomer.cgi";
    auto base = [&](std::string const& host) { return "http://" + login + "@" + host + ":80"; };

    CHECK_EQUAL(base("localhost"), camera.parseBrackets("[#base]", true).getUTF8());
    CHECK_EQUAL(base("localhost") + path, camera.parseBrackets("[#rotozoom]", true).getUTF8());
    CHECK_EQUAL(std::string(), camera.getURL("rotozoom", false).getUTF8());
    CHECK_EQUAL(base("localhost") + path, camera.getURL("rotozoom", true).getUTF8());
    set.setSn("host", "10.0.0.1");
    CHECK_EQUAL(base("10.0.0.1"), camera.parseBrackets("[#base]", true).getUTF8());
    set.setSn("host", "::1");
    CHECK_EQUAL(base("[::1]"), camera.parseBrackets("[#base]", true).getUTF8());
    std::string const bracketed = "[fd8e:137e:39d1:eafa:192:168:0:1]";
    set.setSn("host", dvr::UString::fromUTF8(bracketed));
    CHECK_EQUAL(base(bracketed), camera.parseBrackets("[#base]", true).getUTF8());
    CHECK_EQUAL(base(bracketed) + path, camera.getURL("rotozoom", true).getUTF8());
}

} // namespace

DVR_SELF_CHECK(kURLTemplateChecks, TestURLTemplateParser)
{
    dvr::UString const reply1 = readReplyFile("url_reply_status");
    dvr::UString const reply2 = readReplyFile("url_reply_system");
    dvr::UString const reply3 = readReplyFile("url_reply_other");
    dvr::UString const reply4 = readReplyFile("url_reply_params");
    CHECK(!reply1.empty());
    CHECK(!reply2.empty());
    CHECK(!reply3.empty());
    CHECK(!reply4.empty());

    auto value = [](dvr::UString const& reply, char const* key) {
        return dvrURLTemplate::findValueFromString(reply, dvr::UString::fromUTF8(key)).getUTF8();
    };
    CHECK_EQUAL(std::string("GATE-EAST-2"), value(reply1, "CAMTITLE"));
    CHECK_EQUAL(std::string("640"), value(reply1, "SDRECRESOLUTION"));
    CHECK_EQUAL(std::string("flickerless"), value(reply1, "ALCELC"));
    CHECK_EQUAL(std::string("Video Server"), value(reply2, "SYS_SYSTEMID"));
    CHECK_EQUAL(std::string("1"), value(reply2, "SYS_ISIPCAM"));
    CHECK_EQUAL(std::string("VideoNode        "), value(reply2, "SYS_MODELNAME"));
    CHECK_EQUAL(std::string("Network Camera"), value(reply4, "title"));
    CHECK_EQUAL(std::string("1"), value(reply4, "tv_format"));
    CHECK_EQUAL(std::string("7B"), value(reply4, "mac3"));
}

DVR_SELF_CHECK(kURLTemplateChecks, testURLTemplateBrackets)
{
    TestURLTemplate camera;
    setUp(camera, "sorbutilkanepo", "http://[user]:[password]@[host]:[port]");
    checkBrackets(camera, "rainbow:sorbutilkanepo");
}

DVR_SELF_CHECK(kURLTemplateChecks, testURLTemplateBrackets_urlEncode)
{
    TestURLTemplate camera;
    setUp(camera, dvr::UString::fromUTF8("s\xc3\xb6rbutilkanepo#"), "http://[*user*]:[*password*]@[host]:[port]");
    checkBrackets(camera, "rainbow:s%c3%b6rbutilkanepo%23");
}
