// The login to the local administration tool and the relay of its pages.
#include "web/server/administration_relay.h"

#include "basics/url_encoding.h"
#include "network/http_request.h"
#include "network/http_response.h"
#include "network/ip_address.h"
#include "network/network.h"
#include "text/utf8.h"
#include "users/user.h"
#include "web/server/request_router.h"

#include <memory>
#include <optional>

namespace dvr {

namespace {

bool hasControlBytes(std::string const& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool beginsWith(std::string const& text, char const* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A connected client socket to loopback host:port, or none.
std::unique_ptr<dvrNetworkClient> connectTo(UString const& host, int port, dvrAbortChecker* abort)
{
    std::unique_ptr<dvrNetworkClient> socket(dvrNetworkClient::create());
    int error = 0;
    if (!socket || !socket->connect(dvrIPAddress(host, port), &error, abort))
        return nullptr;
    return socket;
}

// Reads one head line (at most 2047 bytes) within the read time-out; none at its end or failure.
std::optional<std::string> readLine(dvrNetwork& socket, dvrAbortChecker* abort)
{
    char line[2048];
    int const read = socket.receiveLine(line, sizeof line, abort, sc_relayReadTimeoutMs);
    if (read <= 0)
        return std::nullopt;
    return std::string(line);
}

std::string cookieLine(std::map<UString, UString> const& cookies)
{
    if (cookies.empty())
        return std::string();
    return "Cookie: " + http::HttpRequest::createCookieString(cookies).getUTF8() + "\r\n";
}

} // namespace

std::map<UString, UString> AdministrationSession::cookies() const
{
    std::lock_guard lock(m_lock);
    return m_cookies;
}

void AdministrationSession::replace(std::map<UString, UString> cookies)
{
    std::lock_guard lock(m_lock);
    m_cookies = std::move(cookies);
}

AdministrationLoginTask::AdministrationLoginTask(std::shared_ptr<AdministrationSession> session, int port,
                                                 UString user, UString password)
    : Task(0), m_session(std::move(session)), m_port(port), m_user(std::move(user)), m_password(std::move(password))
{
}

void AdministrationLoginTask::execute()
{
    std::unique_ptr<dvrNetworkClient> const socket = connectTo(US("127.0.0.1"), m_port, this);
    if (!socket)
        return;
    std::string const form = "user=" + urlEncode(m_user.getUTF8().c_str()) + "&pass=" + urlEncode(m_password.getUTF8().c_str());
    std::string const text = "POST /session_login.cgi HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                             "\r\nCookie: path=/; testing=1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: " +
                             std::to_string(form.size()) + "\r\n\r\n" + form;
    if (socket->sendData(text.data(), static_cast<unsigned>(text.size()), this) != static_cast<int>(text.size()))
        return;
    std::optional<std::string> const status = readLine(*socket, this);
    if (!status || status->size() < 12 || !beginsWith(*status, "HTTP/"))
        return;
    int const code = std::atoi(status->c_str() + status->find(' ') + 1);
    std::map<UString, UString> cookies;
    while (std::optional<std::string> const line = readLine(*socket, this)) {
        if (line->empty())
            break;
        if (!beginsWith(*line, "Set-Cookie: ") || utf8_check(line->c_str()) != nullptr)
            continue;
        std::string const pair = line->substr(12, line->find(';') == std::string::npos ? std::string::npos
                                                                                       : line->find(';') - 12);
        std::size_t const equals = pair.find('=');
        if (equals != std::string::npos && equals > 0)
            cookies[UString::fromUTF8(pair.substr(0, equals))] = UString::fromUTF8(pair.substr(equals + 1));
    }
    socket->disconnect();
    if ((code == 302 || code == 200) && cookies.count(US("sid")) != 0)
        m_session->replace(std::move(cookies));
}

std::optional<std::string> forwardedTarget(UString const& path, std::map<UString, UString> const& parameters)
{
    std::string const bytes = path.getUTF8();
    if (hasControlBytes(bytes))
        return std::nullopt;
    std::string target;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t const slash = std::min(bytes.find('/', start), bytes.size());
        target += urlEncode(bytes.substr(start, slash - start).c_str());
        if (slash < bytes.size())
            target += '/';
        start = slash + 1;
    }
    if (target.empty() || target[0] != '/')
        target = "/" + target;
    char separator = '?';
    for (auto const& [name, value] : parameters) {
        if (hasControlBytes(name.getUTF8()) || hasControlBytes(value.getUTF8()))
            return std::nullopt;
        target += separator + urlEncode(name.getUTF8().c_str());
        if (!value.empty())
            target += "=" + urlEncode(value.getUTF8().c_str());
        separator = '&';
    }
    return target;
}

bool mirrorPage(UString const& host, int port, UString& path, http::HttpRequest const& request, dvrNetwork& client,
                UString const& prefix, std::string const& fixedQuery)
{
    auto answer = [&client](http::HttpResponse const& response) {
        std::string const text = response.toString();
        return client.sendData(text.data(), static_cast<unsigned>(text.size()), nullptr) == static_cast<int>(text.size());
    };
    std::optional<std::string> target =
        forwardedTarget(path, fixedQuery.empty() ? request.getParameters : std::map<UString, UString>());
    if (target && !fixedQuery.empty())
        *target += "?" + fixedQuery;
    for (auto const& [name, value] : request.cookies)
        if (hasControlBytes(name.getUTF8()) || hasControlBytes(value.getUTF8()))
            return answer(emptyResponse(http::BadRequest));
    if (!target)
        return answer(emptyResponse(http::BadRequest));
    std::unique_ptr<dvrNetworkClient> const socket = connectTo(host, port, &client);
    if (!socket)
        return answer(emptyResponse(http::ServiceUnavailable));
    bool const head = request.method == http::HEAD;
    char const* const method = head ? "HEAD" : request.method == http::POST ? "POST" : "GET";
    std::string text = std::string(method) + " " + *target + " HTTP/1.0\r\nHost: " + host.getUTF8() + ":" +
                       std::to_string(port) + "\r\n" + cookieLine(request.cookies);
    if (request.method == http::POST)
        text += "Content-Type: " + http::toString(request.contentType).getUTF8() +
                "\r\nContent-Length: " + std::to_string(request.content.size()) + "\r\n";
    text += "\r\n";
    if (request.method == http::POST)
        text += request.content;
    if (socket->sendData(text.data(), static_cast<unsigned>(text.size()), &client) != static_cast<int>(text.size()))
        return answer(emptyResponse(http::ServiceUnavailable));
    std::string relayedHead;
    std::string keptLength;
    while (socket->isSocketGood()) {
        std::optional<std::string> const line = readLine(*socket, &client);
        if (!line || line->empty())
            break;
        if (beginsWith(*line, "Location: ")) {
            socket->disconnect();
            if (utf8_check(line->c_str()) != nullptr)
                return false;
            UString host2;
            std::int32_t port2 = 0;
            UString locationPath;
            UString scheme;
            http::HttpRequest::parseUrl(UString::fromUTF8(line->substr(10)), host2, port2, locationPath, scheme);
            UString noArgs;
            static_cast<void>(http::parseParameters(locationPath, noArgs));
            path = noArgs;
            return answer(http::HttpResponse::redirectResponse(prefix + path));
        }
        if (beginsWith(*line, "Content-Length: ")) {
            keptLength = *line;
            continue;
        }
        relayedHead += *line + "\r\n";
    }
    std::string body;
    if (!head) {
        char buffer[4096];
        while (socket->isSocketGood() && body.size() < sc_maxRelayedBody && socket->waitForData(sc_relayReadTimeoutMs)) {
            int const got = socket->receiveData(buffer, sizeof buffer, &client, true);
            if (got <= 0)
                break;
            body.append(buffer, static_cast<std::size_t>(got));
        }
        relayedHead += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    } else if (!keptLength.empty()) {
        relayedHead += keptLength + "\r\n";
    }
    socket->disconnect();
    std::string const whole = relayedHead + "\r\n" + body;
    static_cast<void>(client.sendData(whole.data(), static_cast<unsigned>(whole.size()), nullptr));
    return true;
}

} // namespace dvr
