// The fetch helpers over libcurl's easy interface.
#include "network/fetch.h"

#include "network/fetch_transfer.h"
#include "runtime/dynamic_buffer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Capacity the reply buffer starts with, in bytes.
constexpr unsigned replyStartCapacity = 1024;
// The longest URL touchUrl sends, in bytes (with its terminating zero it fills 2048).
constexpr std::size_t touchUrlMaxBytes = 2047;

// The upload source of put: the body and how much of it libcurl has taken.
struct Upload {
    std::string const& bytes;
    std::size_t sent = 0;
};

// The reply of one transfer and the longest one kept. The default bound: the helpers read answers of
// a few kilobytes (SOAP, device descriptions, values), so a longer one is a stream or a fault and must
// not fill memory.
struct Reply {
    dvrDynamicBuffer<char> bytes{replyStartCapacity};
    std::size_t maxBytes = dvr::FetchLimits().maxBytes;
};

// Runs inside libcurl: appends to the reply buffer; answering less than given fails the transfer.
extern "C" std::size_t fetchUrlCallback(char* data, std::size_t size, std::size_t count, void* target)
{
    if (target == nullptr)
        return 0;
    std::size_t const bytes = size * count;
    auto* const reply = static_cast<Reply*>(target);
    // Filled up to the bound at most, so a full buffer marks a reply that was too long.
    std::size_t const kept = std::min(bytes, reply->maxBytes - reply->bytes.getSize());
    try {
        reply->bytes.append(data, static_cast<unsigned>(kept));
    } catch (...) {
        return 0;
    }
    dvr::countHttpBodyReceived(kept);
    return kept == bytes ? bytes : 0;
}

// Runs inside libcurl: drops the body, counting it.
extern "C" std::size_t pushDataNull(char*, std::size_t size, std::size_t count, void*)
{
    dvr::countHttpBodyReceived(size * count);
    return size * count;
}

// Runs inside libcurl: supplies the next piece of the body, 0 once all of it is sent.
extern "C" std::size_t put_callback(char* buffer, std::size_t size, std::size_t count, void* source)
{
    auto* const upload = static_cast<Upload*>(source);
    std::size_t const piece = std::min(upload->bytes.size() - upload->sent, size * count);
    std::memcpy(buffer, upload->bytes.data() + upload->sent, piece);
    upload->sent += piece;
    return piece;
}

// Sets URL, reply target and the common options, and credentials when a user name is given.
void setFetchOptions(CURL* handle, std::string const& url, Reply& reply, std::string const& user,
                     std::string const& password)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &fetchUrlCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    dvr::setCommonHttpOptions(handle);
    if (!user.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    }
}

// The reply up to its first zero byte as text; empty when not UTF-8.
dvr::UString replyText(dvrDynamicBuffer<char> const& reply)
{
    char const* const data = reply.getBuffer();
    if (data == nullptr)
        return {};
    std::size_t const length = ::strnlen(data, reply.getSize());
    return dvr::UString::fromUTF8(std::string(data, length));
}

// One transfer into a new reply buffer: the handle is set up, the optional step adds its options,
// the transfer runs with the checker, and the handle is freed. The result code is not looked at.
dvr::UString fetchToText(dvr::UString const& url, dvrAbortChecker* abortChecker, dvr::UString const& user,
                         dvr::UString const& password, std::function<void(CURL*)> const& setUp,
                         dvr::FetchLimits const* limits = nullptr)
{
    Reply reply;
    if (limits != nullptr)
        reply.maxBytes = limits->maxBytes;
    CURL* const handle = curl_easy_init();
    if (handle == nullptr)
        return {};
    std::string const urlBytes = url.getUTF8();
    std::string const userBytes = user.getUTF8();
    std::string const passwordBytes = password.getUTF8();
    setFetchOptions(handle, urlBytes, reply, userBytes, passwordBytes);
    if (setUp)
        setUp(handle);
    if (limits != nullptr) {
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits->timeoutSeconds > 0 ? limits->timeoutSeconds : 0L);
    }
    static_cast<void>(curl_easy_perform(handle, abortChecker));
    curl_easy_cleanup(handle);
    if (reply.bytes.getSize() == reply.maxBytes)
        return {};
    return replyText(reply.bytes);
}

} // namespace

