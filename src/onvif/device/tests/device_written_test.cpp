// Tests of device service messages as the front-end fills them: whole bodies written to their expected
// form, service entries that own their capabilities, date-times written in UTC and local time around
// summer-time changes, and readers that stay bounded on hostile input.
#include "onvif/device/onvif_capabilities.h"
#include "onvif/device/onvif_device_service_capabilities.h"
#include "onvif/device/onvif_get_capabilities.h"
#include "onvif/device/onvif_get_network_interfaces.h"
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/device/onvif_get_services.h"
#include "onvif/device/onvif_get_system_date_and_time.h"
#include "onvif/device/onvif_get_system_log.h"
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "onvif/events/onvif_event_service_capabilities.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "onvif/ptz/onvif_ptz_service_capabilities.h"
#include "onvif/service/onvif_xml.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"
#include "xml/tests/xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>
#include <libxml/tree.h>

#include <ctime>

namespace {

using Envelope = ONVIFEnvelope;

// Dereferences the envelope's body as the named type. The cast is to a reference, so a body of
// another type throws std::bad_cast instead of yielding null. Body therefore has to match the
// message type the envelope was constructed with, and the envelope must outlive the reference
// returned.
template <typename Body> Body& bodyFor(Envelope& envelope)
{
    return dynamic_cast<Body&>(*envelope.body());
}

// Builds a new object on each call and hands it to the caller, so a service entry can take it over
// without sharing it with another test. Fields not set here keep their defaults.
std::unique_ptr<ONVIFDeviceServiceCapabilities> recorderDeviceCapabilities()
{
    auto capabilities = std::make_unique<ONVIFDeviceServiceCapabilities>();
    capabilities->security.usernameToken = true;
    capabilities->security.httpDigest = true;
    capabilities->security.maxUsers = 10;
    capabilities->system.discoveryResolve = true;
    capabilities->system.discoveryBye = true;
    return capabilities;
}

// Turns capabilities into text under a neutral root element. The ownership test compares objects
// by this text, since their addresses are meant to differ. Taking the base reference lets one
// helper serve device and media payloads alike.
std::string written(ONVIFDefaultServiceCapabilities const& capabilities)
{
    xmlNode* root = XMLElement::newNode("root");
    capabilities.addXml(root);
    return XMLElement::toString(root).getUTF8();
}

// The fields written into the element named zone ("UTCDateTime", "LocalDateTime") as
// "Y-M-D h:m:s", read from the document with libxml2 alone; "" when there are none.
std::string writtenFields(std::string const& text, char const* zone)
{
    // The text is parsed afresh here instead of through ONVIFEnvelope, so a mistake shared by the
    // message writer and reader cannot hide itself.
    xmltest::Document const doc(dvr::UString::fromUTF8(text));
    std::string found;
    // A lambda cannot name itself, so it gets itself as the argument self. The return type has to
    // be spelled out, because a deduced one would not yet be known at the recursive call.
    auto const visit = [&](auto const& self, xmlNode* node) -> void {
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // libxml2 keeps the local name in name and the prefix elsewhere, so zone is given
            // without a prefix. Elements of another name are searched deeper; a matching one is
            // read and not descended into again.
            if (std::string(reinterpret_cast<char const*>(child->name)) != zone) {
                self(self, child);
                continue;
            }
            // Slot 0 takes the Date group and slot 1 the other group, so the result has the date
            // first whichever order the document uses.
            std::string parts[2];
            for (xmlNode* group = child->children; group != nullptr; group = group->next) {
                std::string values;
                // Values are joined by commas in document order, the same form cFields builds. A
                // date of 3 February 2010 written year first becomes "2010,2,3".
                for (xmlNode* value = group->children; value != nullptr; value = value->next)
                    values += (values.empty() ? "" : ",") + XMLElement::nodeValue(value).getUTF8();
                parts[XMLElement::isElement("Date", group) ? 0 : 1] = values;
            }
            // A later element of the same name replaces an earlier one. The space is added even
            // when both parts are empty, so an element without fields gives " " and differs from
            // the "" of a missing element.
            found = parts[0] + " " + parts[1];
        }
    };
    // An unparsable text skips the search and returns "", which then fails the comparison against
    // cFields. The search starts at the children of the root, so the root itself is never matched.
    if (doc.valid())
        visit(visit, xmlDocGetRootElement(doc.get()));
    return found;
}

