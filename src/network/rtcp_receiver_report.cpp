// Writing RTCP receiver reports, field by field in network byte order.
#include "network/rtcp_receiver_report.h"

#include <algorithm>

namespace dvr::rtcp {

namespace {

// Builds RTCP receiver reports, and frames a finished packet for an RTSP connection, as newly made
// byte vectors. The put helpers append the high byte first, and the wider ones build on put16, so
// the order of the calls is the layout of the packet.
constexpr std::uint8_t version2 = 0x80;
constexpr std::uint8_t receiverReportType = 201;
constexpr std::int32_t lostMax = 0x7fffff;
constexpr std::int32_t lostMin = -0x800000;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put24(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    put16(out, value & 0xffff);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xffff);
}

} // namespace

std::vector<std::uint8_t> receiverReport(std::uint32_t ownSsrc, std::span<ReportBlock const> blocks)
{
    // The cap keeps the count inside the low five bits of the first byte, beside the version bits:
    // two blocks give 0x82. A count of 32 would spill into the padding bit.
    std::size_t const count = std::min(blocks.size(), maxBlocks);
    std::vector<std::uint8_t> out;
    // This sum is also what the length field is made from: one block gives 8 + 24 = 32 bytes,
    // eight words, so the field holds 7.
    out.reserve(headerBytes + count * blockBytes);
    out.push_back(static_cast<std::uint8_t>(version2 | count));
    out.push_back(receiverReportType);
    // The length counts 32-bit words, less one.
    put16(out, static_cast<std::uint32_t>((headerBytes + count * blockBytes) / 4 - 1));
    put32(out, ownSsrc);
    for (ReportBlock const& block : blocks.first(count)) {
        put32(out, block.ssrc);
        out.push_back(block.fractionLost);
        // Two's complement in 24 bits: more than the field holds is sent as its largest value.
        put24(out, static_cast<std::uint32_t>(std::clamp(block.cumulativeLost, lostMin, lostMax)) & 0xffffff);
        put32(out, block.highestSequence);
        put32(out, block.jitter);
        put32(out, block.lastSenderReport);
        put32(out, block.delaySinceLastSenderReport);
    }
    return out;
}

std::vector<std::uint8_t> interleavedFrame(std::uint8_t channel, std::span<std::uint8_t const> packet)
{
    // The length field has 16 bits, so a longer packet would be framed with a wrong length and the
    // reader would lose its place in the stream.
    if (packet.size() > 0xffff)
        return {};
    std::vector<std::uint8_t> out;
    out.reserve(4 + packet.size());
    out.push_back('$');
    out.push_back(channel);
    put16(out, static_cast<std::uint32_t>(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

} // namespace dvr::rtcp
