// RTP sinks: each pulls frames from its source, cuts them into RTP packets of its payload format and
// sends them, with RTCP sender reports, to the destinations of its client.
#pragma once

#include "rtsp/media.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtsp {

// Where one stream's packets go: a client's UDP ports or two channels of its RTSP connection.
class RtpDestination {
public:
    virtual ~RtpDestination() = default;
    virtual void sendRtp(unsigned char const* data, std::size_t size) = 0;
    virtual void sendRtcp(unsigned char const* data, std::size_t size) = 0;
};

class RtpSink {
public:
    // The largest frame a sink takes from its source; longer frames are cut (their rest counted as
    // truncated). Process-wide; the server sets it before it builds sessions.
    static unsigned maxFrameSize;
    // The longest RTP payload sent in one packet.
    static constexpr std::size_t maxPayloadSize = 1400;

    virtual ~RtpSink();
    RtpSink(RtpSink const&) = delete;
    RtpSink& operator=(RtpSink const&) = delete;

    // Pulls frames from source until stopPlaying or the source's end (then afterPlaying).
    bool startPlaying(FrameSource& source, std::function<void()> afterPlaying);
    void stopPlaying();
    bool isPlaying() const { return m_source != nullptr; }

    // Not owned; removed before it goes.
    void addDestination(RtpDestination* destination);
    void removeDestination(RtpDestination* destination);

    unsigned char payloadType() const { return m_payloadType; }
    unsigned clockRate() const { return m_clockRate; }
    std::uint32_t ssrc() const { return m_ssrc; }
    std::uint16_t currentSeqNo() const { return m_sequence; }
    // The RTP time of the current moment, as RTP-Info names it.
    std::uint32_t currentTimestamp() const;
    std::uint32_t packetCount() const { return m_packets; }

    virtual char const* sdpMediaType() const = 0;
    // "a=rtpmap:..." with CR LF.
    std::string rtpmapLine() const;
    // "a=fmtp:..." lines with CR LF, or empty.
    virtual std::string auxSDPLine() { return {}; }

protected:
    RtpSink(Environment& env, unsigned char payloadType, unsigned clockRate, std::string formatName, unsigned channels = 1);

    // Cuts one frame into packets with sendPacket.
    virtual void packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp) = 0;
    // One RTP packet: the fixed header, then header bytes (may be none) and payload bytes.
    void sendPacket(unsigned char const* header, std::size_t headerSize, unsigned char const* payload, std::size_t size,
                    bool marker, std::uint32_t timestamp);
    std::uint32_t timestampOf(timeval presentation) const;

    Environment& m_env;

private:
    void continuePlaying();
    void afterGettingFrame(unsigned size, unsigned truncated, timeval presentation, unsigned duration);
    void sendReport();

    unsigned char const m_payloadType;
    unsigned const m_clockRate;
    std::string const m_formatName;
    unsigned const m_channels;
    std::uint32_t const m_ssrc;
    std::uint32_t const m_timestampBase;
    std::uint16_t m_sequence;
    std::uint32_t m_packets = 0;
    std::uint32_t m_octets = 0;
    std::uint32_t m_lastTimestamp = 0;
    timeval m_lastPresentation{};
    std::vector<unsigned char> m_frame;
    std::vector<RtpDestination*> m_destinations;
    FrameSource* m_source = nullptr;
    std::function<void()> m_afterPlaying;
    Scheduler::TaskToken m_nextTask = 0;
    Scheduler::TaskToken m_reportTask = 0;
    // When the frame being delivered was asked for: the next one is asked for a frame's duration later.
    std::chrono::steady_clock::time_point m_askedAt;
};

// H.264 (RFC 6184, packetisation mode 1): a frame is one access unit in byte-stream form (start
// codes) or one bare NAL unit; each NAL unit goes whole or in FU-A fragments, the marker on the
// access unit's last packet. The parameter sets of the newest key frame name the SDP's
// sprop-parameter-sets.
class H264RtpSink : public RtpSink {
public:
    H264RtpSink(Environment& env, unsigned char payloadType);
    char const* sdpMediaType() const override { return "video"; }
    std::string auxSDPLine() override;
    void setParameterSets(std::vector<unsigned char> sps, std::vector<unsigned char> pps);
    // The parameter sets of a key frame's access unit; the ones held stay when it carries none.
    void setParameterSetsFrom(unsigned char const* frame, std::size_t size);
    // The NAL units of a byte-stream access unit (start codes removed); bytes before the first start
    // code, or a frame without any, form a unit too.
    static std::vector<std::pair<unsigned char const*, std::size_t>> splitNalUnits(unsigned char const* frame, std::size_t size);

protected:
    void packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp) override;

private:
    std::vector<unsigned char> m_sps;
    std::vector<unsigned char> m_pps;
};

// MPEG-4 part 2 elementary streams (RFC 3016): a frame is one VOP, with its VOS/VOL headers in-band
// on key frames; cut into packets, the marker on the last. The headers before the first VOP make the
// SDP's config.
class Mpeg4EsRtpSink : public RtpSink {
public:
    Mpeg4EsRtpSink(Environment& env, unsigned char payloadType);
    char const* sdpMediaType() const override { return "video"; }
    std::string auxSDPLine() override;
    void setConfig(std::vector<unsigned char> config);
    // The bytes before the first VOP start code, when the frame begins with a visual object sequence
    // or object layer; empty otherwise.
    static std::vector<unsigned char> configOf(unsigned char const* frame, std::size_t size);

protected:
    void packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp) override;

private:
    std::vector<unsigned char> m_config;
};

// G.711 mu-law (RFC 3551, static payload type 0, 8000 Hz).
class PcmuRtpSink : public RtpSink {
public:
    explicit PcmuRtpSink(Environment& env);
    char const* sdpMediaType() const override { return "audio"; }

protected:
    void packetiseFrame(unsigned char const* frame, unsigned size, std::uint32_t timestamp) override;

private:
    bool m_first = true;
};

} // namespace rtsp
