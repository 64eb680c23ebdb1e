// The request base, the table of request names and the monotonic clock of the protocol server.
#include "server/server_request.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <mutex>

namespace {

struct RequestTable {
    std::mutex lock;
    std::map<std::string, dvrServerRequest::Creator> creators;
};

// Made on first use, so that adders of any source file may run during static initialisation.
RequestTable& requestTable()
{
    static RequestTable table;
    return table;
}

std::int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<dvr::ServerClock> s_clock{&steadyNowMs};

std::string firstWord(std::string const& text)
{
    std::size_t const end = text.find_first_of(" \t");
    return text.substr(0, end);
}

} // namespace

dvrServerRequest::dvrServerRequest(dvrServerThread* connection, std::string text)
    : m_connection(connection), m_text(std::move(text))
{
}

dvrServerRequest* dvrServerRequest::create(dvrServerThread* connection, std::string const& text)
{
    Creator creator;
    {
        RequestTable& table = requestTable();
        std::lock_guard lock(table.lock);
        auto const found = table.creators.find(firstWord(text));
        if (found == table.creators.end())
            return nullptr;
        creator = found->second;
    }
    return creator(connection, text);
}

bool dvrServerRequest::isHandshakeRequest(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> handshake = {
        "versioninfo", "features", "getserialnumber", "ping", "login", "keyauth", "getrequests"};
    return std::find(handshake.begin(), handshake.end(), name) != handshake.end();
}

void dvrServerRequest::setAbort(bool abort)
{
    m_abort.store(abort);
    if (abort)
        onAbort();
}

bool dvrServerRequest::checkForAbort()
{
    return m_abort.load();
}

std::string dvrServerRequest::name() const
{
    return firstWord(m_text);
}

void dvrServerRequest::setResponse(std::string_view bytes)
{
    responseBuffer.assign(bytes.begin(), bytes.end());
    responseStart = 0;
    responseEnd = bytes.size();
}

std::string_view dvrServerRequest::response() const
{
    return std::string_view(responseBuffer.data() + responseStart, responseEnd - responseStart);
}

namespace dvr {

ServerRequestAdder::ServerRequestAdder(char const* name, dvrServerRequest::Creator creator)
{
    RequestTable& table = requestTable();
    std::lock_guard lock(table.lock);
    table.creators.emplace(name, std::move(creator));
}

dvrServerRequest::Creator replaceServerRequest(std::string const& name, dvrServerRequest::Creator creator)
{
    RequestTable& table = requestTable();
    std::lock_guard lock(table.lock);
    dvrServerRequest::Creator previous;
    auto const found = table.creators.find(name);
    if (found != table.creators.end()) {
        previous = std::move(found->second);
        table.creators.erase(found);
    }
    if (creator)
        table.creators.emplace(name, std::move(creator));
    return previous;
}

std::int64_t serverNowMs()
{
    return s_clock.load()();
}

ServerClock setServerClock(ServerClock clock)
{
    return s_clock.exchange(clock != nullptr ? clock : &steadyNowMs);
}

} // namespace dvr
