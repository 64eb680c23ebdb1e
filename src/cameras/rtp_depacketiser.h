// dvrRTPDepacketiser: puts the RTP packets of one session back in order per channel and turns each
// video access unit into one compressed frame (H.264, MPEG-4 part 2 or JPEG).
#pragma once

#include "cameras/rtp_payload.h"
#include "codecs/codec.h"
#include "devices/compressed_frame.h"
#include "tools/time.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The depacketising half of a camera's RTP receive thread, without any I/O, so that it can be fed
// packets from a session or from a test. The receive thread makes one per thread and calls reset at
// every new connection.
//
// Ordering: packets are kept per channel (the interleaved channel, or -1 for video over UDP) by their
// sequence number extended to 64 bits, and handed on in that order. A packet below the next expected
// number is a duplicate or late and is discarded. A missing packet holds the later ones back until
// more than maxHeldPackets packets wait behind it; the gap is then given up. A channel that discards
// lateRestartCount packets in a row as late starts again with the next packet (the sender restarted
// its numbering lower). A packet whose header runs past its end drops the frame in progress; its
// number counts as received.
//
// Framing: a video frame ends with the packet whose marker bit is set (and no H.264 fragment is
// pending), or when a packet of a new timestamp becomes next in order. Frames before the first
// keyframe of a connection are dropped. H.264 parameter sets are kept and put in front of keyframes
// (a predicted frame gets only those that came with it); MPEG-4 keyframes get the stream
// configuration; JPEG frames get their rebuilt interchange header. Audio packets (the session's
// audio channel, or over UDP a payload type other than the video's) are handed on one by one.
//
// Bounds: a frame in progress holds at most maxFramePackets packets and maxFrameBytes bytes (whole
// packets and the headers rebuilt for them). A frame that would grow past either is dropped, and the
// rest of its packets (those of its timestamp, up to and including its marker) are discarded as they
// come, so a unit that never ends costs no memory. Each kind of drop is logged once per connection.
//
// One thread only (the receive thread). Times are in ms of the epoch, as given to push.
class dvrRTPDepacketiser {
public:
    static constexpr int maxHeldPackets = 100;
    static constexpr int lateRestartCount = 100;
    // Zero bytes after every frame's payload, for decoders that read ahead.
    static constexpr std::uint32_t framePadding = 64;
    // The most packets and bytes one frame in progress may hold. The bytes are the most a recorded
    // frame may carry: a larger one would be refused by the camera's ring anyway.
    static constexpr std::size_t maxFramePackets = 16384;
    static constexpr std::size_t maxFrameBytes = dvrCompressedFrameBuffer::maxPayload;

    // What the session told about its stream.
    struct Session {
        int videoChannel = -1;     // interleaved channel of video RTP; -1 when unknown or over UDP
        int audioChannel = -1;     // interleaved channel of audio RTP; -1 when unknown or over UDP
        int videoPayloadType = 0;  // 0 or less when unknown
        bool udpAudio = false;     // over UDP, packets of another payload type are audio
        std::optional<int> width;  // from the session description, in pixels
        std::optional<int> height;
    };

    struct Frame {
        dvrCodec::Type codec = dvrCodec::UNKNOWN_CODEC;
        bool keyframe = false;
        // The first keyframe handed on since reset.
        bool firstKeyframe = false;
        dvrTime time;
        unsigned char const* data = nullptr; // the block frameBuffer gave
        std::uint32_t size = 0;              // payload bytes, not counting the padding
    };

    // Where finished frames and audio go. Called on the pushing thread, inside push.
    class Sink {
    public:
        virtual ~Sink() = default;
        // A block of at least size bytes for the next frame, or null to drop the frame.
        virtual unsigned char* frameBuffer(std::uint32_t size) = 0;
        // The frame, written into the block frameBuffer gave last; the block is the sink's.
        virtual void frameReady(Frame const& frame) = 0;
        virtual void audioReady(unsigned char const* payload, unsigned size) = 0;
        // A frame in progress was dropped for a damaged or unusable packet.
        virtual void frameDropped() {}
    };

    enum class Result {
        TAKEN,     // stored, discarded or delivered; the connection goes on
        TOO_SHORT, // shorter than an RTP header: the connection should be dropped
    };

