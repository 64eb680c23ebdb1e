// Speakers that play through a camera's (or a speaker device's) HTTP audio input: one long POST whose
// body is fed with each clip as it comes, in the G.711 law the device wants.
#pragma once

#include "devices/speaker.h"
#include "runtime/sized_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace audio {

// The upload of one speaker: keeps a POST open to the URL and writes the queued chunks into its body
// as they come; when a POST ends it is opened again after 500 ms. The queue holds at most about ten
// seconds of audio (80000 bytes at 8000 Hz): older chunks are dropped first while the device does not
// take them. Its own thread, stopped and joined by the destructor.
class SpeakerThread {
public:
    static constexpr std::size_t maxQueuedBytes = 80000;

    SpeakerThread(dvr::UString const& url, dvr::UString const& user, dvr::UString const& password,
                  dvr::UString const& contentTypeLine);
    ~SpeakerThread();
    SpeakerThread(SpeakerThread const&) = delete;
    SpeakerThread& operator=(SpeakerThread const&) = delete;

    // Any thread: queues a copy of the bytes; nothing for a length of 0.
    void pushData(unsigned char const* data, unsigned length);
    // Bytes queued and not yet handed to a POST.
    std::size_t queuedBytes();

    // The POST's body, asked by libcurl: at most room bytes of the next chunk; 0 ends the body (a stop).
    std::size_t readBody(char* buffer, std::size_t room);
    bool stopping() const { return m_stop.load(); }

private:
    void run();

    std::string const m_url;
    std::string const m_user;
    std::string const m_password;
    std::string const m_contentType;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_queue; // guarded by m_lock
    std::size_t m_queued = 0;        // guarded by m_lock
    std::string m_held;              // the chunk the current POST took last; guarded by m_lock
    std::size_t m_heldSent = 0;      // guarded by m_lock
    bool m_tookChunk = false;        // guarded by m_lock
    std::atomic<bool> m_stop{false};
    dvr::SizedThread m_thread; // 2 MiB stack
};

// The common part of the POST speakers: the clip in the device's law, the upload thread made anew
// when the address or the credentials changed since the last clip.
class Speaker_httppost : public Speaker_network {
public:
    ~Speaker_httppost() override;

protected:
    Speaker_httppost() = default;
    void doSpeak(AudioClip const& clip) override;
    // "http://%s/..." with the host for "%s".
    virtual dvr::UString getUrlFormatStr() const = 0;
    virtual dvr::UString getContentTypeLine() const = 0;
    // The bytes to send for the clip's mu-law bytes: out (size bytes) or in itself.
    virtual unsigned char const* convertEncoding(unsigned char* out, unsigned char const* in, unsigned size) const = 0;

    // The current upload, for tests; null before the first clip.
    SpeakerThread* uploadThread() const { return m_thread.get(); }

private:
    std::unique_ptr<SpeakerThread> m_thread;
    dvr::UString m_host;
    dvr::UString m_user;
    dvr::UString m_password;
};

} // namespace audio

// Mu-law as it is, to "/axis-cgi/audio/transmit.cgi" ("speaker_axis").
class Speaker_axis : public audio::Speaker_httppost {
public:
    Speaker_axis() = default;
    ~Speaker_axis() override;
    dvr::UString getType() const override { return dvr::US("speaker_axis"); }

protected:
    dvr::UString getUrlFormatStr() const override;
    dvr::UString getContentTypeLine() const override;
    unsigned char const* convertEncoding(unsigned char* out, unsigned char const* in, unsigned size) const override;
};

// A-law, to "/cgi-bin/audio.cgi?action=postAudio&httptype=singlepart&channel=1" ("speaker_dahua").
class Speaker_dahua : public audio::Speaker_httppost {
public:
    Speaker_dahua() = default;
    ~Speaker_dahua() override;
    dvr::UString getType() const override { return dvr::US("speaker_dahua"); }

protected:
    dvr::UString getUrlFormatStr() const override;
    dvr::UString getContentTypeLine() const override;
    unsigned char const* convertEncoding(unsigned char* out, unsigned char const* in, unsigned size) const override;
};
