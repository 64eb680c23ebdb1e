// dvrVideoPacketInfo, which tells what one RTP video payload holds, and the rebuilding of the JPEG
// interchange header that RTP/JPEG leaves out of its packets.
#pragma once

#include <array>
#include <cstdint>

// What the first bytes of one RTP video payload say, given its payload type: an MPEG-4 part 2
// payload (keyframe flag and the configuration it carries), a JPEG payload (always a keyframe), an
// H.264 single NAL unit, FU-A fragment or STAP-A aggregation packet (NAL unit type, keyframe flag),
// or unknown. Reads only the given bytes; holds no pointer into them. A plain value; no threads.
class dvrVideoPacketInfo {
public:
    enum Kind : std::int32_t {
        MPEG4 = 0,
        H264_SINGLE = 1,
        H264_FRAGMENT = 2,
        H264_STAP = 3,
        JPEG = 4,
        UNKNOWN = 5,
    };
    // The largest MPEG-4 configuration kept, in bytes.
    static constexpr int profileCapacity = 1024;
    // The static payload type of JPEG.
    static constexpr int jpegPayloadType = 26;

    // Unknown, every flag false.
    dvrVideoPacketInfo() = default;
    // Classifies length bytes at payload (null only with length 0). A configuration longer than
    // profileCapacity is not kept: hasProfile stays false, as for a payload that carries none.
    dvrVideoPacketInfo(unsigned char const* payload, int length, int payloadType);

    Kind kind() const { return m_kind; }
    bool isUnknown() const { return m_kind == UNKNOWN; }
    bool isMpeg4() const { return m_kind == MPEG4; }
    bool isJpeg() const { return m_kind == JPEG; }
    bool isH264() const { return m_kind == H264_SINGLE || m_kind == H264_FRAGMENT || m_kind == H264_STAP; }
    bool isH264_single() const { return m_kind == H264_SINGLE; }
    bool isH264_fragment() const { return m_kind == H264_FRAGMENT; }
    bool isH264_stap() const { return m_kind == H264_STAP; }
    bool isH264_SPS() const { return m_nal == 7; }
    bool isH264_PPS() const { return m_nal == 8; }
    // Any NAL unit type but a slice (1-5) or a parameter set (7, 8): also 0, read from no header,
    // and 24, an aggregation packet.
    bool isH264_supplemental() const;
    bool isKeyFrame() const { return m_keyframe; }
    bool fragmentStart() const { return m_fragmentStart; }
    bool fragmentEnd() const { return m_fragmentEnd; }
    bool hasProfile() const { return m_hasProfile; }
    std::uint8_t getH264NAL() const { return m_nal; }

    // Copies the MPEG-4 configuration to dst when capacity holds it and answers its length; 0, dst
    // untouched, when it does not (or there is none).
    int readProfile(unsigned char* dst, int capacity) const;

private:
    void classifyMpeg4(unsigned char const* payload, unsigned length);
    void classifyH264(unsigned char const* payload);

    std::array<unsigned char, profileCapacity> m_profile{};
    Kind m_kind = UNKNOWN;
    bool m_keyframe = false;
    bool m_fragmentStart = false;
    bool m_fragmentEnd = false;
    bool m_hasProfile = false;
    std::int32_t m_profileLength = 0;
    std::uint8_t m_nal = 0;
};

// The first place in data where the whole pattern occurs; null when either pointer is null, either
// length is 0 or the pattern is longer than the data.
unsigned char const* seekMatching(unsigned char const* data, unsigned length, unsigned char const* pattern,
                                  unsigned patternLength);

// The two 64-byte quantisation tables of the RTP/JPEG quality factor q (1-99; 0 or less counts as
// the coarsest, 100 or more as the finest), in the zigzag order in which a DQT segment carries them.
void MakeTables(int q, unsigned char* lqt, unsigned char* cqt);
// One DQT segment for the 64-byte table as table number tableNo; answers the end (p + 69).
unsigned char* MakeQuantHeader(unsigned char* p, unsigned char const* table, int tableNo);
// One DHT segment of ncodes code-length counts and nsymbols symbols (ncodes + nsymbols at most 252);
// answers its end (p + 5 + ncodes + nsymbols).
unsigned char* MakeHuffmanHeader(unsigned char* p, unsigned char const* codelens, int ncodes,
                                 unsigned char const* symbols, int nsymbols, int tableNo, int tableClass);
// One DRI segment; answers its end (p + 6).
unsigned char* MakeDRIHeader(unsigned char* p, unsigned short dri);

// The most bytes MakeJpegHeaders writes.
constexpr int jpegHeaderMaxLength = 629;
// Writes the JPEG header for the RTP/JPEG type, the size in pixels, the two 64-byte tables and the
// restart interval (0 for none): SOI, JFIF APP0, DRI when dri is not 0, two DQT, SOF0, four DHT with
// the standard Huffman tables, SOS; no end-of-image marker. Answers the length: 623, or 629 with a
// restart interval. p must hold jpegHeaderMaxLength bytes.
int MakeJpegHeaders(unsigned char* p, int type, int width, int height, unsigned char const* lqt,
                    unsigned char const* cqt, unsigned short dri);
