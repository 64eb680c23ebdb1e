// What every libcurl transfer of the fetch helpers and the streamed reader shares: the common
// options, the count of received body bytes and the transfer that an abort checker can end.
// Included by .cpp files only: it brings in the libcurl header.
#pragma once

#include <curl/curl.h>

#include <cstddef>

class dvrAbortChecker;

// libcurl's perform, ended early when the checker answers true: the checker is asked from libcurl's
// progress callback, which libcurl calls at least about once a second and on every block of data.
// A null checker gives libcurl's plain perform. The progress callback is removed again afterwards,
// so a handle can be reused. The result is libcurl's (CURLE_ABORTED_BY_CALLBACK after an abort).
CURLcode curl_easy_perform(CURL* handle, dvrAbortChecker* abortChecker);

namespace dvr {

// Every scheme libcurl offers except the old Internet-Explorer digest variant.
constexpr long allHttpAuthSchemes = static_cast<long>(CURLAUTH_ANY & ~CURLAUTH_DIGEST_IE);
static_assert(allHttpAuthSchemes == -17);

// Sets no signals (the recorder's threads must not receive SIGALRM from name look-ups) and lets
// libcurl answer any authentication challenge with the scheme it prefers.
void setCommonHttpOptions(CURL* handle);

// Adds bytes of received HTTP body to the process-wide "TCP traffic (in)" statistic.
void countHttpBodyReceived(std::size_t bytes);

} // namespace dvr
