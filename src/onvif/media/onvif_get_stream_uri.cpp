// The media service's GetStreamUri and GetSnapshotUri messages.
#include "onvif/media/onvif_get_stream_uri.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

#include <wx/debug.h>

namespace {

// Converts the stream and snapshot address messages between members and XML. A stream request
// nests a stream setup, which nests a transport, and each of these adds its own element under the
// one it is given; parsing follows the same nesting downwards. The two requests share the reading
// of the profile token, and the two responses share the reading of the address. Protocols and
// stream types travel as fixed texts, with a None value for text that matches none of them.
void parseMediaUri(ONVIFMediaUri& mediaUri, _xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("MediaUri", child))
            mediaUri.parse(child);
    }
}

// The token comes in as the current value and is replaced by each match, so a request without the
// element gets its old token back.
dvr::UString profileTokenOf(_xmlNode* element, dvr::UString token)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("ProfileToken", child))
            token = XMLElement::nodeValue(child);
    }
    return token;
}

} // namespace

dvr::UString ONVIFTransport::toString(Protocol protocol)
{
    switch (protocol) {
    case UDP:
        return "UDP";
    case TCP:
        return "TCP";
    case RTSP:
        return "RTSP";
    case HTTP:
        return "HTTP";
    // Leaves the switch to reach the report below, as a value outside the enumeration also does.
    case NoneProtocol:
        break;
    }
    wxFAIL_MSG("toString: no such transport protocol");
    // Still needed after the report, because wxFAIL_MSG lets execution continue, or does nothing
    // where assertions are disabled.
    return {};
}

ONVIFTransport::Protocol ONVIFTransport::toProtocol(dvr::UString const& text)
{
    // Comparing against toString keeps one table for both directions. NoneProtocol is left out
    // because toString would report it. "TCP" matches in the second round, while "tcp" or an empty
    // text runs through all four and ends as NoneProtocol.
    for (Protocol const protocol : {UDP, TCP, RTSP, HTTP}) {
        if (text == toString(protocol))
            return protocol;
    }
    return NoneProtocol;
}

void ONVIFTransport::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::schema;
    _xmlNode* element = XMLElement::addChild(parent, "Transport", schema, dvr::UString());
    // NoneProtocol is what a received text that names no protocol reads as, so it is written without
    // a report.
    XMLElement::addChild(element, "Protocol", schema, protocol == NoneProtocol ? dvr::UString() : toString(protocol));
}

void ONVIFTransport::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        // Text that names no protocol also overwrites: "UDP" followed by an unknown text ends as
        // NoneProtocol.
        if (XMLElement::isElement("Protocol", child))
            protocol = toProtocol(XMLElement::nodeValue(child));
    }
}

dvr::UString ONVIFStreamSetup::toString(StreamType stream)
{
    switch (stream) {
    case RTPUnicast:
        return "RTP-Unicast";
    case RTPMulticast:
        return "RTP-Multicast";
    case NoneStreamType:
        break;
    }
    wxFAIL_MSG("toString: no such stream type");
    return {};
}

ONVIFStreamSetup::StreamType ONVIFStreamSetup::toStreamType(dvr::UString const& text)
{
    // Only the two real types are compared, since toString reports NoneStreamType.
    if (text == toString(RTPUnicast))
        return RTPUnicast;
    if (text == toString(RTPMulticast))
        return RTPMulticast;
    return NoneStreamType;
}

void ONVIFStreamSetup::addXml(_xmlNode* parent) const
{
    _xmlNode* element = XMLElement::addChild(parent, "StreamSetup", dvr::onvifns::media, dvr::UString());
    // The check comes first so that an unset or unrecognised type is written as an empty text
    // without setting off the report in toString.
    XMLElement::addChild(element, "Stream", dvr::onvifns::schema,
                         stream == NoneStreamType ? dvr::UString() : toString(stream));
    // The transport creates its own "Transport" element, so it gets the setup element directly.
    transport.addXml(element);
}

void ONVIFStreamSetup::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("Stream", child))
            stream = toStreamType(XMLElement::nodeValue(child));
        else if (XMLElement::isElement("Transport", child))
            transport.parse(child);
    }
}

void GetStreamUriBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetStreamUri", dvr::onvifns::media, dvr::UString());
    streamSetup.addXml(request);
    XMLElement::addChild(request, "ProfileToken", dvr::onvifns::media, profileToken);
}

void GetStreamUriBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("StreamSetup", child))
            streamSetup.parse(child);
    }
    // The token is read in a second walk over the same children, so its position relative to
    // "StreamSetup" does not matter.
    profileToken = profileTokenOf(element, profileToken);
}

void GetSnapshotUriBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetSnapshotUri", dvr::onvifns::media, dvr::UString());
    XMLElement::addChild(request, "ProfileToken", dvr::onvifns::media, profileToken);
}

void GetSnapshotUriBody::parse(_xmlNode* element)
{
    profileToken = profileTokenOf(element, profileToken);
}

void GetStreamUriResponseBody::addXml(_xmlNode* parent) const
{
    // The new response element is passed straight on as the parent for what the address writes.
    mediaUri.addXml(XMLElement::addChild(parent, "GetStreamUriResponse", dvr::onvifns::media, dvr::UString()));
}

void GetStreamUriResponseBody::parse(_xmlNode* element)
{
    parseMediaUri(mediaUri, element);
}

void GetSnapshotUriResponseBody::addXml(_xmlNode* parent) const
{
    mediaUri.addXml(XMLElement::addChild(parent, "GetSnapshotUriResponse", dvr::onvifns::media, dvr::UString()));
}

void GetSnapshotUriResponseBody::parse(_xmlNode* element)
{
    parseMediaUri(mediaUri, element);
}
