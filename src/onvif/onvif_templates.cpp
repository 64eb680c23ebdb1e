// The request catalogue of the ONVIF camera client.
#include "onvif/onvif_templates.h"

#include <array>
#include <string>

namespace {

// Namespace declarations, written on the envelope element.
#define ONVIF_NS_S " xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
#define ONVIF_NS_SOAP " xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\""
#define ONVIF_NS_SOAPENV " xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
#define ONVIF_NS_XSI " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
#define ONVIF_NS_XSD " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
#define ONVIF_NS_TDS " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
#define ONVIF_NS_TRT " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
#define ONVIF_NS_TPTZ " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\""
#define ONVIF_NS_TPTZ_MEDIA " xmlns:tptz=\"http://www.onvif.org/ver10/media/wsdl\""
#define ONVIF_NS_TT " xmlns:tt=\"http://www.onvif.org/ver10/schema\""
#define ONVIF_NS_TET " xmlns:tet=\"http://www.onvif.org/ver10/events/wsdl\""
#define ONVIF_NS_TNS1 " xmlns:tns1=\"http://www.onvif.org/ver10/topics\""
#define ONVIF_NS_WSNT " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
#define ONVIF_NS_WSA " xmlns:wsa=\"http://www.w3.org/2005/08/addressing\""

#define ONVIF_DECL_LOWER "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
#define ONVIF_DECL_UPPER "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"

#define ONVIF_SPACES "http://www.onvif.org/ver10/tptz/"

// Form C: the declaration, "s:Envelope" with its namespaces, the security placeholder and the body.
std::string formC(char const* namespaces, char const* body)
{
    return std::string(ONVIF_DECL_LOWER "<s:Envelope" ONVIF_NS_S) + namespaces + ">[SECURITY]<s:Body>" + body +
           "</s:Body></s:Envelope>";
}

// Form D: the upper-case declaration and a "SOAP-ENV:Envelope"; header is the text before the body.
std::string formD(char const* namespaces, char const* header, char const* body)
{
    return std::string(ONVIF_DECL_UPPER "<SOAP-ENV:Envelope" ONVIF_NS_SOAPENV) + namespaces + ">\n" + header +
           "\n<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
}

// The subscription manager's own header: the security block, then the request's addressing lines.
#define ONVIF_SUBSCRIPTION_HEADER(lines) "<s:Header" ONVIF_NS_S ">[SECURITY_NO_HEADERS]\n" lines "</s:Header>"

#define ONVIF_PAN_TILT(x, y, space) "<tt:PanTilt x=\"" x "\" y=\"" y "\" space=\"" ONVIF_SPACES space "\"/>"
#define ONVIF_ZOOM(x, space) "<tt:Zoom x=\"" x "\" space=\"" ONVIF_SPACES space "\"/>"
#define ONVIF_PTZ_NS ONVIF_NS_TT ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD

std::string continuousMove(char const* velocity)
{
    return formC(ONVIF_PTZ_NS, (std::string("<tptz:ContinuousMove><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                                            "<tptz:Velocity>") +
                                velocity + "</tptz:Velocity></tptz:ContinuousMove>")
                                   .c_str());
}

std::string setVideoEncoderConfiguration()
{
    return ONVIF_DECL_LOWER "<soap:Envelope" ONVIF_NS_SOAP ONVIF_NS_TRT ONVIF_NS_TT ">[SECURITY]<soap:Body>"
                            "<trt:SetVideoEncoderConfiguration>"
                            "<trt:Configuration token=\"[TOKEN]\">"
                            "<tt:Name>[NAME]</tt:Name>"
                            "<tt:UseCount>[USECOUNT]</tt:UseCount>"
                            "<tt:Encoding>[ENCODING]</tt:Encoding>"
                            "<tt:Resolution><tt:Width>[WIDTH]</tt:Width><tt:Height>[HEIGHT]</tt:Height></tt:Resolution>"
                            "<tt:Quality>[QUALITY]</tt:Quality>"
                            "<tt:RateControl><tt:FrameRateLimit>[FPS]</tt:FrameRateLimit>"
                            "<tt:EncodingInterval>[ENCODING_INTERVAL]</tt:EncodingInterval>"
                            "<tt:BitrateLimit>[BITRATE]</tt:BitrateLimit></tt:RateControl>"
                            "<tt:[ENCODING]><tt:GovLength>[GOV]</tt:GovLength>"
                            "<tt:[ENCODING]Profile>[ENCODING_PROFILE]</tt:[ENCODING]Profile></tt:[ENCODING]>"
                            "<tt:Multicast><tt:Address><tt:Type>[MULTICAST_TYPE]</tt:Type>"
                            "<tt:IPv4Address>[MULTICAST_ADDR]</tt:IPv4Address></tt:Address>"
                            "<tt:Port>[MULTICAST_PORT]</tt:Port><tt:TTL>[MULTICAST_TTL]</tt:TTL>"
                            "<tt:AutoStart>[MULTICAST_AUTOSTART]</tt:AutoStart></tt:Multicast>"
                            "<tt:SessionTimeout>[SESSION_TIMEOUT]</tt:SessionTimeout>"
                            "</trt:Configuration>"
                            "<trt:ForcePersistence>[FORCE_PERSISTENCE]</trt:ForcePersistence>"
                            "</trt:SetVideoEncoderConfiguration></soap:Body></soap:Envelope>";
}

constexpr char subscriptionNamespaces[] = ONVIF_NS_WSA ONVIF_NS_WSNT ONVIF_NS_TET ONVIF_NS_TNS1;

// Index 0 is the empty text of "no template"; 1 to 33 are the request types.
std::array<dvr::UString, 34> makeTemplates()
{
    std::array<std::string, 34> t;
    t[1] = ONVIF_DECL_LOWER "<soap:Envelope" ONVIF_NS_SOAP ONVIF_NS_TDS ONVIF_NS_TT ">"
                            "<soap:Body><tds:GetDeviceInformation/></soap:Body></soap:Envelope>";
    t[2] = formC(ONVIF_NS_XSI ONVIF_NS_XSD ONVIF_NS_TDS,
                 "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>");
    t[3] = formC(ONVIF_NS_XSI ONVIF_NS_XSD ONVIF_NS_TRT, "<trt:GetProfiles/>");
    t[4] = formC(ONVIF_NS_XSI ONVIF_NS_XSD ONVIF_NS_TRT ONVIF_NS_TT,
                 "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
                 "<tt:Transport xmlns=\"http://www.onvif.org/ver10/schema\"><tt:Protocol>[PROTOCOL]</tt:Protocol>"
                 "</tt:Transport></trt:StreamSetup><trt:ProfileToken>[onvif_token]</trt:ProfileToken>"
                 "</trt:GetStreamUri>");
    t[5] = "<s:Envelope" ONVIF_NS_S ONVIF_NS_TDS ONVIF_NS_TT "><s:Header/>"
           "<s:Body><tds:GetSystemDateAndTime/></s:Body></s:Envelope>";
    t[6] = formC("" ONVIF_NS_TRT, "<trt:GetVideoEncoderConfigurations/>");
    t[7] = formC(ONVIF_NS_XSI ONVIF_NS_XSD ONVIF_NS_TRT,
                 "<trt:GetVideoEncoderConfiguration><trt:ConfigurationToken>[token]</trt:ConfigurationToken>"
                 "</trt:GetVideoEncoderConfiguration>");
    t[8] = formC(ONVIF_NS_TRT ONVIF_NS_TT, "<trt:GetVideoEncoderConfigurationOptions/>");
    t[9] = formC(ONVIF_NS_XSI ONVIF_NS_XSD ONVIF_NS_TRT,
                 "<trt:GetVideoEncoderConfigurationOptions>"
                 "<trt:ConfigurationToken>[configurationtoken]</trt:ConfigurationToken>"
                 "<trt:ProfileToken>[profiletoken]</trt:ProfileToken></trt:GetVideoEncoderConfigurationOptions>");
    t[10] = setVideoEncoderConfiguration();
    t[11] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD, "<tptz:GetConfigurations/>");
    t[12] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:GetConfiguration><tptz:PTZConfigurationToken>[token]</tptz:PTZConfigurationToken>"
                  "</tptz:GetConfiguration>");
    t[13] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:GetStatus><tptz:ProfileToken>[token]</tptz:ProfileToken></tptz:GetStatus>");
    t[14] = formC(ONVIF_NS_TPTZ_MEDIA ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:AddPTZConfiguration><tptz:ProfileToken>[profiletoken]</tptz:ProfileToken>"
                  "<tptz:ConfigurationToken>[configurationtoken]</tptz:ConfigurationToken>"
                  "</tptz:AddPTZConfiguration>");
    t[15] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:GetPresets><tptz:ProfileToken>[token]</tptz:ProfileToken></tptz:GetPresets>");
    t[16] = formC(ONVIF_NS_TPTZ ONVIF_NS_TT ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:GotoPreset><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                  "<tptz:PresetToken>[presettoken]</tptz:PresetToken><tptz:Speed>" ONVIF_PAN_TILT(
                      "1.0", "1.0", "PanTiltSpaces/GenericSpeedSpace")
                      ONVIF_ZOOM("1.0", "ZoomSpaces/ZoomGenericSpeedSpace") "</tptz:Speed></tptz:GotoPreset>");
    t[17] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:SetPreset><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                  "<tptz:PresetToken>[presettoken]</tptz:PresetToken>"
                  "<tptz:PresetName>[presetname]</tptz:PresetName></tptz:SetPreset>");
    t[18] = formC(ONVIF_NS_TPTZ ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<tptz:SetPreset><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                  "<tptz:PresetName>[presetname]</tptz:PresetName></tptz:SetPreset>");
    t[19] = continuousMove(ONVIF_PAN_TILT("[pan]", "[tilt]", "PanTiltSpaces/VelocityGenericSpace")
                               ONVIF_ZOOM("[zoom]", "ZoomSpaces/VelocityGenericSpace"));
    t[20] = continuousMove(ONVIF_PAN_TILT("[pan]", "[tilt]", "PanTiltSpaces/VelocityGenericSpace"));
    t[21] = continuousMove(ONVIF_ZOOM("[zoom]", "ZoomSpaces/VelocityGenericSpace"));
    t[22] = formC(ONVIF_PTZ_NS, "<tptz:AbsoluteMove><tptz:ProfileToken>[token]</tptz:ProfileToken><tptz:Position>" ONVIF_PAN_TILT(
                                    "[pan]", "[tilt]", "PanTiltSpaces/PositionGenericSpace")
                                    ONVIF_ZOOM("[zoom]", "ZoomSpaces/PositionGenericSpace") "</tptz:Position></tptz:AbsoluteMove>");
    t[23] = formC(ONVIF_PTZ_NS, "<tptz:RelativeMove><tptz:ProfileToken>[token]</tptz:ProfileToken><tptz:Translation>" ONVIF_PAN_TILT(
                                    "[pan]", "[tilt]", "PanTiltSpaces/TranslationGenericSpace")
                                    ONVIF_ZOOM("[zoom]", "ZoomSpaces/TranslationGenericSpace") "</tptz:Translation></tptz:RelativeMove>");
    t[24] = formC(ONVIF_PTZ_NS, "<tptz:Stop><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                                "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>false</tptz:Zoom></tptz:Stop>");
    t[25] = formC(ONVIF_PTZ_NS, "<tptz:Stop><tptz:ProfileToken>[token]</tptz:ProfileToken>"
                                "<tptz:PanTilt>false</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom></tptz:Stop>");
    t[26] = formC(ONVIF_NS_TPTZ ONVIF_NS_TT ONVIF_NS_TDS, "<tds:GetRelayOutputs/>");
    t[27] = formC(ONVIF_NS_TPTZ ONVIF_NS_TT ONVIF_NS_TDS,
                  "<tds:SetRelayOutputSettings><tds:RelayOutputToken>[token]</tds:RelayOutputToken>"
                  "<tds:Properties><tt:Mode>[mode]</tt:Mode><tt:DelayTime>[delay]</tt:DelayTime>"
                  "<tt:IdleState>[state]</tt:IdleState></tds:Properties></tds:SetRelayOutputSettings>");
    t[28] = formC(ONVIF_NS_TT ONVIF_NS_TDS,
                  "<tds:SetRelayOutputState><tds:RelayOutputToken>[token]</tds:RelayOutputToken>"
                  "<tds:LogicalState>[state]</tds:LogicalState></tds:SetRelayOutputState>");
    t[29] = formD(subscriptionNamespaces, "[SECURITY]", "<tet:CreatePullPointSubscription/>");
    t[30] = formD(subscriptionNamespaces, ONVIF_SUBSCRIPTION_HEADER("[EVTUNSUB]"), "<wsnt:Unsubscribe/>");
    t[31] = formD(ONVIF_NS_WSA ONVIF_NS_TET,
                  ONVIF_SUBSCRIPTION_HEADER(
                      "<wsa:Action>http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest"
                      "</wsa:Action>\n<wsa:To>[ADDRESS]</wsa:To>\n[SUBID]"),
                  "<tet:PullMessages><tet:Timeout>[TIMEOUT]</tet:Timeout>"
                  "<tet:MessageLimit>[MESSAGELIMIT]</tet:MessageLimit></tet:PullMessages>");
    t[32] = formD(subscriptionNamespaces, ONVIF_SUBSCRIPTION_HEADER("[EVTRENEW]"),
                  "<Renew xmlns=\"http://docs.oasis-open.org/wsn/b-2\">"
                  "<TerminationTime>[TERMINATIONTIME]</TerminationTime></Renew>");
    t[33] = formC(ONVIF_NS_XSI ONVIF_NS_XSD,
                  "<GetAnalyticsModules xmlns=\"http://www.onvif.org/ver20/analytics/wsdl\">"
                  "<ConfigurationToken>[token]</ConfigurationToken></GetAnalyticsModules>");
    std::array<dvr::UString, 34> result;
    for (std::size_t i = 0; i < t.size(); ++i)
        result[i] = dvr::UString::fromUTF8(t[i]);
    return result;
}

