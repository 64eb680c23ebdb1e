// The request base, the table of request names and the monotonic clock of the protocol server.
#include "server/server_request.h"

#include "text/utf8.h"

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
    return text.substr(0, text.find(' '));
}

constexpr std::size_t minimumWords = 10;

// The words of a request text, padded with empty words to at least ten. Text that is not valid UTF-8
// has no words at all, so a request never reads half a character.
std::vector<std::string> splitWords(std::string const& text)
{
    std::vector<std::string> words;
    if (utf8_check(text.data(), static_cast<unsigned>(text.size())) == nullptr) {
        std::size_t position = 0;
        while (position < text.size()) {
            std::size_t const start = text.find_first_not_of(" \t\r\n", position);
            if (start == std::string::npos)
                break;
            std::size_t const end = std::min(text.find_first_of(" \t\r\n", start), text.size());
            words.push_back(text.substr(start, end - start));
            position = end;
        }
    }
    if (words.size() < minimumWords)
        words.resize(minimumWords);
    return words;
}

} // namespace

dvrServerRequest::dvrServerRequest(dvrServerThread* connection, std::string text)
    : m_connection(connection), m_text(std::move(text)), m_words(splitWords(m_text))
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

std::string dvrServerRequest::getParam(std::size_t n) const
{
    return n < m_words.size() ? m_words[n] : std::string();
}

void dvrServerRequest::resetReply()
{
    responseStart = 0;
    responseEnd = 0;
    hasResponse = true;
}

void dvrServerRequest::appendReply(std::string_view bytes)
{
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), growReply(bytes.size()));
}

char* dvrServerRequest::growReply(std::size_t count)
{
    std::size_t const end = responseEnd + count;
    if (end > responseBuffer.size())
        responseBuffer.resize(std::max(end, responseBuffer.size() * 2));
    char* const first = responseBuffer.data() + responseEnd;
    std::fill(first, first + count, '\0');
    responseEnd = end;
    return first;
}

void dvrServerRequest::leaveGap(std::size_t count)
{
    growReply(count);
    responseStart = responseEnd;
}

void dvrServerRequest::truncateReply(std::size_t end)
{
    responseEnd = std::max(responseStart, std::min(responseEnd, end));
}

bool dvrServerRequest::prependReply(std::string_view bytes)
{
    if (bytes.size() > responseStart)
        return false;
    responseStart -= bytes.size();
    std::copy(bytes.begin(), bytes.end(), responseBuffer.data() + responseStart);
    return true;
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
