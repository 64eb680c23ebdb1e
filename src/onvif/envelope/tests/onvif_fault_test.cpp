// The ONVIF faults as clients read them (code, subcode chain, reason and detail), read back into
// ONVIF faults, and the Action headers that event answers carry.
#include "onvif/envelope/onvif_envelope.h"
#include "onvif/envelope/onvif_fault.h"
#include "testing/case_check.h"
#include "xml/ws_notification.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

bool has(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(OnvifFault)
{
    TEST(FaultsAreWrittenWithTheirCodeSubcodesAndTexts)
    {
        struct Case {
            char const* name;
            std::unique_ptr<ONVIFFault> fault;
            std::vector<char const*> parts;
        };
        Case cases[] = {
            {"prohibited",
             std::make_unique<ONVIFFault>(ONVIFSubcode::OperationProhibited),
             {"<s:Value>s:Sender</s:Value>", "<s:Subcode><s:Value>ter:OperationProhibited</s:Value></s:Subcode>",
              "<s:Text xml:lang=\"en\">Operation not Permitted</s:Text>",
              "<s:Detail><s:Text xml:lang=\"en\">The requested operation is not permitted by the device</s:Text>"}},
            {"not authorized",
             std::make_unique<ONVIFFault>(ONVIFSubcode::NotAuthorized),
             {"ter:NotAuthorized", "Sender not Authorized"}},
            {"receiver", std::make_unique<ONVIFFault>(ONVIFSubcode::CriticalError), {"<s:Value>s:Receiver</s:Value>"}},
            {"no profile",
             std::make_unique<ONVIFFault>(ONVIFSpecificSubcode::NoProfile),
             {"<s:Value>ter:InvalidArgVal</s:Value><s:Subcode><s:Value>ter:NoProfile</s:Value></s:Subcode>",
              "Profile token does not exist", "The requested profile token ProfileToken does not exist."}},
        };
        for (Case& c : cases) {
            ONVIFEnvelope const envelope(std::move(c.fault));
            CHECK_CASE(c.name, envelope.headers().empty());
            std::string const text = envelope.toXml().getUTF8();
            for (char const* part : c.parts)
                CHECK_CASE(std::string(c.name) + ": " + part, has(text, part));
        }
        CHECK(has(ONVIFSubcode::toDetail(ONVIFSubcode::InvalidArgs).getUTF8(),
                  "following: \xE2\x80\xA2  missing argument\xE2\x80\xA2  too many"));
        CHECK(ONVIFSubcode::toString(static_cast<ONVIFSubcode::Subcode>(16)).empty());
        CHECK_EQUAL(ONVIFSubcode::OperationProhibited,
                    ONVIFSpecificSubcode::toSubcode(ONVIFSpecificSubcode::StreamConflict));
    }

    TEST(AParsedFaultIsAnOnvifFaultWhateverPrefixItsClientUses)
    {
        std::string const text =
            "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:x=\"http://www.onvif.org/ver10/error\">"
            "<e:Body><e:Fault><e:Code><e:Value>e:Sender</e:Value><e:Subcode><e:Value>x:InvalidArgVal</e:Value>"
            "</e:Subcode></e:Code><e:Reason><e:Text "
            "xml:lang=\"en\">r</e:Text></e:Reason></e:Fault></e:Body></e:Envelope>";
        std::unique_ptr<ONVIFEnvelope> const read = ONVIFEnvelope::parse(dvr::UString::fromUTF8(text));
        REQUIRE CHECK(read != nullptr);
        auto const* fault = dynamic_cast<ONVIFFault const*>(read->fault());
        REQUIRE CHECK(fault != nullptr);
        CHECK_EQUAL(ONVIFSubcode::InvalidArgVal, fault->subcode());
        CHECK_EQUAL(SOAPFaultCode::SenderFault, fault->code->value);
    }

    TEST(EventAnswersCarryTheirActionAndOthersNone)
    {
        struct Case {
            ONVIFEnvelope::Operation operation;
            WSActionHeader::Action action;
        } const cases[] = {
            {ONVIFEnvelope::CreatePullPointSubscriptionResponse, WSActionHeader::CreatePullPointSubscriptionResponse},
            {ONVIFEnvelope::GetEventPropertiesResponse, WSActionHeader::GetEventPropertiesResponse},
            {ONVIFEnvelope::GetEventServiceCapabilitiesResponse, WSActionHeader::GetServiceCapabilitiesResponse},
            {ONVIFEnvelope::SetSynchronizationPointResponse, WSActionHeader::SetSynchronizationPointResponse},
            {ONVIFEnvelope::PullMessagesResponse, WSActionHeader::NoAction},
            {ONVIFEnvelope::GetScopes, WSActionHeader::NoAction},
        };
        for (Case const& c : cases) {
            ONVIFEnvelope const envelope(c.operation);
            CHECK_CASE_EQUAL(c.operation, c.action, envelope.action());
            CHECK_CASE_EQUAL(c.operation, c.action == WSActionHeader::NoAction ? 0u : 1u, envelope.headers().size());
        }
    }

    TEST(SubscriptionManagerRequestsWithoutActionAreKnownByTheirElement)
    {
        std::string const text =
            "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
            "<Renew xmlns=\"http://docs.oasis-open.org/wsn/b-2\"><TerminationTime>PT2M</TerminationTime></Renew>"
            "</s:Body></s:Envelope>";
        std::unique_ptr<ONVIFEnvelope> const read = ONVIFEnvelope::parse(dvr::UString::fromUTF8(text));
        REQUIRE CHECK(read != nullptr);
        auto const* renew = dynamic_cast<WSSubscriptionManagerRenew const*>(read->SOAPEnvelope::body());
        REQUIRE CHECK(renew != nullptr);
        CHECK_EQUAL(WSActionHeader::RenewRequest, renew->action);
        CHECK_EQUAL(120, renew->terminationTime.time.secs());
        CHECK_EQUAL(ONVIFEnvelope::NoOperation, read->operation());
    }
}
