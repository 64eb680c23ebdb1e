// The request base, the table of request names and the monotonic clock of the protocol server.
#include "server/server_request.h"

#include "text/utf8.h"
#include "tools/steady_clock.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct RequestKind {
    dvrServerRequest::Creator creator;
    dvr::RunLimit limit = dvr::RunLimit::None;
};

struct RequestTable {
    std::mutex lock;
    std::map<std::string, RequestKind> kinds; // guarded by lock
};

// Made on first use, so that adders of any source file may run during static initialisation.
RequestTable& requestTable()
{
    static RequestTable table;
    return table;
}

std::string firstWord(std::string const& text)
{
    return text.substr(0, text.find(' '));
}

constexpr std::size_t minimumWords = 10;

// The first room a reply gets, in bytes; it doubles from there as the reply grows.
constexpr std::size_t initialReplyCapacity = 1024;

// Reply memory kept for later replies: blocks of this size and above, up to the largest, at most
// pooledBlocks of them and pooledTotal bytes in all.
constexpr std::size_t pooledMinimum = 64 * 1024;
constexpr std::size_t pooledLargest = 16 * 1024 * 1024;
constexpr std::size_t pooledBlocks = 8;
constexpr std::size_t pooledTotal = 32 * 1024 * 1024;

// The memory of large replies kept for the next ones: the pages of a reply of frames, once touched,
// serve a later reply instead of going back to the system and coming back cleared, one page fault at
// a time. Blocks are malloc memory; their bytes are what the last reply left. Any thread.
class ReplyMemoryPool {
public:
    struct Block {
        char* bytes = nullptr;
        std::size_t capacity = 0;
    };

    ReplyMemoryPool() = default;
    ReplyMemoryPool(ReplyMemoryPool const&) = delete;
    ReplyMemoryPool& operator=(ReplyMemoryPool const&) = delete;

    // The largest block kept, now the caller's; an empty block when none is kept.
    Block take()
    {
        std::lock_guard lock(m_lock);
        if (m_blocks.empty())
            return {};
        auto const largest = std::max_element(m_blocks.begin(), m_blocks.end(),
                                              [](Block const& a, Block const& b) { return a.capacity < b.capacity; });
        Block const block = *largest;
        m_blocks.erase(largest);
        m_bytes -= block.capacity;
        return block;
    }

    // Keeps the block when it is of a kept size and there is room; false leaves it to the caller.
    bool give(Block const& block)
    {
        if (block.bytes == nullptr || block.capacity < pooledMinimum || block.capacity > pooledLargest)
            return false;
        std::lock_guard lock(m_lock);
        if (m_blocks.size() >= pooledBlocks || m_bytes + block.capacity > pooledTotal)
            return false;
        m_blocks.push_back(block);
        m_bytes += block.capacity;
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<Block> m_blocks; // guarded by m_lock
    std::size_t m_bytes = 0;     // guarded by m_lock
};

// Made on first use and never destroyed, so that requests ending while the program ends still find
// it; what it keeps goes with the process.
ReplyMemoryPool& replyMemoryPool()
{
    static ReplyMemoryPool* const pool = new ReplyMemoryPool;
    return *pool;
}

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
    RequestKind kind;
    {
        RequestTable& table = requestTable();
        std::lock_guard lock(table.lock);
        auto const found = table.kinds.find(firstWord(text));
        if (found == table.kinds.end())
            return nullptr;
        kind = found->second;
    }
    dvrServerRequest* const made = kind.creator(connection, text);
    if (made != nullptr)
        made->m_runLimit = kind.limit;
    return made;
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
    char* const first = growReplyForOverwrite(count);
    std::fill(first, first + count, '\0');
    return first;
}

char* dvrServerRequest::growReplyForOverwrite(std::size_t count)
{
    std::size_t const end = responseEnd + count;
    if (end > m_replyCapacity)
        reserveReply(std::max({end, m_replyCapacity * 2, initialReplyCapacity}));
    char* const first = m_reply.get() + responseEnd;
    responseEnd = end;
    return first;
}

void dvrServerRequest::reserveReply(std::size_t capacity)
{
    if (capacity <= m_replyCapacity)
        return;
    // A reply turning large takes a kept block, when there is one, for what it holds so far.
    if (capacity >= pooledMinimum && m_replyCapacity < pooledMinimum) {
        ReplyMemoryPool::Block block = replyMemoryPool().take();
        if (block.bytes != nullptr) {
            if (block.capacity < capacity) {
                void* const larger = std::realloc(block.bytes, capacity);
                if (larger == nullptr) {
                    std::free(block.bytes);
                    throw std::bad_alloc();
                }
                block = {static_cast<char*>(larger), capacity};
            }
            if (responseEnd > 0)
                std::memcpy(block.bytes, m_reply.get(), responseEnd);
            m_reply.reset(block.bytes);
            m_replyCapacity = block.capacity;
            return;
        }
    }
    void* const grown = std::realloc(m_reply.get(), capacity);
    if (grown == nullptr)
        throw std::bad_alloc();
    (void)m_reply.release();
    m_reply.reset(static_cast<char*>(grown));
    m_replyCapacity = capacity;
}

dvrServerRequest::~dvrServerRequest()
{
    if (replyMemoryPool().give({m_reply.get(), m_replyCapacity}))
        (void)m_reply.release();
}

void dvrServerRequest::FreeBytes::operator()(char* bytes) const
{
    std::free(bytes);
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
    std::copy(bytes.begin(), bytes.end(), m_reply.get() + responseStart);
    return true;
}

void dvrServerRequest::setResponse(std::string_view bytes)
{
    responseStart = 0;
    responseEnd = 0;
    appendReply(bytes);
}

std::string_view dvrServerRequest::response() const
{
    if (responseEnd == responseStart)
        return {};
    return std::string_view(m_reply.get() + responseStart, responseEnd - responseStart);
}

std::string_view dvrServerRequest::framedResponse(std::string_view header)
{
    if (header.size() > responseStart || m_reply == nullptr)
        return {};
    char* const first = m_reply.get() + responseStart - header.size();
    std::copy(header.begin(), header.end(), first);
    return std::string_view(first, header.size() + responseSize());
}

namespace dvr {

ServerRequestAdder::ServerRequestAdder(char const* name, dvrServerRequest::Creator creator, RunLimit limit)
{
    RequestTable& table = requestTable();
    std::lock_guard lock(table.lock);
    table.kinds.emplace(name, RequestKind{std::move(creator), limit});
}

dvrServerRequest::Creator replaceServerRequest(std::string const& name, dvrServerRequest::Creator creator,
                                               RunLimit limit)
{
    RequestTable& table = requestTable();
    std::lock_guard lock(table.lock);
    dvrServerRequest::Creator previous;
    auto const found = table.kinds.find(name);
    if (found != table.kinds.end()) {
        previous = std::move(found->second.creator);
        table.kinds.erase(found);
    }
    if (creator)
        table.kinds.emplace(name, RequestKind{std::move(creator), limit});
    return previous;
}

std::int64_t serverNowMs()
{
    return dvrSteadyClock::nowMs();
}

} // namespace dvr
