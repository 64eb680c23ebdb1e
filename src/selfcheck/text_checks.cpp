// Built-in check cases of the passages between narrow UTF-8 text, wxString, code points and hex text,
// and of printf-style formatting with each form, translated texts included. Under a UTF-8 locale
// every passage must be lossless, so both passes of the runner expect the same values.
#include "runtime/hex_tools.h"
#include "selfcheck/self_check_registry.h"
#include "text/utf8.h"
#include "tinyformat/tinyformat.h"

#include <wx/string.h>
#include <wx/translation.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr dvr::SelfCheckGroup kTextChecks{"tests/StrTest", 2};

// The six-letter word that the two narrowing cases share.
char const kWord[] = "meteor";

} // namespace

DVR_SELF_CHECK(kTextChecks, testHexDecode)
{
    unsigned char buffer[16] = {'?'};
    CHECK_EQUAL(0, dvr::hexdecode("", buffer, 16));
    CHECK(buffer[0] == '?');
    CHECK_EQUAL(2, dvr::hexdecode("0010", buffer, 16));
    CHECK(buffer[0] == 0x00 && buffer[1] == 0x10);
    CHECK_EQUAL(2, dvr::hexdecode("C0FF", buffer, 16));
    CHECK(buffer[0] == 0xC0 && buffer[1] == 0xFF);
    CHECK_EQUAL(2, dvr::hexdecode("c0ff", buffer, 16));
    CHECK(buffer[0] == 0xC0 && buffer[1] == 0xFF);

    // Only the offered 3 bytes are written; the fourth stays as it was.
    unsigned char small[4] = {0, 0, 0, 0};
    CHECK_EQUAL(3, dvr::hexdecode("EFC14133", small, 3));
    CHECK(small[0] == 0xEF && small[1] == 0xC1 && small[2] == 0x41 && small[3] == 0x00);
}

DVR_SELF_CHECK(kTextChecks, wxStringSprintfedToCharArray)
{
    wxString const world("world");
    char buffer[16] = {};
    std::snprintf(buffer, sizeof buffer, "Hello %s", static_cast<char const*>(world.mb_str()));
    CHECK_EQUAL("Hello world", buffer);
}

DVR_SELF_CHECK(kTextChecks, charArrayPrintfedToWxString)
{
    char const world[] = "world";
    wxString text;
    text.Printf("Hello %s", world);
    CHECK_EQUAL(wxString("Hello world"), text);
}

DVR_SELF_CHECK(kTextChecks, stdStringPrintfedToWxString)
{
    std::string const world = "world";
    wxString text;
    text.Printf("Hello %s", world.c_str());
    CHECK_EQUAL(wxString("Hello world"), text);
}

DVR_SELF_CHECK(kTextChecks, stdStringImplicitlyConvertedToWxString)
{
    std::string const narrow = "Desert planet";
    wxString wide;
    wide = narrow;
    CHECK_EQUAL(wxString("Desert planet"), wide);
}

DVR_SELF_CHECK(kTextChecks, wxStringImplicitlyConvertedToStdString)
{
    wxString const wide(kWord);
    std::string narrow;
    narrow = wide.ToStdString();
    CHECK_EQUAL(std::string(kWord), narrow);
}

DVR_SELF_CHECK(kTextChecks, wxStringImplicitlyConvertedToCharP)
{
    wxString const wide(kWord);
    char buffer[16] = {};
    char const* narrow = wide.c_str().AsChar();
    std::snprintf(buffer, sizeof buffer, "%s", narrow != nullptr ? narrow : "");
    CHECK_EQUAL(kWord, buffer);
}

DVR_SELF_CHECK(kTextChecks, translationAsTinyformatFormatString)
{
    std::string const format = wxString(_("Hello, %s.")).ToStdString();
    CHECK_EQUAL(std::string("Hello, wörld."), tfm::format(format.c_str(), "wörld"));
}

DVR_SELF_CHECK(kTextChecks, charPImplicitlyConvertedToWxString)
{
    wxString wide;
    wide = "Desert planet";
    CHECK_EQUAL(wxString("Desert planet"), wide);
}

DVR_SELF_CHECK(kTextChecks, wxStringWithNonASCIIConvertedToStdStringAndBackAgain)
{
    wxString const s("Kärsämäki");
    std::string const t = s.ToStdString();
    wxString const u(t);
    CHECK(!s.empty());
    CHECK(!t.empty());
    CHECK(!u.empty());
    CHECK_EQUAL(s, u);
}

DVR_SELF_CHECK(kTextChecks, StdStringWithNonASCIIConvertedTowxStringAndBackAgain)
{
    std::string const s = "Åland";
    wxString const t(s);
    std::string const u = t.ToStdString();
    CHECK(!s.empty());
    CHECK(!t.empty());
    CHECK(!u.empty());
    CHECK_EQUAL(s, u);
}

DVR_SELF_CHECK(kTextChecks, StdStringWxStringEquality)
{
    std::string const s = "asdf";
    wxString const t(s);
    CHECK_EQUAL(t, s);
    CHECK_EQUAL(s, t);
    CHECK(s == t);
    CHECK(t == s);
}

DVR_SELF_CHECK(kTextChecks, convertFromUTF8_pureAscii)
{
    CHECK_EQUAL(wxString(), convertFromUTF8(std::string()));
    CHECK_EQUAL(wxString("Turku"), convertFromUTF8(std::string("Turku")));
}

DVR_SELF_CHECK(kTextChecks, translationsAsTinyformatArguments)
{
    char const filename[] = "filename";
    wxString const source = _("Source");
    wxString const target = _("Tärget");
    CHECK_EQUAL(std::string("filename: Source -> Tärget"), tfm::format("%s: %s -> %s", filename, source, target));
}

DVR_SELF_CHECK(kTextChecks, convertFromUTF8_nonAscii)
{
    CHECK_EQUAL(wxString("Kärsämäki"), convertFromUTF8(std::string("Kärsämäki")));
}

DVR_SELF_CHECK(kTextChecks, ConvertUTF8ToUCS4)
{
    CHECK_EQUAL(97, get_ucs4_from_utf8("a", nullptr));
    CHECK_EQUAL(1019, get_ucs4_from_utf8("ϻ", nullptr));
    CHECK_EQUAL(5408, get_ucs4_from_utf8("ᔠ", nullptr));
    CHECK_EQUAL(66704, get_ucs4_from_utf8("𐒐", nullptr));
}

DVR_SELF_CHECK(kTextChecks, UTF8bytecount)
{
    CHECK_EQUAL(1, get_utf8_bytecount("a"[0]));
    CHECK_EQUAL(2, get_utf8_bytecount("ϻ"[0]));
    CHECK_EQUAL(3, get_utf8_bytecount("ᔠ"[0]));
    CHECK_EQUAL(4, get_utf8_bytecount("𐒐"[0]));
}

DVR_SELF_CHECK(kTextChecks, ucs4_vector_from_string)
{
    std::vector<long> const values = ucs4_values_from_string("äää");
    CHECK_EQUAL(3u, values.size());
    for (std::size_t i = 0; i < 3; ++i)
        CHECK_EQUAL(228, i < values.size() ? values[i] : -1);
}
