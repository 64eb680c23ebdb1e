// The web server's transport of one connection: reading requests, writing answers, files,
// stylesheets with their includes, and pictures as JPEG.
#include "web/web_network.h"

#include "codecs/codec_jpeg.h"
#include "image/image.h"
#include "network/http_response.h"
#include "network/network.h"
#include "resources/resources.h"
#include "runtime/dynamic_buffer.h"
#include "text/file_reading.h"
#include "text/string_tools.h"
#include "text/utf8.h"
#include "tools/steady_clock.h"
#include "xml/soap_envelope.h"

#include <wx/file.h>
#include <wx/log.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace dvr {

namespace {

// Carries the HTTP traffic of one connection. receiveRequest fills the member request, and the
// send methods read it again to see whether the client asked with HEAD or accepts gzip, so an
// answer must be sent before the next request is read. Most bodies pass through sendWhole, which
// joins them to the head from headText; large files are sent in pieces instead. Stylesheets first
// have their includes replaced by the included text. m_closeRequested ends the series of requests:
// once it is set, receiveRequest returns false.
bool isCachedType(http::ContentType type)
{
    return type == http::TextJavascript || type == http::TextCss || type == http::ImagePng;
}

// The whole text in the gzip format at zlib's default level; none when zlib fails.
bool gzipText(std::string const& text, std::string& out)
{
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // The output is sized for the worst case up front, because deflate is called only once and
    // there is no loop to supply more room.
    out.resize(deflateBound(&stream, text.size()) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int const result = deflate(&stream, Z_FINISH);
    // avail_out is the unused rest, so this cuts the buffer to the bytes written.
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    // Only Z_STREAM_END means that the whole text was compressed; any other result makes the
    // caller fall back to the plain text.
    return result == Z_STREAM_END;
}

// These texts are compared exactly. A stylesheet whose opening tag has a further namespace or
// other spacing does not match and keeps its tag when it is included.
std::string const sc_declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
std::string const sc_stylesheet1 =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
std::string const sc_stylesheet2 =
    "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";

// One pass of include expansion; false for a malformed include.
bool expandOnce(std::string const& text, std::string const& dir, std::string& out, bool& expanded)
{
    // Replaces the includes found in text itself; includes inside the inserted files are left for
    // the next pass. With b.xsl included between A and C, out becomes A, the content of b.xsl, a
    // line break and C.
    static std::string const tag = "<xsl:include";
    std::size_t include = text.find(tag);
    expanded = include != std::string::npos;
    if (!expanded) {
        out = text;
        return true;
    }
    out = text.substr(0, include);
    while (include != std::string::npos) {
        std::size_t const end = text.find("/>", include);
        std::size_t const href = text.find("href=\"", include);
        // The 6 is the length of href=" so the search begins at the first character of the name.
        std::size_t const quote = href == std::string::npos ? std::string::npos : text.find('"', href + 6);
        if (end == std::string::npos || href == std::string::npos || quote == std::string::npos)
            return false;
        std::string const name = text.substr(href + 6, quote - href - 6);
        std::string included = readFile(UString::fromUTF8(dir + "/" + name), 0, -1);
        // An XML declaration may stand only at the start of a document and a stylesheet cannot be
        // nested in another, so the included file loses its declaration and its outer tags.
        // Comments with the file's name mark where it starts and ends.
        included = st::replaceFirst(included, sc_declaration, "<!-- " + name + " starts -->");
        included = st::replaceFirst(included, sc_stylesheet1, "");
        included = st::replaceFirst(included, sc_stylesheet2, "");
        included = st::replaceFirst(included, "</xsl:stylesheet>", "<!-- " + name + " ends -->");
        // Keeps the text up to the first null character; without one, find gives npos and substr
        // takes everything.
        out += included.substr(0, included.find('\0'));
        out += '\n';
        // Copies what stands between this include and the next, skipping the two characters of the
        // closing "/>".
        std::size_t const next = text.find(tag, end);
        if (next != std::string::npos)
            out += text.substr(end + 2, next - end - 2);
        else
            out += text.substr(end + 2);
        include = next;
    }
    return true;
}

} // namespace

// abortChecker is kept as a plain pointer and used by later calls, so it must outlive this object
// unless it is null. Without connectedMs the time of construction counts as the time of
// connection.
WebNetwork::WebNetwork(dvrSharedObject<dvrNetwork> connection, dvrAbortChecker* abortChecker,
                       std::optional<std::int64_t> connectedMs)
    : m_connection(std::move(connection)), m_abortChecker(abortChecker),
      m_connectedMs(connectedMs.value_or(dvrSteadyClock::nowMs()))
{
}

// Disconnects only a connection still held here; one handed out by takeConnection stays open.
WebNetwork::~WebNetwork()
{
    if (m_connection)
        m_connection->disconnect();
}

bool WebNetwork::isValid() const
{
    return m_connection && m_connection->isSocketGood();
}

// Hands the connection to the caller. Afterwards isValid, receiveRequest and the sending methods
// return false.
dvrSharedObject<dvrNetwork> WebNetwork::takeConnection()
{
    dvrSharedObject<dvrNetwork> taken = std::move(m_connection);
    m_connection = dvrSharedObject<dvrNetwork>();
    return taken;
}

// Reads lines until a head is complete, then the body of a POST. False means that there is no
// request to answer: the connection ended, a wait ran out, the head was refused or an earlier
// request asked for closing.
bool WebNetwork::receiveRequest(unsigned maxHeadBytes)
{
    if (m_closeRequested || !m_connection)
        return false;
    request = http::HttpRequest();
    m_bodyTooLarge = false;
    // Zero stands for a time not yet set, so a clock reading of 0 is stored as 1.
    if (m_readingSinceMs.load() == 0)
        m_readingSinceMs.store(std::max<std::int64_t>(1, dvrSteadyClock::nowMs()));
    unsigned headBytes = 0;
    // The first head's time runs from the connection: a client that connects and waits gains nothing.
    std::int64_t const deadline = (m_requestSeen.load() ? dvrSteadyClock::nowMs() : m_connectedMs) + sc_headDeadlineMs;
    char line[sc_lineBuffer];
    while (m_connection->isSocketGood()) {
        int const timeout = m_requestSeen.load() ? sc_laterLineTimeoutMs : sc_firstLineTimeoutMs;
        int const read = m_connection->receiveLine(line, sizeof line, m_abortChecker, timeout);
        if (read <= 0)
            return false;
        headBytes += static_cast<unsigned>(read - 1);
        if (headBytes > maxHeadBytes)
            return refuseHead("longer than the bound");
        // Checked after every line, so a client that sends one short line just within each timeout
        // still runs into the limit for the whole head.
        if (dvrSteadyClock::nowMs() > deadline)
            return refuseHead("not complete in time");
        // utf8_check returns the place of the first bad sequence, or null when the line is valid.
        if (utf8_check(line) != nullptr)
            return refuseHead("not UTF-8");
        bool headerEnd = false;
        if (!request.addHeaderLine(UString::fromUTF8(std::string(line)), headerEnd))
            return refuseHead("malformed");
        if (!headerEnd)
            continue;
        // A head that ends without a known method, such as a blank line before the request line,
        // is dropped and reading goes on. The byte count and the deadline are not reset, so such
        // heads cannot be repeated without end.
        if (request.method == http::UnknownMethod) {
            request = http::HttpRequest();
            continue;
        }
        // Only a POST body with a length from 1 to sc_maxBodyBytes is read; otherwise the request
        // is returned with its content empty.
        if (request.method == http::POST && request.contentLength >= 1 && request.contentLength <= sc_maxBodyBytes) {
            std::string body(static_cast<std::size_t>(request.contentLength), '\0');
            std::size_t got = 0;
            while (got < body.size()) {
                // Each wait for more of the body has the idle time of a line.
                if (!m_connection->waitForData(sc_firstLineTimeoutMs))
                    break;
                int const n = m_connection->receiveData(body.data() + got, static_cast<unsigned>(body.size() - got),
                                                        m_abortChecker, true);
                if (n < 0 || (n == 0 && (m_abortChecker != nullptr && m_abortChecker->checkForAbort())))
                    break;
                got += static_cast<std::size_t>(n);
            }
            // A body that broke off is cut to the bytes received and the request is still
            // returned, so content may be shorter than contentLength.
            body.resize(got);
            request.content = std::move(body);
        } else if (request.method == http::POST && request.contentLength > sc_maxBodyBytes) {
            // The body is not read, so it must not be taken for the next request's lines.
            m_bodyTooLarge = true;
            m_closeRequested = true;
        }
        // HTTP/1.0 closes after each answer unless the client asks to keep the connection, while
        // later versions keep it unless told to close. The present request is still answered; only
        // the next call returns false.
        if (request.connection == http::CloseConnection ||
            (request.version == http::HTTP1_0 && request.connection != http::KeepAliveConnection))
            m_closeRequested = true;
        m_requestSeen.store(true);
        return true;
    }
    return false;
}

// Returns false in every case so that receiveRequest can log and leave in one statement. It uses
// m_connection without a test, so the caller must have checked it.
bool WebNetwork::refuseHead(char const* reason)
{
    // One line per refused connection; the rest of the server goes on.
    wxLogMessage("[HTTP] A request head from %s was %s; its connection is closed.",
                 m_connection->getRemoteAddress().getHost().getWX(), reason);
    return false;
}

bool WebNetwork::isHead() const
{
    return request.method == http::HEAD;
}

// True only when all bytes went out; a partial send counts as a failure. Zero bytes succeed
// without touching the connection.
bool WebNetwork::sendBytes(void const* data, std::size_t length, dvrAbortChecker* abort)
{
    if (!m_connection)
        return false;
    if (length == 0)
        return true;
    return m_connection->sendData(data, static_cast<unsigned>(length), abort) == static_cast<int>(length);
}

// A HEAD request gets the same headers without the body.
bool WebNetwork::sendResponse(http::HttpResponse const& response)
{
    if (isHead()) {
        std::string const head = response.toHeaderString().getUTF8();
        return sendBytes(head.data(), head.size(), nullptr);
    }
    std::string const whole = response.toString();
    return sendBytes(whole.data(), whole.size(), nullptr);
}

std::string WebNetwork::headText(http::ContentType type, std::size_t length, bool gzip, UString const& etag,
                                 int maxAge) const
{
    // The response is built without a body, so the length has to be set by hand to that of the
    // body sent separately.
    http::HttpResponse head(http::Ok, std::string(), type, http::UnknownContentDisposition);
    head.contentLength = static_cast<std::int32_t>(length);
    if (gzip)
        head.contentEncoding = http::GzipEncoding;
    if (isCachedType(type) && maxAge != 0) {
        head.cacheControl.kind = 0;
        // The caller's maxAge counts only together with an etag. With maxAge 60 and no etag, or
        // with -1, the answer gets sc_cachedMaxAge; 0 never gets here and leaves the cache
        // settings untouched.
        head.cacheControl.maxAge = !etag.empty() && maxAge > 0 ? maxAge : sc_cachedMaxAge;
        if (!etag.empty() && maxAge > 0)
            head.cacheControl.etag = etag;
    }
    return head.toHeaderString().getUTF8();
}

bool WebNetwork::sendHead(http::ContentType type, std::size_t length, bool gzip, UString const& etag, int maxAge)
{
    std::string const text = headText(type, length, gzip, etag, maxAge);
    return sendBytes(text.data(), text.size(), nullptr);
}

bool WebNetwork::sendWhole(std::string head, void const* body, std::size_t length)
{
    // Head and body in one write: two small writes of one answer wait for the peer's delayed
    // acknowledgement on a kept-alive connection.
    if (!isHead())
        head.append(static_cast<char const*>(body), length);
    return sendBytes(head.data(), head.size(), nullptr);
}

// Sends the bytes as they are: no compression and, with maxAge 0, no cache settings even for
// scripts or PNG pictures.
bool WebNetwork::send(void const* data, unsigned length, http::ContentType type)
{
    return sendWhole(headText(type, length, false, UString(), 0), data, length);
}

bool WebNetwork::send(std::string const& text, http::ContentType type, UString const& etag, int maxAge)
{
    std::string compressed;
    // A HEAD request has no body to compress, so its head gives the plain text's length and no
    // encoding. If gzipText fails, the plain text is sent.
    bool const gzip = !isHead() && request.acceptsEncoding(http::GzipEncoding) && gzipText(text, compressed);
    std::string const& body = gzip ? compressed : text;
    // Scripts, style sheets and PNG pictures are always cached; the others never.
    return sendWhole(headText(type, body.size(), gzip, etag, isCachedType(type) ? (maxAge == 0 ? -1 : maxAge) : 0),
                     body.data(), body.size());
}

// False for a null envelope or an empty text, in which case nothing has been sent.
bool WebNetwork::sendSoap(SOAPEnvelope const* envelope)
{
    if (envelope == nullptr)
        return false;
    std::string const text = envelope->toXml().getUTF8();
    if (text.empty())
        return false;
    return send(text.data(), static_cast<unsigned>(text.size()), http::SoapXml);
}

bool WebNetwork::sendFile(resources::File const& file, http::ContentType type)
{
    std::vector<std::uint8_t> const& bytes = file.getContents();
    return send(bytes.data(), static_cast<unsigned>(bytes.size()), type);
}

// Answers in each case, also when the file is missing or a stylesheet cannot be expanded; the
// result tells whether the answer went out, not whether the file was found.
bool WebNetwork::sendFile(UString const& path, http::ContentType type)
{
    wxFile file;
    if (!wxFile::Exists(path.getWX()) || !file.Open(path.getWX(), wxFile::read)) {
        // The status's standard page: the answer neither shows the server's folders nor echoes a
        // name that could smuggle markup into a page.
        return sendResponse(
            http::HttpResponse(http::NotFound, std::string(), http::TextHtmlUtf8, http::UnknownContentDisposition));
    }
    if (type == http::TextXsl) {
        // A missing stylesheet is a missing file like any other; only one that cannot be expanded is
        // the server's fault.
        file.Close();
        if (sendXslFile(path))
            return true;
        return sendResponse(http::HttpResponse(http::InternalServerError, std::string(), http::TextHtmlUtf8,
                                               http::UnknownContentDisposition));
    }
    wxFileOffset const length = file.Length();
    // Large files are read and sent piece by piece, so memory use stays at one chunk. They go out
    // without gzip and without cache settings.
    if (length >= sc_streamFrom) {
        if (!sendHead(type, static_cast<std::size_t>(length), false, UString(), 0))
            return false;
        if (isHead())
            return true;
        std::vector<char> chunk(static_cast<std::size_t>(std::min<wxFileOffset>(length, sc_streamChunk)));
        wxFileOffset remaining = length;
        while (remaining > 0) {
            // Never asks for more than the announced length, so a file that grows meanwhile cannot
            // run past it.
            auto const want = static_cast<std::size_t>(std::min<wxFileOffset>(remaining, sc_streamChunk));
            ssize_t const got = file.Read(chunk.data(), want);
            // The head with the full length is already out, so a failed read or send cannot be
            // turned into an error answer; false is the only sign that the body is incomplete.
            if (got <= 0 || !sendBytes(chunk.data(), static_cast<std::size_t>(got), m_abortChecker))
                return false;
            remaining -= got;
        }
        return true;
    }
    file.Close();
    return send(readFile(path, 0, -1), type, UString(), -1);
}

// The expanded text goes out as XML. An empty text, whether from the file or from a failed
// expansion, gives false with nothing sent.
bool WebNetwork::sendXslFile(UString const& path)
{
    std::string const text = processXslIncludes(readFile(path, 0, -1), dirName(path));
    if (text.empty())
        return false;
    return send(text, http::TextXml, UString(), -1);
}

// Include names are resolved against dir at every depth, also those found in included files. A
// malformed include gives an empty text.
std::string WebNetwork::processXslIncludes(std::string const& text, UString const& dir)
{
    std::string current = text;
    // Each pass opens one level. A stylesheet with one plain include needs two passes: the first
    // inserts the file, the second finds nothing more and returns. The bound stops files that
    // include each other.
    for (int depth = 0; depth <= sc_maxIncludeDepth; ++depth) {
        std::string out;
        bool expanded = false;
        if (!expandOnce(current, dir.getUTF8(), out, expanded))
            return std::string();
        if (!expanded)
            return out;
        current = std::move(out);
    }
    // Still including after the deepest level: stylesheets that include each other.
    return current.find("<xsl:include") == std::string::npos ? current : std::string();
}

// "/a/b.xsl" gives "/a"; "b.xsl" and "/b.xsl" both give the empty text.
UString WebNetwork::dirName(UString const& path)
{
    std::string const& bytes = path.getUTF8();
    std::size_t const slash = bytes.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return UString();
    return UString::fromUTF8(bytes.substr(0, slash));
}

bool WebNetwork::sendImage(dvrImage const& image, int quality, unsigned width, unsigned height)
{
    // A black picture of 32 by 32, built once at the first call and sent in place of an invalid
    // image, so the client still receives a JPEG.
    static dvrImage const blank = [] {
        dvrImage::Buffer buffer(32 * 32 * 3, dvrImage::Buffer::s_recycler);
        std::fill_n(buffer.getBuffer(), buffer.getSize(), static_cast<unsigned char>(0));
        return dvrImage(buffer, 32, 32, dvr::RGB24, std::nullopt);
    }();
    dvrImage picture = blank;
    if (image.isOk()) {
        // Zero means the image's own side. A result outside 32 to 3000 becomes 32 and is not moved
        // to the nearer limit: 640 stays 640, but 10 and 5000 both give 32. Width and height are
        // treated separately, so the proportions may change.
        auto side = [](unsigned wanted, unsigned own) {
            unsigned const value = wanted == 0 ? own : wanted;
            return value < 32 || value > 3000 ? 32u : value;
        };
        picture = image
                      .transform(side(width, image.getWidth()), side(height, image.getHeight()), false, std::nullopt,
                                 false, false, false)
                      .convert(dvr::RGB24);
    }
    dvrCodec_jpeg encoder(dvrCodec::ENCODER);
    // A quality of zero or less selects 60.
    encoder.setQuality(quality > 0 ? quality : 60);
    dvrDynamicBuffer<unsigned char> output(1024);
    bool keyframe = false;
    // When conversion or encoding fails nothing is sent, so the caller can still give another
    // answer.
    if (!picture.isOk() || !encoder.encode(picture, output, &keyframe))
        return false;
    return send(output.getBuffer(), output.getSize(), http::ImageJpeg);
}

} // namespace dvr