    explicit dvrRTPDepacketiser(Sink& sink) : m_sink(sink) {}

    // Forgets every channel, the frame in progress, the configuration and parameter sets, the time
    // base and whether a keyframe was handed on: a new connection begins.
    void reset();
    // The session's facts, which grow as its handshake goes on.
    void setSession(Session const& session) { m_session = session; }
    bool hasConfiguration() const { return !m_config.empty(); }
    // The stream configuration of the session description (MPEG-4 configuration or H.264 parameter
    // sets with start codes), put in front of keyframes.
    void setConfiguration(std::vector<unsigned char> config) { m_config = std::move(config); }

    // Takes one packet read on channel at the time nowMs, and hands on everything that became
    // deliverable through it.
    Result push(int channel, unsigned char const* data, std::size_t size, std::int64_t nowMs);

    // The frame time of the last video packet taken (ms of the epoch).
    std::int64_t frameTimeMs() const { return m_frameTimeMs; }

private:
    struct Packet {
        std::vector<unsigned char> prefix; // emitted before the payload
        std::vector<unsigned char> bytes;  // the whole packet
        std::size_t payloadOffset = 0;
        std::size_t length = 0; // after padding removal
        bool marker = false;
        int payloadType = 0;
        std::uint32_t timestamp = 0;
        bool audio = false;
        unsigned char const* payload() const { return bytes.data() + payloadOffset; }
        std::size_t payloadSize() const { return length - payloadOffset; }
    };
    struct Channel {
        std::map<std::int64_t, Packet> queue;
        bool started = false;
        std::int64_t expected = 0;
        int lateInARow = 0;
    };

    bool isAudio(int channel, int payloadType) const;
    int channelKey(int channel, bool audio) const;
    static void advance(Channel& channel);
    // A packet whose header runs past its end: the frame in progress is dropped and the number
    // counts as received.
    void dropDamaged(Channel& channel, std::int64_t number);
    // Delivers packets until none is deliverable.
    void deliverAll();
    // The first deliverable packet's channel, or null.
    Channel* findDeliverable();
    void deliver(Channel& channel);
    void depacketiseVideo(Packet& packet);
    // Each returns false when the packet leaves the frame.
    bool depacketiseH264(Packet& packet);
    bool depacketiseMpeg4(Packet& packet);
    bool depacketiseJpeg(Packet& packet);
    void completeFrame();
    void startFrame();
    void dropFrame();
    // Drops the frame in progress for growing past a bound, logs that kind of drop once per
    // connection, and, unless the packet that broke the bound ended the frame (marker), discards the
    // rest of the frame's packets (its timestamp) as they come.
    void dropOversized(std::uint32_t timestamp, bool marker, bool tooManyPackets);
    // Whether the video packet belongs to a frame dropped for its size: then it is discarded.
    bool discarding(Packet const& packet);
    std::uint32_t storeParameterSet(std::vector<unsigned char>& store, unsigned char const* unit, std::size_t size);

    Sink& m_sink;
    Session m_session;
    std::map<int, Channel> m_channels;

    // The frame in progress.
    std::vector<Packet> m_frame;
    dvrCodec::Type m_codec = dvrCodec::UNKNOWN_CODEC;
    bool m_keyframe = false;
    bool m_marker = false;
    bool m_fragmentPending = false;
    bool m_firstPacket = true;
    bool m_spsSeen = false;
    bool m_ppsSeen = false;
    std::size_t m_frameBytes = 0; // held by m_frame: whole packets and their prefixes
    dvrVideoPacketInfo m_info;
    // The timestamp of the frame dropped for its size whose packets are still being discarded.
    std::optional<std::uint32_t> m_discardedTimestamp;
    bool m_loggedTooManyPackets = false; // since reset
    bool m_loggedTooManyBytes = false;   // since reset

    std::vector<unsigned char> m_config;
    std::vector<unsigned char> m_sps;
    std::vector<unsigned char> m_pps;
    std::int64_t m_timeBaseMs = 0;
    std::int64_t m_frameTimeMs = 0;
    bool m_hasFrame = false;
};