// The expected fields for an instant, taken from the C library and not from wxDateTime, so the
// tests have a second opinion on zone rules. The layout has to stay identical to that of
// writtenFields.
std::string cFields(std::time_t seconds, bool utc)
{
    std::tm tm{};
    if (utc)
        gmtime_r(&seconds, &tm);
    else
        localtime_r(&seconds, &tm);
    // std::tm counts years from 1900 and months from 0, hence the two corrections. For 0 seconds
    // in UTC the fields 70, 0, 1 become "1970,1,1 0,0,0".
    return std::to_string(tm.tm_year + 1900) + "," + std::to_string(tm.tm_mon + 1) + "," + std::to_string(tm.tm_mday) +
           " " + std::to_string(tm.tm_hour) + "," + std::to_string(tm.tm_min) + "," + std::to_string(tm.tm_sec);
}

// A date-time element of the given children read as the zone's time.
wxDateTime readDateTime(std::string const& children, ONVIFDateTime::Zone zone)
{
    // The element is named UTCDateTime for both zones; how its fields are understood depends on
    // the zone argument passed to read below.
    xmltest::Document const doc(dvr::UString::fromUTF8("<UTCDateTime>" + children + "</UTCDateTime>"));
    ONVIFDateTime value;
    // Starts from a valid time, so an invalid result can only come from read itself. A reader that
    // returned early and left the value alone would be caught.
    value.dateTime = wxDateTime::Now();
    value.read(xmlDocGetRootElement(doc.get()), zone);
    return value.dateTime;
}

} // namespace

