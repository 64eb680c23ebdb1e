// The outgoing HTTP request of a URL task, through libcurl.
#include "network/url_task.h"

#include <curl/curl.h>
#include <wx/log.h>

#include <string>

namespace dvr {

namespace {

// Drops the answer's body. Runs inside libcurl: must not throw.
extern "C" std::size_t discardBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

} // namespace

URLTask::URLTask(UString url, UString user, UString password, UString body)
    : Task(0), m_url(std::move(url)), m_user(std::move(user)), m_password(std::move(password)), m_body(std::move(body))
{
}

void URLTask::execute()
{
    m_responseCode = 0;
    CURL* const handle = curl_easy_init();
    if (handle == nullptr) {
        wxLogDebug("URL request to %s: no transfer handle", m_url.getWX());
        return;
    }
    std::string const url = m_url.getUTF8();
    std::string const user = m_user.getUTF8();
    std::string const password = m_password.getUTF8();
    std::string const body = m_body.getUTF8();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardBody);
    if (!user.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    }
    if (!body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    CURLcode const result = curl_easy_perform(handle);
    if (result == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        m_responseCode = code;
    } else {
        wxLogDebug("URL request to %s failed: %s", m_url.getWX(), curl_easy_strerror(result));
    }
    curl_easy_cleanup(handle);
}

} // namespace dvr
