// Tests of the classification of RTP video payloads and of the rebuilt JPEG header: kinds, NAL unit
// types, keyframes and MPEG-4 configurations, the quality tables and the header's layout.
#include "cameras/rtp_payload.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The default 96 lies in RTP's range of dynamic payload types, which names no format, so the kind
// has to come from the bytes themselves. The JPEG cases pass 26, the static number of JPEG, where
// the type decides instead.
dvrVideoPacketInfo classify(Bytes const& payload, int payloadType = 96)
{
    // An empty vector may return a null data(), so the "empty" case can reach the constructor with
    // a null pointer and length 0.
    return dvrVideoPacketInfo(payload.data(), static_cast<int>(payload.size()), payloadType);
}

// Puts the parts one after another with nothing between them, so a start code in one part directly
// follows the last byte of the part before it.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (Bytes const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

SUITE(RTPPayload)
{
    TEST(ClassificationOfH264JpegAndUnknownPayloads)
    {
        struct Case {
            char const* name;
            Bytes payload;
            int payloadType;
            dvrVideoPacketInfo::Kind kind;
            // For a fragment this is the type of the unit being carried, from the second byte, not
            // the 28 of the FU-A wrapper itself.
            int nal;
            bool keyframe;
            bool start;
            bool end;
            // Expected true for everything except slices, fragments and the SPS, so the rows of
            // unknown kind and the JPEG row expect it too.
            bool supplemental;
        };
        using K = dvrVideoPacketInfo;
        // The low five bits of the first byte are the NAL type: 0x65 gives 5, 0x41 gives 1, 0x78
        // gives 24 and 0x7c gives 28, an FU-A. In its second byte 0x80 marks the start and 0x40
        // the end, so 0x85 is the start of type 5 and 0x48 the end of type 8. A single zero byte
        // leads to no kind by itself, and JPEG needs at least two bytes even with payload type 26.
        Case const cases[] = {
            {"IDR slice", {0x65, 0x88}, 96, K::H264_SINGLE, 5, true, false, false, false},
            {"predicted slice", {0x41, 0x9a}, 96, K::H264_SINGLE, 1, false, false, false, false},
            {"FU-A start of IDR", {0x7c, 0x85}, 96, K::H264_FRAGMENT, 5, true, true, false, false},
            {"FU-A end of PPS", {0x7c, 0x48}, 96, K::H264_FRAGMENT, 8, true, false, true, false},
            {"SPS", {0x67, 0x42, 0x00, 0x1e}, 96, K::H264_SINGLE, 7, false, false, false, false},
            {"SEI", {0x06, 0x05, 0x10}, 96, K::H264_SINGLE, 6, false, false, false, true},
            {"STAP-A", {0x78, 0x00, 0x02}, 96, K::H264_STAP, 24, false, false, false, true},
            {"forbidden bit", {0x80, 0x00}, 96, K::UNKNOWN, 0, false, false, false, true},
            {"reserved type 30", {0x1e, 0x00}, 96, K::UNKNOWN, 30, false, false, false, true},
            {"zero byte not a start code", {0x00, 0x11, 0x22}, 96, K::UNKNOWN, 0, false, false, false, true},
            {"JPEG by payload type", {0x00, 0x00}, 26, K::JPEG, 0, true, false, false, true},
            {"one byte of JPEG", {0x00}, 26, K::UNKNOWN, 0, false, false, false, true},
            {"empty", {}, 96, K::UNKNOWN, 0, false, false, false, true},
        };
        for (Case const& c : cases) {
            dvrVideoPacketInfo const info = classify(c.payload, c.payloadType);
            CHECK_CASE_EQUAL(c.name, int(c.kind), int(info.kind()));
            CHECK_CASE_EQUAL(c.name, c.nal, int(info.getH264NAL()));
            CHECK_CASE_EQUAL(c.name, c.keyframe, info.isKeyFrame());
            CHECK_CASE_EQUAL(c.name, c.start, info.fragmentStart());
            CHECK_CASE_EQUAL(c.name, c.end, info.fragmentEnd());
            CHECK_CASE_EQUAL(c.name, c.supplemental, info.isH264_supplemental());
        }
    }

    TEST(Mpeg4KeyframesAndTheirConfiguration)
    {
        // The code 00 00 01 20 opens a configuration and 00 00 01 b6 a plane. The top two bits of
        // the byte after the plane's code give its coding type: 0x10 gives 0, intra, and 0x40
        // gives 1, predicted.
        Bytes const vol = {0x00, 0x00, 0x01, 0x20, 0xaa, 0xbb};
        Bytes const vop = {0x00, 0x00, 0x01, 0xb6};
        struct Case {
            char const* name;
            Bytes payload;
            bool keyframe;
            Bytes profile;
        };
        // The configuration runs up to the plane's start code, so the first row yields exactly the
        // six bytes of vol. Without a following plane there is no end and nothing is kept. In the
        // last row 6 + 1100 = 1106 bytes precede the plane: the packet is still a keyframe, but no
        // shortened configuration is reported.
        Case const cases[] = {
            {"intra plane after a configuration", joined({vol, vop, {0x10, 0x55}}), true, vol},
            {"predicted plane", joined({vop, {0x40, 0x55}}), false, {}},
            {"ends after the plane start code", joined({vop}), false, {}},
            {"configuration without end", {0x00, 0x00, 0x01, 0x20, 0xaa}, false, {}},
            {"configuration larger than kept", joined({vol, Bytes(1100, 0x11), vop, {0x00}}), true, {}},
        };
        for (Case const& c : cases) {
            dvrVideoPacketInfo const info = classify(c.payload);
            CHECK_CASE(c.name, info.isMpeg4());
            CHECK_CASE_EQUAL(c.name, c.keyframe, info.isKeyFrame());
            CHECK_CASE_EQUAL(c.name, !c.profile.empty(), info.hasProfile());
            // The 0xee filler differs from the bytes of every expected configuration, so a wrong
            // length or missing copy shows. Without a configuration the length is 0, and the
            // emptied vector equals the empty expectation.
            Bytes profile(dvrVideoPacketInfo::profileCapacity, 0xee);
            int const length = info.readProfile(profile.data(), static_cast<int>(profile.size()));
            profile.resize(static_cast<std::size_t>(length));
            CHECK_CASE(c.name, profile == c.profile);
        }
        // A buffer too small for the configuration stays untouched.
        Bytes small(3, 0xee);
        // The configuration has six bytes and the buffer three, so the call must return 0 instead
        // of copying the first half.
        CHECK_EQUAL(0, classify(joined({vol, vop, {0x10}})).readProfile(small.data(), 3));
        CHECK(small == Bytes(3, 0xee));
    }

    TEST(SeekMatchingFindsWholePatternsOnly)
    {
        Bytes const data = {1, 2, 3, 1, 2, 4};
        Bytes const pattern = {1, 2, 4};
        // The match at offset 0 breaks off at its third byte, so the search has to go on to offset
        // 3.
        CHECK(seekMatching(data.data(), 6, pattern.data(), 3) == data.data() + 3);
        // With length 5 the final 4 lies outside the data, and a pattern cut off by the end is no
        // match.
        CHECK(seekMatching(data.data(), 5, pattern.data(), 3) == nullptr);
        CHECK(seekMatching(data.data(), 2, pattern.data(), 3) == nullptr);
        CHECK(seekMatching(nullptr, 6, pattern.data(), 3) == nullptr);
        // An empty pattern finds nothing here, unlike std::search, which would return the start.
        CHECK(seekMatching(data.data(), 6, pattern.data(), 0) == nullptr);
    }

    // The tables go into DQT segments, which list them in zigzag order: entry k is the base table's
    // entry at the k-th zigzag position.
    TEST(QualityTablesScaleTheStandardTablesInZigzagOrder)
    {
        unsigned char lqt[64];
        unsigned char cqt[64];
        // Quality 50 means a scale of 200 - 2 x 50 = 100 percent, so the base values appear
        // unchanged and the check shows the zigzag order alone.
        MakeTables(50, lqt, cqt);
        Bytes const lumaStart(lqt, lqt + 6);
        CHECK(lumaStart == (Bytes{16, 11, 12, 14, 12, 10}));
        CHECK_EQUAL(99, int(lqt[63]));
        Bytes const chromaStart(cqt, cqt + 6);
        CHECK(chromaStart == (Bytes{17, 18, 18, 24, 21, 24}));

        MakeTables(0, lqt, cqt);
        // Even the smallest base value, 10, ends at the limit of 255 instead of wrapping round in
        // its byte.
        CHECK(std::all_of(lqt, lqt + 64, [](unsigned char v) { return v == 255; }));
        CHECK(std::all_of(cqt, cqt + 64, [](unsigned char v) { return v == 255; }));
        // The best quality still has scale 2, not 0: base 100 gives (2 x 100 + 50) / 100 = 2,
        // where scale 0 would leave 1 everywhere.
        MakeTables(100, lqt, cqt);
        CHECK_EQUAL(1, int(lqt[0]));  // (2 x 16 + 50) / 100 is 0, raised to 1
        CHECK_EQUAL(2, int(lqt[58])); // base 100
        CHECK(std::all_of(cqt, cqt + 64, [](unsigned char v) { return v >= 1 && v <= 2; }));
        MakeTables(25, lqt, cqt); // scale 200
        CHECK_EQUAL(32, int(lqt[0]));
    }

    TEST(JpegHeaderLayout)
    {
        unsigned char lqt[64];
        unsigned char cqt[64];
        MakeTables(50, lqt, cqt);
        struct Case {
            int type;
            unsigned short dri;
            int length;
            unsigned char sampling;
        };
        // The length is 20 bytes up to the end of APP0, 138 of quality tables, 19 of SOF, 432 of
        // Huffman tables and 14 of SOS, together 623; a restart interval adds 6. Types 64 and 65
        // sample like 0 and 1.
        Case const cases[] = {{0, 0, 623, 0x21}, {1, 0, 623, 0x22}, {65, 16, 629, 0x22}, {64, 16, 629, 0x21}};
        for (Case const& c : cases) {
            std::string const name = "type " + std::to_string(c.type);
            Bytes header(jpegHeaderMaxLength + 8, 0xee);
            int const length = MakeJpegHeaders(header.data(), c.type, 640, 480, lqt, cqt, c.dri);
            CHECK_CASE_EQUAL(name, c.length, length);
            // The eight spare bytes keep their filler, so the byte right after the reported length
            // shows whether the header was written past its end.
            CHECK_CASE_EQUAL(name, 0xee, int(header[static_cast<std::size_t>(length)]));
            CHECK_CASE(name, header[0] == 0xff && header[1] == 0xd8 && header[2] == 0xff && header[3] == 0xe0);
            // The start marker takes 2 bytes and the APP0 segment 18. The optional restart segment
            // comes next and moves everything after it by 6.
            std::size_t at = 20;
            if (c.dri != 0) {
                CHECK_CASE(name, (Bytes(header.begin() + 20, header.begin() + 26) == Bytes{0xff, 0xdd, 0, 4, 0, 16}));
                at += 6;
            }
            CHECK_CASE(name, header[at] == 0xff && header[at + 1] == 0xdb && header[at + 4] == 0);
            // The table values follow 2 bytes of marker, 2 of length and 1 of table number.
            CHECK_CASE(name, std::equal(lqt, lqt + 64, header.begin() + long(at) + 5));
            // Each segment has 5 bytes before its 64 values, so 2 x 69 = 138.
            at += 138; // two DQT segments
            Bytes const sof(header.begin() + long(at), header.begin() + long(at) + 19);
            // Height comes before width, both high byte first: 480 is 0x01 0xe0 and 640 is 0x02
            // 0x80. Only the first component's sampling varies with the type; the other two stay
            // at 0x11 and share table 1.
            CHECK_CASE(name, (sof == Bytes{0xff, 0xc0, 0, 17, 8, 0x01, 0xe0, 0x02, 0x80, 3, 1, c.sampling, 0, 2, 0x11,
                                           1, 3, 0x11, 1}));
            // Taken from the end, so the scan header must be the last thing written, with the
            // picture data to follow directly.
            Bytes const sos(header.begin() + length - 14, header.begin() + length);
            CHECK_CASE(name, (sos == Bytes{0xff, 0xda, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}));
        }
    }
}
