// Tests of the device service messages: each sample envelope is read, its values checked, written under
// three locales, compared element by element with its expected form, checked by xmllint and Python's
// XML reader, read back with the same values and written again to the same bytes.
#include "onvif/device/onvif_device_service_capabilities.h"
#include "onvif/device/onvif_get_capabilities.h"
#include "onvif/device/onvif_get_device_information.h"
#include "onvif/device/onvif_get_dns.h"
#include "onvif/device/onvif_get_network_interfaces.h"
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/device/onvif_get_services.h"
#include "onvif/device/onvif_get_system_date_and_time.h"
#include "onvif/device/onvif_get_system_log.h"
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "testing/case_check.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using onviftest::bodyOf;
using onviftest::Sample;
using Envelope = ONVIFEnvelope;
using Category = ONVIFDefaultCapabilitiesBody::Category;

// Checks the device service messages through tables of samples, each row giving a sample name, the
// envelope kind expected and a function that checks the values read. The loop at the end of each
// test hands the rows to checkSample. Each check passes the sample name on, because many samples
// share one test and a failure must tell which one it belongs to. Where a check would follow a
// pointer or index a list, it first tests for null or size and returns early. noBody serves the
// requests without arguments, and fields turns a date-time into text that can be compared.
void noBody(std::string const& name, Envelope const& envelope)
{
    // Such a request yields no body object at all, yet the envelope must still know its direction
    // and its service.
    CHECK_CASE(name, envelope.body() == nullptr);
    CHECK_CASE(name, envelope.isRequest());
    CHECK_CASE_EQUAL(name, Envelope::DeviceCategory, envelope.category());
}

// The UTC or local fields of a date-time as "YYYY-M-D h:m:s", or "invalid".
std::string fields(ONVIFDateTime const& value, bool utc)
{
    // An invalid date-time has no fields to ask for, so it must be caught before GetTm.
    if (!value.dateTime.IsValid())
        return "invalid";
    // The zone has to match the one the value was read in; otherwise the text is off by the zone's
    // offset, two hours in a Helsinki winter.
    wxDateTime::Tm const tm = value.dateTime.GetTm(utc ? wxDateTime::UTC : wxDateTime::Local);
    // The library numbers months from 0, hence the 1 added. Nothing is padded, so 3 February reads
    // "2010-2-3" and the expected texts below must be written that way.
    return std::to_string(tm.year) + "-" + std::to_string(tm.mon + 1) + "-" + std::to_string(tm.mday) + " " +
           std::to_string(tm.hour) + ":" + std::to_string(tm.min) + ":" + std::to_string(tm.sec);
}

} // namespace

