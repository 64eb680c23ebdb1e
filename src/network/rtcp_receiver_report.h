// RTCP receiver reports: the packet a receiving client sends its RTP server now and then, so the
// server knows the client still listens and how well the stream arrives.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dvr::rtcp {

// What the receiver has seen of one source since its last report; the RTP receive loop keeps these.
struct ReportBlock {
    std::uint32_t ssrc = 0;
    std::uint8_t fractionLost = 0;    // lost share since the last report, in 1/256
    std::int32_t cumulativeLost = 0;  // packets; sent as 24-bit signed, clamped to its range
    std::uint32_t highestSequence = 0; // extended highest sequence number received
    std::uint32_t jitter = 0;          // interarrival jitter, in timestamp units
    std::uint32_t lastSenderReport = 0; // middle 32 bits of the last sender report's NTP time; 0 for none
    std::uint32_t delaySinceLastSenderReport = 0; // in 1/65536 s; 0 without a sender report
};

constexpr std::size_t headerBytes = 8;
constexpr std::size_t blockBytes = 24;
constexpr std::size_t maxBlocks = 31; // the report count field has five bits

// A receiver report (packet type 201) of ownSsrc, big-endian, 8 + 24 x blocks bytes. Without blocks
// it is the 8-byte empty report that only says the receiver is alive; blocks beyond maxBlocks are
// left out.
std::vector<std::uint8_t> receiverReport(std::uint32_t ownSsrc, std::span<ReportBlock const> blocks = {});

// The packet framed for an RTSP connection: "$", the channel and the packet length (16 bits,
// big-endian) in front of the packet. Packets over 65535 bytes cannot be framed: empty result.
std::vector<std::uint8_t> interleavedFrame(std::uint8_t channel, std::span<std::uint8_t const> packet);

} // namespace dvr::rtcp
