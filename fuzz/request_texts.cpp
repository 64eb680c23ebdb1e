// Fuzzes the reading of request texts: splitting into words, the request table lookup, the frame
// reading request's place list, the video requests' parameters, the statements cut out of the SQL
// requests and the clip transfer's camera and span. Whatever the text, a request is made or refused
// without a crash, has at least ten words, the place list never names more frames than the text
// holds triples, and a statement cut out of a text is never longer than the text.
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "server/clip_transfer_requests.h"
#include "server/readframes_request.h"
#include "server/server_request.h"
#include "server/sql_requests.h"
#include "server/video_requests.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void checkWords(dvrServerRequest const& request)
{
    FUZZ_CHECK(request.wordCount() >= 10);
    FUZZ_CHECK(request.getParam(request.wordCount()).empty());
    for (std::size_t i = 0; i < request.wordCount(); ++i)
        FUZZ_CHECK(request.getParam(i).find_first_of(" \t\r\n") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The connection hands over the text up to its first zero byte.
    std::string const input(reinterpret_cast<char const*>(data), size);
    std::string const text = input.substr(0, input.find('\0'));

    if (std::unique_ptr<dvrServerRequest> const made{dvrServerRequest::create(nullptr, text)})
        checkWords(*made);

    dvrServerRequest_readframes const frames(nullptr, "readframes " + text);
    checkWords(frames);
    FUZZ_CHECK(frames.frames().size() * 3 <= frames.wordCount());

    dvrServerRequest_getvideo const video(nullptr, "getvideo " + text);
    checkWords(video);

    dvrServerRequest_sqltransaction const transaction(nullptr, "sqltransaction " + text);
    FUZZ_CHECK(transaction.statements().getUTF8().size() <= text.size());
    dvrServerRequest_sqlPOS const pos(nullptr, "sqlpos " + text);
    FUZZ_CHECK(pos.statement().size() <= text.size());
    FUZZ_CHECK(pos.statement().empty() || pos.statement().find_first_of(" \t\r\n") != 0);

    dvrServerRequest_initcliptransfer const clip(nullptr, "initcliptransfer " + text);
    checkWords(clip);
    FUZZ_CHECK(clip.camera().getUTF8().size() <= text.size() * 3);
    return 0;
}
