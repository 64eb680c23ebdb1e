// Tests of the PTZ service messages: the sample configurations are read, checked, written under three
// locales, compared element by element with their expected form, checked by xmllint and Python's XML
// reader and read back; spaces and vectors are written and read on their own.
#include "onvif/envelope/tests/onvif_message_checks.h"
#include "onvif/ptz/onvif_ptz_configuration.h"
#include "onvif/ptz/onvif_ptz_move.h"
#include "onvif/ptz/onvif_ptz_node.h"
#include "onvif/ptz/onvif_ptz_preset.h"
#include "onvif/ptz/onvif_ptz_status.h"
#include "onvif/service/onvif_xml.h"
#include "testing/case_check.h"
#include "xml/tests/xml_test_support.h"
#include "xml/xml_element.h"

#include <UnitTest++/UnitTestPP.h>

#include <libxml/tree.h>

#include <cstddef>
#include <functional>
#include <string>

namespace {

using onviftest::bodyOf;
using onviftest::Sample;
using Envelope = ONVIFEnvelope;
using Space = ONVIFPTZSpace;

std::string const root = "http://www.onvif.org/ver10/tptz/";

// What a value writes under an element "p", as text without the XML declaration.
template <typename Value> std::string written(Value const& value)
{
    _xmlNode* parent = XMLElement::newNode("p");
    value.addXml(parent);
    return xmltest::afterDeclaration(XMLElement::toString(parent));
}

// The value read from the document element of text.
template <typename Value> void readInto(Value& value, char const* text)
{
    _xmlDoc* doc = XMLElement::toDoc(dvr::UString::fromUTF8(text));
    REQUIRE CHECK(doc != nullptr);
    value.parse(XMLElement::docRoot(doc));
    xmlFreeDoc(doc);
}

void checkSampleConfiguration(std::string const& name, ONVIFPTZConfiguration const& c)
{
    CHECK_CASE_EQUAL(name, "000", c.tokenA);
    CHECK_CASE_EQUAL(name, "PTZConfigName_000", c.name);
    CHECK_CASE_EQUAL(name, 2, c.useCount);
    CHECK_CASE_EQUAL(name, "000", c.nodeToken);
    CHECK_CASE_EQUAL(name, Space::AbsolutePanTiltPositionSpace, c.defaultAbsolutePanTiltPositionSpace);
    CHECK_CASE_EQUAL(name, Space::AbsoluteZoomPositionSpace, c.defaultAbsoluteZoomPositionSpace);
    CHECK_CASE_EQUAL(name, Space::RelativePanTiltTranslationSpace, c.defaultRelativePanTiltTranslationSpace);
    CHECK_CASE_EQUAL(name, Space::RelativeZoomTranslationSpace, c.defaultRelativeZoomTranslationSpace);
    CHECK_CASE_EQUAL(name, Space::ContinuousPanTiltVelocitySpace, c.defaultContinuousPanTiltVelocitySpace);
    CHECK_CASE_EQUAL(name, Space::ContinuousZoomVelocitySpace, c.defaultContinuousZoomVelocitySpace);
    CHECK_CASE_EQUAL(name, Space::UnknownSpace, c.defaultPanTiltSpeedSpace);
    ONVIFPTZSpeed const& speed = c.defaultPTZSpeed;
    CHECK_CASE(name, speed.panTiltSpace == Space::PanTiltSpeedSpace && speed.panTiltX == 0.5 && speed.panTiltY == 0.5 &&
                         speed.zoomSpace == Space::ZoomSpeedSpace && speed.zoomX == 0.5);
    CHECK_CASE_EQUAL(name, 10, c.defaultPTZTimeout);
    CHECK_CASE_EQUAL(name, root + "PanTiltSpaces/PositionGenericSpace", c.panTiltLimits.uri.getUTF8());
    CHECK_CASE(name, c.panTiltLimits.xRange.type == ONVIFXYRange::XRange && c.panTiltLimits.xRange.min == 0 &&
                         c.panTiltLimits.xRange.max == 1);
    CHECK_CASE(name, c.panTiltLimits.yRange.type == ONVIFXYRange::YRange && c.panTiltLimits.yRange.max == 1);
    CHECK_CASE_EQUAL(name, root + "ZoomSpaces/PositionGenericSpace", c.zoomLimits.uri.getUTF8());
    CHECK_CASE(name, c.zoomLimits.xRange.max == 1 && c.zoomLimits.yRange.type == ONVIFXYRange::Undefined);
}

} // namespace

