// Built-in check case of percent-encoding: which bytes stay, lower-case escapes, UTF-8 escaped byte by
// byte, one level decoded per call, and no value for a malformed escape.
#include "basics/url_encoding.h"
#include "selfcheck/self_check_registry.h"

#include <boost/optional/optional.hpp>

#include <string>

namespace {

constexpr dvr::SelfCheckGroup kURLEncodingChecks{"tests/URLEncodingTest", 9};

char const sc_decoded[] = "!\"#%&/()=?*'<>ASdf1234  -_";
char const sc_encoded[] = "!%22%23%25%26%2f()%3d%3f*'%3c%3eASdf1234%20%20-_";

char const kRussianEncoded[] =
    "%d1%80%d1%83%d1%81%d1%81%d0%ba%d0%b8%d0%b9%20%d0%b0%d0%bb%d1%84%d0%b0%d0%b2%d0%b8%d1%82";

// The decoded text, or a marker that no expected text equals when the decode gave no value, so that
// the failure report shows what came back.
std::string valueOf(boost::optional<std::string> const& decoded)
{
    return decoded ? *decoded : std::string("(no value)");
}

} // namespace

DVR_SELF_CHECK(kURLEncodingChecks, TestURLEncoding)
{
    std::string const encoded = dvr::urlEncode(sc_decoded);
    CHECK_EQUAL(std::string(sc_encoded), encoded);
    CHECK_EQUAL(std::string(sc_decoded), valueOf(dvr::urlDecode(encoded)));
    CHECK(!dvr::urlDecode("%fg"));
    CHECK_EQUAL(std::string("kala%2520keitto"), dvr::urlEncode("kala%20keitto"));
    CHECK_EQUAL(std::string("%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4"), dvr::urlEncode("ääni ötökkä"));
    CHECK_EQUAL(std::string(kRussianEncoded), dvr::urlEncode("русский алфавит"));
    CHECK_EQUAL(std::string("kalakeitto"), valueOf(dvr::urlDecode("kalakeitto")));
    CHECK_EQUAL(std::string("kala%20keitto"), valueOf(dvr::urlDecode("kala%2520keitto")));
    CHECK_EQUAL(std::string("ääni ötökkä"), valueOf(dvr::urlDecode("%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4")));
    CHECK_EQUAL(std::string("русский алфавит"), valueOf(dvr::urlDecode(kRussianEncoded)));
}
