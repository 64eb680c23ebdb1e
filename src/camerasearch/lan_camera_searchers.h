// The two LAN camera searchers: SSDP with the UPnP device description, and WS-Discovery with the
// ONVIF device information.
#pragma once

#include "camerasearch/camera_searcher.h"

#include <wx/string.h>

#include <string>
#include <vector>

// Answers are outside input: an address a device names is followed only when it is http or https and
// its host is the device's own sender address, and every fetch is bounded in size and time.
namespace dvr::camerasearch {

// Replies of devices are read up to this many bytes and this many seconds.
constexpr std::size_t maxReplyBytes = 256u << 10;
constexpr long replyTimeoutSeconds = 5;

// Whether url is "http://" or "https://" (any case) with exactly sender as its host.
bool urlBelongsToSender(dvr::UString const& url, std::string const& sender);

} // namespace dvr::camerasearch

// SSDP "M-SEARCH" to 239.255.255.250:1900, then the description of each new answering device.
class dvrCameraSearcher_upnp : public dvrCameraSearcher_multicaster {
public:
    dvrCameraSearcher_upnp();
    ~dvrCameraSearcher_upnp() override = default;

    int findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const& interfaceAddress) override;

    // The description URL of one SSDP answer: after "LOCATION:" (else "Location:") and its blanks,
    // through the first ".xml"; empty when either is missing.
    std::string parseUrl(char const* answer, unsigned length) const;
    // Manufacturer, model and serial of a device description; false only when it is XML whose root
    // is not "root" (a description that does not load leaves the record unchanged and gives true).
    bool getResultFromXml(wxString const& description, dvrCameraSearchResult& result) const;

    // The request, 94 bytes.
    static std::string const& searchRequest();
};

// WS-Discovery Probe for network video transmitters to 239.255.255.250:3702, then
// GetDeviceInformation to each new device.
class dvrCameraSearcher_onvif : public dvrCameraSearcher_multicaster {
public:
    dvrCameraSearcher_onvif();
    ~dvrCameraSearcher_onvif() override = default;

    int findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const& interfaceAddress) override;

    // The Probe template (778 bytes, one "[MESSAGEID]").
    static std::string const& probeTemplate();
    // A new message id from the clock's milliseconds: 36 characters shaped like a UUID.
    static std::string makeMessageId();
};

// low + 1 + ((seed * 32719 + 3) mod 32749) mod (high - low), in 32-bit arithmetic.
int getSimpleRandom(int seed, int low, int high);

// The values of the WS-Discovery scopes of category (matched ignoring case), in order.
std::vector<dvr::UString> parseScope(dvr::UString const& scopes, dvr::UString const& category);

// Cuts text before its second XML declaration; true when it cut.
bool stripMultipleXMLtags(std::string& text);