SUITE(OnvifPTZMessages)
{
    TEST(Configurations)
    {
        Sample const samples[] = {
            {"configurations", Envelope::GetConfigurationsResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetConfigurationsResponseBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->ptzConfigurations.size() == 1);
                 if (body != nullptr && body->ptzConfigurations.size() == 1)
                     checkSampleConfiguration(name, body->ptzConfigurations[0]);
             }},
            // Both spellings of the absolute pan/tilt space read; a URI with a blank is no space; a
            // number with a comma or a trailing blank keeps the value, a missing space is none, the
            // last Zoom wins; a time-out without "PT" is 0; bounds read as strtol reads them; limits
            // without a Range keep theirs and a zoom range has no Y range; the second configuration
            // starts from the defaults.
            {"configurations_odd", Envelope::GetConfigurationsResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetConfigurationsResponseBody>(name, envelope);
                 if (body == nullptr || body->ptzConfigurations.size() != 2) {
                     CHECK_CASE(name, !"two configurations");
                     return;
                 }
                 ONVIFPTZConfiguration const& c = body->ptzConfigurations[0];
                 CHECK_CASE_EQUAL(name, "first", c.tokenA);
                 CHECK_CASE_EQUAL(name, 7, c.useCount);
                 CHECK_CASE_EQUAL(name, Space::AbsolutePanTiltPositionSpace, c.defaultAbsolutePanTiltPositionSpace);
                 CHECK_CASE_EQUAL(name, Space::PanTiltSpeedSpace, c.defaultPanTiltSpeedSpace);
                 CHECK_CASE_EQUAL(name, Space::UnknownSpace, c.defaultContinuousZoomVelocitySpace);
                 ONVIFPTZSpeed const& speed = c.defaultPTZSpeed;
                 CHECK_CASE_EQUAL(name, Space::UnknownSpace, speed.panTiltSpace);
                 CHECK_CASE_EQUAL(name, 0.0, speed.panTiltY);
                 CHECK_CASE_EQUAL(name, 0.1, speed.panTiltX);
                 CHECK_CASE_EQUAL(name, Space::ZoomSpeedSpace, speed.zoomSpace);
                 CHECK_CASE_EQUAL(name, -0.25, speed.zoomX);
                 CHECK_CASE_EQUAL(name, 0, c.defaultPTZTimeout);
                 CHECK_CASE(name, c.panTiltLimits.xRange.min == -1 && c.panTiltLimits.xRange.max == 0);
                 CHECK_CASE(name, c.panTiltLimits.yRange.type == ONVIFXYRange::YRange &&
                                      c.panTiltLimits.yRange.min == 0 && c.panTiltLimits.yRange.max == 0);
                 CHECK_CASE(name, c.zoomLimits.uri.empty() && c.zoomLimits.xRange.min == -5 &&
                                      c.zoomLimits.yRange.type == ONVIFXYRange::Undefined);
                 ONVIFPTZConfiguration const& second = body->ptzConfigurations[1];
                 CHECK_CASE(name, second.tokenA.empty() && second.name == "Second" && second.useCount == 0);
                 CHECK_CASE_EQUAL(name, Space::UnknownSpace, second.defaultAbsolutePanTiltPositionSpace);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(Nodes)
    {
        Sample const samples[] = {
            // Tabs between the elements, a root declaring many namespaces, all eight generic spaces.
            {"node", Envelope::GetNodeResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetNodeResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFPTZNode const& node = body->ptzNode;
                 CHECK_CASE(name, node.tokenA == "000" && node.name == "PTZNodeName_000");
                 CHECK_CASE(name, node.maximumNumberOfPresets == 80 && node.homeSupported);
                 REQUIRE CHECK_CASE_EQUAL(name, std::size_t{8}, node.supportedPTZSpaces.size());
                 for (int i = 0; i < 8; ++i) {
                     auto const type = static_cast<Space::Type>(i + 1);
                     ONVIFPTZSpace const& space = node.supportedPTZSpaces[i];
                     CHECK_CASE_EQUAL(name, type, space.type());
                     CHECK_CASE(name, node.isSupported(type));
                     bool const twoDimensional = i == 0 || i == 2 || i == 4;
                     CHECK_CASE_EQUAL(name, twoDimensional ? -1 : i == 1 || i >= 6 ? 0 : -1, space.xRange.min);
                     CHECK_CASE_EQUAL(name, 1, space.xRange.max);
                     CHECK_CASE_EQUAL(name, twoDimensional ? -1 : 0, space.yRange.min);
                 }
                 CHECK_CASE(name, !node.isSupported(Space::UnknownSpace));
             }},
            // A space is taken by its last URI whatever its element; a maker's own space and one
            // without URI are dropped; a zoom space takes no Y range; a repeated space is kept twice;
            // numbers read as strtol reads them and only "true" is true; the second node starts from
            // the defaults.
            {"nodes_odd", Envelope::GetNodesResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetNodesResponseBody>(name, envelope);
                 if (body == nullptr || body->ptzNodes.size() != 2) {
                     CHECK_CASE(name, !"two nodes");
                     return;
                 }
                 ONVIFPTZNode const& dome = body->ptzNodes[0];
                 CHECK_CASE(name, dome.tokenA == "dome" && dome.maximumNumberOfPresets == 16 && !dome.homeSupported);
                 REQUIRE CHECK_CASE_EQUAL(name, std::size_t{3}, dome.supportedPTZSpaces.size());
                 ONVIFPTZSpace const& velocity = dome.supportedPTZSpaces[0];
                 CHECK_CASE_EQUAL(name, Space::ContinuousPanTiltVelocitySpace, velocity.type());
                 CHECK_CASE(name, velocity.xRange.min == -1 && velocity.yRange.min == 0 && velocity.yRange.max == 2);
                 CHECK_CASE_EQUAL(name, Space::ContinuousZoomVelocitySpace, dome.supportedPTZSpaces[1].type());
                 CHECK_CASE_EQUAL(name, 0, dome.supportedPTZSpaces[1].yRange.min);
                 CHECK_CASE_EQUAL(name, Space::ContinuousZoomVelocitySpace, dome.supportedPTZSpaces[2].type());
                 CHECK_CASE(name, !dome.isSupported(Space::PanTiltSpeedSpace));
                 ONVIFPTZNode const& second = body->ptzNodes[1];
                 CHECK_CASE(name, second.tokenA.empty() && second.name.empty() && second.supportedPTZSpaces.empty());
                 CHECK_CASE(name, second.maximumNumberOfPresets == 12 && !second.homeSupported);
             }},
            {"node_request", Envelope::GetNode,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetNodeBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->nodeToken == " Dome 1 ");
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);

        // A fresh answer writes the default node whole; an empty list an empty element.
        onviftest::checkWritten("node_default", Envelope(Envelope::GetNodeResponse));
        onviftest::checkWritten("nodes_empty", Envelope(Envelope::GetNodesResponse));
    }

    TEST(MoveAndStopRequests)
    {
        Sample const samples[] = {
            // The service namespace as the default one, tabs between the children, a vector without
            // Zoom and a Timeout that is not read.
            {"continuous_move", Envelope::ContinuousMove,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<ONVIFContinuousMoveBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, "media_profile1", body->profileToken);
                 ONVIFPTZSpeed const& v = body->velocity;
                 CHECK_CASE(name, v.panTiltX == 0.5 && v.panTiltY == 0 && v.panTiltSpace == Space::UnknownSpace);
                 CHECK_CASE(name, v.zoomX == 0 && v.zoomSpace == Space::ZoomSpeedSpace);
             }},
            // A token in lower case is another element; any namespace reads; the last token wins, its
            // blanks and nested text kept; a second Translation reads into the first's values; a
            // number with a comma keeps the default.
            {"moves_odd", Envelope::RelativeMove,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<ONVIFRelativeMoveBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE_EQUAL(name, " Dome 1 ", body->profileToken);
                 ONVIFPTZSpeed const& t = body->translation;
                 CHECK_CASE_EQUAL(name, Space::RelativePanTiltTranslationSpace, t.panTiltSpace);
                 CHECK_CASE(name, t.panTiltX == -0.25 && t.panTiltY == 0.1);
                 CHECK_CASE(name, t.zoomSpace == Space::UnknownSpace && t.zoomX == 0.75);
                 CHECK_CASE(name, body->speed.panTiltX == 0 && body->speed.panTiltSpace == Space::UnknownSpace);
             }},
            // Without children every field keeps its default, and every item is written all the same.
            {"absolute_move", Envelope::AbsoluteMove,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<ONVIFAbsoluteMoveBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->profileToken.empty() &&
                                      body->position.panTiltSpace == Space::PanTiltSpeedSpace &&
                                      body->speed.zoomSpace == Space::ZoomSpeedSpace);
             }},
            // Items in any order; a flag is true only for exactly "true", the last one standing; a
            // false flag is left out when written.
            {"stop", Envelope::Stop,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<ONVIFPTZStopBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->profileToken == "Camera 1" && !body->panTilt && body->zoom);
             }},
            {"stop_odd", Envelope::Stop,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<ONVIFPTZStopBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->profileToken.empty() && !body->panTilt && !body->zoom);
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);
    }

    TEST(PresetsAndStatus)
    {
        Sample const samples[] = {
            // Markup in a name reads back unchanged; a token stays as written; the last Name wins in
            // any namespace, nested text joined; positions read one over the other; a preset without
            // token starts from the defaults.
            {"presets", Envelope::GetPresetsResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetPresetsResponseBody>(name, envelope);
                 if (body == nullptr || body->presets.size() != 3) {
                     CHECK_CASE(name, !"three presets");
                     return;
                 }
                 ONVIFPTZPreset const& door = body->presets[0];
                 CHECK_CASE(name, door.tokenA == "1" && door.name == "Door & <gate>");
                 CHECK_CASE(name, door.ptzPosition.panTiltSpace == Space::AbsolutePanTiltPositionSpace &&
                                      door.ptzPosition.panTiltY == -0.5 && door.ptzPosition.zoomX == 1);
                 ONVIFPTZPreset const& seven = body->presets[1];
                 CHECK_CASE(name, seven.tokenA == " 7" && seven.name == " Second name ");
                 CHECK_CASE(name, seven.ptzPosition.zoomX == 0.25 && seven.ptzPosition.panTiltX == 2 &&
                                      seven.ptzPosition.zoomSpace == Space::UnknownSpace);
                 ONVIFPTZPreset const& last = body->presets[2];
                 CHECK_CASE(name, last.tokenA.empty() && last.name == "No token" &&
                                      last.ptzPosition.panTiltSpace == Space::PanTiltSpeedSpace);
             }},
            {"presets_request", Envelope::GetPresets,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GetPresetsBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->token == "Camera 2");
             }},
            // Items in any order and namespace; the preset token is text; a missing Zoom keeps its default.
            {"goto_preset", Envelope::GotoPreset,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<GotoPresetBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 CHECK_CASE(name, body->profileToken == "a & b" && body->presetToken == " 5x");
                 CHECK_CASE(name, body->speed.panTiltX == 1 && body->speed.panTiltY == 0.5 &&
                                      body->speed.zoomSpace == Space::ZoomSpeedSpace);
             }},
            // Two positions read one over the other; a move status in another case is UNKNOWN; the last
            // Error wins with its nested text.
            {"status", Envelope::GetStatusResponse,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<PTZGetStatusResponseBody>(name, envelope);
                 if (body == nullptr)
                     return;
                 ONVIFPTZStatus const& status = body->ptzStatus;
                 CHECK_CASE(name, status.position.panTiltX == 0.1 && status.position.panTiltY == 0.2 &&
                                      status.position.zoomX == 0.3 &&
                                      status.position.zoomSpace == Space::AbsoluteZoomPositionSpace);
                 CHECK_CASE_EQUAL(name, ONVIFPTZStatus::MOVING, status.moveStatusPanTilt);
                 CHECK_CASE_EQUAL(name, ONVIFPTZStatus::UNKNOWN, status.moveStatusZoom);
                 CHECK_CASE_EQUAL(name, "Motor stalled", status.error);
             }},
            {"status_request", Envelope::GetStatus,
             [](std::string const& name, Envelope const& envelope) {
                 auto const* body = bodyOf<PTZGetStatusBody>(name, envelope);
                 CHECK_CASE(name, body != nullptr && body->token.empty());
             }},
        };
        for (Sample const& sample : samples)
            onviftest::checkSample(sample);

        // As the front-end answers: the default status, with no Error; and a status outside the
        // enumeration written as an empty element.
        onviftest::checkWritten("status_default", Envelope(Envelope::GetStatusResponse));
        Envelope filled(Envelope::GetStatusResponse);
        ONVIFPTZStatus& status = dynamic_cast<PTZGetStatusResponseBody&>(*filled.body()).ptzStatus;
        status.moveStatusPanTilt = ONVIFPTZStatus::IDLE;
        status.moveStatusZoom = static_cast<ONVIFPTZStatus::MoveStatus>(3);
        status.error = "Lost";
        onviftest::checkWritten("status_filled", filled);
        onviftest::checkWritten("presets_empty", Envelope(Envelope::GetPresetsResponse));
    }

    // Every list a message fills from outside stops at its bound, however many entries the message holds.
    TEST(ListsStayBounded)
    {
        std::size_t const many = dvr::onvif::maxListEntries * 3;
        auto const repeated = [&](std::string const& entry) {
            std::string text;
            for (std::size_t i = 0; i < many; ++i)
                text += entry;
            return text;
        };
        std::string const space = "<tt:S><tt:URI>" + root + "ZoomSpaces/VelocityGenericSpace</tt:URI></tt:S>";
        struct Case {
            char const* name;
            std::string body;
            std::function<std::size_t(ONVIFDeviceManagementServiceBody const*)> count;
        } const cases[] = {
            {"configurations",
             "<tptz:GetConfigurationsResponse>" + repeated("<tptz:PTZConfiguration/>") +
                 "</tptz:GetConfigurationsResponse>",
             [](auto const* body) {
                 auto const* b = dynamic_cast<GetConfigurationsResponseBody const*>(body);
                 return b != nullptr ? b->ptzConfigurations.size() : 0;
             }},
            {"nodes", "<tptz:GetNodesResponse>" + repeated("<tptz:PTZNode/>") + "</tptz:GetNodesResponse>",
             [](auto const* body) {
                 auto const* b = dynamic_cast<GetNodesResponseBody const*>(body);
                 return b != nullptr ? b->ptzNodes.size() : 0;
             }},
            // Spaces of repeated nodes and of repeated lists in one node all count to one bound.
            {"spaces",
             "<tptz:GetNodeResponse>" +
                 repeated("<tptz:PTZNode><tt:SupportedPTZSpaces>" + space + space +
                          "</tt:SupportedPTZSpaces></tptz:PTZNode>") +
                 "</tptz:GetNodeResponse>",
             [](auto const* body) {
                 auto const* b = dynamic_cast<GetNodeResponseBody const*>(body);
                 return b != nullptr ? b->ptzNode.supportedPTZSpaces.size() : 0;
             }},
            {"presets", "<tptz:GetPresetsResponse>" + repeated("<tptz:Preset/>") + "</tptz:GetPresetsResponse>",
             [](auto const* body) {
                 auto const* b = dynamic_cast<GetPresetsResponseBody const*>(body);
                 return b != nullptr ? b->presets.size() : 0;
             }},
        };
        for (Case const& c : cases) {
            auto const envelope = Envelope::parse(dvr::UString::fromUTF8(
                "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                "xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                "<s:Body>" +
                c.body + "</s:Body></s:Envelope>"));
            REQUIRE CHECK_CASE(c.name, envelope != nullptr);
            CHECK_CASE_EQUAL(c.name, dvr::onvif::maxListEntries, c.count(envelope->body()));
        }
    }

    // No operation makes the home position requests: what they write reads back, whatever the order
    // of the items read.
    TEST(HomePositionRequestsReadBackWhatTheyWrite)
    {
        ONVIFSetHomePositionBody set;
        CHECK_EQUAL("<p><SetHomePosition><ProfileToken/></SetHomePosition></p>\n", written(set));
        readInto(set,
                 "<SetHomePosition><ProfileToken>a</ProfileToken><ProfileToken>b</ProfileToken></SetHomePosition>");
        CHECK_EQUAL("b", set.profileToken);

        ONVIFGotoHomePositionBody home;
        readInto(home, "<GotoHomePosition><Speed><PanTilt x=\"0.5\" y=\"1\"/></Speed>"
                       "<ProfileToken>Dome</ProfileToken></GotoHomePosition>");
        CHECK(home.profileToken == "Dome" && home.speed.panTiltX == 0.5 && home.speed.panTiltY == 1);
        std::string const text = written(home);
        CHECK(text.find("<p><GotoHomePosition><ProfileToken>Dome</ProfileToken><Speed><PanTilt space=\"\" y=\"1\" "
                        "x=\"0.5\"/>") == 0);
        ONVIFGotoHomePositionBody back;
        _xmlDoc* doc = XMLElement::toDoc(dvr::UString::fromUTF8(text));
        REQUIRE CHECK(doc != nullptr);
        back.parse(XMLElement::docRoot(doc)->children);
        xmlFreeDoc(doc);
        CHECK(back.profileToken == "Dome" && back.speed.panTiltX == 0.5 && back.speed.panTiltY == 1 &&
              back.speed.zoomSpace == Space::ZoomSpeedSpace);
    }

    // As the front-end answers: one configuration of a dome with its speed, time-out and limits, and
    // one that holds only the defaults.
    TEST(FilledConfigurationsAreWrittenWhole)
    {
        Envelope envelope(Envelope::GetConfigurationsResponse);
        auto& list = dynamic_cast<GetConfigurationsResponseBody&>(*envelope.body()).ptzConfigurations;
        ONVIFPTZConfiguration dome;
        dome.tokenA = dome.nodeToken = "Dome <1>";
        dome.name = "Lobby & hall";
        dome.useCount = -1;
        dome.defaultContinuousPanTiltVelocitySpace = Space::ContinuousPanTiltVelocitySpace;
        dome.defaultPanTiltSpeedSpace = Space::PanTiltSpeedSpace;
        dome.defaultContinuousZoomVelocitySpace = Space::ContinuousZoomVelocitySpace;
        dome.defaultPTZSpeed.panTiltX = 0.1234567;
        dome.defaultPTZSpeed.panTiltY = 1234567;
        dome.defaultPTZSpeed.zoomX = 0.5;
        dome.defaultPTZTimeout = 999999;
        dome.panTiltLimits.uri = Space::toURI(Space::AbsolutePanTiltPositionSpace);
        dome.panTiltLimits.xRange = ONVIFXYRange(ONVIFXYRange::XRange, 0, 1);
        dome.panTiltLimits.yRange = ONVIFXYRange(ONVIFXYRange::YRange, 0, 1);
        dome.zoomLimits.uri = Space::toURI(Space::AbsoluteZoomPositionSpace);
        dome.zoomLimits.xRange = ONVIFXYRange(ONVIFXYRange::XRange, 0, 1);
        dome.zoomLimits.yRange = ONVIFXYRange(ONVIFXYRange::YRange, 0, 1);
        list.push_back(dome);
        ONVIFPTZConfiguration unset;
        unset.defaultPTZTimeout = -1;
        list.push_back(unset);
        onviftest::checkWritten("configurations_filled", envelope);
    }

    TEST(SpacesFollowTheirUri)
    {
        struct Case {
            Space::Type type;
            char const* path;
        } const cases[] = {
            {Space::UnknownSpace, ""},
            {Space::AbsolutePanTiltPositionSpace, "PanTiltSpaces/PositionGenericSpace"},
            {Space::AbsoluteZoomPositionSpace, "ZoomSpaces/PositionGenericSpace"},
            {Space::RelativePanTiltTranslationSpace, "PanTiltSpaces/TranslationGenericSpace"},
            {Space::RelativeZoomTranslationSpace, "ZoomSpaces/TranslationGenericSpace"},
            {Space::ContinuousPanTiltVelocitySpace, "PanTiltSpaces/VelocityGenericSpace"},
            {Space::ContinuousZoomVelocitySpace, "ZoomSpaces/VelocityGenericSpace"},
            {Space::PanTiltSpeedSpace, "PanTiltSpaces/GenericSpeedSpace"},
            {Space::ZoomSpeedSpace, "ZoomSpaces/ZoomGenericSpeedSpace"},
        };
        for (Case const& c : cases) {
            std::string const uri = *c.path ? root + c.path : std::string();
            CHECK_CASE_EQUAL(c.path, uri, Space::toURI(c.type).getUTF8());
            CHECK_CASE_EQUAL(c.path, c.type, Space::toType(dvr::UString::fromUTF8(uri)));
        }
        CHECK(Space::toURI(static_cast<Space::Type>(9)).empty());
        for (char const* near : {" http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace",
                                 "http://www.onvif.org/ver10/tptz/zoomspaces/PositionGenericSpace"})
            CHECK_CASE_EQUAL(near, Space::UnknownSpace, Space::toType(dvr::UString::fromUTF8(near)));

        // Only the pan/tilt position, translation and velocity spaces write a Y range; a space whose
        // URI names none of the generic ones has no element name and writes nothing.
        std::string const zoomVelocity = "<p><ContinuousZoomVelocitySpace><URI>" + root +
                                         "ZoomSpaces/VelocityGenericSpace</URI><XRange><Min>-1</Min><Max>1</Max>"
                                         "</XRange></ContinuousZoomVelocitySpace></p>\n";
        CHECK_EQUAL(zoomVelocity, written(Space(Space::ContinuousZoomVelocitySpace, -1, 1, -2, 2)));
        CHECK(written(Space(Space::PanTiltSpeedSpace, 0, 1, 0, 1)).find("YRange") == std::string::npos);
        CHECK(written(Space(Space::RelativePanTiltTranslationSpace, 0, 1, -3, 3)).find("<YRange><Min>-3</Min>") !=
              std::string::npos);
        Space unknown(Space::ZoomSpeedSpace, 0, 1, 0, 1);
        unknown.uri = "urn:own-space";
        CHECK(unknown.elementName().empty());
        CHECK_EQUAL("<p/>\n", written(unknown));
        CHECK_EQUAL("<p/>\n", written(ONVIFXYRange()));

        // A space is read by its URI whatever its element; a Y range only into a two-dimensional one.
        Space panTilt(Space::ContinuousPanTiltVelocitySpace, 0, 0, 0, 0);
        readInto(panTilt,
                 "<Any> <URI>http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace</URI> "
                 "<XRange><Min>-1</Min><Max>1</Max></XRange> <YRange><Min>-1</Min><Max>1</Max></YRange></Any>");
        CHECK_EQUAL(Space::ContinuousZoomVelocitySpace, panTilt.type());
        CHECK_EQUAL("ContinuousZoomVelocitySpace", panTilt.elementName());
        CHECK(panTilt.xRange.min == -1 && panTilt.xRange.max == 1 && panTilt.yRange.min == -1);
        Space zoom(Space::ContinuousZoomVelocitySpace, -1, 1, 0, 0);
        readInto(zoom, "<Any><YRange><Min>-9</Min><Max>9</Max></YRange><XRange><Max>4</Max></XRange></Any>");
        CHECK(zoom.yRange.min == 0 && zoom.yRange.max == 0 && zoom.xRange.min == -1 && zoom.xRange.max == 4);
        ONVIFXYRange range(ONVIFXYRange::XRange, 3, 4);
        readInto(range, "<ZRange><Min>1</Min></ZRange>");
        CHECK(range.type == ONVIFXYRange::Undefined && range.min == 3);
    }

    // Numbers are written as "%g" in the C locale whatever the process locale, and read only when the
    // whole attribute is one number.
    TEST(VectorsWriteAndReadTheirNumbersExactly)
    {
        std::string const speedSpaces = "space=\"" + root + "PanTiltSpaces/GenericSpeedSpace\"";
        std::string const zoomSpace = "space=\"" + root + "ZoomSpaces/ZoomGenericSpeedSpace\"";
        ONVIFPTZSpeed speed;
        CHECK_EQUAL("<p><PanTilt " + speedSpaces + " y=\"0\" x=\"0\"/><Zoom " + zoomSpace + " x=\"0\"/></p>\n",
                    written(speed));
        for (char const* locale : {"C", "fi_FI.UTF-8"}) {
            onviftest::LocaleScope scope(locale);
            speed.panTiltY = 0.1234567;
            speed.panTiltX = 1234567;
            speed.zoomX = -0.000001;
            speed.panTiltSpace = Space::UnknownSpace;
            CHECK_CASE_EQUAL(locale,
                             "<p><PanTilt space=\"\" y=\"0.123457\" x=\"1.23457e+06\"/><Zoom " + zoomSpace +
                                 " x=\"-1e-06\"/></p>\n",
                             written(speed));
        }

        struct Case {
            char const* x;
            double expected;
        } const cases[] = {{"0.5", 0.5}, {"1e-1", 0.1}, {"-0.25", -0.25}, {" 2", 2},    {"0.5 ", 9},
                           {"0,5", 9},   {"", 9},       {"abc", 9},       {"1e999", 9}, {"0x10", 9}};
        for (Case const& c : cases) {
            onviftest::LocaleScope scope("fi_FI.UTF-8");
            ONVIFPTZSpeed read;
            read.panTiltX = read.zoomX = 9;
            std::string const text = std::string("<S><PanTilt x=\"") + c.x + "\"/><Zoom x=\"" + c.x + "\"/></S>";
            readInto(read, text.c_str());
            CHECK_CASE_EQUAL(c.x, c.expected, read.panTiltX);
            CHECK_CASE_EQUAL(c.x, c.expected, read.zoomX);
            CHECK_CASE_EQUAL(c.x, Space::UnknownSpace, read.panTiltSpace);
        }
    }
}
