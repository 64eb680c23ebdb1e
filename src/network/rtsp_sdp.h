// The session description of an RTSP stream: setup URIs, H.264 profile and parameter sets, MPEG-4
// configuration, picture size and payload type, read from a DESCRIBE reply.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>

class RTSPAttributeList;

// What parseSdp found; a fresh object is all empty, zero and unset.
struct SDPoutput {
    // The base of relative control URIs: Content-Base, else Content-Location, else the request URI.
    wxString path;
    // The hex text after "config=" (MPEG-4), or "RAW" when H.264 parameter sets were decoded into
    // profile_raw, or empty.
    wxString profile_config;
    // Absolute URIs of the video and audio SETUP; empty when the description names none.
    wxString videoSetupPath;
    wxString audioSetupPath;
    // profile-level-id: profile, constraint flags and level; all 0 when absent.
    struct {
        std::uint8_t profile_idc = 0;
        std::uint8_t profile_iop = 0;
        std::uint8_t level_idc = 0;
    } h264;
    std::optional<int> xDimensionsWidth;
    std::optional<int> xDimensionsHeight;
    // Every parameter set, each after the start code 00 00 00 01; at most rawLimit bytes are used.
    static constexpr unsigned rawLimit = 2048;
    std::array<std::uint8_t, 16384> profile_raw{};
    unsigned profile_raw_size = 0;
    // Payload type of the first "a=rtpmap:" line of a video section; 0 when none.
    int payloadtype = 0;
};

// Fills sdp from the description text (lines end in CR LF or LF) and the DESCRIBE reply's headers;
// defaultPath is the request URI. Never fails: what is missing or malformed stays empty. Only the
// first video and the first audio section with a control line are used; session-level lines are not.
void parseSdp(SDPoutput& sdp, wxString const& defaultPath, wxString const& sdpText, RTSPAttributeList const& headers);
