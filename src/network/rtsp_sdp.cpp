// Reading the session description of an RTSP stream.
#include "network/rtsp_sdp.h"

#include "network/rtsp_text.h"
#include "runtime/hex_tools.h"
#include "tools/base64.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The value after name= up to the end of its parameter: ";", a line end or white space. Empty
// optional when the name does not occur.
std::optional<std::string> parameterValue(std::string const& text, char const* name)
{
    std::size_t const at = text.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t const start = at + std::strlen(name);
    std::size_t const end = text.find_first_of("; \t\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Decoded parameter sets, each after a start code, or nothing when they would pass the limit.
std::vector<std::uint8_t> decodeParameterSets(std::string const& value)
{
    static constexpr std::uint8_t startCode[4] = {0, 0, 0, 1};
    std::vector<std::uint8_t> work;
    // Trailing commas add nothing; an empty piece between two commas adds a start code alone.
    std::size_t last = value.find_last_not_of(',');
    std::string const trimmed = last == std::string::npos ? std::string() : value.substr(0, last + 1);
    if (trimmed.empty())
        return work;
    std::size_t start = 0;
    for (;;) {
        std::size_t const comma = trimmed.find(',', start);
        std::string const piece = trimmed.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::vector<std::uint8_t> decoded(piece.size() + 1);
        unsigned length = 0;
        if (dvr::base64decode(piece.c_str(), decoded.data(), static_cast<unsigned>(decoded.size()), &length)) {
            if (work.size() + sizeof(startCode) + length > SDPoutput::rawLimit)
                return {};
            work.insert(work.end(), startCode, startCode + sizeof(startCode));
            work.insert(work.end(), decoded.begin(), decoded.begin() + length);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return work;
}

std::optional<int> strictNumber(wxString const& text)
{
    long value = 0;
    if (text.empty() || !text.ToLong(&value) || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::vector<wxString> sdpLines(wxString const& text)
{
    std::vector<wxString> lines;
    wxString line;
    for (wxUniChar const c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void readSections(SDPoutput& sdp, std::vector<wxString> const& lines)
{
    bool inVideo = false;
    bool inAudio = false;
    bool videoFound = false;
    bool audioFound = false;
    for (wxString const& line : lines) {
        if (videoFound && audioFound)
            return;
        if (line.StartsWith("m=")) {
            inVideo = line.StartsWith("m=video ");
            inAudio = line.StartsWith("m=audio ");
            continue;
        }
        if (!((inVideo && !videoFound) || (inAudio && !audioFound)))
            continue;
        wxString rest;
        if (line.StartsWith("a=control:", &rest)) {
            wxString url = rest;
            if (!url.StartsWith("rtsp://"))
                url = sdp.path + (sdp.path.EndsWith("/") ? "" : "/") + url;
            if (inVideo) {
                sdp.videoSetupPath = url;
                videoFound = true;
            } else {
                sdp.audioSetupPath = url;
                audioFound = true;
            }
        } else if (line.StartsWith("a=x-dimensions:", &rest)) {
            if (std::optional<int> const width = strictNumber(rest.BeforeFirst(',')))
                sdp.xDimensionsWidth = width;
            if (rest.Find(',') != wxNOT_FOUND)
                if (std::optional<int> const height = strictNumber(rest.AfterFirst(',')))
                    sdp.xDimensionsHeight = height;
        }
    }
}

void readPayloadType(SDPoutput& sdp, std::vector<wxString> const& lines)
{
    bool inVideo = false;
    for (wxString const& line : lines) {
        if (line.StartsWith("m=")) {
            inVideo = line.StartsWith("m=video ");
            continue;
        }
        wxString rest;
        if (inVideo && line.StartsWith("a=rtpmap:", &rest)) {
            long value = 0;
            std::string const digits(rest.Left(3).utf8_str().data());
            std::size_t const end = digits.find_first_not_of("0123456789");
            if (wxString::FromUTF8(digits.substr(0, end)).ToLong(&value))
                sdp.payloadtype = static_cast<int>(value);
            return;
        }
    }
}

} // namespace

void parseSdp(SDPoutput& sdp, wxString const& defaultPath, wxString const& sdpText, RTSPAttributeList const& headers)
{
    std::string const text(sdpText.utf8_str().data());

    // The configuration and the profile end with their parameter: what follows on the line (further
    // parameters, a line end) is not part of them.
    if (std::optional<std::string> const config = parameterValue(text, "config="))
        sdp.profile_config = wxString::FromUTF8(*config);
    if (std::optional<std::string> const profile = parameterValue(text, "profile-level-id=")) {
        unsigned char bytes[8] = {};
        if (profile->size() <= 2 * sizeof(bytes) && dvr::hexdecode(profile->c_str(), bytes, sizeof(bytes)) == 3) {
            sdp.h264.profile_idc = bytes[0];
            sdp.h264.profile_iop = bytes[1];
            sdp.h264.level_idc = bytes[2];
        }
    }
    if (std::optional<std::string> const sets = parameterValue(text, "sprop-parameter-sets=")) {
        std::vector<std::uint8_t> const raw = decodeParameterSets(*sets);
        if (!raw.empty()) {
            std::memcpy(sdp.profile_raw.data(), raw.data(), raw.size());
            sdp.profile_raw_size = static_cast<unsigned>(raw.size());
            sdp.profile_config = "RAW";
        }
    }

    sdp.path = headers.get("Content-Base");
    if (sdp.path.empty())
        sdp.path = headers.get("Content-Location");
    if (sdp.path.empty())
        sdp.path = defaultPath;

    std::vector<wxString> const lines = sdpLines(sdpText);
    readSections(sdp, lines);
    readPayloadType(sdp, lines);
}
