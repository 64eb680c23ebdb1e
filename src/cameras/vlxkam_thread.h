// vlxkam_thread: the stream thread of a camera of the own line: requests the camera's packet
// stream, hands each picture to the camera and reconnects with a doubling delay.
#pragma once

#include "codecs/codec.h"
#include "runtime/dynamic_buffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class dvrCamera_vlxkam;
class dvrStreamReader;

// One per capturing camera, from its capture start to its capture stop. The loop reads packets
// (dvrVlxkamPacket) from the reader, remembers the picture size of info packets, finds the stream's
// codec by decoding the first picture with the MPEG-4, MJPEG and H.264 decoders in turn (held until
// the next reconnect), and appends each picture to the camera's received frames. A failed, ended or
// silent (60 s) transfer, a header without the magic or a payload above dvrVlxkamPacket::maxPayload
// reopens the stream after the reconnect delay (dvrVlxkamPacket::nextDelay); a change of the
// camera's "streamnum" reopens it at the new number.
//
// Threads: start, stopAndWait and the destructor on the thread that drives capture; the rest on the
// stream thread. A stop request is seen before every read and within 100 ms of every wait.
class vlxkam_thread {
public:
    // Seconds without a byte after which the transfer counts as failed.
    static constexpr int inactivitySeconds = 60;

    explicit vlxkam_thread(dvrCamera_vlxkam* camera);
    // A concrete thread calls stopAndWait in its own destructor, before its parts go.
    virtual ~vlxkam_thread();
    vlxkam_thread(vlxkam_thread const&) = delete;
    vlxkam_thread& operator=(vlxkam_thread const&) = delete;

    void start();
    // Asks the loop to end and waits for it.
    void stopAndWait();
    bool stopRequested() const { return m_stop.load(); }

    virtual std::uint32_t getMinHeaderSize() const = 0;
    // (Re)opens the stream on the reader; true when a transfer was started. False, with nothing
    // touched, without a host or a reader.
    virtual bool connectToVideoStream(dvrStreamReader* reader) = 0;
    dvrCamera_vlxkam* getCamera() const { return m_camera; }

protected:
    std::uint16_t streamNumber() const { return m_streamNumber; }

private:
    int Entry();
    void loop(dvrStreamReader& reader);
    // Closes the transfer and waits the doubled delay; false when asked to stop.
    bool reconnect(dvrStreamReader& reader);
    // Reads until at least count bytes are buffered; false when the transfer failed or a stop came.
    bool fill(dvrStreamReader& reader, std::uint32_t count);
    // Waits ms in steps of 100 ms; false when asked to stop.
    bool pause(int ms);
    void deliver(std::uint8_t kind, std::uint32_t length);
    dvrCodec::Type detectCodec(unsigned char const* payload, std::uint32_t length) const;

    dvrCamera_vlxkam* const m_camera;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    // Stream thread only.
    bool m_deliveryStarted = false;
    std::uint16_t m_streamNumber = 0;
    dvrDynamicBuffer<unsigned char> m_buffer{1024};
    int m_delayMs = 50;
    std::int64_t m_lastAttempt = 0; // s
    dvrCodec::Type m_codec = dvrCodec::UNKNOWN_CODEC;
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    bool m_failed = false;
};

// The thread of the current cameras: 20-byte headers and the stream at "/GetStream.cgi?Video=<n>".
class vlxkam_thread_modern : public vlxkam_thread {
public:
    explicit vlxkam_thread_modern(dvrCamera_vlxkam* camera) : vlxkam_thread(camera) {}
    ~vlxkam_thread_modern() override;

    std::uint32_t getMinHeaderSize() const override;
    // "http://<host>:<port>/GetStream.cgi?Video=<stream number>", the login given to the reader apart
    // from the URL; an IPv6 host is written in brackets.
    bool connectToVideoStream(dvrStreamReader* reader) override;
};
