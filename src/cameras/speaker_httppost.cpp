// The HTTP POST speakers and their upload thread.
#include "cameras/speaker_httppost.h"

#include "audio/audio_clip.h"
#include "audio/companding.h"
#include "network/fetch_transfer.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "runtime/thread_name.h"
#include "tools/abort_checker.h"
#include "users/passwords.h"

#include <wx/log.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Plays audio clips on network devices by streaming them as the body of an HTTP POST. A clip's
// mu-law bytes are converted by the concrete speaker, copied into the upload thread's queue and
// pulled from there by libcurl through the read callback. One mutex guards the queue and the chunk
// being sent, and one condition variable reports both new audio and the stop. The concrete classes
// supply URL, content type and conversion, and each destructor calls stopSpeaking while its own
// overrides are still in place.
dvrObject::Registrar<Speaker_dahua> const s_dahuaRegistrar(dvr::US("speaker_dahua"));
dvrObject::Registrar<Speaker_axis> const s_axisRegistrar(dvr::US("speaker_axis"));

// Ends a transfer as soon as the thread is asked to stop.
class StopChecker : public dvrAbortChecker {
public:
    // Holds a reference, so the thread object must outlive the checker; run() keeps the checker on
    // its own stack.
    explicit StopChecker(audio::SpeakerThread const& thread) : m_thread(thread) {}
    bool checkForAbort() override { return m_thread.stopping(); }

private:
    audio::SpeakerThread const& m_thread;
};

// libcurl calls this through a C function pointer. The last argument is the CURLOPT_READDATA
// pointer, which run() sets to the SpeakerThread itself.
extern "C" std::size_t speakerReadCallback(char* buffer, std::size_t size, std::size_t count, void* thread)
{
    return static_cast<audio::SpeakerThread*>(thread)->readBody(buffer, size * count);
}

} // namespace

namespace audio {

SpeakerThread::SpeakerThread(dvr::UString const& url, dvr::UString const& user, dvr::UString const& password,
                             dvr::UString const& contentTypeLine)
    : m_url(url.getUTF8()), m_user(user.getUTF8()), m_password(password.getUTF8()), m_contentType(contentTypeLine.getUTF8())
{
    // The thread member is declared last, so the strings, mutex and queue that run() uses are
    // already constructed here.
    if (!m_thread.start([this] { run(); }))
        wxLogError("[Speaker] The upload thread could not be started.");
}

SpeakerThread::~SpeakerThread()
{
    {
        // The flag is atomic, yet it is set under the lock: otherwise a waiter that had just
        // tested its condition could miss the notification and sleep on, and the join would hang.
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SpeakerThread::pushData(unsigned char const* data, unsigned length)
{
    if (length == 0)
        return;
    {
        std::lock_guard lock(m_lock);
        // The copy lets the caller release its buffer as soon as this returns.
        m_queue.emplace_back(reinterpret_cast<char const*>(data), length);
        m_queued += length;
        // A device that takes nothing must not make the queue grow without end: the oldest audio goes.
        while (m_queued > maxQueuedBytes && m_queue.size() > 1) {
            // The newest chunk stays even if it alone exceeds the limit. With ten chunks of 8000
            // bytes queued the total is 80000 and nothing goes; an eleventh makes 88000, so the
            // front one is dropped.
            m_queued -= m_queue.front().size();
            m_queue.pop_front();
        }
    }
    m_wake.notify_all();
}

std::size_t SpeakerThread::queuedBytes()
{
    std::lock_guard lock(m_lock);
    return m_queued;
}

// Runs on the upload thread inside curl_easy_perform and blocks until there is audio, which is
// what keeps the POST open between clips.
std::size_t SpeakerThread::readBody(char* buffer, std::size_t room)
{
    std::unique_lock lock(m_lock);
    while (m_heldSent >= m_held.size()) {
        // Waiting releases the lock so that pushData can add a chunk. The stop is part of the
        // condition because libcurl cannot poll the abort checker while this callback blocks.
        m_wake.wait(lock, [this] { return m_stop.load() || !m_queue.empty(); });
        if (m_stop)
            return 0;
        m_held = std::move(m_queue.front());
        m_queue.pop_front();
        // A held chunk no longer counts as queued, so the size limit does not cover it.
        m_queued -= m_held.size();
        m_heldSent = 0;
        m_tookChunk = true;
    }
    // A chunk may need several calls: 1000 bytes with room for 600 go out as 600 and then 400.
    std::size_t const piece = std::min(room, m_held.size() - m_heldSent);
    std::memcpy(buffer, m_held.data() + m_heldSent, piece);
    m_heldSent += piece;
    return piece;
}

void SpeakerThread::run()
{
    SetThreadName("virtual void* audio::SpeakerThread::Entry()");
    StopChecker stop(*this);
    while (!m_stop) {
        {
            // Each POST starts with nothing held, so m_tookChunk tells afterwards whether this
            // very POST took audio from the queue.
            std::lock_guard lock(m_lock);
            m_tookChunk = false;
            m_held.clear();
            m_heldSent = 0;
        }
        char error[CURL_ERROR_SIZE] = {};
        CURL* const handle = curl_easy_init();
        if (handle == nullptr)
            break;
        // A header name without a value makes libcurl leave out its own "Expect: 100-continue", so
        // the body does not wait for an interim reply.
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        headers = curl_slist_append(headers, m_contentType.c_str());
        headers = curl_slist_append(headers, "Content-Length: 0");
        curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &speakerReadCallback);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // Without this an HTTP status of 400 or above would count as a successful transfer and not
        // be logged.
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        dvr::setCommonHttpOptions(handle);
        if (!m_user.empty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, m_user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, m_password.c_str());
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
        CURLcode const result = curl_easy_perform(handle, &stop);
        // An abort by callback is how a requested stop ends the transfer, so it is not reported as
        // an error.
        if (result != CURLE_OK && result != CURLE_ABORTED_BY_CALLBACK)
            wxLogError("%s (%d): %s", error, static_cast<int>(result), wxString::FromUTF8(m_url));
        bool putBack = false;
        {
            std::lock_guard lock(m_lock);
            // The chunk a POST took last goes again first, unless it was already being sent when
            // sending failed.
            if (result != CURLE_SEND_ERROR && m_tookChunk && !m_held.empty() && !m_stop) {
                // The whole chunk returns, even if part of it was read, so its full size is added
                // back. This may pass the limit until the next pushData trims the queue, beginning
                // with this chunk.
                m_queued += m_held.size();
                m_queue.push_front(std::move(m_held));
                putBack = true;
            }
            m_held.clear();
            m_heldSent = 0;
        }
        if (putBack)
            m_wake.notify_all();
        // The handle refers to the header list, so the list is freed after it.
        curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
        std::unique_lock lock(m_lock);
        // New audio also notifies this condition variable, but the predicate looks at the stop
        // alone, so clips do not shorten the pause between POSTs.
        m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stop.load(); });
    }
}

