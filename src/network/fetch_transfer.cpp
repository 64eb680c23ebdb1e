// Common libcurl options, the abortable transfer and the received-bytes count.
#include "network/fetch_transfer.h"

#include "network/network.h"
#include "runtime/statistic.h"
#include "tools/abort_checker.h"

namespace {

// Runs inside libcurl: answers non-zero to end the transfer. Must not throw.
extern "C" int askAbortChecker(void* checker, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    try {
        return static_cast<dvrAbortChecker*>(checker)->checkForAbort() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

} // namespace

CURLcode curl_easy_perform(CURL* handle, dvrAbortChecker* abortChecker)
{
    if (abortChecker == nullptr)
        return curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &askAbortChecker);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, abortChecker);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    CURLcode const result = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    return result;
}

namespace dvr {

void setCommonHttpOptions(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, allHttpAuthSchemes);
}

void countHttpBodyReceived(std::size_t bytes)
{
    // The connections' own statistic: bodies fetched through libcurl count as TCP traffic too.
    dvrNetwork::totalReceived() += static_cast<long long>(bytes);
}

} // namespace dvr
