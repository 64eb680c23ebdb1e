// Fuzzes the RTSP client's reading of reply text: header lines, status lines, challenge values and
// stream URIs. Each reader must keep its outputs within their ranges, and what it reads must fit
// inside the text it was given.
#include "network/rtsp_text.h"
#include "fuzz_check.h"
#include "fuzz_init.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    wxString const text = peerText(bytes);

    RTSPAttributeList attrs;
    long len = -7;
    long cseq = -7;
    bool gotcseq = false;
    parseKeyAndValue(text, attrs, len, cseq, gotcseq);
    FUZZ_CHECK(attrs.size() == 1);
    FUZZ_CHECK(attrs.begin()->first.length() + attrs.begin()->second.length() <= text.length());
    FUZZ_CHECK(gotcseq || cseq == -7);

    long code = -7;
    wxString const reason = parseErrorAndCode(text, code);
    FUZZ_CHECK(reason.length() <= text.length());

    // The first line is the key, the rest the challenge.
    wxString const key = text.BeforeFirst('\n');
    wxString const value = extractValue(key, text.AfterFirst('\n'));
    FUZZ_CHECK(value.Find('"') == wxNOT_FOUND);
    FUZZ_CHECK(value.length() <= text.length());

    int port = -7;
    wxString const host = butcherHostFromUri(text, port);
    FUZZ_CHECK(port == -7 || (port >= 1 && port <= 65534));
    FUZZ_CHECK(host.length() <= text.length());
    FUZZ_CHECK(host.Find('/') == wxNOT_FOUND);

    wxString const uri = realWTF(host.Find(':') != wxNOT_FOUND ? "[" + host + "]" : host, text, port);
    FUZZ_CHECK(uri.StartsWith("rtsp://"));
    return 0;
}
