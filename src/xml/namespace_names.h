// The namespace names and fixed URIs of the published standards that the XML messages use.
#pragma once

namespace dvr::xmlns {

// Namespace names compare as whole strings, so the trailing slash here is part of the name.
// SOAPEnvelope accepts a root or a Fault in this namespace or in soap12.
inline constexpr char soap11[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char soap12[] = "http://www.w3.org/2003/05/soap-envelope";
// Bound to the prefix "xml" in every document.
inline constexpr char xml[] = "http://www.w3.org/XML/1998/namespace";
inline constexpr char schema[] = "http://www.w3.org/2001/XMLSchema";
// The namespace of attributes such as xsi:type and xsi:nil in a message, while the one above holds
// the type names they refer to, such as xs:string.
inline constexpr char schemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";
// Two editions of one standard have unrelated names: an element in this namespace does not match a
// test against the 2005 one below, so code that takes both must test both.
inline constexpr char addressing2004[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr char addressing[] = "http://www.w3.org/2005/08/addressing";
inline constexpr char discovery2005[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
inline constexpr char discovery[] = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
inline constexpr char baseNotification[] = "http://docs.oasis-open.org/wsn/b-2";
inline constexpr char topics[] = "http://docs.oasis-open.org/wsn/t-1";
inline constexpr char baseFaults[] = "http://docs.oasis-open.org/wsrf/bf-2";
inline constexpr char baseNotificationWsdl[] = "http://docs.oasis-open.org/wsn/bw-2";
inline constexpr char resourceFault[] = "http://docs.oasis-open.org/wsrf/fault";
// This and the next are values for the Type attribute of a password element, not namespaces to
// declare; the part from # on belongs to the value.
inline constexpr char passwordText[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";
inline constexpr char passwordDigest[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
inline constexpr char onvifSchema[] = "http://www.onvif.org/ver10/schema";
inline constexpr char onvifTopics[] = "http://www.onvif.org/ver10/topics";
inline constexpr char onvifEventsWsdl[] = "http://www.onvif.org/ver10/events/wsdl";

} // namespace dvr::xmlns
