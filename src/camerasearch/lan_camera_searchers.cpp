// The SSDP and WS-Discovery searches.
#include "camerasearch/lan_camera_searchers.h"

#include "network/fetch.h"
#include "network/http_request.h"
#include "onvif/onvif_request.h"
#include "xml/xml_element.h"

#include <libxml/tree.h>

#include <cstdio>
#include <set>
#include <utility>

namespace {

// Finds cameras on the LAN over two multicast protocols and turns the answers into records merged
// by sender address. Both searches announce themselves, set up the multicaster, read one answer
// window and walk the answers in order of sender text, asking a device for details only at an
// address that names the sender itself. The helpers pick addresses and values out of raw text and
// keep no state, so what one search hands to the next is the caller's results vector. An abort
// ends the walk and keeps the records already added.
constexpr char multicastGroup[] = "239.255.255.250";
constexpr int ssdpPort = 1900;
constexpr int discoveryPort = 3702;

// The HOST line repeats multicastGroup and ssdpPort as text, so a change of either constant has to
// be made here too.
constexpr char ssdpRequest[] = "M-SEARCH * HTTP/1.1\r\n"
                               "HOST: 239.255.255.250:1900\r\n"
                               "MAN:\"ssdp:discover\"\r\n"
                               "MX:3\r\n"
                               "ST: ssdp:all\r\n"
                               "\r\n"
                               "\r\n";

// The [MESSAGEID] mark must stay exactly as written, because findCameras finds it by its text and
// replaces 11 characters. With a 36-character id the 778 bytes become 803.
constexpr char probe[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<Envelope xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<Header>"
    "<wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">uuid:[MESSAGEID]</wsa:MessageID>"
    "<wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">urn:schemas-xmlsoap-org:ws:2005:04:discovery"
    "</wsa:To>"
    "<wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
    "</Header>"
    "<Body><Probe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
    "<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe></Body>"
    "</Envelope>";

// The ONVIF scope prefix; a category is the whole path between it and the last "/".
constexpr char scopeRoot[] = "onvif://www.onvif.org/";

// Gives both searches the same bounds: 256u << 10 = 262144 bytes and 5 seconds.
dvr::FetchLimits replyLimits()
{
    return dvr::FetchLimits{dvr::camerasearch::maxReplyBytes, dvr::camerasearch::replyTimeoutSeconds};
}

// Relies on fromUTF8 giving an empty string for malformed bytes. Empty input is accepted first,
// since its empty result would otherwise look like a failure.
bool isUtf8(std::string const& bytes)
{
    return bytes.empty() || !dvr::UString::fromUTF8(bytes).empty();
}

std::string trim(std::string const& text)
{
    std::size_t const first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    // The test above proved that a character other than a blank exists, so last is a valid
    // position and not before first.
    std::size_t const last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// The first address of a WS-Discovery XAddrs list (addresses separated by blanks) that belongs to
// the sender; otherwise the first address, which is shown but never asked.
std::pair<std::string, bool> chooseServiceAddress(std::string const& xaddrs, std::string const& sender)
{
    std::string first;
    std::size_t position = 0;
    while (position < xaddrs.size()) {
        std::size_t const start = xaddrs.find_first_not_of(" \t\r\n", position);
        if (start == std::string::npos)
            break;
        std::size_t const end = xaddrs.find_first_of(" \t\r\n", start);
        std::string const entry = xaddrs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (dvr::camerasearch::urlBelongsToSender(dvr::UString::fromUTF8(entry), sender))
            return {entry, true};
        if (first.empty())
            first = entry;
        // end points at a blank, which the next round skips; after the last entry the position
        // becomes the size and ends the loop.
        position = end == std::string::npos ? xaddrs.size() : end;
    }
    return {first, false};
}

} // namespace

namespace dvr::camerasearch {

bool urlBelongsToSender(dvr::UString const& url, std::string const& sender)
{
    dvr::UString host;
    std::int32_t port = 0;
    dvr::UString path;
    dvr::UString scheme;
    http::HttpRequest::parseUrl(url, host, port, path, scheme);
    std::string const lowered = scheme.lower().getUTF8();
    if (lowered != "http" && lowered != "https")
        return false;
    // The host field runs to the first ":" or "/", so a user part, a "@" or any other spelling makes
    // it differ from the bare sender address.
    if (host.getUTF8() != sender || sender.empty())
        return false;
    // Nothing but the URL itself: control characters or blanks could make libcurl read another one.
    for (unsigned char const c : url.getUTF8())
        if (c <= ' ' || c == 0x7f || c == '\\')
            return false;
    return true;
}

} // namespace dvr::camerasearch

// high must be above low, or the last remainder divides by zero. With 32-bit int, seeds from 0 to
// 65634 keep the product in range. For low 32768 and high 65535, seed 0 gives 32769 + 3 = 32772
// and seed 1 gives 32769 + 32722 = 65491.
int getSimpleRandom(int seed, int low, int high)
{
    int const range = high - low;
    return low + 1 + ((seed * 32719 + 3) % 32749) % range;
}

std::vector<dvr::UString> parseScope(dvr::UString const& scopes, dvr::UString const& category)
{
    std::vector<dvr::UString> values;
    std::string const wanted = scopeRoot + category.lower().getUTF8();
    std::string const& text = scopes.getUTF8();
    std::size_t position = 0;
    while (position <= text.size()) {
        // Only a space separates scopes here; trim then removes tabs and line breaks left around
        // an item.
        std::size_t const space = text.find(' ', position);
        std::string const item = trim(text.substr(position, space == std::string::npos ? std::string::npos : space - position));
        // One past the size ends the loop, because the size itself still passes the loop's test.
        position = space == std::string::npos ? text.size() + 1 : space + 1;
        std::size_t const slash = item.rfind('/');
        if (slash == std::string::npos)
            continue;
        // Compares the whole path before the last slash, so ".../Profile/Streaming" matches
        // "profile" and yields "Streaming" with its case kept. An empty category leaves wanted
        // ending in "/", which the ordinary scope's path lacks here.
        if (dvr::UString::fromUTF8(item.substr(0, slash)).lower().getUTF8() != wanted)
            continue;
        // A scope that ends in "/" adds an empty value, so a non-empty list does not promise a
        // non-empty value.
        values.push_back(dvr::UString::fromUTF8(item.substr(slash + 1)));
    }
    return values;
}

// Two XML documents in a row do not parse as one, so cutting at the second declaration leaves the
// first document to be tried alone. Text before the first declaration stays. False also tells the
// caller that a second parse would see the same text.
bool stripMultipleXMLtags(std::string& text)
{
    std::size_t const first = text.find("<?xml");
    if (first == std::string::npos)
        return false;
    std::size_t const second = text.find("<?xml", first + 1);
    if (second == std::string::npos)
        return false;
    text.erase(second);
    return true;
}

// ---- UPnP ----

dvrCameraSearcher_upnp::dvrCameraSearcher_upnp() : dvrCameraSearcher_multicaster(dvr::US("UPnP")) {}

std::string const& dvrCameraSearcher_upnp::searchRequest()
{
    static std::string const request(ssdpRequest);
    return request;
}

// Expects a single answer: the search for ".xml" does not stop at the end of the header line, so
// in joined text it could run on into the next answer. findCameras cuts the text first.
std::string dvrCameraSearcher_upnp::parseUrl(char const* answer, unsigned length) const
{
    if (answer == nullptr || length == 0)
        return {};
    std::string const text(answer, length);
    std::size_t header = text.find("LOCATION:");
    if (header == std::string::npos)
        header = text.find("Location:");
    if (header == std::string::npos)
        return {};
    // "LOCATION:" and "Location:" are both 9 characters long, so one offset serves either.
    std::size_t start = header + 9;
    std::size_t const end = text.find(".xml", start);
    if (end == std::string::npos)
        return {};
    while (start < end && text[start] == ' ')
        ++start;
    // The 4 takes in ".xml" itself; whatever follows it, such as a query, is dropped.
    return text.substr(start, end + 4 - start);
}

// Looks at device elements directly under the root and at their direct children. The fields of a
// device nested in another are therefore passed over, and of two fields with the same name the
// later one wins.
bool dvrCameraSearcher_upnp::getResultFromXml(wxString const& description, dvrCameraSearchResult& result) const
{
    xmlDoc* doc = XMLElement::toDoc(dvr::UString::fromWX(description));
    // The device did answer, so a missing or unreadable description must not drop it: true lets
    // findCameras list it without maker and model.
    if (doc == nullptr)
        return true;
    xmlNode* root = xmlDocGetRootElement(doc);
    bool const isRoot = root != nullptr && XMLElement::name(root).getUTF8() == "root";
    if (isRoot) {
        for (xmlNode* device = root->children; device != nullptr; device = device->next) {
            if (device->type != XML_ELEMENT_NODE || XMLElement::name(device).getUTF8() != "device")
                continue;
            for (xmlNode* field = device->children; field != nullptr; field = field->next) {
                if (field->type != XML_ELEMENT_NODE)
                    continue;
                std::string const name = XMLElement::name(field).getUTF8();
                xmlChar* content = xmlNodeGetContent(field);
                dvr::UString const value =
                    content != nullptr ? dvr::UString::fromUTF8(reinterpret_cast<char const*>(content)) : dvr::UString();
                // xmlNodeGetContent returns an allocated string that the caller must free, here
                // once value has been built from it.
                xmlFree(content);
                if (name == "manufacturer")
                    result.manufacturer = value;
                else if (name == "modelName")
                    result.model = value;
                else if (name == "serialNumber")
                    result.serial = value;
            }
        }
    }
    // Releases the tree with root and its nodes, so isRoot has to be worked out before.
    xmlFreeDoc(doc);
    return isRoot;
}

// Works in two passes: the first collects description URLs from the answers, the second fetches
// them and adds records.
int dvrCameraSearcher_upnp::findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const& interfaceAddress)
{
    notifySearchStarted(getName());
    initMulticaster(dvrIPAddress(dvr::US(multicastGroup), ssdpPort), searchRequest(), interfaceAddress);
    std::map<std::string, std::string> answers;
    doMulticast(answers);
    if (answers.empty())
        return static_cast<int>(results.size());

    // A device may answer once for each of its services with the same URL. The set keeps one entry
    // per sender and URL, sorted by sender, so repeats cost no further fetch.
    std::set<std::pair<std::string, std::string>> locations;
    for (auto const& [sender, text] : answers) {
        if (checkForAbort())
            break;
        // Senders listed before this search are left out whatever their record holds, as this pass
        // adds nothing to results.
        if (containsIp(results, sender, nullptr))
            continue;
        std::size_t position = 0;
        // One sender's text can hold several answers, each closed by an empty line.
        // "A\r\n\r\nB\r\n\r\n" gives A, B and an empty rest, for which parseUrl returns nothing.
        while (position <= text.size()) {
            std::size_t const end = text.find("\r\n\r\n", position);
            std::size_t const stop = end == std::string::npos ? text.size() : end;
            std::string const url = parseUrl(text.data() + position, static_cast<unsigned>(stop - position));
            if (!url.empty())
                locations.emplace(sender, url);
            if (end == std::string::npos)
                break;
            position = end + 4;
        }
    }

    for (auto const& [sender, url] : locations) {
        if (checkForAbort())
            break;
        dvrCameraSearchResult known;
        // A record may now stem from this same loop. A device with two URLs is fetched again only
        // while its maker or model is empty, and addToList fills the gaps.
        if (containsIp(results, sender, &known) && !known.manufacturer.empty() && !known.model.empty())
            continue;
        if (!isUtf8(url))
            continue;
        dvr::UString const location = dvr::UString::fromUTF8(url);
        // A description is fetched only from the device that answered.
        dvr::UString const body = dvr::camerasearch::urlBelongsToSender(location, sender)
                                      ? fetchUrl(location, this, dvr::UString(), dvr::UString(), replyLimits())
                                      : dvr::UString();
        dvrCameraSearchResult found;
        found.address = dvr::UString::fromUTF8(sender);
        found.protocol = dvr::US("UPnP");
        found.url = location;
        if (!getResultFromXml(body.getWX(), found))
            continue;
        // The type must be chosen from the maker as reported, before the brand rule can overwrite
        // it. The protocol has to be set by now too, since the type can depend on it.
        found.cameraType = getCameraType(found);
        useBrandHack(found);
        notifyCameraFound(found.manufacturer, found.address);
        addToList(results, found);
    }
    return static_cast<int>(results.size());
}

// ---- WS-Discovery ----

dvrCameraSearcher_onvif::dvrCameraSearcher_onvif() : dvrCameraSearcher_multicaster(dvr::US("ONVIF")) {}

std::string const& dvrCameraSearcher_onvif::probeTemplate()
{
    static std::string const text(probe);
    return text;
}

// Each number lies between 32769 and 65517 and so prints as exactly four hex digits; eight of them
// and four dashes make 36 characters. At millisecond part 0 the id can begin "8004ffd3", from
// seeds 0 and 1.
std::string dvrCameraSearcher_onvif::makeMessageId()
{
    int n[8];
    for (int i = 0; i < 8; ++i)
        n[i] = getSimpleRandom(dvrTime::now().ms_part() + i, 32768, 65535);
    char id[64];
    std::snprintf(id, sizeof id, "%x%x-%x-%x-%x-%x%x%x", n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    return id;
}

// Reads each match, asks the device for maker and model if its service address is its own, and
// falls back to the scopes for the model.
int dvrCameraSearcher_onvif::findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const& interfaceAddress)
{
    notifySearchStarted(getName());
    std::string message = probeTemplate();
    // The mark must be present, as replace throws for a position past the end.
    std::size_t const placeholder = message.find("[MESSAGEID]");
    message.replace(placeholder, 11, makeMessageId());
    initMulticaster(dvrIPAddress(dvr::US(multicastGroup), discoveryPort), message, interfaceAddress);
    std::map<std::string, std::string> answers;
    doMulticast(answers);

    for (auto& [sender, answer] : answers) {
        if (checkForAbort())
            break;
        dvrCameraSearchResult known;
        if (containsIp(results, sender, &known) && !known.manufacturer.empty() && !known.model.empty())
            continue;
        onvifResponse match;
        bool parsed = isUtf8(answer) && match.parseStringToCleanXml(dvr::UString::fromUTF8(answer));
        // The cut changes answer in place, hence the loop's non-const reference. The retry runs
        // only if something was cut.
        if (!parsed && stripMultipleXMLtags(answer))
            parsed = isUtf8(answer) && match.parseStringToCleanXml(dvr::UString::fromUTF8(answer));
        if (!parsed)
            continue;
        std::string const xaddrs = match.getStringValue(dvr::US("Body/ProbeMatches/ProbeMatch/XAddrs")).getUTF8();
        auto const [service, belongs] = chooseServiceAddress(xaddrs, sender);

        // Created even if nothing is sent: its response then yields empty values, as after a
        // failed post, and the device is still listed from its discovery answer.
        onvifRequest information(onvifRequest::GET_DEVICE_INFORMATION);
        if (belongs) {
            TimerAborter deadline;
            // The deadline is a point in time, not a duration, so it is set afresh for each device
            // just before the post.
            deadline.setDeadline(dvrTime::now() + dvrTime(static_cast<std::int32_t>(dvr::camerasearch::replyTimeoutSeconds)));
            static_cast<void>(information.post(dvr::UString::fromUTF8(service), &deadline, replyLimits()));
        }
        dvrCameraSearchResult found;
        found.address = dvr::UString::fromUTF8(sender);
        found.protocol = dvr::US("ONVIF");
        found.url = dvr::UString::fromUTF8(service);
        found.manufacturer = information.getResponse().getStringValue(dvr::US("Body/GetDeviceInformationResponse/Manufacturer"));
        found.model = information.getResponse().getStringValue(dvr::US("Body/GetDeviceInformationResponse/Model"));
        // Chosen before the scopes may fill the model, so a fallback model reaches the brand rule
        // but not the type.
        found.cameraType = getCameraType(found);
        if (found.model.empty()) {
            std::vector<dvr::UString> const hardware =
                parseScope(match.getStringValue(dvr::US("Body/ProbeMatches/ProbeMatch/Scopes")), dvr::US("hardware"));
            if (!hardware.empty())
                found.model = hardware.front();
        }
        useBrandHack(found);
        notifyCameraFound(found.manufacturer, found.address);
        addToList(results, found);
    }
    return static_cast<int>(results.size());
}
