// ONVIF scope items parsed and written, validated, matched against the scopes a client names, and the
// recorder's scope list built from texts and asked by a probe's plain list.
#include "onvif/discovery/onvif_discovery_scopes.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

// Checks ONVIF scope items and the list that holds them, mostly through tables of cases whose text
// is passed to the check as its label. The first test parses a text and writes it back, the second
// matches one recorder item against one client scope, and the third does the same through whole
// lists. The item helper and most rows share this prefix, so a row need only give the path that
// follows it.
std::string const prefix = "onvif://www.onvif.org";

// Joins the path to the prefix as it stands: an empty path leaves the bare authority, and a path
// must bring its own leading slash.
ONVIFScopeItem item(std::string const& path)
{
    return ONVIFScopeItem::toScopeItem(dvr::UString::fromUTF8(prefix + path));
}

} // namespace

SUITE(OnvifScopes)
{
    TEST(ParsedIntoCategoryAndValueAndWrittenWithLowerCaseWords)
    {
        // The first word of the path picks the category in either case and is written in lower
        // case, while the value keeps its case: "/Profile/Streaming" becomes "/profile/Streaming".
        // An unknown word gives no category, leaves the whole path as the value and makes the item
        // invalid, but an empty path or a single segment such as "plain" stays valid. The written
        // form drops the port, and has a slash after the authority even if the text had none.
        struct Case {
            char const* text;
            ONVIFScopeItem::Category category;
            char const* value;
            bool valid;
            char const* written;
        } const cases[] = {
            {"onvif://www.onvif.org/Profile/Streaming", ONVIFScopeItem::ProfileCategory, "Streaming", true,
             "onvif://www.onvif.org/profile/Streaming"},
            {"onvif://www.onvif.org/location/building/headquarter", ONVIFScopeItem::LocationCategory,
             "building/headquarter", true, "onvif://www.onvif.org/location/building/headquarter"},
            {"onvif://www.onvif.org/Hardware/DM368", ONVIFScopeItem::HardwareCategory, "DM368", true,
             "onvif://www.onvif.org/hardware/DM368"},
            {"onvif://www.onvif.org/name/cam/", ONVIFScopeItem::NameCategory, "cam/", true,
             "onvif://www.onvif.org/name/cam/"},
            {"onvif://www.onvif.org/other/x/", ONVIFScopeItem::NoneCategory, "other/x/", false,
             "onvif://www.onvif.org/other/x/"},
            {"onvif://www.onvif.org/", ONVIFScopeItem::NoneCategory, "", true, "onvif://www.onvif.org/"},
            {"onvif://www.onvif.org", ONVIFScopeItem::NoneCategory, "", true, "onvif://www.onvif.org/"},
            {"onvif://www.onvif.org/location", ONVIFScopeItem::LocationCategory, "", true,
             "onvif://www.onvif.org/location/"},
            {"onvif://www.onvif.org:80/type/video_encoder", ONVIFScopeItem::TypeCategory, "video_encoder", true,
             "onvif://www.onvif.org/type/video_encoder"},
            {"plain", ONVIFScopeItem::NoneCategory, "plain", true, ":///plain"},
        };
        for (Case const& c : cases) {
            ONVIFScopeItem const parsed = ONVIFScopeItem::toScopeItem(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, c.category, parsed.category);
            CHECK_CASE_EQUAL(c.text, c.value, parsed.value);
            CHECK_CASE_EQUAL(c.text, c.valid, parsed.isValid());
            CHECK_CASE_EQUAL(c.text, c.written, parsed.toString());
        }
    }

    TEST(TheClientsSegmentsMustLeadTheRecordersInTheSameCategory)
    {
        // Segments are compared whole and from the front, ignoring case, whereas the scheme and
        // authority must agree in case too. A trailing slash in the asked path counts as one more,
        // empty segment: "/location/building/" does not lead "/location/building/headquarter", yet
        // "/name/cam/" matches an own "/name/cam/". Asking for "/" or nothing matches a valid item
        // of any category, but not the invalid "/other/x".
        struct Case {
            char const* own;
            char const* asked; // a path after the prefix, or a whole text when it holds "//"
            bool matches;
        } const cases[] = {
            {"/Profile/Streaming", "/", true},
            {"/location/building/headquarter", "/", true},
            {"/location/building/headquarter", "", true},
            {"/Profile/Streaming", "/location/building", false},
            {"/location/building/headquarter", "/location/building", true},
            {"/location/building/headquarter", "/location/building/", false},
            {"/location/building/headquarter", "/location/floor", false},
            {"/location/building", "/location/building/headquarter", false},
            {"/location/building", "/location", true},
            {"/name/cam/", "/name/cam", true},
            {"/name/cam/", "/name/cam/", true},
            {"/hardware/DM368", "/Hardware/dm368", true},
            {"/hardware/DM368", "ONVIF://www.onvif.org/hardware/DM368", false},
            {"/hardware/DM368", "onvif://WWW.onvif.org/hardware/DM368", false},
            {"/hardware/DM368", "onvif://other.org/hardware/DM368", false},
            {"/hardware/DM368", "/other/DM368", false},
            {"/other/x", "/", false},
        };
        for (Case const& c : cases) {
            std::string const asked = std::string(c.asked).find("//") != std::string::npos ? c.asked : prefix + c.asked;
            WSDiscoveryTextScope const text(dvr::UString::fromUTF8(asked));
            std::string const name = std::string(c.own) + " asked " + asked;
            // Both overloads must agree: here the client's scope is plain text, below it is
            // already parsed into an item.
            CHECK_CASE_EQUAL(name, c.matches, item(c.own).matches(&text));
            CHECK_CASE_EQUAL(name, c.matches, item(c.own).matches(ONVIFScopeItem::toScopeItem(text.text)));
        }
    }

    TEST(TheRecordersListKeepsValidItemsAndAnswersAPlainList)
    {
        // The middle text has an unknown category and is left out, so the hardware item moves up
        // to index 1.
        ONVIFDiscoveryScopes const own = ONVIFDiscoveryScopes::toScopes(
            {dvr::UString::fromUTF8(prefix + "/location/building/headquarter"),
             dvr::UString::fromUTF8(prefix + "/unknown/x"), dvr::UString::fromUTF8(prefix + "/hardware/DM368")});
        // Ends the test on a wrong count, since the next line indexes the second entry.
        REQUIRE CHECK_EQUAL(2u, own.scopes.size());
        CHECK_EQUAL(prefix + "/hardware/DM368", own.scopes[1]->toString().getUTF8());
        struct Case {
            char const* path;
            bool matches;
        } const cases[] = {
            {"/", true}, {"/location/building", true}, {"/Hardware/DM368", true}, {"/location/floor", false}};
        // The probe holds text scopes in a plain list, so this call picks the inherited overload
        // rather than the one for ONVIF lists.
        for (Case const& c : cases) {
            WSDiscoveryScopes probe;
            probe.scopes.push_back(std::make_unique<WSDiscoveryTextScope>(dvr::UString::fromUTF8(prefix + c.path)));
            CHECK_CASE_EQUAL(c.path, c.matches, own.matches(probe));
        }
        // An empty asked list matches nothing at this level, and neither does an empty own list,
        // even for "/".
        CHECK(!own.matches(WSDiscoveryScopes()));
        CHECK(!ONVIFDiscoveryScopes().matches(item("/")));
        // A copy has to keep the items' class, or the ONVIF rule would no longer apply to it.
        ONVIFDiscoveryScopes copy = own;
        CHECK(copy.matches(item("/location")));
        // The raw pointer comes from a temporary owner and is valid just until the end of this
        // expression.
        CHECK(dynamic_cast<ONVIFScopeItem*>(ONVIFDiscoveryScopes().toScope("onvif://www.onvif.org/x/y").get()) !=
              nullptr);
    }
}
