// The streamed HTTP reader on libcurl's multi interface.
#include "network/stream_reader.h"

#include "network/fetch_transfer.h"

#include <wx/debug.h>

#include <algorithm>
#include <cstring>
#include <string>

// Moves an HTTP body from libcurl into a bounded queue and from there into the caller's buffer, on
// the thread that drives the reader. A drive runs curl_multi_perform, which calls pushData and
// through it queueData; readStream then drains the queue up to the caller's limit. startStreamUrl
// builds the pair of handles and stopTransfer frees it, and a null m_multi is what the other
// methods take as finished. The queue outlives the transfer, so bytes already received can be read
// after its end.
std::recursive_mutex dvrStreamReader::crit_handles;

namespace {

// Runs inside libcurl (curl_multi_perform, on the driving thread): answering less than given fails
// the transfer. Must not throw.
extern "C" std::size_t pushData(char* data, std::size_t size, std::size_t count, void* reader)
{
    if (reader == nullptr)
        return 0;
    std::size_t const bytes = size * count;
    // Counted before queueData decides, so bytes the queue refuses are included.
    dvr::countHttpBodyReceived(bytes);
    try {
        return static_cast<dvrStreamReader*>(reader)->queueData(data, bytes) ? bytes : 0;
    } catch (...) {
        // An exception, from a failed allocation for instance, must not unwind through libcurl's C
        // frames, so it becomes a failed transfer.
        return 0;
    }
}

} // namespace

dvrStreamReader::dvrStreamReader(int dataTimeout) : m_dataTimeout(dataTimeout)
{
}

dvrStreamReader::~dvrStreamReader()
{
    // The reader's own stop: a derived class's override is gone by now.
    dvrStreamReader::stopStreamUrl();
    dropChunks();
}

void dvrStreamReader::startStreamUrl(dvr::UString const& url)
{
    // stopStreamUrl locks crit_handles again while it is held here and in flushCurl, which is why
    // the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> const handles(crit_handles);
    if (m_easy != nullptr)
        stopStreamUrl();
    if (url.empty())
        return;
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    // One handle may exist without the other; stopTransfer frees whichever was made and leaves
    // both null.
    if (m_easy == nullptr || m_multi == nullptr) {
        stopTransfer();
        return;
    }
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &pushData);
    // libcurl copies string options, so the temporary UTF-8 text may end with this statement.
    curl_easy_setopt(m_easy, CURLOPT_URL, url.getUTF8().c_str());
    dvr::setCommonHttpOptions(m_easy);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!m_user.empty()) {
        curl_easy_setopt(m_easy, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(m_easy, CURLOPT_PASSWORD, m_password.c_str());
    }
    curl_multi_add_handle(m_multi, m_easy);
    // The data time-out counts from here, so time spent connecting uses it up as well.
    m_lastDataTime = dvrTime::now().secs();
}

void dvrStreamReader::setCredentials(dvr::UString const& user, dvr::UString const& password)
{
    std::lock_guard<std::recursive_mutex> const handles(crit_handles);
    m_user = user.getUTF8();
    m_password = password.getUTF8();
}

void dvrStreamReader::stopStreamUrl()
{
    std::lock_guard<std::recursive_mutex> const handles(crit_handles);
    stopTransfer();
}

void dvrStreamReader::stopTransfer()
{
    // libcurl wants the easy handle taken out of the multi handle before either is freed. The null
    // checks let this run on a half-built transfer or a second time.
    if (m_multi != nullptr && m_easy != nullptr)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;
}

bool dvrStreamReader::queueData(char const* data, std::size_t bytes)
{
    std::lock_guard<std::mutex> const locker(m_chunkLock);
    // All or nothing: with 33554000 bytes queued, a block of 1000 would pass the bound of 33554432
    // and is refused whole.
    if (m_queuedBytes + bytes > maxQueuedBytes)
        return false;
    // A block of 2500 bytes becomes chunks of 1024, 1024 and 452.
    for (std::size_t offset = 0; offset < bytes; offset += Chunk::capacity) {
        auto chunk = std::make_unique<Chunk>();
        chunk->length = static_cast<std::uint32_t>(std::min<std::size_t>(Chunk::capacity, bytes - offset));
        std::memcpy(chunk->data, data + offset, chunk->length);
        m_chunks.push_back(std::move(chunk));
    }
    m_queuedBytes += bytes;
    return true;
}

void dvrStreamReader::flushCurl(bool* finished, long* code)
{
    std::lock_guard<std::recursive_mutex> const handles(crit_handles);
    if (m_multi != nullptr) {
        int running = 0;
        // Old libcurl releases use this answer to ask for another call at once; newer ones no
        // longer give it.
        while (curl_multi_perform(m_multi, &running) == CURLM_CALL_MULTI_PERFORM) {
        }
        long status = 0;
        if (curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
            wxFAIL_MSG("the status code of a stream transfer could not be read");
            status = 0;
        }
        // Saved while the easy handle still exists, since stopping frees it and the status is
        // reported after that.
        m_lastStatusCode = status;
        if (running == 0)
            stopStreamUrl();
    }
    if (m_multi == nullptr && code != nullptr)
        *code = m_lastStatusCode;
    if (finished != nullptr)
        *finished = m_multi == nullptr;
}

unsigned dvrStreamReader::readStream(dvrDynamicBuffer<unsigned char>& buffer, unsigned maxBytes, bool* finished,
                                     long* code)
{
    // Must come before the chunk lock is taken: driving can reach queueData, which locks the same
    // non-recursive mutex.
    flushCurl(finished, code);
    unsigned taken = 0;
    {
        std::lock_guard<std::mutex> const locker(m_chunkLock);
        while (!m_chunks.empty()) {
            Chunk& chunk = *m_chunks.front();
            unsigned const available = chunk.length - chunk.readPosition;
            // With maxBytes 1500 and two full chunks, the first gives 1024 bytes and is removed;
            // the second gives 476 and stays with readPosition 476. A chunk used up exactly here
            // stays in front with nothing available and is removed by the next call. taken is
            // below maxBytes until the break, so the subtraction cannot wrap.
            if (available > 0 && maxBytes != 0 && available >= maxBytes - taken) {
                unsigned const part = maxBytes - taken;
                buffer.append(chunk.data + chunk.readPosition, part);
                chunk.readPosition += part;
                taken = maxBytes;
                break;
            }
            buffer.append(chunk.data + chunk.readPosition, available);
            taken += available;
            m_chunks.pop_front();
        }
        m_queuedBytes -= taken;
    }
    std::int32_t const now = dvrTime::now().secs();
    if (taken > 0) {
        m_lastDataTime = now;
        return taken;
    }
    // The sum is made in 64 bits so that a large time-out cannot overflow. With a time-out of 10
    // and the last data at second 100, second 110 is still in time and 111 stops the transfer.
    if (m_dataTimeout > 0 && std::int64_t{m_lastDataTime} + m_dataTimeout < now) {
        stopStreamUrl();
        if (finished != nullptr)
            *finished = true;
        if (code != nullptr)
            *code = 0;
    }
    return 0;
}

void dvrStreamReader::flush()
{
    // Driven first, so that bytes arriving in this round are dropped too.
    flushCurl(nullptr, nullptr);
    dropChunks();
}

void dvrStreamReader::dropChunks()
{
    std::lock_guard<std::mutex> const locker(m_chunkLock);
    m_chunks.clear();
    m_queuedBytes = 0;
}

bool dvrStreamReader::isOk() const
{
    std::lock_guard<std::recursive_mutex> const handles(crit_handles);
    return m_easy != nullptr && m_multi != nullptr;
}
