// dvrRTPThread: the receive thread of an RTP camera: its RTSP session, the reordering and
// depacketising of its RTP packets, keep-alives and reconnecting.
#pragma once

#include "cameras/rtp_depacketiser.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

class dvrCamera_RTP;
class dvrRTSPReader;

// One per capturing RTP camera, from its startCapture to its stopCapture. The thread opens the
// camera's RTSP session, reads its packets, hands finished frames to the camera's receive list
// (waking the capture thread) and audio to the camera's audio signal, keeps the session alive with
// GET_PARAMETER and RTCP receiver reports, and reopens it after a failure or a silence (60 s before
// the first packet, 3 s once packets flowed) with a growing delay: 0, then 1 s, growing by 1.3 times
// up to 30.3 s, back to 0 after a frame handed over once the session has lasted stableSessionMs.
// The delays are waited on the replaceable clock (dvrTime::now).
//
// Threads: the constructor, start, stopAndWait and the destructor on the thread that drives capture;
// everything else on the receive thread. The session lock serialises opening and closing the
// session; the reader lock keeps stopAndWait's ignoreReplies apart from the session's deletion.
class dvrRTPThread : public dvrAbortChecker, private dvrRTPDepacketiser::Sink {
public:
    explicit dvrRTPThread(dvrCamera_RTP* camera);
    // stopAndWait, then the session is closed.
    ~dvrRTPThread() override;
    dvrRTPThread(dvrRTPThread const&) = delete;
    dvrRTPThread& operator=(dvrRTPThread const&) = delete;

    void start();
    // Asks the loop to end, makes a pending read end at once and waits for the thread.
    void stopAndWait();
    // True when asked to stop or when the read deadline has passed.
    bool checkForAbort() override;
    bool hasSession() const;

    // The reconnect delay after one more failed attempt, in units of 100 ms: 10 after 0, else 1.3
    // times as long while below 300.
    static float nextReconnectDelay(float delay);
    // How long a session must have lasted for a frame to set the reconnect delay back to 0, in ms.
    static constexpr std::int64_t stableSessionMs = 10000;

private:
    void run();
    void receiveLoop();
    // Closes the session, waits the reconnect delay, then opens a new session; false when none
    // could be opened or a stop was asked.
    bool reconnect();
    bool startRTSP();
    void stopRTSP();
    void keepAlive();
    bool sendRTCPRR();
    // Waits the count of 100 ms steps of the replaceable clock, ending early on a stop request;
    // false when asked to stop.
    bool pause(int steps);
    bool stopRequested() const { return m_stop.load(); }
    void loadConfiguration();
    void copyStatus();

    unsigned char* frameBuffer(std::uint32_t size) override;
    void frameReady(dvrRTPDepacketiser::Frame const& frame) override;
    void audioReady(unsigned char const* payload, unsigned size) override;

    dvrCamera_RTP* const m_camera;
    std::unique_ptr<dvrRTSPReader> m_client; // guarded by m_sessionLock and m_readerLock
    mutable std::shared_mutex m_readerLock;
    std::recursive_mutex m_sessionLock;
    std::atomic<std::time_t> m_deadline{0}; // 0: none; else a time() value
    std::uint32_t m_ssrc;
    std::atomic<bool> m_stop{false};

    // Receive thread only.
    dvrRTPDepacketiser m_depacketiser{*this};
    void* m_pendingBlock = nullptr;
    std::uint32_t m_pendingSize = 0;
    int m_keepAliveInterval = 0; // s
    std::time_t m_nextKeepAlive = 0;
    float m_reconnectDelay = 0; // 100 ms units
    std::int64_t m_sessionOpenedMs = 0; // when the session was opened, ms of the replaceable clock
    int m_lastState = 1;
    bool m_error = false;
    bool m_packetSeen = false;
    bool m_audioSynchronised = false;
    std::int64_t m_audioIndex = 0; // an audio::SampleIdx of the camera's microphone
    int m_audioSampleRate = 0;

    std::thread m_thread;
};
