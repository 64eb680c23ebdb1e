// The stored SOAP 1.2 texts of the ONVIF camera client: one envelope template per request type and
// the pieces a request inserts into them (the WS-Security header, the subscription manager's
// addressing lines, the subscription id). They are the wire format towards the cameras.
#pragma once

#include "text/ustring.h"

namespace onvif {

// The template of request type `type` (1 to 33, see onvifRequest::Type); empty for any other value.
dvr::UString const& requestTemplate(int type);

// "s:Header" declaring "s" itself around the "wsse:Security" element of securityTemplate: fills
// "[SECURITY]". Placeholders "[USERNAME]", "[PASSWORD]", "[NONCE]", "[CREATED]".
extern dvr::UString const securityHeaderTemplate;
// The "wsse:Security" element alone: fills "[SECURITY_NO_HEADERS]" of the templates that write
// their own "s:Header".
extern dvr::UString const securityTemplate;
// The addressing lines of an Unsubscribe or Renew to the subscription manager at "[ADDRESS]": fill
// "[EVTUNSUB]" and "[EVTRENEW]".
extern dvr::UString const unsubscribeAddressingTemplate;
extern dvr::UString const renewAddressingTemplate;
// The subscription id element with "[SID]": fills "[SUBID]".
extern dvr::UString const subscriptionIdTemplate;

} // namespace onvif