SUITE(OnvifDeviceMessagesWritten)
{
    // Each block fills one envelope and compares its whole text with the named expected form. The
    // blocks are independent, and some also parse the text back to check what survives the trip.
    TEST(FilledBodiesAreWrittenWhole)
    {
        {
            Envelope envelope(Envelope::GetServicesResponse);
            // A reference into the envelope's own body, so the entries added below are what gets
            // written.
            auto& services = bodyFor<GetServicesResponseBody>(envelope).services;
            auto media = std::make_unique<ONVIFMediaServiceCapabilities>();
            media->snapshotUri = true;
            media->streamingCapabilities.rtpRtspTcp = true;
            auto events = std::make_unique<ONVIFEventServiceCapabilities>();
            events->wsPullPointSupport = true;
            events->maxPullPoints = 5;
            services.emplace_back("http://www.onvif.org/ver10/device/wsdl",
                                  "http://127.0.0.1:8080/onvif/device_service", recorderDeviceCapabilities(),
                                  ONVIFVersion(2, 41));
            services.emplace_back("http://www.onvif.org/ver10/media/wsdl", "http://127.0.0.1:8080/onvif/media_service",
                                  std::move(media), ONVIFVersion(2, 4));
            services.emplace_back("http://www.onvif.org/ver10/events/wsdl", "http://127.0.0.1:8080/onvif/event_service",
                                  std::move(events), ONVIFVersion(2, 41));
            services.emplace_back("http://www.onvif.org/ver20/ptz/wsdl", "http://127.0.0.1:8080/onvif/ptz_service",
                                  std::make_unique<ONVIFPTZServiceCapabilities>(), ONVIFVersion(2, 41));
            // An entry with nothing set has no capabilities object, so the writer has to cope with
            // a null pointer. It still counts as an entry when the text is read back.
            services.emplace_back();
            std::string const text = onviftest::checkWritten("services_filled", envelope);
            // Capabilities are written, never read.
            auto const again = Envelope::parse(dvr::UString::fromUTF8(text));
            // A failed parse and a body of another type both end as null here, so the check below
            // reports a failure instead of crashing.
            auto const* read = again ? dynamic_cast<GetServicesResponseBody const*>(again->body()) : nullptr;
            // Five entries are the four filled ones and the empty one. The first was written with
            // capabilities yet reads back with none, and version 2.4 has to return as minor 4, not
            // 40.
            CHECK(read != nullptr && read->services.size() == 5 && read->services[0].capabilities == nullptr &&
                  read->services[1].version == ONVIFVersion(2, 4));
        }
        {
            Envelope envelope(Envelope::GetNetworkInterfacesResponse);
            ONVIFNetworkInterfaces entry;
            entry.tokenA = "eth0";
            entry.info.name = "eth0";
            entry.info.hwAddress = "00:0f:7c:05:a1:b2";
            entry.info.mtu = 1500;
            // Clears the manual address first, so the two assignments that follow are its only
            // content.
            entry.ipv4.config.manual = {};
            entry.ipv4.config.manual.address = "192.168.0.120";
            entry.ipv4.config.manual.prefixLength = 16;
            // A link-local address of prefix 0 is written; a prefix without an address is not.
            entry.ipv4.config.linkLocal.address = "169.254.1.1";
            entry.ipv4.config.fromDHCP.prefixLength = 24;
            bodyFor<GetNetworkInterfacesResponseBody>(envelope).networkInterfaces.push_back(entry);
            onviftest::checkWritten("network_interfaces_filled", envelope);
        }
        {
            // The body is left as constructed, which pins down the default values as they are
            // written.
            Envelope envelope(Envelope::GetDeviceServiceCapabilitiesResponse);
            onviftest::checkWritten("device_capabilities_default", envelope);
        }
        {
            Envelope envelope(Envelope::GetSystemLogResponse);
            // The characters <, & and the quotes test escaping. The carriage return matters as
            // well: an XML parser turns a literal CR LF into a plain LF, so the CR survives only
            // when it is written as a character reference. The comparison after reading back
            // depends on that.
            bodyFor<GetSystemLogResponseBody>(envelope).log = "09:00 a < b & c\r\n09:01 \"quoted\"";
            std::string const text = onviftest::checkWritten("system_log_filled", envelope);
            auto const again = Envelope::parse(dvr::UString::fromUTF8(text));
            auto const* read = again ? dynamic_cast<GetSystemLogResponseBody const*>(again->body()) : nullptr;
            CHECK(read != nullptr && read->log == "09:00 a < b & c\r\n09:01 \"quoted\"");
        }
        {
            // Any type but NoneType and Access is written as the system log.
            Envelope envelope(Envelope::GetSystemLog);
            bodyFor<GetSystemLogBody>(envelope).type = static_cast<GetSystemLogBody::Type>(7);
            onviftest::checkWritten("system_log_request_filled", envelope);
        }
        {
            Envelope envelope(Envelope::GetCapabilitiesResponse);
            auto device = std::make_unique<ONVIFDeviceCapabilities>();
            device->xAddr = "http://127.0.0.1:8080/onvif/device_service";
            // The parts are polymorphic and kept in one list. Three of them are added with default
            // values, while the system part is filled, so both kinds appear in the expected text.
            device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::NetworkCapabilityBody>());
            auto system = std::make_unique<ONVIFDeviceCapabilities::SystemCapabilityBody>();
            system->discoveryResolve = true;
            system->supportedVersions = {ONVIFVersion(2, 0), ONVIFVersion(2, 1)};
            device->parts.push_back(std::move(system));
            device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::IOCapabilityBody>());
            device->parts.push_back(std::make_unique<ONVIFDeviceCapabilities::SecurityCapabilityBody>());
            auto& list = bodyFor<GetCapabilitiesResponseBody>(envelope).capabilities;
            // The list gets a copy and device is destroyed before writing. A clone that merely
            // shared the parts would be left pointing at freed objects, so it has to copy each
            // part too.
            list.push_back(device->clone());
            // These three entries carry only defaults, so the text also shows what an unfilled
            // entry of each kind looks like.
            list.push_back(std::make_unique<ONVIFEventCapabilities>());
            list.push_back(std::make_unique<ONVIFMediaCapabilities>());
            list.push_back(std::make_unique<ONVIFPTZCapabilities>());
            device.reset(); // the clone in the list stands alone
            onviftest::checkWritten("capabilities_filled", envelope);
        }
    }

    // Copying, assigning and growing a vector must each leave every entry with its own
    // capabilities object. Addresses show that objects are separate, and their written text shows
    // that the content is equal.
    TEST(ServiceEntriesOwnTheirCapabilities)
    {
        ONVIFService const original("ns", "address", recorderDeviceCapabilities(), ONVIFVersion(2, 41));
        // Held on the heap so that it can be destroyed while the copy made from it lives on.
        auto source = std::make_unique<ONVIFService>(original);
        ONVIFService copy(*source);
        CHECK(copy.capabilities != nullptr && copy.capabilities != source->capabilities);
        std::string const expected = written(*original.capabilities);
        // After this the copy has to stand alone; if it still pointed into source, the next line
        // would read freed memory.
        source.reset();
        CHECK_EQUAL(expected, written(*copy.capabilities));
        // Entries copied as the list grows keep objects of their own.
        std::vector<ONVIFService> list;
        // The list is not reserved, so twenty insertions make it reallocate and relocate entries
        // several times. The first entry has been through those moves, the last through few or
        // none.
        for (int i = 0; i < 20; ++i)
            list.push_back(copy);
        CHECK(list.front().capabilities != list.back().capabilities);
        CHECK_EQUAL(expected, written(*list.back().capabilities));

        ONVIFService const without;
        // Assigning an entry without capabilities must drop the ones held before, not keep them.
        copy = without;
        CHECK(copy.capabilities == nullptr);
        copy = original;
        // Self-assignment through an alias. An assignment that released its own object before
        // cloning the other side would lose the content here, as both sides are the same entry.
        ONVIFService& self = copy;
        copy = self;
        CHECK(copy.capabilities != nullptr && copy.capabilities != original.capabilities);
        CHECK_EQUAL(expected, written(*copy.capabilities));
        // A clone of each payload writes what its source writes.
        ONVIFMediaServiceCapabilities media;
        media.osd = true;
        media.profileCapabilities.maximumNumberOfProfiles = 3;
        CHECK_EQUAL(written(media), written(*media.clone()));
    }

    TEST(VersionsWriteTwoMinorDigitsAndReadThemBack)
    {
        // Minor versions as text and the number they must read as. Leading zeros do not change the
        // value or make it octal: "004" is 4. A sign after a zero still counts, so "0-5" is -5,
        // and text that is no number gives 0.
        struct Case {
            char const* minorText;
            int minor;
        } const reads[] = {{"04", 4}, {"4", 4}, {"004", 4}, {"0-5", -5}, {"00", 0}, {"0", 0}, {"41", 41}, {"x", 0}};
        for (auto const& c : reads) {
            // The space before the major number is deliberate input: " 3" has to read as 3 in each
            // case.
            xmltest::Document const doc(
                dvr::UString::fromUTF8(std::string("<SupportedVersions><Major> 3</Major><Minor>") + c.minorText +
                                       "</Minor></SupportedVersions>"));
            ONVIFVersion version;
            version.parse(xmlDocGetRootElement(doc.get()));
            CHECK_CASE_EQUAL(c.minorText, 3, version.major);
            CHECK_CASE_EQUAL(c.minorText, c.minor, version.minor);
        }
        // Two digits are a minimum, not a limit: 4 becomes "04" while 123 keeps its three. The
        // sign stands outside the padding, so -4 becomes "-04".
        struct Written {
            int minor;
            char const* text;
        } const writes[] = {{4, "04"}, {0, "00"}, {41, "41"}, {123, "123"}, {-4, "-04"}};
        for (auto const& c : writes)
            CHECK_CASE_EQUAL(c.text, c.text, dvr::onvif::twoDigits(c.minor).getUTF8());
    }

    // The UTC reading is written as UTC fields and the local one as local fields, in zones with and
    // without summer time, at the changes and beyond 2038; both read back to the instant (a local
    // reading in the hour that autumn repeats may read as the other of its two instants).
    TEST(DateTimesAreWrittenInTheirZone)
    {
        // The first two pairs lie one second either side of the European changes of 2014, at 01:00
        // UTC on 30 March and 26 October. In Helsinki 1396141199 is 02:59:59 and the next second
        // is 04:00:00; 1414285199 is 03:59:59 and the next is 03:00:00. The value 2224051200
        // exceeds a signed 32-bit count of seconds, and -86400 lies before 1970.
        std::time_t const instants[] = {1396141199, 1396141200, 1414285199, 1414285200, 1000187170,
                                        1265191872, 2224051200, 0,          -86400};
        // The POSIX form XST-5:30 means 5:30 ahead of UTC, as its sign counts westward, and has no
        // summer time. New York changes its clocks on other dates, so the European changes are
        // ordinary moments there.
        for (char const* zone : {"Europe/Helsinki", "XST-5:30", "UTC", "America/New_York"}) {
            // Has to stay alive for the whole inner loop, because the writer, the reader and the
            // localtime_r call in cFields must all work in the same zone.
            dvr::testing::TimeZoneScope const scope(zone);
            for (std::time_t const seconds : instants) {
                std::string const name = std::string(zone) + " " + std::to_string(seconds);
                Envelope envelope(Envelope::GetSystemDateAndTimeResponse);
                auto& value = bodyFor<GetSystemDateAndTimeResponseBody>(envelope).systemDateAndTime;
                // wxDateTime takes milliseconds when built from a wxLongLong. Widening before the
                // multiplication keeps the product from overflowing where time_t is narrower than
                // 64 bits.
                wxDateTime const instant(wxLongLong(static_cast<long long>(seconds) * 1000));
                // Both members get the same instant, so a difference between the written fields
                // comes from the zone each is written in.
                value.utcDateTime.dateTime = instant;
                value.localDateTime.dateTime = instant;
                std::string const text = envelope.toXml().getUTF8();
                CHECK_CASE_EQUAL(name, cFields(seconds, true), writtenFields(text, "UTCDateTime"));
                CHECK_CASE_EQUAL(name, cFields(seconds, false), writtenFields(text, "LocalDateTime"));

                auto const again = Envelope::parse(dvr::UString::fromUTF8(text));
                auto const* read =
                    again ? dynamic_cast<GetSystemDateAndTimeResponseBody const*>(again->body()) : nullptr;
                if (read == nullptr) {
                    // Negating a string literal is always false, so this records a failure under
                    // the case's name. Skipping the rest avoids using the null pointer, and the
                    // remaining instants still run.
                    CHECK_CASE(name, !"read back");
                    continue;
                }
                CHECK_CASE(name, read->systemDateAndTime.utcDateTime.dateTime.GetValue() == instant.GetValue());
                long long const local = read->systemDateAndTime.localDateTime.dateTime.GetValue().GetValue() / 1000;
                // In the repeated hour two instants share the same local fields. For Helsinki,
                // 1414285200 is written as 03:00:00 and may read back as 1414281600, an hour
                // earlier, which also shows 03:00:00. Comparing the fields accepts either but
                // still rejects a wrong hour.
                CHECK_CASE(name, local == seconds || cFields(local, false) == cFields(seconds, false));
            }
        }
    }

    TEST(DateTimeFieldsOutOfRangeReadAsInvalid)
    {
        // The zone matters for the last check: in Helsinki the clock goes from 03:00 to 04:00 on
        // 30 March 2014, so 03:30 does not exist that day. The UTC cases must come out the same
        // despite it.
        dvr::testing::TimeZoneScope const scope("Europe/Helsinki");
        // The fields are passed as text, not numbers, so cases can hold input such as "7h" or
        // "abc".
        auto const time = [](char const* h, char const* m, char const* s) {
            return std::string("<Time><Hour>") + h + "</Hour><Minute>" + m + "</Minute><Second>" + s +
                   "</Second></Time>";
        };
        auto const date = [](char const* y, char const* m, char const* d) {
            return std::string("<Date><Year>") + y + "</Year><Month>" + m + "</Month><Day>" + d + "</Day></Date>";
        };
        // A date is required, but without a time it means midnight. Days are checked against the
        // month and leap years, so 29 February is valid in 2024 and not in 2023. Years 1 and 9999
        // are accepted, 10000 and -5 are not. A number may have a space before it or letters after
        // it, as " 5" and "7h" show, and Time may come before Date.
        struct Case {
            std::string children;
            char const* expected; // UTC fields, or "invalid"
        } const cases[] = {
            {time("10", "11", "12"), "invalid"},
            {"", "invalid"},
            {date("2010", "2", "0") + time("1", "2", "3"), "invalid"},
            {date("abc", "2", "3"), "invalid"},
            {date("2010", "13", "3"), "invalid"},
            {date("2010", "0", "3"), "invalid"},
            {date("2010", "2", "30"), "invalid"},
            {date("2023", "2", "29"), "invalid"},
            {date("2010", "2", "3") + time("24", "0", "0"), "invalid"},
            {date("2010", "2", "3") + time("23", "60", "0"), "invalid"},
            {date("2010", "2", "3") + time("23", "59", "62"), "invalid"},
            {date("2010", "2", "3") + time("-1", "0", "0"), "invalid"},
            {date("10000", "1", "1"), "invalid"},
            {date("-5", "1", "1"), "invalid"},
            {date("99999999999", "1", "1"), "invalid"},
            {date("2024", "2", "29"), "2024-2-29 0:0:0"},
            {date("2010", "12", "3") + time("7h", " 5", "9"), "2010-12-3 7:5:9"},
            {time("1", "2", "3") + date("9999", "12", "31"), "9999-12-31 1:2:3"},
            {date("1", "1", "1"), "1-1-1 0:0:0"},
        };
        for (Case const& c : cases) {
            wxDateTime const value = readDateTime(c.children, ONVIFDateTime::Zone::UTC);
            std::string text = "invalid";
            // The fields are taken only from a valid value; an invalid one leaves the text as
            // "invalid" to match the table.
            if (value.IsValid()) {
                wxDateTime::Tm const tm = value.GetTm(wxDateTime::UTC);
                // Unlike std::tm, wxDateTime::Tm holds the full year, so only the month, counted
                // from 0, needs correcting.
                text = std::to_string(tm.year) + "-" + std::to_string(tm.mon + 1) + "-" + std::to_string(tm.mday) +
                       " " + std::to_string(tm.hour) + ":" + std::to_string(tm.min) + ":" + std::to_string(tm.sec);
            }
            CHECK_CASE_EQUAL(c.children, std::string(c.expected), text);
        }
        // A local time that the spring change skips is still a time, moved forward by the C library.
        CHECK(readDateTime(date("2014", "3", "30") + time("3", "30", "0"), ONVIFDateTime::Zone::Local).IsValid());
    }

    // Lists take at most their bound of entries, and numbers beyond the integer range stop at its limits.
    TEST(HostileInputStaysBounded)
    {
        // Four times the bound, so each list is cut well before its input ends, and the expected
        // size is the bound exactly.
        std::size_t const many = dvr::onvif::maxListEntries * 4;
        std::string scopes;
        std::string categories;
        std::string versions;
        std::string devices;
        for (std::size_t i = 0; i < many; ++i) {
            scopes += "<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef></tds:Scopes>";
            categories += "<tds:Category>All</tds:Category>";
            versions += "<tt:SupportedVersions><tt:Major>2</tt:Major></tt:SupportedVersions>";
            devices += "<tt:Device/>";
        }
        // Declares the prefixes used by the fragments, so every body below needs only its own
        // elements.
        std::string const head = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                                 "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                                 "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><s:Body>";
        std::string const tail = "</s:Body></s:Envelope>";
        auto const parse = [&](std::string const& body) {
            return Envelope::parse(dvr::UString::fromUTF8(head + body + tail));
        };

        // The envelope is kept in a variable because the body pointer taken from it is valid only
        // while it lives.
        auto const scopeEnvelope = parse("<tds:GetScopesResponse>" + scopes + "</tds:GetScopesResponse>");
        auto const* scopeBody = dynamic_cast<GetScopesResponseBody const*>(scopeEnvelope->body());
        CHECK(scopeBody != nullptr && scopeBody->scopes.size() == dvr::onvif::maxListEntries);

        auto const request = parse("<tds:GetCapabilities>" + categories + "</tds:GetCapabilities>");
        auto const* requestBody = dynamic_cast<GetCapabilitiesBody const*>(request->body());
        CHECK(requestBody != nullptr && requestBody->categories.size() == dvr::onvif::maxListEntries);

        // One more device, holding its own long list of versions, follows the empty ones. The
        // outer list must still stop at its bound.
        auto const response =
            parse("<tds:GetCapabilitiesResponse><tds:Capabilities>" + devices + "<tt:Device><tt:System>" + versions +
                  "</tt:System></tt:Device></tds:Capabilities></tds:GetCapabilitiesResponse>");
        auto const* responseBody = dynamic_cast<GetCapabilitiesResponseBody const*>(response->body());
        CHECK(responseBody != nullptr && responseBody->capabilities.size() == dvr::onvif::maxListEntries);

        // The same versions under a single device, so the outer bound is not reached and the bound
        // on the nested list can be tested alone.
        auto const system = parse("<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device><tt:System>" + versions +
                                  "</tt:System></tt:Device></tds:Capabilities></tds:GetCapabilitiesResponse>");
        auto const* systemBody = dynamic_cast<GetCapabilitiesResponseBody const*>(system->body());
        // Each size is checked before element 0 is used, and a mismatch at either step passes null
        // along. The final check then fails instead of the test crashing.
        auto const* device = systemBody != nullptr && systemBody->capabilities.size() == 1
                                 ? dynamic_cast<ONVIFDeviceCapabilities const*>(systemBody->capabilities[0].get())
                                 : nullptr;
        auto const* part =
            device != nullptr && device->parts.size() == 1
                ? dynamic_cast<ONVIFDeviceCapabilities::SystemCapabilityBody const*>(device->parts[0].get())
                : nullptr;
        CHECK(part != nullptr && part->supportedVersions.size() == dvr::onvif::maxListEntries);

        // The user count is too large for a 32-bit integer and must stop at 2147483647 instead of
        // wrapping. A second message follows the first within the same Body; the cast below
        // succeeds only if the first is the one taken.
        auto const limits =
            parse("<tds:GetServiceCapabilitiesResponse><tds:Capabilities><tds:Security "
                  "MaxUsers=\"99999999999999\"/></tds:Capabilities></tds:GetServiceCapabilitiesResponse>"
                  "<tds:GetServicesResponse/>");
        auto const* limitsBody = dynamic_cast<GetDeviceServiceCapabilitiesResponseBody const*>(limits->body());
        CHECK(limitsBody != nullptr && limitsBody->capabilities.security.maxUsers == 2147483647);
    }
}
