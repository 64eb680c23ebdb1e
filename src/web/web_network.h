// dvr::WebNetwork: the HTTP transport of one accepted connection of the web server: reading its
// requests one at a time and writing every kind of answer the server gives.
#pragma once

#include "network/http_request.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class dvrAbortChecker;
class dvrImage;
class dvrNetwork;
class SOAPEnvelope;

namespace http {
class HttpResponse;
}

namespace resources {
class File;
}

namespace dvr {

// Owned by the connection task that serves the connection and used by its worker thread only. It
// holds the connection until a page takes it over (takeConnection). Every send answers true when
// all was written (for a HEAD request: the head) and false when a write failed; nothing throws for
// the network.
class WebNetwork {
public:
    static constexpr unsigned sc_lineBuffer = 2048;          // a longer line arrives in pieces
    static constexpr int sc_firstLineTimeoutMs = 5000;       // idle time of a line before the first request
    static constexpr int sc_laterLineTimeoutMs = 400;        // and after it
    static constexpr std::int64_t sc_headDeadlineMs = 30000; // a whole head, however it trickles in
    static constexpr unsigned sc_maxHeadBytes = 8000;        // what the connection task passes
    static constexpr std::int32_t sc_maxBodyBytes = 999999;
    static constexpr std::int64_t sc_streamFrom = 1000000; // files from this size are streamed
    static constexpr unsigned sc_streamChunk = 100000;
    static constexpr int sc_cachedMaxAge = 31536000; // s, scripts, style sheets, PNG pictures
    static constexpr int sc_maxIncludeDepth = 8;     // nested stylesheet includes

    // connection: the accepted connection, may be empty. abortChecker: the task's own, borrowed.
    // connectedMs: when the connection was accepted (dvrSteadyClock ms; none: now), from which the first
    // head's deadline counts.
    WebNetwork(dvrSharedObject<dvrNetwork> connection, dvrAbortChecker* abortChecker,
               std::optional<std::int64_t> connectedMs = std::nullopt);
    // Disconnects a connection still held.
    ~WebNetwork();
    WebNetwork(WebNetwork const&) = delete;
    WebNetwork& operator=(WebNetwork const&) = delete;

    bool isValid() const;
    // Whether a whole request head has arrived on the connection; any thread.
    bool headSeen() const { return m_requestSeen.load(); }
    std::int64_t connectedMs() const { return m_connectedMs; }
    // When reading the first request began (dvrSteadyClock ms), none before; any thread.
    std::optional<std::int64_t> readingSinceMs() const
    {
        std::int64_t const since = m_readingSinceMs.load();
        return since != 0 ? std::optional(since) : std::nullopt;
    }
    dvrSharedObject<dvrNetwork> const& connection() const { return m_connection; }
    // The connection, forgotten here: the caller answers on it from now on.
    dvrSharedObject<dvrNetwork> takeConnection();

    // Reads the next request into `request`: each line within the idle time (5000 ms before the first
    // request of the connection, 400 ms after), the lines of one head at most maxHeadBytes in all and
    // within sc_headDeadlineMs (the first head's counted from the connection), every line UTF-8 and accepted by the
    // parser; a head without a request line is dropped and reading goes on. A POST body of 1 to 999,999 bytes is read
    // with the same idle time per wait. False at once once a request asked to close the connection, and for a time-out,
    // an abort, a closed socket or a refused head. A POST announcing a larger body keeps an empty body, and its bytes
    // are never read as a next request: bodyTooLarge() tells, and the connection is closed after the answer. A refused
    // head (too long, too slow, not UTF-8, malformed) is logged with the peer's address.
    bool receiveRequest(unsigned maxHeadBytes);
    // The POST last read announced a body of 1,000,000 bytes or more (the answer is 413).
    bool bodyTooLarge() const { return m_bodyTooLarge; }

    // The response as it stands, head and body to the last byte (NUL bytes included); only the head
    // for a HEAD request.
    bool sendResponse(http::HttpResponse const& response);
    // A 200 answer whose body is the bytes, "Cache-Control: no-store", never compressed.
    bool send(void const* data, unsigned length, http::ContentType type);
    // A 200 answer whose body is the text, gzip-compressed when the client accepts it (never for
    // HEAD); scripts, style sheets and PNG pictures are cached for maxAge s with the etag when both
    // are given, else for sc_cachedMaxAge s; every other type "no-store".
    bool send(std::string const& text, http::ContentType type, dvr::UString const& etag, int maxAge);
    // The envelope as "application/soap+xml"; false, nothing written, when it writes no text.
    bool sendSoap(SOAPEnvelope const* envelope);
    // A file from disk: a stylesheet with its includes expanded (500 when an include is malformed), a
    // file of sc_streamFrom bytes or more streamed uncompressed in chunks, a smaller one through the
    // text send. A file that cannot be opened, a stylesheet too, gets a 404 in plain text naming only
    // the file itself.
    bool sendFile(dvr::UString const& path, http::ContentType type);
    // The built-in resource file's bytes, as read and checked at start-up, through the byte send.
    bool sendFile(resources::File const& file, http::ContentType type);
    // The stylesheet with its includes expanded, as "text/xml"; false, nothing written, when it is
    // missing or an include is malformed.
    bool sendXslFile(dvr::UString const& path);
    // The picture scaled to width x height (0: its own side; a side outside 32..3000 becomes 32) as a
    // JPEG of the quality (60 for 0 or less); a blank 32 x 32 picture for an empty one.
    bool sendImage(dvrImage const& image, int quality, unsigned width, unsigned height);

    // The stylesheet text with each xsl:include inlined from dir, the included declaration and
    // stylesheet element turned into comments; includes inside included files are expanded too, at
    // most sc_maxIncludeDepth levels deep. Empty for a malformed include or a deeper nesting.
    static std::string processXslIncludes(std::string const& text, dvr::UString const& dir);
    // The text before the last "/"; empty when there is none or it is the first character.
    static dvr::UString dirName(dvr::UString const& path);

    http::HttpRequest request; // the request last read; valid until the next receiveRequest

private:
    // The head of a 200 answer of the type and body length, with its cache line.
    std::string headText(http::ContentType type, std::size_t length, bool gzip, dvr::UString const& etag,
                         int maxAge) const;
    bool sendHead(http::ContentType type, std::size_t length, bool gzip, dvr::UString const& etag, int maxAge);
    // The head followed by the body (none for HEAD) in one write.
    bool sendWhole(std::string head, void const* body, std::size_t length);
    bool sendBytes(void const* data, std::size_t length, dvrAbortChecker* abort);
    bool isHead() const;
    // Logs why a head was refused (naming the peer, never the head itself); false.
    bool refuseHead(char const* reason);

    dvrSharedObject<dvrNetwork> m_connection;
    dvrAbortChecker* const m_abortChecker;
    std::atomic<bool> m_requestSeen{false};        // written by the reading thread only
    std::int64_t const m_connectedMs;              // dvrSteadyClock ms when the connection was accepted
    std::atomic<std::int64_t> m_readingSinceMs{0}; // written by the reading thread only; 0: not yet
    bool m_closeRequested = false;
    bool m_bodyTooLarge = false;
};

} // namespace dvr
