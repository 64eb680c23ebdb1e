// A small RTP receive loop for the interop tests: parses RTP packets and reassembles the access units
// of H.264 (single NAL units, STAP-A and FU-A), MPEG-4 video and JPEG, so a test can count whole
// pictures. It stands in for the camera drivers' depacketisers until those exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dvr::testing {

struct RtpPacket {
    bool marker = false;
    int payloadType = 0;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint8_t const* payload = nullptr;
    std::size_t size = 0;
};

// The header fields and payload of one RTP packet, or nothing when it is not RTP version 2 or its
// header, CSRC list, extension or padding runs past its end.
inline std::optional<RtpPacket> parseRtp(std::uint8_t const* data, std::size_t size)
{
    if (size < 12 || (data[0] >> 6) != 2)
        return std::nullopt;
    RtpPacket packet;
    packet.marker = (data[1] & 0x80) != 0;
    packet.payloadType = data[1] & 0x7f;
    packet.sequence = static_cast<std::uint16_t>((data[2] << 8) | data[3]);
    packet.timestamp = (std::uint32_t(data[4]) << 24) | (std::uint32_t(data[5]) << 16) |
                       (std::uint32_t(data[6]) << 8) | data[7];
    std::size_t offset = 12 + 4 * std::size_t(data[0] & 0x0f);
    if ((data[0] & 0x10) != 0) {
        if (offset + 4 > size)
            return std::nullopt;
        offset += 4 + 4 * ((std::size_t(data[offset + 2]) << 8) | data[offset + 3]);
    }
    std::size_t end = size;
    if ((data[0] & 0x20) != 0) {
        if (data[size - 1] == 0 || data[size - 1] > size)
            return std::nullopt;
        end -= data[size - 1];
    }
    if (offset > end)
        return std::nullopt;
    packet.payload = data + offset;
    packet.size = end - offset;
    return packet;
}

// Collects the packets of one stream into access units, each ended by the marker bit. A unit with a
// lost packet or a broken fragment is dropped and counted as damaged.
class AccessUnitAssembler {
public:
    enum class Codec { H264, MPEG4, JPEG };

    explicit AccessUnitAssembler(Codec codec) : m_codec(codec) {}

    void add(RtpPacket const& packet)
    {
        if (m_expected && packet.sequence != *m_expected)
            m_broken = true;
        m_expected = static_cast<std::uint16_t>(packet.sequence + 1);
        switch (m_codec) {
        case Codec::H264:
            addH264(packet);
            break;
        case Codec::MPEG4:
            append(packet.payload, packet.size);
            break;
        case Codec::JPEG:
            addJpeg(packet);
            break;
        }
        if (packet.marker)
            finishUnit();
    }

    int units = 0;           // whole units received
    int keyUnits = 0;        // of them: IDR pictures, I-VOPs, JPEG pictures
    int damagedUnits = 0;    // dropped for a loss or a broken fragment
    int fragmentedNals = 0;  // H.264 NAL units rebuilt from FU-A fragments
    int jpegWidth = 0;       // pixels, of the last JPEG picture
    int jpegHeight = 0;
    std::vector<std::uint8_t> lastUnit; // H.264 in Annex B form, MPEG-4 as sent, JPEG scan data

private:
    void append(std::uint8_t const* data, std::size_t size) { m_unit.insert(m_unit.end(), data, data + size); }

    void appendNal(std::uint8_t const* data, std::size_t size)
    {
        static constexpr std::uint8_t startCode[] = {0, 0, 0, 1};
        append(startCode, sizeof startCode);
        append(data, size);
    }

    void addH264(RtpPacket const& packet)
    {
        if (packet.size < 1) {
            m_broken = true;
            return;
        }
        int const type = packet.payload[0] & 0x1f;
        if (type >= 1 && type <= 23) {
            appendNal(packet.payload, packet.size);
        } else if (type == 24) {
            std::size_t at = 1;
            while (at + 2 <= packet.size) {
                std::size_t const length = (std::size_t(packet.payload[at]) << 8) | packet.payload[at + 1];
                at += 2;
                if (length == 0 || at + length > packet.size) {
                    m_broken = true;
                    return;
                }
                appendNal(packet.payload + at, length);
                at += length;
            }
        } else if (type == 28 && packet.size >= 2) {
            bool const start = (packet.payload[1] & 0x80) != 0;
            bool const end = (packet.payload[1] & 0x40) != 0;
            if (start) {
                std::uint8_t const header = (packet.payload[0] & 0xe0) | (packet.payload[1] & 0x1f);
                appendNal(&header, 1);
                m_inFragment = true;
            } else if (!m_inFragment) {
                m_broken = true;
                return;
            }
            append(packet.payload + 2, packet.size - 2);
            if (end) {
                m_inFragment = false;
                ++fragmentedNals;
            }
        } else {
            m_broken = true;
        }
    }

    void addJpeg(RtpPacket const& packet)
    {
        if (packet.size < 8) {
            m_broken = true;
            return;
        }
        std::uint8_t const* p = packet.payload;
        std::size_t const offset = (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
        int const type = p[4];
        int const quality = p[5];
        jpegWidth = p[6] * 8;
        jpegHeight = p[7] * 8;
        std::size_t at = 8;
        if (type >= 64 && type <= 127)
            at += 4; // restart marker header
        if (quality >= 128 && offset == 0) {
            if (at + 4 > packet.size) {
                m_broken = true;
                return;
            }
            at += 4 + ((std::size_t(p[at + 2]) << 8) | p[at + 3]); // quantisation tables
        }
        if (at > packet.size || offset != m_unit.size()) {
            m_broken = true;
            return;
        }
        append(p + at, packet.size - at);
    }

    bool isKey() const
    {
        switch (m_codec) {
        case Codec::H264:
            for (std::size_t i = 0; i + 4 < m_unit.size(); ++i)
                if (m_unit[i] == 0 && m_unit[i + 1] == 0 && m_unit[i + 2] == 1 && (m_unit[i + 3] & 0x1f) == 5)
                    return true;
            return false;
        case Codec::MPEG4:
            // A VOP start code followed by coding type 0: an intra VOP.
            for (std::size_t i = 0; i + 4 < m_unit.size(); ++i)
                if (m_unit[i] == 0 && m_unit[i + 1] == 0 && m_unit[i + 2] == 1 && m_unit[i + 3] == 0xb6)
                    return (m_unit[i + 4] >> 6) == 0;
            return false;
        case Codec::JPEG:
            return true;
        }
        return false;
    }

    void finishUnit()
    {
        if (m_broken || m_inFragment || m_unit.empty()) {
            ++damagedUnits;
        } else {
            ++units;
            keyUnits += isKey() ? 1 : 0;
            lastUnit = m_unit;
        }
        m_unit.clear();
        m_broken = false;
        m_inFragment = false;
    }

    Codec m_codec;
    std::vector<std::uint8_t> m_unit;
    std::optional<std::uint16_t> m_expected;
    bool m_broken = false;
    bool m_inFragment = false;
};

} // namespace dvr::testing
