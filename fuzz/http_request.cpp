// Fuzzes the reading of HTTP request heads as the HTTP server feeds them, line by line, and the URL,
// query and cookie splitters. What is read must be consistent: a parsed URL's pieces come from the
// URL, cookies written back read to the same map, and the request can be written out again.
#include "network/http_request.h"
#include "fuzz_check.h"
#include "fuzz_init.h"
#include "text/ustring.h"

#include <boost/optional.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void fuzzHead(std::string const& bytes)
{
    http::HttpRequest request;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(line);
        if (text) {
            bool headerEnd = false;
            bool const taken = request.addHeaderLine(*text, headerEnd);
            FUZZ_CHECK(headerEnd == text->empty());
            FUZZ_CHECK(taken || !text->empty());
            if (headerEnd)
                break;
        }
        start = end + 1;
    }
    http::HttpRequest const copy = request;
    FUZZ_CHECK(copy.toString() == request.toString());
    for (http::Encoding const encoding : request.acceptEncoding)
        FUZZ_CHECK(encoding == http::GzipEncoding || encoding == http::DeflateEncoding);
}

void fuzzSplitters(dvr::UString const& text)
{
    dvr::UString host;
    dvr::UString path;
    dvr::UString scheme;
    std::int32_t port = 0;
    http::HttpRequest::parseUrl(text, host, port, path, scheme);
    FUZZ_CHECK(text.getUTF8().find(host.getUTF8()) != std::string::npos);
    FUZZ_CHECK(text.endsWith(path));
    // The scheme is the text's start; a piece that starts with a byte-order mark loses it, so the
    // scheme of a text that starts with one (a second mark: the first was dropped on reading) follows it.
    std::string const bom = "\xEF\xBB\xBF";
    FUZZ_CHECK(scheme.empty() || text.startsWith(scheme) ||
               (text.getUTF8().starts_with(bom) && text.getUTF8().compare(bom.size(), scheme.getUTF8().size(), scheme.getUTF8()) == 0));

    dvr::UString noArgsPath;
    http::ParameterMap const parameters = http::parseParameters(text, noArgsPath);
    FUZZ_CHECK(parameters.empty() == (text.find('?') == dvr::UString::npos));

    // Cookies read back as they were written. Left out: a name that still starts with a space after the
    // one the reader drops (written first, it loses that space too), and a byte-order mark, which the
    // text type drops at the start of every UTF-8 text.
    http::CookieMap const cookies = http::HttpRequest::parseCookieString(text);
    bool const spaced =
        std::any_of(cookies.begin(), cookies.end(), [](auto const& cookie) { return cookie.first.startsWith(dvr::US(" ")); });
    if (!spaced && text.getUTF8().find("\xEF\xBB\xBF") == std::string::npos)
        FUZZ_CHECK(http::HttpRequest::parseCookieString(http::HttpRequest::createCookieString(cookies)) == cookies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    fuzzHead(bytes);
    if (boost::optional<dvr::UString> const text = dvr::UString::tryFromUTF8(bytes))
        fuzzSplitters(*text);
    return 0;
}
