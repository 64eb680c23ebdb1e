// The namespace of the outside alarm service's "interVIEW_AlarmMake" operation, shared by the report
// client's request template and SOAPAction header and by the typed message classes.
#pragma once

namespace dvr::interview {

// The namespace URI of every element of the operation. Its host is ours to choose (the service reads
// the path only); this is the one place it is set. The operation's SOAPAction is this URI followed by
// "/interVIEW_AlarmMake".
inline constexpr char serviceNamespace[] = "http://alarmservice.vorelt.org/interVIEW_Alarm";
// The prefix under which the message classes declare serviceNamespace on an envelope.
inline constexpr char servicePrefix[] = "iva";

} // namespace dvr::interview
