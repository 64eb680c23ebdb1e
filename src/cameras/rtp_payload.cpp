// Classification of RTP video payloads and the JPEG header that RTP/JPEG receivers rebuild.
#include "cameras/rtp_payload.h"

#include <algorithm>
#include <cstring>

namespace {

// MPEG-4 part 2 start codes: three bytes 00 00 01, then the code that names the unit. B6 opens a
// coded picture (VOP), 20 a video object layer, which carries the decoder configuration.
constexpr unsigned char vopStart[] = {0, 0, 1, 0xB6};
constexpr unsigned char volStart[] = {0, 0, 1, 0x20};
// Marks the end of the configuration: two zero bytes are how the next start code begins.
constexpr unsigned char zeroPair[] = {0, 0};

// The base quantisation tables of the JPEG standard (Annex K, tables K.1 and K.2), row by row.
constexpr unsigned char lumaQuantizer[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr unsigned char chromaQuantizer[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position k of the zigzag scan is row-by-row position zigzag[k]: a DQT segment lists its table in
// scan order.
constexpr unsigned char zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard Huffman tables (Annex K.3 to K.6): 16 code-length counts and the symbols.
constexpr unsigned char lum_dc_codelens[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr unsigned char lum_dc_symbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr unsigned char chm_dc_codelens[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr unsigned char chm_dc_symbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The 16 counts say how many codes have 1, 2, ... 16 bits, so they must add up to the length of
// the symbol array that follows: here 2+1+3+3+2+4+3+5+5+4+4+1+125 = 162. A change to one array
// needs the matching change in the other.
constexpr unsigned char lum_ac_codelens[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr unsigned char lum_ac_symbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr unsigned char chm_ac_codelens[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr unsigned char chm_ac_symbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Writes the low 16 bits high byte first, the byte order of JPEG segments, and answers the place
// after them. Higher bits are lost: 65537 would be written as 1.
unsigned char* put16(unsigned char* p, unsigned value)
{
    *p++ = static_cast<unsigned char>(value >> 8);
    *p++ = static_cast<unsigned char>(value);
    return p;
}

} // namespace

dvrVideoPacketInfo::dvrVideoPacketInfo(unsigned char const* payload, int length, int payloadType)
{
    // The payload type alone decides here and the bytes are not read, which is why this comes
    // before the null test.
    if (length > 1 && payloadType == jpegPayloadType) {
        m_kind = JPEG;
        m_keyframe = true;
    } else if (length <= 1 || payload == nullptr) {
        m_kind = UNKNOWN;
    } else if (length >= 3 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1) {
        // The payload type is not consulted for the other formats: a leading 00 00 01 means
        // MPEG-4, anything else is tried as H.264.
        classifyMpeg4(payload, static_cast<unsigned>(length));
    } else if (length >= 3 && payload[0] == 0) {
        m_kind = UNKNOWN;
    } else {
        classifyH264(payload);
    }
}

// The picture and the configuration are searched for independently, so a payload can have either,
// both or neither. The kind is MPEG4 in each case.
void dvrVideoPacketInfo::classifyMpeg4(unsigned char const* payload, unsigned length)
{
    m_kind = MPEG4;
    unsigned char const* const end = payload + length;
    // The top two bits after the start code are the picture's coding type, 0 being intra: 0x10 >>
    // 6 is 0, a keyframe, while 0x50 >> 6 is 1. Only the first picture counts, and a start code
    // that ends the payload leaves the flag false.
    if (unsigned char const* const vop = seekMatching(payload, length, vopStart, sizeof vopStart);
        vop != nullptr && vop + sizeof vopStart < end)
        m_keyframe = (vop[sizeof vopStart] >> 6) == 0;
    unsigned char const* const vol = seekMatching(payload, length, volStart, sizeof volStart);
    if (vol == nullptr)
        return;
    // The search for the end begins behind the start code, whose own two zeros would otherwise
    // match at once and give length 0.
    unsigned char const* const after = vol + sizeof volStart;
    unsigned char const* const stop =
        seekMatching(after, static_cast<unsigned>(end - after), zeroPair, sizeof zeroPair);
    // Without a zero pair the end of the configuration is not known, so nothing is kept.
    if (stop == nullptr)
        return;
    // The start code is counted in: for 00 00 01 20 AA BB 00 00 01 B6 the length is 6.
    long const profileLength = stop - vol;
    if (profileLength > profileCapacity)
        return;
    m_hasProfile = true;
    m_profileLength = static_cast<std::int32_t>(profileLength);
    std::memcpy(m_profile.data(), vol, static_cast<std::size_t>(profileLength));
}

// Reads up to payload[1], so the caller must have ruled out payloads shorter than 2 bytes. The
// first byte is the NAL unit header: a bit that must be 0, two bits of reference importance, five
// bits of type.
void dvrVideoPacketInfo::classifyH264(unsigned char const* payload)
{
    if ((payload[0] & 0x80) != 0) {
        m_kind = UNKNOWN;
        return;
    }
    // For example 0x65 gives type 5, an IDR slice, and 0x7c gives 28, an FU-A fragment.
    std::uint8_t const type = payload[0] & 0x1f;
    if (type >= 1 && type <= 23) {
        m_kind = H264_SINGLE;
        m_nal = type;
        m_keyframe = type == 5;
    } else if (type == 24) {
        m_kind = H264_STAP;
        // The units inside the aggregate are not looked at, so the keyframe flag stays false
        // whatever they are.
        m_nal = 24;
    } else if (type == 28) {
        m_kind = H264_FRAGMENT; // payloads shorter than 2 bytes never get here
        // The second byte of a fragment holds the start bit, the end bit and the type of the unit
        // that was split: 0x85 is the start of a type 5 unit, 0x45 its end.
        m_fragmentStart = (payload[1] & 0x80) != 0;
        m_fragmentEnd = (payload[1] & 0x40) != 0;
        m_nal = payload[1] & 0x1f;
        // The type is repeated in each fragment, so the flag is set on every piece of such a unit,
        // not just the first.
        m_keyframe = m_nal == 5 || m_nal == 8;
    } else {
        m_kind = UNKNOWN;
        m_nal = type;
    }
}

bool dvrVideoPacketInfo::isH264_supplemental() const
{
    // Looks at the type alone, not at the kind: an MPEG-4 or JPEG payload, whose type stays 0,
    // answers true as well.
    return !((m_nal >= 1 && m_nal <= 5) || m_nal == 7 || m_nal == 8);
}

int dvrVideoPacketInfo::readProfile(unsigned char* dst, int capacity) const
{
    if (dst == nullptr || capacity < m_profileLength || m_profileLength == 0)
        return 0;
    std::memcpy(dst, m_profile.data(), static_cast<std::size_t>(m_profileLength));
    return m_profileLength;
}

unsigned char const* seekMatching(unsigned char const* data, unsigned length, unsigned char const* pattern,
                                  unsigned patternLength)
{
    // The test for length 0 also serves classifyMpeg4, when a start code is the last thing in the
    // payload.
    if (data == nullptr || pattern == nullptr || length == 0 || patternLength == 0 || patternLength > length)
        return nullptr;
    unsigned char const* const found = std::search(data, data + length, pattern, pattern + patternLength);
    return found == data + length ? nullptr : found;
}

void MakeTables(int q, unsigned char* lqt, unsigned char* cqt)
{
    // A percentage applied to the base tables: q 25 gives 200, q 50 gives 100 (tables unchanged),
    // q 75 gives 50. The test for q <= 0 must precede the division.
    int factor = 0;
    if (q <= 0)
        factor = 5000;
    else if (q >= 100)
        factor = 2;
    else if (q < 50)
        factor = 5000 / q;
    else
        factor = 200 - q * 2;
    for (int k = 0; k < 64; ++k) {
        // Turns scan order into row order: entry 2 of the result comes from row position 8, a 12
        // in the luma table.
        int const i = zigzag[k];
        // Adding 50 rounds to the nearest. With q 75, 16 becomes 850 / 100 = 8. The clamp keeps
        // entries in one byte and above 0: with q 99, 16 gives 82 / 100 = 0 and is raised to 1.
        lqt[k] = static_cast<unsigned char>(std::clamp((lumaQuantizer[i] * factor + 50) / 100, 1, 255));
        cqt[k] = static_cast<unsigned char>(std::clamp((chromaQuantizer[i] * factor + 50) / 100, 1, 255));
    }
}

unsigned char* MakeQuantHeader(unsigned char* p, unsigned char const* table, int tableNo)
{
    *p++ = 0xff;
    *p++ = 0xdb;
    // 2 length bytes, 1 table byte and 64 entries; a segment's length leaves out its marker.
    p = put16(p, 67);
    *p++ = static_cast<unsigned char>(tableNo);
    std::memcpy(p, table, 64);
    return p + 64;
}

unsigned char* MakeHuffmanHeader(unsigned char* p, unsigned char const* codelens, int ncodes,
                                 unsigned char const* symbols, int nsymbols, int tableNo, int tableClass)
{
    *p++ = 0xff;
    *p++ = 0xc4;
    // The 3 are the two length bytes and the table byte: 31 for a DC table, 181 for an AC table.
    // The class, 0 for DC and 1 for AC, goes in the upper half of the table byte.
    p = put16(p, static_cast<unsigned>(3 + ncodes + nsymbols));
    *p++ = static_cast<unsigned char>((tableClass << 4) | tableNo);
    std::memcpy(p, codelens, static_cast<std::size_t>(ncodes));
    p += ncodes;
    std::memcpy(p, symbols, static_cast<std::size_t>(nsymbols));
    return p + nsymbols;
}

unsigned char* MakeDRIHeader(unsigned char* p, unsigned short dri)
{
    *p++ = 0xff;
    *p++ = 0xdd;
    p = put16(p, 4);
    return put16(p, dri);
}

int MakeJpegHeaders(unsigned char* p, int type, int width, int height, unsigned char const* lqt,
                    unsigned char const* cqt, unsigned short dri)
{
    unsigned char* const start = p;
    static constexpr unsigned char soiApp0[20] = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                                                  0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    std::memcpy(p, soiApp0, sizeof soiApp0);
    p += sizeof soiApp0;
    if (dri != 0)
        p = MakeDRIHeader(p, dri);
    p = MakeQuantHeader(p, lqt, 0);
    p = MakeQuantHeader(p, cqt, 1);

    *p++ = 0xff;
    *p++ = 0xc0;
    // 8 fixed bytes and 3 for each of three components. The luma sampling byte below ignores bit
    // 64 of the type, which in RTP/JPEG only signals restart markers: types 0 and 64 give 0x21
    // (4:2:2), others 0x22 (4:2:0). Luma uses quantisation table 0, both chroma components table
    // 1.
    p = put16(p, 17);
    *p++ = 8;
    // Height comes before width in this segment. The clamp stops put16 from wrapping a size beyond
    // 16 bits.
    p = put16(p, static_cast<unsigned>(std::clamp(height, 0, 0xffff)));
    p = put16(p, static_cast<unsigned>(std::clamp(width, 0, 0xffff)));
    *p++ = 3;
    *p++ = 1;
    *p++ = (type & ~64) == 0 ? 0x21 : 0x22;
    *p++ = 0;
    *p++ = 2;
    *p++ = 0x11;
    *p++ = 1;
    *p++ = 3;
    *p++ = 0x11;
    *p++ = 1;

    // Tables numbered 0 are for luma and 1 for chroma; the scan header below refers to them by
    // these numbers.
    p = MakeHuffmanHeader(p, lum_dc_codelens, 16, lum_dc_symbols, 12, 0, 0);
    p = MakeHuffmanHeader(p, lum_ac_codelens, 16, lum_ac_symbols, 162, 0, 1);
    p = MakeHuffmanHeader(p, chm_dc_codelens, 16, chm_dc_symbols, 12, 1, 0);
    p = MakeHuffmanHeader(p, chm_ac_codelens, 16, chm_ac_symbols, 162, 1, 1);

    static constexpr unsigned char sos[14] = {0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00,
                                              0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00};
    std::memcpy(p, sos, sizeof sos);
    p += sizeof sos;
    // 20 + 2 * 69 + 19 + 2 * 33 + 2 * 183 + 14 = 623, and 6 more with a DRI segment. A change to
    // any segment must be carried over to jpegHeaderMaxLength.
    return static_cast<int>(p - start);
}
