// The outgoing HTTP request of a URL task: through libcurl's multi interface, or through an own
// plain TCP client that keeps the answer.
#include "network/url_task.h"

#include "network/http_enums.h"
#include "network/ip_address.h"
#include "network/network.h"
#include "tools/steady_clock.h"

#include <boost/optional.hpp>
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace dvr {

namespace {

// libcurl's poll interval is capped so an abort is seen soon.
constexpr long urlMaxPollIntervalMs = 10;
// Bounds of the own client: each line read and each silence in the body; the body's size.
constexpr int urlLineTimeoutMs = 10000;
constexpr std::chrono::milliseconds urlBodySilenceLimit{10000};
constexpr std::chrono::milliseconds urlBodyReadPause{5};
constexpr std::size_t urlMaxBodyBytes = 16u << 20;
constexpr unsigned urlLineBufferSize = 2048;
// The largest status code HttpStatusCode can hold.
constexpr long urlMaxStatusCode = 511;

// Drops the answer's body. Runs inside libcurl: must not throw.
extern "C" std::size_t discardURLBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

struct URLCurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct URLCurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct URLCurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The answer of an exchange that brought nothing usable.
http::HttpResponse defaultURLResponse()
{
    http::HttpResponse response(static_cast<http::HttpStatusCode>(0), std::string(), http::UnknownContentType,
                                http::UnknownContentDisposition);
    response.connection = http::CloseConnection;
    return response;
}

// The status of "version code reason...": 0 unless there are at least three space-separated parts
// and the second is a decimal number HttpStatusCode can hold.
long parseURLStatusLine(std::string const& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t const end = std::min(line.find(' ', start), line.size());
        if (end > start)
            parts.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() <= 2 || parts[1].size() > 3 ||
        !std::all_of(parts[1].begin(), parts[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    long const code = std::stol(parts[1]);
    return code <= urlMaxStatusCode ? code : 0;
}

bool urlLineStartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Applies one header line to the response; lines other than the four known ones are ignored.
void applyURLHeaderLine(std::string const& line, http::HttpResponse& response)
{
    if (!UString::tryFromUTF8(line))
        return;
    auto rest = [&](std::string_view prefix) { return UString::fromUTF8(line.substr(prefix.size())); };
    if (urlLineStartsWith(line, "Location: ")) {
        response.location = rest("Location: ");
    } else if (urlLineStartsWith(line, "Set-Cookie: ")) {
        for (auto const& [name, value] : http::HttpRequest::parseCookieString(rest("Set-Cookie: ")))
            response.cookies[name] = value;
    } else if (urlLineStartsWith(line, "Content-Type: ")) {
        response.contentType = http::toContentType(rest("Content-Type: "));
    } else if (urlLineStartsWith(line, "Content-Length: ")) {
        std::string const value = line.substr(sizeof "Content-Length: " - 1);
        char* end = nullptr;
        long const length = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && length >= 0 && length <= INT32_MAX)
            response.contentLength = static_cast<std::int32_t>(length);
    }
}

} // namespace

URLTask::URLTask(UString url, UString user, UString password, UString body)
    : Task(0), m_url(std::move(url)), m_body(std::move(body)), m_user(std::move(user)),
      m_password(std::move(password)), m_response(defaultURLResponse())
{
}

URLTask::URLTask(http::HttpRequest const& request) : Task(0), m_request(request), m_response(defaultURLResponse()) {}

void URLTask::addHeaderLine(UString const& line)
{
    m_headerLines.push_back(line);
}

void URLTask::abort()
{
    m_abortRequested.store(true);
}

bool URLTask::checkForAbort()
{
    return m_abortRequested.load();
}

void URLTask::execute()
{
    if (m_request)
        m_response = get(*m_request);
    else
        executeWithCurl();
}

void URLTask::executeWithCurl()
{
    m_responseCode = 0;
    std::unique_ptr<CURLM, URLCurlMultiDeleter> const multi(curl_multi_init());
    std::unique_ptr<CURL, URLCurlEasyDeleter> const easy(curl_easy_init());
    if (!multi || !easy)
        return;
    CURL* const handle = easy.get();
    std::string const url = m_url.getUTF8();
    std::string const body = m_body.getUTF8();
    std::string const user = m_user.getUTF8();
    std::string const password = m_password.getUTF8();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardURLBody);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY & ~CURLAUTH_DIGEST_IE);
    // A rule's URL must not read local files or reach other protocols.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    if (!body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (!user.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    }
    // "Expect:" first keeps libcurl from waiting for a 100-continue answer to a POST.
    std::unique_ptr<curl_slist, URLCurlListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    for (UString const& line : m_headerLines) {
        curl_slist* const longer = curl_slist_append(headers.get(), line.getUTF8().c_str());
        if (longer == nullptr)
            return;
        headers.release();
        headers.reset(longer);
    }
    if (!m_headerLines.empty() && headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    long pollMs = -1;
    curl_multi_timeout(multi.get(), &pollMs);
    pollMs = pollMs < 0 ? urlMaxPollIntervalMs : std::min(pollMs, urlMaxPollIntervalMs);

    curl_multi_add_handle(multi.get(), handle);
    int running = 1;
    while (running > 0 && !checkForAbort()) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(pollMs), nullptr);
    }
    int queued = 0;
    while (CURLMsg const* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle && message->data.result == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
            m_responseCode = code;
        }
    }
    curl_multi_remove_handle(multi.get(), handle);
}

http::HttpResponse URLTask::get(http::HttpRequest const& request)
{
    http::HttpResponse response = defaultURLResponse();
    std::unique_ptr<dvrNetworkClient> const connection(dvrNetworkClient::create());
    int error = 0;
    if (!connection || !connection->connect(dvrIPAddress(request.host, request.port), &error, nullptr))
        return response;
    connection->sendText(request.toString(), nullptr);

    char line[urlLineBufferSize];
    if (connection->receiveLine(line, sizeof line, this, urlLineTimeoutMs) < 0)
        return response;
    long const status = parseURLStatusLine(line);
    if (status == 0)
        return response;
    response.statusCode = static_cast<http::HttpStatusCode>(status);

    while (!checkForAbort() && connection->isSocketGood()) {
        // A line longer than the buffer comes in pieces, each handled as a line of its own.
        if (connection->receiveLine(line, sizeof line, this, urlLineTimeoutMs) < 0 || line[0] == '\0')
            break;
        applyURLHeaderLine(std::string(line, ::strnlen(line, sizeof line)), response);
    }

    auto silentSince = dvrSteadyClock::now();
    char chunk[4096];
    while (!checkForAbort() && connection->isSocketGood() && response.content.size() < urlMaxBodyBytes) {
        unsigned const want = static_cast<unsigned>(std::min(sizeof chunk, urlMaxBodyBytes - response.content.size()));
        int const count = connection->receiveData(chunk, want, this, true);
        if (count < 0)
            break;
        if (count > 0) {
            response.content.append(chunk, static_cast<std::size_t>(count));
            silentSince = dvrSteadyClock::now();
            continue;
        }
        if (dvrSteadyClock::now() - silentSince >= urlBodySilenceLimit)
            break;
        std::this_thread::sleep_for(urlBodyReadPause);
    }
    return response;
}

} // namespace dvr
