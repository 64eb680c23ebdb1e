// Fuzzes the reading of a session description: the parameter sets must stay within their work
// area and be framed by start codes, setup URIs must be absolute, and nothing may read outside the
// text.
#include "network/rtsp_sdp.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "network/rtsp_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    wxString const text = peerText(bytes);
    RTSPAttributeList headers;
    // A first line "Content-Base: ..." acts as the reply's header.
    if (text.StartsWith("Content-Base: "))
        headers.set("Content-Base", text.BeforeFirst('\n').Mid(14));
    SDPoutput sdp;
    parseSdp(sdp, "rtsp://192.0.2.1:554/", text, headers);
    FUZZ_CHECK(sdp.profile_raw_size <= SDPoutput::rawLimit);
    FUZZ_CHECK(sdp.profile_raw_size == 0 || sdp.profile_config == "RAW");
    if (sdp.profile_raw_size > 0)
        FUZZ_CHECK(sdp.profile_raw[0] == 0 && sdp.profile_raw[1] == 0 && sdp.profile_raw[2] == 0 &&
                   sdp.profile_raw[3] == 1);
    FUZZ_CHECK(sdp.videoSetupPath.empty() || sdp.videoSetupPath.StartsWith("rtsp://") ||
               sdp.videoSetupPath.StartsWith(sdp.path));
    FUZZ_CHECK(sdp.audioSetupPath.empty() || sdp.audioSetupPath.StartsWith("rtsp://") ||
               sdp.audioSetupPath.StartsWith(sdp.path));
    FUZZ_CHECK(sdp.payloadtype >= 0 && sdp.payloadtype <= 999);
    FUZZ_CHECK(sdp.profile_config.length() <= text.length() || sdp.profile_config == "RAW");
    return 0;
}
