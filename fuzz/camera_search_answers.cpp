// Fuzzes what the camera search reads from devices on the network: the input is read as an SSDP
// answer, a device description and a WS-Discovery answer, as the searches read them. Nothing may
// crash; a location found lies inside the answer, and a scope value never holds a blank.
#include "camerasearch/lan_camera_searchers.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "onvif/onvif_response.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string text(reinterpret_cast<char const*>(data), size);
    dvrCameraSearcher_upnp upnp;
    std::string const location = upnp.parseUrl(text.data(), static_cast<unsigned>(text.size()));
    FUZZ_CHECK(location.empty() || (text.find(location) != std::string::npos && location.ends_with(".xml")));
    (void)dvr::camerasearch::urlBelongsToSender(dvr::UString::fromUTF8(location), "127.0.0.1");

    dvr::UString const utf8 = dvr::UString::fromUTF8(text);
    dvrCameraSearchResult found;
    (void)upnp.getResultFromXml(utf8.getWX(), found);

    onvifResponse match;
    if (!match.parseStringToCleanXml(utf8) && stripMultipleXMLtags(text))
        (void)match.parseStringToCleanXml(dvr::UString::fromUTF8(text));
    dvr::UString const scopes = match.getStringValue(dvr::US("Body/ProbeMatches/ProbeMatch/Scopes"));
    for (dvr::UString const& value : parseScope(scopes, dvr::US("hardware")))
        FUZZ_CHECK(value.getUTF8().find(' ') == std::string::npos);
    (void)match.getStringValue(dvr::US("Body/ProbeMatches/ProbeMatch/XAddrs"));
    (void)match.getChildCount(dvr::US("Body"));
    (void)match.getStringValuesOfChilds(dvr::US("Body/ProbeMatches"), dvr::US("ProbeMatch"));
    (void)match.getAttributeofNthChild(dvr::US("Body"), 0, dvr::UString(), dvr::US("xmlns"));
    return 0;
}