Speaker_httppost::~Speaker_httppost()
{
    stopSpeaking();
    m_thread.reset();
}

void Speaker_httppost::doSpeak(AudioClip const& clip)
{
    unsigned const size = clip.size();
    std::vector<unsigned char> converted(size);
    // The result points either into the local buffer or into the clip; pushData copies it before
    // either can go away.
    unsigned char const* const bytes = convertEncoding(converted.data(), clip.getMLAW(), size);
    dvrSettingSet const& settings = *getSettingSet();
    dvr::UString const host = settings.getS(dvr::US("host"));
    dvr::UString const user = settings.getS(dvr::US("user"));
    dvr::UString const password = settings.getS(dvr::US("password"));
    // The password is compared in its stored form and decrypted only when a thread is made.
    bool const changed = host != m_host || user != m_user || password != m_password;
    if (changed) {
        m_host = host;
        m_user = user;
        m_password = password;
        if (m_thread) {
            wxLogDebug("Address or credentials changed, restarting SpeakerThread");
            // Destroying the old upload joins its thread and discards the audio still queued for
            // the former address.
            m_thread.reset();
        }
    }
    if (!m_thread) {
        dvr::UString const url = dvr::UString::format(getUrlFormatStr(), m_host);
        m_thread = std::make_unique<SpeakerThread>(url, m_user, decryptPassword(m_password), getContentTypeLine());
    }
    m_thread->pushData(bytes, size);
}

} // namespace audio

Speaker_axis::~Speaker_axis()
{
    stopSpeaking();
}

dvr::UString Speaker_axis::getUrlFormatStr() const
{
    return dvr::US("http://%s/axis-cgi/audio/transmit.cgi");
}

dvr::UString Speaker_axis::getContentTypeLine() const
{
    return dvr::US("Content-Type: audio/basic");
}

// Returns the input pointer, so the caller's output buffer stays unused.
unsigned char const* Speaker_axis::convertEncoding(unsigned char*, unsigned char const* in, unsigned) const
{
    return in;
}

Speaker_dahua::~Speaker_dahua()
{
    stopSpeaking();
}

dvr::UString Speaker_dahua::getUrlFormatStr() const
{
    return dvr::US("http://%s/cgi-bin/audio.cgi?action=postAudio&httptype=singlepart&channel=1");
}

dvr::UString Speaker_dahua::getContentTypeLine() const
{
    return dvr::US("Content-Type: Audio/G.711A");
}

unsigned char const* Speaker_dahua::convertEncoding(unsigned char* out, unsigned char const* in, unsigned size) const
{
    // Goes through the linear sample, since both laws are codings of it; one byte in gives one
    // byte out, so the size is unchanged.
    for (unsigned i = 0; i < size; ++i)
        out[i] = audio::ALaw_Encode(audio::MuLaw_Decode(in[i]));
    return out;
}
