// The ONVIF camera's discovery steps, run on its worker thread: the camera's clock, its services and
// inputs, media profiles and stream addresses, encoder options and configuration, PTZ binding, relay
// outputs and analytics modules. Kept apart from camera_onvif.cpp because these members only read
// replies and write settings; they share the camera's lock rules (the lock is never held while a
// setting is written or a request is posted).
#include "cameras/camera_onvif.h"

#include "objects/setting.h"
#include "objects/setting_set.h"
#include "onvif/onvif_request.h"
#include "tools/time.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

using dvr::US;
using dvr::UString;

namespace {

// A camera clock further off than this (s) is logged: beyond the few minutes within which cameras
// take a request's time stamp, only the offset lets the camera accept requests.
constexpr std::int64_t farClockSeconds = 300;

// The text is translated when the function runs, so a status stored with it keeps the language
// that was active during discovery. A text without a translation comes back unchanged.
UString onvifDiscoveryText(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

// The most children of a reply list that discovery walks: a camera cannot make it loop for long.
constexpr unsigned kOnvifMaxListed = 256;

// The size test must come first: with a text shorter than the ending, the unsigned subtraction
// would wrap around to a huge position.
bool onvifEndsWith(std::string const& text, std::string const& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The whole text as an unsigned decimal number (leading blanks allowed, nothing after); 0 otherwise.
unsigned onvifWholeUnsigned(UString const& text)
{
    std::string const bytes = text.getUTF8();
    // Only leading blanks are skipped: " 4" gives start 1 and the result 4, while "4 ", "-1" and
    // "4.0" each contain a character that is not a digit after the start and give 0.
    std::size_t start = bytes.find_first_not_of(" \t\r\n");
    // An empty or all-blank text is caught first, so start is a real position in the later tests.
    // The limit of nine digits keeps the value at 999999999 or less, which std::stoul can't reject
    // as out of range and a 32-bit unsigned holds.
    if (start == std::string::npos || bytes.find_first_not_of("0123456789", start) != std::string::npos ||
        bytes.size() - start > 9)
        return 0;
    return static_cast<unsigned>(std::stoul(bytes.substr(start)));
}

} // namespace

// This request goes out unsigned, unlike the others in discovery: a signature carries the clock
// offset, and this step is what finds it. It must therefore run before the signed steps. It fails
// only when the post fails; a reply without a usable time gives offset 0 and still counts as
// success.
bool dvrCamera_onvif::getOnvifDateTime(dvrAbortChecker* thread)
{
    onvifRequest request(onvifRequest::GET_SYSTEM_DATE_AND_TIME);
    if (!postTo(request, "onvif_deviceservice", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    UString const base = US("Body/GetSystemDateAndTimeResponse/SystemDateAndTime/UTCDateTime/");
    std::array<UString, 6> const texts = {
        reply.getStringValue(base + US("Time/Second")), reply.getStringValue(base + US("Time/Minute")),
        reply.getStringValue(base + US("Time/hour")),   reply.getStringValue(base + US("Date/Day")),
        reply.getStringValue(base + US("Date/Month")),  reply.getStringValue(base + US("Date/Year"))};
    // The recorder's clock is read after the reply has arrived, so the reply's travel time makes
    // the offset slightly smaller.
    int const offset = clockOffsetOf(texts, dvrTime::now().toMilliSeconds() / 1000);
    m_clockOffset = offset;
    // The offset is widened before taking the absolute value because it may be INT_MIN, whose
    // absolute value doesn't fit in an int.
    if (std::abs(std::int64_t{offset}) > farClockSeconds)
        wxLogWarning("[ONVIF] The clock of camera %s is %d s off the recorder's; its requests are stamped with its own "
                     "time.",
                     getName().getWX(), offset);
    return true;
}

// Works on its arguments alone, without touching the camera's state. Example: the texts "30",
// "15", "12", "1", "1", "1970" are 12:15:30 on the first day of 1970, or 44130 s; with
// recorderSeconds at 44100 the result is 30, a camera clock running 30 s ahead.
int dvrCamera_onvif::clockOffsetOf(std::array<UString, 6> const& texts, std::int64_t recorderSeconds)
{
    if (std::any_of(texts.begin(), texts.end(), [](UString const& text) { return text.empty(); }))
        return 0;
    // std::tm counts months from 0, so "1" becomes 0 and "12" becomes 11. The range is tested
    // after the subtraction, which turns a month of 0 into -1 and so rejects it.
    int const month = onvif::leadingNumber(texts[4]) - 1;
    if (month < 0 || month > 11)
        return 0;
    // Far enough for any clock an int of seconds can follow, near enough for the calendar sums.
    int const year = std::clamp(onvif::leadingNumber(texts[5]), -100000, 100000);
    std::tm camera{};
    // The mask holds each of these four fields between 0 and 65535, whatever the camera sent; a -1
    // becomes 65535. Values beyond the calendar's range need no check, as timegm carries them
    // over: second 75 counts as one minute and 15 s.
    camera.tm_sec = onvif::leadingNumber(texts[0]) & 0xffff;
    camera.tm_min = onvif::leadingNumber(texts[1]) & 0xffff;
    camera.tm_hour = onvif::leadingNumber(texts[2]) & 0xffff;
    camera.tm_mday = onvif::leadingNumber(texts[3]) & 0xffff;
    camera.tm_mon = month;
    // std::tm counts years from 1900, so 2000 is stored as 100.
    camera.tm_year = year - 1900;
    // timegm reads the fields as UTC, which is what the camera's UTCDateTime holds; mktime would
    // shift them by the recorder's time zone.
    std::int64_t const cameraSeconds = ::timegm(&camera);
    // The difference is limited while still 64 bits wide, since narrowing first could turn a very
    // large offset into an unrelated one.
    return static_cast<int>(std::clamp<std::int64_t>(cameraSeconds - recorderSeconds, INT_MIN, INT_MAX));
}

// Points the service templates at the paths the camera reports. The later steps name these
// templates in postTo, so this has to run before the profile, PTZ and analytics requests. Only a
// failed post makes it return false; a service missing from the reply is no error.
bool dvrCamera_onvif::getOnvifCapabilities(dvrAbortChecker* thread)
{
    onvifRequest request(onvifRequest::GET_CAPABILITIES);
    sign(request);
    if (!postTo(request, "onvif_deviceservice", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    struct Service {
        char const* name;
        char const* capability;
    };
    Service const services[] = {{"onvif_media", "Media"},
                                {"onvif_ptz", "PTZ"},
                                {"onvif_imaging", "Imaging"},
                                {"onvif_events", "Events"},
                                {"onvif_analytics", "Analytics"}};
    for (Service const& service : services) {
        std::string const address = reply
                                        .getStringValue(US("Body/GetCapabilitiesResponse/Capabilities/") +
                                                        UString::fromASCII(service.capability) + US("/XAddr"))
                                        .getUTF8();
        // A service the camera doesn't report keeps the template it already has.
        if (address.empty())
            continue;
        // An address ending in "/onvif/Media" gives "Media", which becomes the template
        // "[#onvif]/Media". An address without any slash is taken whole.
        std::string const last = address.substr(address.rfind('/') == std::string::npos ? 0 : address.rfind('/') + 1);
        // Only the last path element is kept: scheme, host and port stay the configured ones, and an
        // element that would add a query, a fragment or an authority is not taken.
        if (last == "onvif" || last.find_first_of("?#@:[] ") != std::string::npos)
            continue;
        modifyTemplate(UString::fromASCII(service.name), US("[#onvif]/") + UString::fromUTF8(last), {}, {});
    }
    UString const inputs =
        reply.getStringValue(US("Body/GetCapabilitiesResponse/Capabilities/device/IO/InputConnectors"));
    // A reply without this element leaves the earlier input count in place, while an element that
    // isn't a plain number sets the count to 0.
    if (!inputs.empty()) {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        m_inputCount = onvifWholeUnsigned(inputs);
    }
    return true;
}

// Fetches the media profiles and settles which one is streamed. The stream address, encoder and
// analytics steps depend on the profile list and token settings left here, so it runs before them.
// Settings that already hold a main, second or analytics token are normally kept; the encoder
// token is set anew from the main profile on each run.
bool dvrCamera_onvif::getOnvifProfiles(dvrAbortChecker* thread)
{
    onvifRequest request(onvifRequest::GET_PROFILES);
    sign(request);
    if (!postTo(request, "onvif_media", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    UString const list = US("Body/GetProfilesResponse");
    unsigned const count = std::min(reply.getChildCount(list), kOnvifMaxListed);
    std::vector<OnvifProfile> profiles;
    std::vector<UString> tokens;
    std::vector<dvrOption> choices;
    // Tokens, choices and profiles each get one entry per child, even when its token is empty, so
    // index i means the same profile in all of them and in the reply. The choice of tokens[i] by
    // codec below relies on this.
    for (unsigned i = 0; i < count; ++i) {
        UString const token = reply.getAttributeofNthChild(list, i, UString(), US("token"));
        UString const encoder = reply.getAttributeofNthChild(list, i, US("VideoEncoderConfiguration"), US("token"));
        tokens.push_back(token);
        wxLogDebug("[ONVIF] Got profile token %s.", token.getWX());
        choices.emplace_back(token, token, static_cast<int>(i));
        profiles.emplace_back(token, encoder);
    }
    {
        // The lists are built outside the lock and only copied in here, so the lock is released
        // before any setting is written.
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        m_profiles = profiles;
        m_profileTokens = tokens;
    }
    dvrSettingSet& s = *getSettingSet();
    s.setOptions(US("onvif_token"), choices);
    s.setOptions(US("onvif_2nd_token"), choices);
    // The automatic choice runs only while no main token is stored, so a profile picked earlier
    // survives later discoveries.
    if (s.getS(US("onvif_token")).empty() && !tokens.empty()) {
        // With a single profile there is nothing to weigh, so its encoding isn't looked at; the
        // second token is filled in further down.
        if (tokens.size() == 1) {
            s.setSn(US("onvif_token"), tokens[0]);
        } else {
            bool chosen = false;
            // The codec is the outer loop, so codec preference wins over list order: with a JPEG
            // profile at index 0 and an H264 one at index 1, index 1 is chosen. Among profiles of
            // the same codec the first listed wins.
            for (char const* codec : {"H264", "MPEG4", "JPEG"}) {
                for (unsigned i = 0; i < count && !chosen; ++i) {
                    std::string encoding =
                        reply.getStringValueOfNthChild(list, i, US("VideoEncoderConfiguration/Encoding")).getUTF8();
                    // Upper case lets a reply of "h264" match "H264". The lambda takes unsigned
                    // char because std::toupper is undefined for negative values.
                    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                    if (encoding == codec) {
                        s.setSn(US("onvif_token"), tokens[i]);
                        // Here the second token follows the main one even if it already had a
                        // value.
                        s.setSn(US("onvif_2nd_token"), tokens[i]);
                        chosen = true;
                    }
                }
                if (chosen)
                    break;
            }
            if (!chosen)
                s.setSn(US("onvif_token"), tokens[0]);
        }
    }
    // This comes after the choice above, so an empty second token copies the final main token.
    if (s.getS(US("onvif_2nd_token")).empty())
        s.setS(US("onvif_2nd_token"), s.getS(US("onvif_token")));
    UString const mainToken = s.getS(US("onvif_token"));
    // The main token is read back from the settings, so this also covers a choice stored earlier.
    // If no listed profile has that token, the encoder token setting stays as it was.
    for (OnvifProfile const& profile : profiles)
        if (profile.profileToken == mainToken)
            s.setSn(US("onvif_encodingtoken"), profile.encoderToken);
    // The analytics token comes from the first listed profile, whichever profile is the main one,
    // and only while none is stored.
    if (s.getS(US("onvif_analyticstoken")).empty())
        s.setS(US("onvif_analyticstoken"),
               reply.getAttributeofNthChild(list, 0, US("VideoAnalyticsConfiguration"), US("token")));
    return true;
}

// An empty result stands for a failed post as well as for a reply without an address; the caller
// treats both alike.
UString dvrCamera_onvif::getOnvifRTSPUriForProfile(dvrAbortChecker* thread, UString const& profileToken)
{
    onvifRequest request(onvifRequest::GET_STREAM_URI);
    sign(request);
    // Any nonzero "transprot" asks the camera for an address for UDP, zero for one for RTSP.
    request.setParameter(US("PROTOCOL"), getSettingSet()->getI(US("transprot")) != 0 ? US("UDP") : US("RTSP"));
    request.setParameter(US("onvif_token"), profileToken);
    if (!postTo(request, "onvif_media", thread))
        return {};
    return request.getResponse().getStringValue(US("Body/GetStreamUriResponse/MediaUri/Uri"));
}

// Asks for the address of every known profile, not just the chosen ones, so that each profile
// record gets its path and port. Needs the list and tokens from getOnvifProfiles; with an empty
// list, or a main token that isn't in it, the result is false.
bool dvrCamera_onvif::getOnvifRTSPUri(dvrAbortChecker* thread)
{
    dvrSettingSet& s = *getSettingSet();
    UString const mainToken = s.getS(US("onvif_token"));
    UString const secondToken = s.getS(US("onvif_2nd_token"));
    // A copy is worked on because each profile needs a request, and the lock may not be held
    // during one.
    std::vector<OnvifProfile> profiles = profilesCopy();
    bool mainFound = false;
    for (OnvifProfile& profile : profiles) {
        UString const uri = getOnvifRTSPUriForProfile(thread, profile.profileToken);
        profile.streamPath = onvif::streamPathOf(uri);
        profile.streamPort = onvif::streamPortOf(uri);
        if (profile.profileToken == mainToken) {
            if (uri.empty()) {
                // No address for the chosen profile: streaming "/" on port 554 would only fail; the
                // attempt fails instead and the worker asks again after its retry delay.
                wxLogDebug("[ONVIF] No stream address for profile %s.", mainToken.getWX());
            } else {
                s.setSn(US("rtsp_path"), profile.streamPath);
                s.setIn(US("rtsp_port"), profile.streamPort);
                mainFound = true;
            }
        }
        // This is a separate test rather than an else, since one profile may serve as both main
        // and second stream. A missing second address leaves its settings alone and doesn't fail
        // the step.
        if (profile.profileToken == secondToken && !uri.empty()) {
            s.setSn(US("rtsp_2nd_path"), profile.streamPath);
            s.setIn(US("rtsp_2nd_port"), profile.streamPort);
        }
    }
    {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        // The records go back only if the list still has as many entries as the copy; otherwise
        // the newer list stays.
        if (m_profiles.size() == profiles.size())
            m_profiles = profiles;
    }
    // The flag is raised only after the main path and port are written, so a thread that sees it
    // set finds both settings in place.
    if (mainFound)
        m_onvifReady = true;
    return mainFound;
}

// Learns what the encoder can do, then has updateOnvifEncoderSettings read what it is doing now.
// Both tokens it sends come from getOnvifProfiles, which must have run.
bool dvrCamera_onvif::getOnvifEncoderOptionsForProfile(dvrAbortChecker* thread)
{
    dvrSettingSet& s = *getSettingSet();
    onvifRequest request(onvifRequest::GET_VIDEO_ENCODER_CONFIGURATION_OPTIONS_FOR_PROFILE);
    sign(request);
    request.setParameter(US("profiletoken"), s.getS(US("onvif_token")));
    request.setParameter(US("configurationtoken"), s.getS(US("onvif_encodingtoken")));
    if (!postTo(request, "onvif_media", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    // The list is emptied once before the loop because several codecs contribute to the same
    // setting.
    s.setOptions(US("onvif_codecs_resolutions"), {});
    UString const codecs[] = {US("JPEG"), US("MPEG4"), US("H264")};
    for (UString const& codec : codecs)
        if (onvif::hasEncoderOptions(reply, codec))
            onvif::addResolutionOptions(s, US("onvif_codecs_resolutions"), reply, codec);
    {
        // The three records change under one lock, so no other thread sees a mix of old and new
        // ones. The indices follow the order of codecs: 0 JPEG, 1 MPEG4, 2 H264.
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        m_jpegEncoder.parseFromOnvifResponse(reply, codecs[0]);
        m_mpeg4Encoder.parseFromOnvifResponse(reply, codecs[1]);
        m_h264Encoder.parseFromOnvifResponse(reply, codecs[2]);
    }
    UString const range = US("Body/GetVideoEncoderConfigurationOptionsResponse/Options/QualityRange/");
    int const minimum = onvif::leadingNumber(reply.getStringValue(range + US("Min")));
    int const maximum = onvif::leadingNumber(reply.getStringValue(range + US("Max")));
    // Limits of 1 and 100 become the range of the setting; equal or reversed ends leave nothing to
    // choose, so the setting is hidden.
    if (minimum < maximum)
        s.setLimits(US("onvif_quality"), {minimum, maximum});
    else
        s.setVisible(US("onvif_quality"), false);
    // This must follow the parsing above, since it looks up the limits in the codec records. Its
    // result is ignored: the options count as read even when the current configuration can't be
    // fetched.
    updateOnvifEncoderSettings(thread);
    return true;
}

// Copies the camera's current encoder configuration into the settings. setOnvifEncoderOptions
// later sends these settings back as a full configuration, including the use count, multicast and
// session values.
bool dvrCamera_onvif::updateOnvifEncoderSettings(dvrAbortChecker* thread)
{
    dvrSettingSet& s = *getSettingSet();
    onvifRequest request(onvifRequest::GET_VIDEO_ENCODER_CONFIGURATION);
    sign(request);
    request.setParameter(US("token"), s.getS(US("onvif_encodingtoken")));
    if (!postTo(request, "onvif_media", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    UString const base = US("Body/GetVideoEncoderConfigurationResponse/Configuration/");
    auto const read = [&reply, &base](UString const& path) { return reply.getStringValue(base + path); };
    UString const encoding = read(US("Encoding"));
    // A reply without an encoding changes no setting, yet counts as success; only a failed post
    // returns false.
    if (encoding.empty())
        return true;
    UString const addressType = read(US("Multicast/Address/Type"));
    // Written as codec, blank, width, "x", height, for example "H264 1280x720";
    // setOnvifEncoderOptions splits the text at the same two separators.
    s.setSn(US("onvif_codecs_resolutions"),
            encoding + US(" ") + read(US("Resolution/Width")) + US("x") + read(US("Resolution/Height")));
    // Limits differ by codec, so they come from the record of the codec in use. Without such a
    // record the present limits stay.
    if (std::optional<OnvifEncoderSettings> const record = encoderFor(encoding, true))
        onvif::applyEncoderLimits(*record, s);
    s.setSn(US("onvif_usecount"), read(US("UseCount")));
    s.setIn(US("onvif_quality"), onvif::leadingNumber(read(US("Quality"))));
    s.setIn(US("onvif_framerate"), onvif::leadingNumber(read(US("RateControl/FrameRateLimit"))));
    s.setIn(US("onvif_encodinginterval"), onvif::leadingNumber(read(US("RateControl/EncodingInterval"))));
    s.setIn(US("onvif_bitratelimit"), onvif::leadingNumber(read(US("RateControl/BitrateLimit"))));
    s.setIn(US("onvif_govlength"), onvif::leadingNumber(read(encoding + US("/GovLength"))));
    // The codec name is used twice in the path: H264 gives "H264/H264Profile".
    s.setSn(US("onvif_h264profile"), read(encoding + US("/") + encoding + US("Profile")));
    s.setSn(US("onvif_multicast_type"), addressType);
    // The address element is named after its type: "IPv4" leads to
    // "Multicast/Address/IPv4Address".
    s.setSn(US("onvif_multicast_addr"), read(US("Multicast/Address/") + addressType + US("Address")));
    s.setSn(US("onvif_multicast_port"), read(US("Multicast/Port")));
    s.setSn(US("onvif_multicast_ttl"), read(US("Multicast/TTL")));
    s.setSn(US("onvif_multicast_autostart"), read(US("Multicast/Autostart")));
    s.setSn(US("onvif_session_timeout"), read(US("SessionTimeout")));
    return true;
}

// Sends the complete encoder configuration built from the settings. It returns false without
// sending anything when a required value is empty, and otherwise returns the result of the post.
bool dvrCamera_onvif::setOnvifEncoderOptions(dvrAbortChecker* thread)
{
    dvrSettingSet& s = *getSettingSet();
    std::string const chosen = s.getS(US("onvif_codecs_resolutions")).getUTF8();
    // With "H264 1280x720" the blank is at 4, giving the encoding "H264" and the resolution
    // "1280x720"; the "x" is at 4 in that, giving width "1280" and height "720". Without a blank
    // the whole text becomes the encoding, and width and height stay empty, which the check below
    // rejects.
    std::size_t const blank = chosen.find(' ');
    UString const encoding = UString::fromUTF8(chosen.substr(0, blank));
    std::string const resolution = blank == std::string::npos ? std::string() : chosen.substr(blank + 1);
    std::size_t const times = resolution.find('x');
    UString const width = UString::fromUTF8(resolution.substr(0, times));
    UString const height = times == std::string::npos ? UString() : UString::fromUTF8(resolution.substr(times + 1));
    // The bitrate limit, use count, multicast and session values aren't required here and may be
    // sent empty.
    for (UString const& required :
         {encoding, s.getS(US("onvif_encodingtoken")), width, height, s.getS(US("onvif_quality")),
          s.getS(US("onvif_framerate")), s.getS(US("onvif_encodinginterval")), s.getS(US("onvif_govlength"))})
        if (required.empty())
            return false;
    // The name sent is the encoder token of the main profile; it stays empty when the list has no
    // such profile.
    UString name;
    UString const mainToken = s.getS(US("onvif_token"));
    for (OnvifProfile const& profile : profilesCopy())
        if (profile.profileToken == mainToken)
            name = profile.encoderToken;
    UString profile = s.getS(US("onvif_h264profile"));
    // H264 needs a profile name even when none is set: the first one in the H264 record is used,
    // or "Baseline" if the record has none. Other codecs send the setting as it is. The name is
    // copied under the lock, as the record may change afterwards.
    if (profile.empty() && encoding == US("H264")) {
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        profile = m_h264Encoder.h264Profiles.empty() ? US("Baseline") : m_h264Encoder.h264Profiles.front();
    }
    onvifRequest request(onvifRequest::SET_VIDEO_ENCODER_CONFIGURATION);
    sign(request);
    struct Value {
        char const* placeholder;
        UString value;
    };
    Value const values[] = {{"TOKEN", s.getS(US("onvif_encodingtoken"))},
                            {"NAME", name},
                            {"USECOUNT", s.getS(US("onvif_usecount"))},
                            {"ENCODING", encoding},
                            {"WIDTH", width},
                            {"HEIGHT", height},
                            {"QUALITY", s.getS(US("onvif_quality"))},
                            {"FPS", s.getS(US("onvif_framerate"))},
                            {"ENCODING_INTERVAL", s.getS(US("onvif_encodinginterval"))},
                            {"BITRATE", s.getS(US("onvif_bitratelimit"))},
                            {"GOV", s.getS(US("onvif_govlength"))},
                            {"ENCODING_PROFILE", profile},
                            {"MULTICAST_TYPE", s.getS(US("onvif_multicast_type"))},
                            {"MULTICAST_ADDR", s.getS(US("onvif_multicast_addr"))},
                            {"MULTICAST_PORT", s.getS(US("onvif_multicast_port"))},
                            {"MULTICAST_TTL", s.getS(US("onvif_multicast_ttl"))},
                            {"MULTICAST_AUTOSTART", s.getS(US("onvif_multicast_autostart"))},
                            {"SESSION_TIMEOUT", s.getS(US("onvif_session_timeout"))},
                            {"FORCE_PERSISTENCE", US("true")}};
    for (Value const& value : values)
        request.setParameter(UString::fromASCII(value.placeholder), value.value);
    return postTo(request, "onvif_media", thread);
}

// Finds a PTZ configuration through the PTZ service, then attaches it to the media profile through
// the media service. It returns nothing because PTZ is optional: a failed request or a camera
// without a configuration simply ends the step.
void dvrCamera_onvif::getOnvifPTZConfiguration(dvrAbortChecker* thread)
{
    onvifRequest request(onvifRequest::GET_PTZ_CONFIGURATIONS);
    sign(request);
    if (!postTo(request, "onvif_ptz", thread))
        return;
    UString const token =
        request.getResponse().getAttribute(US("Body/GetConfigurationsResponse/PTZConfiguration"), US("token"));
    if (token.empty())
        return;
    onvifRequest add(onvifRequest::ADD_PTZ_CONFIGURATION);
    sign(add);
    add.setParameter(US("profiletoken"), mediaProfileToken());
    add.setParameter(US("configurationtoken"), token);
    postTo(add, "onvif_media", thread);
}

// Learns the relay outputs and puts each into a known mode and idle state. Only a failure to read
// the list returns false; a camera without relays succeeds with a count of 0.
bool dvrCamera_onvif::getOnvifIOConfiguration(dvrAbortChecker* thread)
{
    onvifRequest request(onvifRequest::GET_RELAY_OUTPUTS);
    sign(request);
    if (!postTo(request, "onvif_deviceservice", thread))
        return false;
    onvifResponse const& reply = request.getResponse();
    UString const list = US("Body/GetRelayOutputsResponse");
    unsigned const count = std::min(reply.getChildCount(list), kOnvifMaxListed);
    std::vector<UString> tokens;
    for (unsigned i = 0; i < count; ++i)
        tokens.push_back(reply.getAttributeofNthChild(list, i, UString(), US("token")));
    {
        // Count and tokens are replaced under one lock, so a reader holding it finds exactly one
        // token per counted relay.
        std::lock_guard<std::recursive_mutex> const locker(m_onvifLock);
        m_relayCount = count;
        m_relayTokens = tokens;
    }
    dvrSettingSet& s = *getSettingSet();
    s.setVisible(US("defstate"), count > 0);
    // A nonzero "defstate" makes "closed" the idle state of every relay, zero makes it "open".
    UString const idle = s.getI(US("defstate")) != 0 ? US("closed") : US("open");
    for (UString const& token : tokens) {
        wxLogDebug("[ONVIF] Got relay token %s.", token.getWX());
        onvifRequest settings(onvifRequest::SET_RELAY_OUTPUT_SETTINGS);
        sign(settings);
        settings.setParameter(US("token"), token);
        // A bistable relay holds its state until it is switched again. The delay, ten seconds in
        // ISO 8601 form, matters in ONVIF only for monostable relays.
        settings.setParameter(US("mode"), US("Bistable"));
        settings.setParameter(US("delay"), US("PT10S"));
        settings.setParameter(US("state"), idle);
        // The result is ignored, so one relay refusing its settings doesn't keep the others from
        // being set up.
        postTo(settings, "onvif_deviceservice", thread);
    }
    return true;
}

// Reports which detectors the camera offers as four status texts. Without an analytics token, or
// when the request fails, it returns early and the earlier texts stay.
void dvrCamera_onvif::getOnvifAnalyticsConfiguration(dvrAbortChecker* thread)
{
    dvrSettingSet& s = *getSettingSet();
    UString const token = s.getS(US("onvif_analyticstoken"));
    if (token.empty())
        return;
    onvifRequest request(onvifRequest::GET_ANALYTICS_MODULES);
    sign(request);
    request.setParameter(US("token"), token);
    if (!postTo(request, "onvif_analytics", thread))
        return;
    onvifResponse const& reply = request.getResponse();
    UString const list = US("Body/GetAnalyticsModulesResponse");
    // The flags share their index with the engine names below, and the status texts at the end
    // read them by that fixed position; a change of order must be made in all three places.
    bool found[4] = {false, false, false, false};
    char const* const engines[4] = {"CellMotionEngine", "LineDetectorEngine", "FieldDetectorEngine", "TamperEngine"};
    unsigned const count = std::min(reply.getChildCount(list), kOnvifMaxListed);
    for (unsigned i = 0; i < count; ++i) {
        // The type may carry a namespace prefix, so only its ending is compared:
        // "tt:CellMotionEngine" sets the first flag.
        std::string const type = reply.getAttributeofNthChild(list, i, UString(), US("Type")).getUTF8();
        for (int engine = 0; engine < 4; ++engine)
            if (onvifEndsWith(type, engines[engine])) {
                found[engine] = true;
                // No engine name is the ending of another, so a type can match only one and the
                // search may stop.
                break;
            }
    }
    s.setS(US("onvif_cellmotiondetector_status"),
           onvifDiscoveryText(found[0] ? "Motion detection supported" : "Motion detection not supported"));
    s.setS(US("onvif_linedetector_status"),
           onvifDiscoveryText(found[1] ? "Line detector supported" : "Line detector not supported"));
    s.setS(US("onvif_fielddetector_status"),
           onvifDiscoveryText(found[2] ? "Field detector supported" : "Field detector not supported"));
    s.setS(US("onvif_tamperdetector_status"),
           onvifDiscoveryText(found[3] ? "Tamper detector supported" : "Tamper detector not supported"));
}
