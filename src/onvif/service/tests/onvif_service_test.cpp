// Tests of the shared ONVIF message parts: scope URIs split and joined, IP address texts, and numbers
// written the same whatever the process locale.
#include "onvif/service/onvif_ip_address.h"
#include "onvif/service/onvif_scope_item.h"
#include "onvif/service/onvif_xml.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <clocale>
#include <locale>

// Checks the text conversions that ONVIF messages rest on, mostly through tables of inputs and
// expected outputs. Scope URIs are split, written and split again, so that a change to either
// direction shows up. Address families are checked for exact spelling, and numbers are written
// under several process locales. The number test changes the locale of the whole process and puts
// it back, so no other thread may depend on the locale meanwhile.
SUITE(OnvifService)
{
    TEST(ScopeItemsSplitAndJoinScopeUris)
    {
        struct Case {
            char const* text;
            ONVIFScopeItem::Category category;
            char const* value;
            char const* scheme;
            char const* authority;
            char const* written;
        } const cases[] = {
            {"onvif://www.onvif.org/type/video_encoder", ONVIFScopeItem::TypeCategory, "video_encoder", "onvif",
             "www.onvif.org", "onvif://www.onvif.org/type/video_encoder"},
            {"onvif://www.onvif.org/Profile/Streaming", ONVIFScopeItem::ProfileCategory, "Streaming", "onvif",
             "www.onvif.org", "onvif://www.onvif.org/profile/Streaming"},
            {"onvif://www.onvif.org/video_encoder", ONVIFScopeItem::NoneCategory, "video_encoder", "onvif",
             "www.onvif.org", "onvif://www.onvif.org/video_encoder"},
            {"onvif://www.onvif.org/location/building/headquarter", ONVIFScopeItem::LocationCategory,
             "building/headquarter", "onvif", "www.onvif.org", "onvif://www.onvif.org/location/building/headquarter"},
            {"onvif://www.onvif.org:8080/NAME/front", ONVIFScopeItem::NameCategory, "front", "onvif", "www.onvif.org",
             "onvif://www.onvif.org/name/front"},
            {"onvif://www.onvif.org/type", ONVIFScopeItem::TypeCategory, "", "onvif", "www.onvif.org",
             "onvif://www.onvif.org/type/"},
            {"onvif://host:12", ONVIFScopeItem::NoneCategory, "", "onvif", "host", "onvif://host/"},
            {"type/video_encoder", ONVIFScopeItem::TypeCategory, "video_encoder", "", "", ":///type/video_encoder"},
            {"//host/hardware/x", ONVIFScopeItem::HardwareCategory, "x", "", "host", "://host/hardware/x"},
            {"", ONVIFScopeItem::NoneCategory, "", "", "", ":///"},
            // A scheme cut inside a character is no text.
            {"\xc3\xa4//host/x", ONVIFScopeItem::NoneCategory, "x", "", "host", "://host/x"},
        };
        for (Case const& c : cases) {
            // The written form may differ from the input: "Profile" comes back as "profile", the
            // port 8080 is gone, and "type" gains a closing slash. That is why the second reading
            // is compared with the written column and not with the text.
            ONVIFScopeItem const item = ONVIFScopeItem::toScopeItem(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, c.category, item.category);
            CHECK_CASE_EQUAL(c.text, c.value, item.value);
            CHECK_CASE_EQUAL(c.text, c.scheme, item.schemeAttribute);
            CHECK_CASE_EQUAL(c.text, c.authority, item.authorityAttribute);
            CHECK_CASE_EQUAL(c.text, c.written, item.toString());
            // What is written reads back to the same item.
            CHECK_CASE_EQUAL(c.text, c.written, ONVIFScopeItem::toScopeItem(item.toString()).toString());
        }
        // With no category there is no category word, so only the slash after the authority is
        // written.
        CHECK_EQUAL("onvif://www.onvif.org/", ONVIFScopeItem().toString());
        // The split is made by the text alone. A value without a category that starts with "type/"
        // is written as it is, and reading it back moves that word into the category.
        ONVIFScopeItem const uncategorised(ONVIFScopeItem::NoneCategory, "type/video_encoder");
        CHECK_EQUAL(ONVIFScopeItem::TypeCategory, ONVIFScopeItem::toScopeItem(uncategorised.toString()).category);
        CHECK_EQUAL(ONVIFScopeItem::HardwareCategory, ONVIFScopeItem::toCategory("HardWare"));
        // Nothing is trimmed, so a leading space is enough to make the word unknown.
        CHECK_EQUAL(ONVIFScopeItem::NoneCategory, ONVIFScopeItem::toCategory(" type"));
        // 6 is one past the last enumerator. The enum's fixed underlying type makes the cast
        // valid, and no case of the switch takes it.
        CHECK(ONVIFScopeItem::toString(static_cast<ONVIFScopeItem::Category>(6)).empty());
    }

    TEST(IPAddressTextsAreExact)
    {
        CHECK_EQUAL(ONVIFIPAddress::IPv4, ONVIFIPAddress::toType("IPv4"));
        CHECK_EQUAL(ONVIFIPAddress::IPv6, ONVIFIPAddress::toType("IPv6"));
        // Unlike scope categories, address families are matched with their letter case.
        CHECK_EQUAL(ONVIFIPAddress::NoType, ONVIFIPAddress::toType("ipv4"));
        CHECK_EQUAL(ONVIFIPAddress::NoType, ONVIFIPAddress::toType("IPv4 "));
        CHECK(ONVIFIPAddress::toString(ONVIFIPAddress::NoType).empty());
        // An address without a type writes nothing into its element.
        xmlNode* element = XMLElement::newNode("DNSManual");
        ONVIFIPAddress(ONVIFIPAddress::NoType, "10.0.0.1").addXml(element);
        // Even a lone Type element would show here, since libxml2 links the first child into this
        // pointer.
        CHECK(element->children == nullptr);
        xmlFreeNode(element);
    }

    TEST(NumbersAreWrittenTheSameInEveryLocale)
    {
        // Copied into a string because later setlocale calls may overwrite the text the returned
        // pointer refers to.
        std::string const previousC = std::setlocale(LC_ALL, nullptr);
        for (char const* name : {"C", "en_US.UTF-8", "fi_FI.UTF-8"}) {
            // The locale has to be installed on the machine. A failed check does not end the test,
            // and std::locale's constructor below then throws for the unknown name.
            CHECK_CASE(name, std::setlocale(LC_ALL, name) != nullptr);
            // Both the C and the C++ global locale are switched, since snprintf follows the first
            // and new streams take the second. Finnish writes a decimal comma, which would turn
            // 29.97 into "29,97" if real did not set the classic locale on its stream.
            std::locale const previous = std::locale::global(std::locale(name));
            struct Case {
                double value;
                char const* text;
            } const reals[] = {{25, "25"},
                               {29.97, "29.97"},
                               {-3.25, "-3.25"},
                               {0.123456789, "0.123457"},
                               {1234567, "1.23457e+06"},
                               {0.00001, "1e-05"},
                               {0, "0"}};
            for (auto const& c : reals)
                CHECK_CASE_EQUAL(std::string(name) + " " + c.text, c.text, dvr::onvif::real(c.value).getUTF8());
            CHECK_CASE_EQUAL(name, "1234567", dvr::onvif::decimal(1234567).getUTF8());
            // One above the smallest 64-bit value; the smallest cannot be written as a negated
            // literal, because its digits alone do not fit a long long.
            CHECK_CASE_EQUAL(name, "-9223372036854775807", dvr::onvif::decimal(-9223372036854775807LL).getUTF8());
            // The precision in "%.2d" counts digits without the sign, where a field width of 2
            // would give "-4".
            CHECK_CASE_EQUAL(name, "-04", dvr::onvif::twoDigits(-4).getUTF8());
            std::locale::global(previous);
        }
        // Runs after the loop because each round restores only the C++ global locale that it
        // found.
        std::setlocale(LC_ALL, previousC.c_str());
    }
}
