// One complete HTTP exchange per call through libcurl: GET, SOAP POST and PUT returning the reply as
// text, and a request whose reply only counts by its status code.
#pragma once

#include "text/ustring.h"

#include <wx/string.h>

#include <cstddef>

class dvrAbortChecker;
typedef void CURL; // NOLINT(modernize-use-using): libcurl's own declaration of the handle type

// Every helper may run on any thread at once: each call has its own handle and buffer. None sets a
// time-out, follows redirects or changes libcurl's TLS checks. Answers to any authentication
// challenge; credentials are sent only when the user name is not empty (the password then as
// given, also empty). The abort checker (may be null: never stop) is asked from libcurl's progress
// calls and ends the transfer at once. Body bytes count into "TCP traffic (in)".
//
// The text helpers return whatever body arrived: the result code of libcurl and the HTTP status are
// not looked at, so a failed transfer, an error page or an abort give what came before the end
// (usually empty). The body is read up to its first zero byte; bytes that are not UTF-8 give the
// empty text, and so does a reply of 16 MiB or more, whose transfer is ended there.

namespace dvr {

// Bounds of one exchange with a peer that is not trusted (a camera that answered a LAN search): a
// reply longer than maxBytes gives the empty text, the whole exchange ends after timeoutSeconds (0:
// no bound), and only http and https URLs are fetched.
struct FetchLimits {
    std::size_t maxBytes = 16u << 20;
    long timeoutSeconds = 0;
};

} // namespace dvr

// GET of the URL.
dvr::UString fetchUrl(dvr::UString const& url, dvrAbortChecker* abortChecker, dvr::UString const& user,
                      dvr::UString const& password);

// The same within the limits.
dvr::UString fetchUrl(dvr::UString const& url, dvrAbortChecker* abortChecker, dvr::UString const& user,
                      dvr::UString const& password, dvr::FetchLimits const& limits);

// POST of a SOAP body ("Content-Type: application/soap+xml; charset=utf-8"), without waiting for a
// 100-continue answer; an empty body is a POST of zero bytes.
dvr::UString fetchUrlWithPost(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                              dvr::UString const& user, dvr::UString const& password);

dvr::UString fetchUrlWithPost(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                              dvr::UString const& user, dvr::UString const& password, dvr::FetchLimits const& limits);

// PUT upload of the body (its UTF-8 bytes, declared size first).
dvr::UString put(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                 dvr::UString const& user, dvr::UString const& password);

// A request whose body is dropped; the HTTP status, 0 when no answer came (refused, unknown host,
// time-out, empty or unconvertible URL, or a URL longer than 2047 bytes, which is not sent at all).
// With a handle of the caller's (kept open between calls so its connection is reused; one thread at
// a time) HTTP/1.1 is asked for; null makes a handle for this call only. A time-out above 0 bounds
// the whole request in seconds; otherwise only libcurl's connection time-out applies. Cannot be
// aborted; credentials travel in the URL.
long touchUrl(wxString const& url, CURL* handle, long timeoutSeconds);

// touchUrl with a login handed to libcurl's user and password options rather than written in the
// URL, and with the request limited to http and https. An empty user sends no login and clears the
// one a reused handle carried before.
long touchUrl(wxString const& url, CURL* handle, long timeoutSeconds, dvr::UString const& user,
              dvr::UString const& password);
