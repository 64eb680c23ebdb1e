// Tests of the ONVIF envelope: its operation table, how a received Body gives the operation and the
// body, and how body-less operations are written.
#include "onvif/device/onvif_device_service_capabilities.h"
#include "onvif/device/onvif_get_device_information.h"
#include "onvif/device/onvif_get_scopes.h"
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/media/onvif_media_service_capabilities.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using Envelope = ONVIFEnvelope;

std::unique_ptr<Envelope> parseBody(std::string const& body)
{
    return Envelope::parse(dvr::UString::fromUTF8(
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
        "xmlns:x=\"urn:other\">" +
        body + "</s:Envelope>"));
}

} // namespace

SUITE(OnvifEnvelope)
{
    TEST(OperationTable)
    {
        for (auto const operation : {Envelope::GetDeviceServiceCapabilities, Envelope::GetEventServiceCapabilities,
                                     Envelope::GetMediaServiceCapabilities, Envelope::GetPTZServiceCapabilities})
            CHECK_CASE_EQUAL(operation, "GetServiceCapabilities", Envelope::toString(operation));
        CHECK_EQUAL("GetServiceCapabilitiesResponse",
                    Envelope::toString(Envelope::GetMediaServiceCapabilitiesResponse));
        CHECK_EQUAL("AbsoluteMoveResponse", Envelope::toString(Envelope::AbsoluteMoveResponse));
        CHECK(Envelope::toString(Envelope::NoOperation).empty());
        CHECK(Envelope::toString(static_cast<Envelope::Operation>(75)).empty());
        CHECK_EQUAL(Envelope::GetEventServiceCapabilities, Envelope::toEventOperation("GetServiceCapabilities"));
        CHECK_EQUAL(Envelope::GetPTZServiceCapabilities, Envelope::toPTZOperation("GetServiceCapabilities"));
        CHECK_EQUAL(Envelope::GetScopes, Envelope::toDeviceOperation("GetScopes"));
        CHECK_EQUAL(Envelope::GetScopesResponse, Envelope::toDeviceOperation("GetScopesResponse"));
        CHECK_EQUAL(Envelope::NoOperation, Envelope::toMediaOperation("GetScopes"));
        CHECK_EQUAL(Envelope::NoOperation, Envelope::toDeviceOperation("getscopes"));

        struct Case {
            int operation;
            Envelope::Category category;
            bool request;
            bool response;
            bool preAuth;
        } const cases[] = {
            {0, Envelope::NoneCategory, false, false, false},   {1, Envelope::DeviceCategory, true, false, true},
            {2, Envelope::DeviceCategory, true, false, true},   {3, Envelope::DeviceCategory, true, false, false},
            {4, Envelope::DeviceCategory, true, false, true},   {5, Envelope::DeviceCategory, true, false, true},
            {6, Envelope::DeviceCategory, true, false, true},   {15, Envelope::EventCategory, true, false, false},
            {37, Envelope::PTZCategory, true, false, false},    {38, Envelope::DeviceCategory, false, true, false},
            {43, Envelope::DeviceCategory, false, true, false}, {54, Envelope::EventCategory, false, true, false},
            {63, Envelope::MediaCategory, false, true, false},  {74, Envelope::PTZCategory, false, true, false},
            {75, Envelope::NoneCategory, false, false, false},
        };
        for (Case const& c : cases) {
            Envelope const envelope(static_cast<Envelope::Operation>(c.operation));
            CHECK_CASE_EQUAL(c.operation, c.category, envelope.category());
            CHECK_CASE_EQUAL(c.operation, c.request, envelope.isRequest());
            CHECK_CASE_EQUAL(c.operation, c.response, envelope.isResponse());
            CHECK_CASE_EQUAL(c.operation, c.preAuth, envelope.isPreAuth());
        }
    }

    TEST(TheBodyGivesOperationAndBody)
    {
        CHECK(Envelope::parse("not xml") == nullptr);
        CHECK(Envelope::parse("<Envelope/>") == nullptr);
        auto const empty = parseBody("");
        CHECK(empty != nullptr && empty->operation() == Envelope::NoOperation && empty->body() == nullptr);

        // The last element in a service namespace names the operation; other namespaces keep it.
        auto const scopes = parseBody("<s:Body><tds:GetScopes/><x:GetScopesResponse/></s:Body>");
        CHECK(scopes != nullptr && scopes->operation() == Envelope::GetScopes && scopes->body() == nullptr);
        auto const unknown = parseBody("<s:Body><tds:GetScopes/><tds:NoSuchThing/></s:Body>");
        CHECK(unknown != nullptr && unknown->operation() == Envelope::NoOperation);
        // The first element whose operation has a body class gives the body, and the walk ends.
        auto const information =
            parseBody("<s:Body><tds:GetScopes/><tds:GetDeviceInformationResponse><tds:Model>a</tds:Model>"
                      "</tds:GetDeviceInformationResponse><tds:GetScopesResponse/></s:Body>");
        auto const* body =
            information ? dynamic_cast<GetDeviceInformationResponseBody const*>(information->body()) : nullptr;
        CHECK(body != nullptr && body->model == "a" &&
              information->operation() == Envelope::GetDeviceInformationResponse);

        // One element name, two services: the namespace decides.
        auto const device = parseBody("<s:Body><tds:GetServiceCapabilitiesResponse/></s:Body>");
        CHECK(device && dynamic_cast<GetDeviceServiceCapabilitiesResponseBody const*>(device->body()) != nullptr);
        auto const media = parseBody("<s:Body><trt:GetServiceCapabilitiesResponse/></s:Body>");
        CHECK(media && dynamic_cast<GetMediaServiceCapabilitiesResponseBody const*>(media->body()) != nullptr);
        CHECK(media && media->operation() == Envelope::GetMediaServiceCapabilitiesResponse);
    }

    TEST(BodylessOperationsAreWrittenAsEmptyElements)
    {
        Envelope const stop(Envelope::StopResponse);
        std::string const text = stop.toXml().getUTF8();
        CHECK(xmltest::xmllintAccepts(text));
        CHECK(text.find("<s:Body><tptz:StopResponse/></s:Body>") != std::string::npos);
        for (char const* declaration :
             {"xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"",
              "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"", "xmlns:tt=\"http://www.onvif.org/ver10/schema\"",
              "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\"",
              "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"", "xmlns:ter=\"http://www.onvif.org/ver10/error\""})
            CHECK_CASE(declaration, text.find(declaration) != std::string::npos);

        // An envelope whose Body named no operation, as one is read, writes an empty Body and
        // reports nothing.
        auto const unknown = parseBody("<s:Body><x:Anything/></s:Body>");
        CHECK(unknown != nullptr);
        if (unknown != nullptr)
            CHECK(unknown->toXml().getUTF8().find("<s:Body/>") != std::string::npos);
    }
}