// Three tests split the messages by subject. Only the middle one sets a time zone, because only
// its samples hold local readings.
SUITE(OnvifDeviceMessages)
{
    TEST(DeviceInformationAndServices)
    {
        Sample const samples[] = {
            {"device_information_request", Envelope::GetDeviceInformation, noBody},
            {"device_information", Envelope::GetDeviceInformationResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDeviceInformationResponseBody>(name, envelope);
                 // Without this return the checks below would follow a null pointer and end the
                 // run instead of failing one sample.
                 if (body == nullptr)
                     return;
                 // Counterpart of isRequest in noBody: the direction comes from the envelope, not
                 // from the body's type.
                 CHECK_CASE(name, envelope.isResponse());
                 CHECK_CASE_EQUAL(name, Envelope::DeviceCategory, envelope.category());
                 CHECK_CASE_EQUAL(name, "Sony", body->manufacturer);
                 CHECK_CASE_EQUAL(name, "SNC-DH120", body->model);
                 // Kept as text, so the zeros at the end survive; read as a number they would be
                 // lost.
                 CHECK_CASE_EQUAL(name, "1.35.00", body->firmwareVersion);
                 CHECK_CASE_EQUAL(name, "3006040", body->serialNumber);
                 CHECK_CASE_EQUAL(name, "f0:bf:97:fa:aa:09", body->hardwareId);
             }},
            // Lower case is another name; any namespace reads; the last of two wins; texts keep their
            // spaces, line breaks and markup characters; nested text joins.
            {"device_information_odd", Envelope::GetDeviceInformationResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDeviceInformationResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 // The space in front and the line break at the end belong to the value: a reader
                 // that trimmed its text would fail here.
                 CHECK_CASE_EQUAL(name, " Maker & Sons <1>\n", body->manufacturer);
                 CHECK_CASE_EQUAL(name, "second", body->model);
                 CHECK_CASE_EQUAL(name, "", body->firmwareVersion);
                 CHECK_CASE_EQUAL(name, "3006040", body->serialNumber);
                 CHECK_CASE_EQUAL(name, "", body->hardwareId);
             }},
            {"device_information_empty", Envelope::GetDeviceInformationResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDeviceInformationResponseBody>(name, envelope);
                 // An empty answer must still give a body, with empty fields. The null test comes
                 // first in the chain, so the members are read only when there is a body.
                 CHECK_CASE(name, body != nullptr && body->manufacturer.empty() && body->hardwareId.empty());
             }},
            {"services_request", Envelope::GetServices,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetServicesBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->includeCapability);
                 // Asked of the envelope rather than of the body; this is the one sample here that
                 // checks it.
                 CHECK_CASE(name, envelope.isPreAuth());
             }},
            // The later flag decides; " true" is not "true".
            {"services_request_odd", Envelope::GetServices,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetServicesBody>(name, envelope);
                 // parse assigns the flag again for every IncludeCapability child, so a last text
                 // other than "true" clears what an earlier one set.
                 CHECK_CASE(name, body != nullptr && !body->includeCapability);
             }},
            {"services", Envelope::GetServicesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetServicesResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, std::size_t{2}, body->services.size());
                 // A failed check does not leave the function, so the size is tested again before
                 // the entries are indexed.
                 if (body->services.size() != 2)
                     return;
                 ONVIFService const& media = body->services[0];
                 CHECK_CASE_EQUAL(name, "http://www.onvif.org/ver10/media/wsdl", media.nameSpace);
                 CHECK_CASE_EQUAL(name, "http://192.168.0.120/onvif/device_service", media.xAddr);
                 // Stays null whatever the Service element held, since ONVIFService::parse has no
                 // branch for capabilities.
                 CHECK_CASE(name, media.capabilities == nullptr);
                 // The comparison is between numbers, so a Minor of "02" and one of "2" both pass;
                 // how many digits are written is not decided here.
                 CHECK_CASE(name, media.version == ONVIFVersion(2, 2));
                 // " 3" reads 3, "0-5" -5; the later Version sets Major 0 ("x") and keeps Minor.
                 CHECK_CASE(name, body->services[1].version == ONVIFVersion(0, -5));
             }},
            {"device_capabilities_request", Envelope::GetDeviceServiceCapabilities, noBody},
            {"device_capabilities", Envelope::GetDeviceServiceCapabilitiesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDeviceServiceCapabilitiesResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 auto const& security = body->capabilities.security;
                 // Two flags that must be set and, below, three that must not: a reader that gave
                 // every flag the same value would fail one of the two checks.
                 CHECK_CASE(name, security.tls12 && security.usernameToken);
                 // "True" and "1" are not "true"; "12abc" reads 12.
                 CHECK_CASE(name, !security.httpDigest && !security.dot1X && !security.tls10);
                 CHECK_CASE_EQUAL(name, 12, security.maxUsers);
                 // The second System element sets every flag again.
                 auto const& system = body->capabilities.system;
                 // One flag is expected false between two true ones, so mixing up neighbouring
                 // flags shows as well.
                 CHECK_CASE(name, system.discoveryResolve && !system.discoveryBye && system.httpSupportInformation);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(DateTimeScopesAndNetwork)
    {
        // Local readings in a zone with summer time; the UTC reading is the same in every zone.
        dvr::testing::TimeZoneScope const zone("Europe/Helsinki");
        Sample const samples[] = {
            {"system_date_and_time_request", Envelope::GetSystemDateAndTime, noBody},
            {"system_date_and_time", Envelope::GetSystemDateAndTimeResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemDateAndTimeResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFSystemDateAndTime const& value = body->systemDateAndTime;
                 // The enum value shows that the text was recognised; an unknown one would give
                 // Undefined, which is also the starting value.
                 CHECK_CASE_EQUAL(name, ONVIFSystemDateAndTime::Manual, value.dateTimeType);
                 CHECK_CASE(name, value.daylightSavings);
                 // Read and shown as UTC. Had the reader taken the fields as Helsinki time, the
                 // text would be 8:11:12, as the zone is two hours ahead in February.
                 CHECK_CASE_EQUAL(name, "2010-2-3 10:11:12", fields(value.utcDateTime, true));
                 // 5 April lies in summer time, three hours ahead, so the instant is 10:14:15 UTC.
                 // Converted with the winter offset, the same fields would come back as 14:14:15.
                 CHECK_CASE_EQUAL(name, "2010-4-5 13:14:15", fields(value.localDateTime, false));
             }},
            // "1" is not "true"; numbers read as their leading digits; a second Time overrides only
            // its Hour; 30 February is no date, so nothing is written for it.
            {"system_date_and_time_odd", Envelope::GetSystemDateAndTimeResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemDateAndTimeResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFSystemDateAndTime const& value = body->systemDateAndTime;
                 CHECK_CASE_EQUAL(name, ONVIFSystemDateAndTime::NTP, value.dateTimeType);
                 // The flag starts as true, so false proves that the element was read and not just
                 // left alone.
                 CHECK_CASE(name, !value.daylightSavings);
                 // Hour 23 comes from the second Time and minute 5 is still the first one's,
                 // because read gathers both elements in one set of fields.
                 CHECK_CASE_EQUAL(name, "2024-12-31 23:5:0", fields(value.utcDateTime, true));
                 // February has at most 29 days, so inRange refuses the day. Without that check
                 // the C library would have moved it into March and the text would be a valid
                 // date.
                 CHECK_CASE_EQUAL(name, "invalid", fields(value.localDateTime, false));
             }},
            {"scopes_request", Envelope::GetScopes, noBody},
            {"scopes", Envelope::GetScopesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetScopesResponseBody>(name, envelope);
                 // Null and a wrong size are handled together, since either makes the indexing
                 // below impossible.
                 if (body == nullptr || body->scopes.size() != 2) {
                     // A string literal is never null, so its negation is false and the check
                     // fails; the words state what was expected.
                     CHECK_CASE(name, !"two scopes");
                     return;
                 }
                 // isValid only says that the definition is not NoneDefinition, so the exact one
                 // is compared too.
                 CHECK_CASE(name, body->scopes[0].isValid() && body->scopes[0].scopeDef == ONVIFScope::Fixed);
                 CHECK_CASE_EQUAL(name, ONVIFScopeItem::TypeCategory, body->scopes[0].scopeItem.category);
                 // The item has been taken apart: the category is an enum value and only the rest
                 // of the path remains as text.
                 CHECK_CASE_EQUAL(name, "video_encoder", body->scopes[0].scopeItem.value);
                 CHECK_CASE_EQUAL(name, ONVIFScope::Configurable, body->scopes[1].scopeDef);
                 CHECK_CASE_EQUAL(name, ONVIFScopeItem::HardwareCategory, body->scopes[1].scopeItem.category);
                 // The value keeps its capitals.
                 CHECK_CASE_EQUAL(name, "DM368", body->scopes[1].scopeItem.value);
             }},
            {"scopes_odd", Envelope::GetScopesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetScopesResponseBody>(name, envelope);
                 // The scope with an unusable definition counts as well: parse appends an entry
                 // for each Scopes element, valid or not.
                 if (body == nullptr || body->scopes.size() != 4) {
                     CHECK_CASE(name, !"four scopes");
                     return;
                 }
                 // A definition in another case is none; a category word is read in any case.
                 CHECK_CASE(name, !body->scopes[0].isValid());
                 // The item is read although the definition is not valid, as the two children are
                 // handled independently.
                 CHECK_CASE_EQUAL(name, ONVIFScopeItem::ProfileCategory, body->scopes[0].scopeItem.category);
                 CHECK_CASE_EQUAL(name, "Streaming", body->scopes[0].scopeItem.value);
                 // "Fixed " after "Fixed" resets it; the port is dropped; the value keeps its "/".
                 CHECK_CASE_EQUAL(name, ONVIFScope::NoneDefinition, body->scopes[1].scopeDef);
                 CHECK_CASE_EQUAL(name, "www.onvif.org", body->scopes[1].scopeItem.authorityAttribute);
                 CHECK_CASE_EQUAL(name, "building/headquarter", body->scopes[1].scopeItem.value);
                 // An unknown text then "Configurable"; a first segment that is no category word.
                 CHECK_CASE_EQUAL(name, ONVIFScope::Configurable, body->scopes[2].scopeDef);
                 CHECK_CASE_EQUAL(name, ONVIFScopeItem::NoneCategory, body->scopes[2].scopeItem.category);
                 CHECK_CASE_EQUAL(name, "video_encoder", body->scopes[2].scopeItem.value);
                 // An empty Scopes keeps the default item.
                 CHECK_CASE_EQUAL(name, "onvif://www.onvif.org/", body->scopes[3].scopeItem.toString());
             }},
            {"network_interfaces_request", Envelope::GetNetworkInterfaces, noBody},
            // Only the token and the enabled flag are read.
            {"network_interfaces", Envelope::GetNetworkInterfacesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetNetworkInterfacesResponseBody>(name, envelope);
                 // Three entries are expected even though one has no token and another is
                 // disabled; neither is a reason to drop an interface.
                 if (body == nullptr || body->networkInterfaces.size() != 3) {
                     CHECK_CASE(name, !"three interfaces");
                     return;
                 }
                 auto const& eth0 = body->networkInterfaces[0];
                 CHECK_CASE_EQUAL(name, "eth0", eth0.tokenA);
                 // The empty name and the MTU of 0 are values nobody has set, which shows that
                 // reading leaves the rest of the entry alone.
                 CHECK_CASE(name, eth0.enabled && eth0.info.name.empty() && eth0.info.mtu == 0);
                 CHECK_CASE(name, eth0.ipv4.config.manual.address.empty() && !eth0.ipv4.config.dhcp);
                 // A missing token leaves the text empty but keeps the entry and its enabled flag.
                 CHECK_CASE(name, body->networkInterfaces[1].tokenA.empty() && body->networkInterfaces[1].enabled);
                 CHECK_CASE(name, !body->networkInterfaces[2].enabled);
             }},
            {"dns", Envelope::GetDNSResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDNSResponseBody>(name, envelope);
                 // The size must be exactly 4 before entries 1 and 3 are indexed below.
                 if (body == nullptr || body->info.dnsManual.size() != 4) {
                     CHECK_CASE(name, !"four manual servers");
                     return;
                 }
                 // Manual servers must not end up in the DHCP list, which stays empty here.
                 CHECK_CASE(name, !body->info.fromDHCP && body->info.dnsFromDHCP.empty());
                 CHECK_CASE_EQUAL(name, "IPC", body->info.searchDomain);
                 // Entries 1 and 3 are compared by position, so the servers have to keep their
                 // document order.
                 CHECK_CASE_EQUAL(name, ONVIFIPAddress::IPv4, body->info.dnsManual[1].type);
                 CHECK_CASE_EQUAL(name, "8.8.8.8", body->info.dnsManual[1].address);
                 CHECK_CASE_EQUAL(name, ONVIFIPAddress::IPv6, body->info.dnsManual[3].type);
                 // The address is compared as text, with its "::" as it stands; nothing expands or
                 // normalises it.
                 CHECK_CASE_EQUAL(name, "2001:da8:2000:2193::33", body->info.dnsManual[3].address);
             }},
            // Two DNSInformation elements accumulate; an address without Type is IPv4 with the IPv6
            // text; "ipv4" is no type and is written as an empty element.
            {"dns_odd", Envelope::GetDNSResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetDNSResponseBody>(name, envelope);
                 // The counts are totals over both DNSInformation elements: two manual servers and
                 // one from DHCP.
                 if (body == nullptr || body->info.dnsManual.size() != 2 || body->info.dnsFromDHCP.size() != 1) {
                     CHECK_CASE(name, !"two manual servers and one from DHCP");
                     return;
                 }
                 CHECK_CASE(name, body->info.fromDHCP);
                 // Unlike the server lists, which grow, the search domain is replaced, so the
                 // later text remains.
                 CHECK_CASE_EQUAL(name, "second", body->info.searchDomain);
                 CHECK_CASE_EQUAL(name, ONVIFIPAddress::IPv4, body->info.dnsManual[0].type);
                 CHECK_CASE_EQUAL(name, "fe80::1", body->info.dnsManual[0].address);
                 // An address whose type is not recognised still takes its place in the list.
                 CHECK_CASE_EQUAL(name, ONVIFIPAddress::NoType, body->info.dnsManual[1].type);
             },
             // The empty element of an address without type reads back as an IPv4 one without text.
             [](std::string const& name, Envelope const& envelope) {
                 // This is the only row with a fourth entry, a check of its own for the values
                 // read back, because here they differ from the first reading: NoType at index 1
                 // has become IPv4.
                 auto const* body = bodyOf<GetDNSResponseBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->info.dnsManual.size() == 2 &&
                                      body->info.dnsManual[1].type == ONVIFIPAddress::IPv4 &&
                                      body->info.dnsManual[1].address.empty());
             }},
        };
        // The zone object is still in scope here, so reading, writing and the local texts made by
        // fields all use Helsinki time.
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(SystemLogAndCapabilities)
    {
        Sample const samples[] = {
            {"system_log_request", Envelope::GetSystemLog,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemLogBody>(name, envelope);
                 // The type starts as NoneType, so System can only come from the element.
                 CHECK_CASE(name, body != nullptr && body->type == GetSystemLogBody::System);
             }},
            // Only the first LogType counts, and "system" names no log.
            {"system_log_request_odd", Envelope::GetSystemLog,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemLogBody>(name, envelope);
                 // With NoneType, addXml returns early, so the message written from this body has
                 // no LogType at all.
                 CHECK_CASE(name, body != nullptr && body->type == GetSystemLogBody::NoneType);
             }},
            {"system_log", Envelope::GetSystemLogResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemLogResponseBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->log == "lokilokiloki");
             }},
            // String is looked for among the first two children of the first SystemLog only.
            {"system_log_odd", Envelope::GetSystemLogResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetSystemLogResponseBody>(name, envelope);
                 // The body itself must exist; only its text is empty, which is what the lookup
                 // gives when it finds no String.
                 CHECK_CASE(name, body != nullptr && body->log.empty());
             }},
            {"capabilities_request", Envelope::GetCapabilities,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetCapabilitiesBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, std::size_t{4}, body->categories.size());
                 // The invalid name is remembered but spoils nothing: the next two checks show
                 // that the valid categories still count as requested.
                 CHECK_CASE(name, body->hasInvalidCategories());
                 CHECK_CASE(name, body->isRequested(Category::Media) && body->isRequested(Category::PTZ));
                 // An invalid category is not taken as a request for everything, so categories
                 // that were not named stay unrequested.
                 CHECK_CASE(name, !body->isRequested(Category::Device) && !body->isRequested(Category::Events));
             }},
            {"capabilities", Envelope::GetCapabilitiesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetCapabilitiesResponseBody>(name, envelope);
                 if (body == nullptr || body->capabilities.size() != 3) {
                     CHECK_CASE(name, !"three categories");
                     return;
                 }
                 // The list holds pointers to a common base, so the casts check both the kind of
                 // each entry and its place; a wrong kind gives null.
                 auto const* device = dynamic_cast<ONVIFDeviceCapabilities const*>(body->capabilities[0].get());
                 auto const* events = dynamic_cast<ONVIFEventCapabilities const*>(body->capabilities[1].get());
                 auto const* media = dynamic_cast<ONVIFMediaCapabilities const*>(body->capabilities[2].get());
                 // Everything the checks below follow or index is tested at once: three pointers
                 // and the four parts, of which 1 and 3 are used.
                 if (device == nullptr || events == nullptr || media == nullptr || device->parts.size() != 4) {
                     CHECK_CASE(name, !"Device with four parts, Events and Media");
                     return;
                 }
                 CHECK_CASE_EQUAL(name, "http://192.168.0.120/onvif/device_service", device->xAddr);
                 // The parts of the Device entry are polymorphic too, and their order is part of
                 // what is checked.
                 auto const* system =
                     dynamic_cast<ONVIFDeviceCapabilities::SystemCapabilityBody const*>(device->parts[1].get());
                 // A failed cast does not return here, so each check tests the pointer again
                 // before using it.
                 CHECK_CASE(name, system != nullptr && system->discoveryResolve && !system->discoveryBye &&
                                      system->systemLogging && !system->firmwareUpgrade);
                 // Minor "10" must stay 10: parse drops one zero in front of the number, not one
                 // at its end.
                 CHECK_CASE(name, system != nullptr && system->supportedVersions.size() == 2 &&
                                      system->supportedVersions[1] == ONVIFVersion(2, 10));
                 auto const* security =
                     dynamic_cast<ONVIFDeviceCapabilities::SecurityCapabilityBody const*>(device->parts[3].get());
                 // One flag set and one not, so that a reader giving all of them the same value
                 // would be noticed.
                 CHECK_CASE(name, security != nullptr && security->tls12 && !security->relToken);
                 // Events and media were tested for null above, so they are used directly.
                 CHECK_CASE(name, events->wsPullPointSupport && !events->wsSubscriptionPolicySupport);
                 CHECK_CASE(name, media->streamingCapabilities.rtpRtspTcp && media->streamingCapabilities.rtpTcp);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }
}