#define ONVIF_SECURITY                                                                                          \
    "<wsse:Security"                                                                                            \
    " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""         \
    " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"        \
    "<wsse:UsernameToken><wsse:Username>[USERNAME]</wsse:Username>"                                             \
    "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"                                             \
    "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">[PASSWORD]</wsse:Password>"                   \
    "<wsse:Nonce>[NONCE]</wsse:Nonce><wsu:Created>[CREATED]</wsu:Created></wsse:UsernameToken></wsse:Security>"

} // namespace

namespace onvif {

dvr::UString const securityTemplate = dvr::UString::fromUTF8(ONVIF_SECURITY);
dvr::UString const securityHeaderTemplate = dvr::UString::fromUTF8("<s:Header" ONVIF_NS_S ">" ONVIF_SECURITY "</s:Header>");
dvr::UString const unsubscribeAddressingTemplate = dvr::UString::fromUTF8(
    "<wsa:Action>http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest</wsa:Action>\n"
    "<wsa:To>[ADDRESS]</wsa:To>\n");
dvr::UString const renewAddressingTemplate = dvr::UString::fromUTF8(
    "<wsa:Action>http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest</wsa:Action>\n"
    "<wsa:To>[ADDRESS]</wsa:To>\n");
dvr::UString const subscriptionIdTemplate =
    dvr::UString::fromUTF8("<dom0:SubscriptionId xmlns:dom0=\"http://www.axis.com/2009/event\">[SID]</dom0:SubscriptionId>");

dvr::UString const& requestTemplate(int type)
{
    static std::array<dvr::UString, 34> const templates = makeTemplates();
    if (type < 1 || type >= static_cast<int>(templates.size()))
        return templates[0];
    return templates[static_cast<std::size_t>(type)];
}

} // namespace onvif
