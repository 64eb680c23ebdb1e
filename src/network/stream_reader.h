// dvrStreamReader: an endless HTTP body (a multipart MJPEG stream, say) received in chunks on
// libcurl's multi interface, driven by its owner's own loop instead of a thread.
#pragma once

#include "runtime/dynamic_buffer.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

typedef void CURL;  // NOLINT(modernize-use-using): libcurl's own declarations of the handle types
typedef void CURLM; // NOLINT(modernize-use-using)

// A base for cameras and stream threads that read a streamed HTTP body. The owner starts a transfer
// and calls readStream from its capture loop; each call does one non-blocking round of network work
// (received bytes go into a queue of chunks of up to 1024 bytes), then hands queued bytes to the
// caller. The reader notices the end of the transfer (finished, with the last HTTP status, 0 when no
// answer came) and stops a transfer that delivered nothing for more than the data time-out.
//
// Owned by its camera or thread; one thread drives it (readStream, flush, flushCurl, start and
// stop). Every reader holds the process-wide recursive crit_handles while it creates, drives, queries
// or frees its libcurl handles, so all streams are driven one at a time; the chunk lock guards the
// queue and is always taken after crit_handles, never the other way round. Times come from the
// replaceable clock, in whole seconds.
//
// The queue holds at most maxQueuedBytes: a server that sends faster than the owner reads has its
// transfer failed (and so reported finished) instead of filling memory.
class dvrStreamReader {
public:
    // Bytes the queue may hold before the transfer is failed.
    static constexpr std::size_t maxQueuedBytes = 32u << 20;

    // dataTimeout in seconds; 0 or less: no time-out.
    explicit dvrStreamReader(int dataTimeout);
    dvrStreamReader(dvrStreamReader const&) = delete;
    dvrStreamReader& operator=(dvrStreamReader const&) = delete;

    // Appends queued bytes to buffer after driving the transfer once: all of them when maxBytes is
    // 0, otherwise at most maxBytes. The number appended. finished (when given) tells whether no
    // transfer is running; code (when given) receives the last HTTP status once it has ended, and is
    // left alone while it runs. When nothing was queued and the data time-out has passed, the
    // transfer is stopped and reported finished with code 0.
    virtual unsigned readStream(dvrDynamicBuffer<unsigned char>& buffer, unsigned maxBytes, bool* finished, long* code);
    virtual ~dvrStreamReader();

    // Replaces any running transfer by a GET of the URL; an empty URL only stops the running one. Only
    // http and https are fetched (also on redirects): any other scheme fails the transfer, which is
    // then reported finished. No network work happens until the next drive.
    virtual void startStreamUrl(dvr::UString const& url);
    // The login of the transfers started from now on, handed to libcurl as options (any scheme the
    // server asks for) so that it never travels in a URL; an empty user sends none.
    void setCredentials(dvr::UString const& user, dvr::UString const& password);
    // Ends and frees the transfer; queued bytes stay for readStream.
    virtual void stopStreamUrl();

    // Drives the transfer once and notices its end (see readStream for the out-parameters).
    void flushCurl(bool* finished, long* code);
    // Drives the transfer once, then drops every queued byte.
    void flush();
    // True while a transfer is set up.
    bool isOk() const;

    // Held around every use of any reader's libcurl handles (and by others who share the handles'
    // rule, such as the URL command thread's reusable handle).
    static std::recursive_mutex crit_handles;

    // Runs inside libcurl on the driving thread: queues the bytes in chunks; false when the queue
    // would grow past its bound.
    bool queueData(char const* data, std::size_t bytes);

private:
    struct Chunk {
        static constexpr std::uint32_t capacity = 1024;
        unsigned char data[capacity];
        std::uint32_t length = 0;
        std::uint32_t readPosition = 0;
    };

    void stopTransfer();
    void dropChunks();

    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    long m_lastStatusCode = 0;
    std::string m_user;     // under crit_handles
    std::string m_password; // under crit_handles
    int const m_dataTimeout;
    std::int32_t m_lastDataTime = dvrTime::now().secs();
    std::mutex m_chunkLock;
    std::deque<std::unique_ptr<Chunk>> m_chunks;
    // Bytes in m_chunks not yet taken; under m_chunkLock.
    std::size_t m_queuedBytes = 0;
};