dvr::UString fetchUrl(dvr::UString const& url, dvrAbortChecker* abortChecker, dvr::UString const& user,
                      dvr::UString const& password)
{
    return fetchToText(url, abortChecker, user, password, {});
}

dvr::UString fetchUrl(dvr::UString const& url, dvrAbortChecker* abortChecker, dvr::UString const& user,
                      dvr::UString const& password, dvr::FetchLimits const& limits)
{
    return fetchToText(url, abortChecker, user, password, {}, &limits);
}

namespace {

dvr::UString postSoap(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                      dvr::UString const& user, dvr::UString const& password, dvr::FetchLimits const* limits)
{
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/soap+xml; charset=utf-8");
    // An empty Expect header: the body goes out at once instead of after a 100-continue answer.
    headers = curl_slist_append(headers, "Expect:");
    std::string const& bytes = body.getUTF8();
    dvr::UString const reply = fetchToText(
        url, abortChecker, user, password,
        [&](CURL* handle) {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, bytes.c_str());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(bytes.size()));
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        },
        limits);
    curl_slist_free_all(headers);
    return reply;
}

} // namespace

dvr::UString fetchUrlWithPost(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                              dvr::UString const& user, dvr::UString const& password)
{
    return postSoap(url, body, abortChecker, user, password, nullptr);
}

dvr::UString fetchUrlWithPost(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                              dvr::UString const& user, dvr::UString const& password, dvr::FetchLimits const& limits)
{
    return postSoap(url, body, abortChecker, user, password, &limits);
}

dvr::UString put(dvr::UString const& url, dvr::UString const& body, dvrAbortChecker* abortChecker,
                 dvr::UString const& user, dvr::UString const& password)
{
    Upload upload{body.getUTF8()};
    // CURLOPT_UPLOAD over HTTP is a PUT; the older PUT option says no more.
    return fetchToText(url, abortChecker, user, password, [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &put_callback);
        curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.bytes.size()));
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    });
}

namespace {

// The common part of the touchUrl forms on a handle that is set up (used), the caller's or our own.
long touchWith(wxString const& url, CURL* handle, CURL* used, long timeoutSeconds)
{
    if (handle != nullptr)
        curl_easy_setopt(used, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(used, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(used, CURLOPT_WRITEFUNCTION, &pushDataNull);
    // A URL cut to the buffer would be another URL: one too long is not sent (an empty URL fails).
    std::string bytes = dvr::UString::fromWX(url).getUTF8();
    if (bytes.size() > touchUrlMaxBytes)
        bytes.clear();
    curl_easy_setopt(used, CURLOPT_URL, bytes.c_str());
    dvr::setCommonHttpOptions(used);
    curl_easy_setopt(used, CURLOPT_TIMEOUT, timeoutSeconds > 0 ? timeoutSeconds : 0L);
    static_cast<void>(curl_easy_perform(used));
    long code = 0;
    curl_easy_getinfo(used, CURLINFO_RESPONSE_CODE, &code);
    if (handle == nullptr)
        curl_easy_cleanup(used);
    return code;
}

} // namespace

long touchUrl(wxString const& url, CURL* handle, long timeoutSeconds)
{
    CURL* const used = handle != nullptr ? handle : curl_easy_init();
    if (used == nullptr)
        return 0;
    return touchWith(url, handle, used, timeoutSeconds);
}

long touchUrl(wxString const& url, CURL* handle, long timeoutSeconds, dvr::UString const& user,
              dvr::UString const& password)
{
    CURL* const used = handle != nullptr ? handle : curl_easy_init();
    if (used == nullptr)
        return 0;
    std::string const userBytes = user.getUTF8();
    std::string const passwordBytes = password.getUTF8();
    curl_easy_setopt(used, CURLOPT_PROTOCOLS_STR, "http,https");
    if (userBytes.empty()) {
        curl_easy_setopt(used, CURLOPT_USERNAME, static_cast<char const*>(nullptr));
        curl_easy_setopt(used, CURLOPT_PASSWORD, static_cast<char const*>(nullptr));
    } else {
        curl_easy_setopt(used, CURLOPT_USERNAME, userBytes.c_str());
        curl_easy_setopt(used, CURLOPT_PASSWORD, passwordBytes.c_str());
    }
    return touchWith(url, handle, used, timeoutSeconds);
}
