// The built-in check cases of picture halving and of the motion difference: the three halving
// variants against the rounded means of a fixed plane, and the difference of pseudo-random pictures
// with and without padding at the end of their lines; with the timing runs of the same routines.
#include "selfcheck/image_speed_tests.h"

#include "image/halve_buf.h"
#include "image/motion_buffer.h"
#include "selfcheck/self_check_registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// A picture of the motion checks: 2 bytes per pixel, of which the first is compared.
struct PictureRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 0;
    std::int32_t lineSize = 0;       // bytes: 2 x (width + padding)
    unsigned char* pixels = nullptr; // height x lineSize bytes from malloc, owned until released
};

namespace {

constexpr dvr::SelfCheckGroup kMotionDetectionChecks{"tests/MotionDetectionTest", 15};
constexpr dvr::SelfCheckGroup kImageScaleChecks{"tests/ImageScaleTest", 16};

constexpr int kPictureCount = 256;

// Fills all records with pictures of width x height pixels and the given padding (pixels) at the end
// of each line, from one multiply-with-carry generator that runs on from picture to picture, so
// every picture differs. Bytes are 0 to 254. The padding is neither written nor read. A picture
// whose memory cannot be had keeps null pixels. Returns the number of records.
int makePseudoRandomPictures(std::int32_t width, std::int32_t height, std::int32_t padding, PictureRecord* img)
{
    std::int32_t z = 2;
    std::int32_t w = 1;
    auto next = [&z, &w]() {
        // The states wrap as 32-bit words; the shifts copy the sign bit.
        z = static_cast<std::int32_t>(36969u * static_cast<std::uint32_t>(z & 65535) + static_cast<std::uint32_t>(z >> 16));
        w = static_cast<std::int32_t>(18000u * static_cast<std::uint32_t>(w & 65535) + static_cast<std::uint32_t>(w >> 16));
        std::uint32_t const value = (static_cast<std::uint32_t>(z) << 16) + static_cast<std::uint32_t>(w);
        return static_cast<unsigned char>(value % 255);
    };
    for (int n = 0; n < kPictureCount; ++n) {
        PictureRecord& picture = img[n];
        picture.width = width;
        picture.height = height;
        picture.bytesPerPixel = 2;
        picture.lineSize = 2 * (width + padding);
        picture.pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(height) * picture.lineSize));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                unsigned char const first = next();
                unsigned char const second = next();
                if (picture.pixels == nullptr)
                    continue;
                unsigned char* pixel = picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.lineSize + 2 * x;
                pixel[0] = first;
                pixel[1] = second;
            }
    }
    return kPictureCount;
}

void releasePictures(PictureRecord* img)
{
    for (int n = 0; n < kPictureCount; ++n) {
        std::free(img[n].pixels);
        img[n].pixels = nullptr;
    }
}

// The motion difference of picture n against picture 0: every cell examined, differences divided by
// 32 (attenuation 50), a cell's sum stopping at 255, total divisor 1. 0 when a picture is missing.
std::int32_t calcDiffTo(int n, PictureRecord const* img)
{
    if (img[0].pixels == nullptr || img[n].pixels == nullptr)
        return 0;
    static unsigned char const noMask[dvrMotionBuffer::s_cells] = {};
    CalcDiffArguments args;
    args.bytesPerPixel = img[0].bytesPerPixel;
    args.blocksY = dvrMotionBuffer::s_height;
    args.blocksX = dvrMotionBuffer::s_width;
    args.mask = noMask;
    args.oldPixels = img[0].pixels;
    args.newPixels = img[n].pixels;
    args.lineSize = img[0].lineSize;
    args.decisens1 = 10;
    args.sens2 = 1;
    args.deciedge = 50;
    char cells[dvrMotionBuffer::s_cells] = {};
    return doCalcDiff(static_cast<unsigned>(img[0].width), static_cast<unsigned>(img[0].height), cells, &args);
}

struct Expected {
    int picture;
    std::int32_t difference;
};

constexpr Expected kExpectedDifferences[] = {
    {0, 0}, {11, 221711}, {43, 222092}, {88, 221545}, {139, 222193}, {222, 222504}, {252, 221626},
};

// The fixture of the halving cases: a 32 x 32 source plane (line size 32), the 16 x 16 rounded means
// of its 2 x 2 blocks (line size 16) and a destination plane for the routine under check.
class HalfResValidityTester {
public:
    HalfResValidityTester()
    {
        std::memcpy(m_src, sc_srcData, sizeof m_src);
        std::memcpy(m_expected, sc_expectedDstData, sizeof m_expected);
    }

protected:
    static unsigned char const sc_srcData[1024];
    static unsigned char const sc_expectedDstData[256];

    // Aligned so that the word and vector variants may run on them.
    alignas(16) unsigned char m_src[1024];
    alignas(16) unsigned char m_expected[256];
    alignas(16) unsigned char m_dst[256];
};

// Spread over the whole byte range, 0 and 255 included, with a block of four 255s.
unsigned char const HalfResValidityTester::sc_srcData[1024] = {
    199, 91, 170, 107, 97, 45, 38, 170, 188, 66, 4, 238, 0, 82, 183, 3,
    8, 95, 86, 88, 248, 118, 39, 242, 243, 5, 88, 75, 190, 62, 9, 192,
    120, 28, 106, 218, 5, 73, 194, 122, 186, 240, 130, 64, 58, 204, 100, 150,
    94, 167, 135, 111, 74, 152, 201, 106, 110, 218, 66, 79, 124, 228, 78, 189,
    210, 167, 137, 55, 255, 255, 11, 103, 36, 103, 58, 233, 198, 37, 50, 212,
    8, 50, 216, 202, 225, 153, 81, 208, 119, 55, 106, 199, 98, 70, 68, 252,
    53, 234, 3, 232, 255, 255, 245, 252, 188, 219, 93, 1, 125, 46, 13, 238,
    192, 231, 58, 134, 65, 243, 145, 230, 206, 150, 87, 236, 224, 154, 157, 23,
    0, 107, 159, 215, 51, 237, 34, 239, 231, 8, 89, 223, 140, 38, 43, 64,
    87, 220, 146, 239, 57, 103, 240, 34, 219, 78, 4, 196, 148, 20, 182, 129,
    107, 135, 162, 31, 12, 143, 107, 32, 100, 150, 238, 69, 165, 133, 156, 146,
    219, 244, 31, 114, 79, 20, 234, 59, 51, 133, 239, 194, 166, 168, 189, 95,
    227, 169, 48, 230, 211, 20, 185, 47, 162, 223, 187, 234, 187, 23, 151, 134,
    140, 45, 115, 200, 16, 87, 84, 240, 54, 46, 18, 223, 23, 71, 166, 125,
    17, 141, 97, 75, 127, 148, 62, 227, 65, 36, 230, 159, 207, 115, 181, 52,
    123, 132, 70, 177, 235, 113, 229, 155, 30, 224, 63, 97, 32, 252, 64, 197,
    143, 250, 179, 231, 25, 217, 13, 115, 158, 124, 52, 204, 213, 69, 117, 79,
    234, 95, 244, 44, 142, 205, 224, 32, 1, 123, 42, 138, 127, 248, 83, 203,
    134, 237, 216, 11, 71, 48, 88, 218, 9, 137, 250, 170, 127, 158, 92, 36,
    155, 13, 62, 37, 24, 45, 234, 32, 18, 47, 195, 251, 158, 190, 172, 143,
    76, 61, 28, 22, 185, 92, 59, 172, 250, 180, 129, 238, 54, 106, 17, 87,
    139, 197, 161, 9, 107, 251, 36, 12, 248, 116, 90, 94, 85, 196, 87, 35,
    96, 128, 52, 84, 249, 212, 106, 37, 223, 177, 96, 162, 77, 99, 6, 21,
    134, 157, 217, 239, 95, 33, 207, 12, 228, 130, 142, 230, 198, 161, 48, 247,
    67, 202, 76, 24, 200, 110, 121, 48, 41, 178, 74, 245, 203, 189, 55, 247,
    21, 74, 11, 247, 81, 170, 249, 224, 77, 140, 65, 144, 168, 156, 249, 197,
    149, 205, 198, 10, 116, 103, 186, 85, 97, 6, 67, 17, 149, 38, 179, 174,
    247, 189, 206, 208, 232, 246, 35, 34, 180, 186, 79, 100, 147, 77, 184, 139,
    192, 252, 172, 92, 167, 180, 17, 217, 236, 141, 42, 226, 40, 164, 254, 17,
    68, 108, 187, 68, 207, 225, 134, 161, 90, 124, 250, 14, 87, 237, 107, 161,
    142, 158, 3, 189, 221, 65, 162, 69, 90, 58, 226, 17, 140, 181, 130, 152,
    140, 133, 71, 36, 186, 187, 4, 214, 153, 147, 225, 92, 242, 235, 116, 174,
    255, 148, 29, 122, 189, 61, 184, 230, 35, 125, 232, 235, 76, 51, 134, 220,
    205, 222, 84, 57, 56, 174, 58, 107, 175, 78, 73, 198, 252, 152, 173, 123,
    79, 235, 241, 253, 7, 56, 66, 211, 211, 23, 46, 40, 105, 161, 168, 176,
    90, 221, 123, 99, 91, 207, 224, 91, 244, 225, 39, 228, 241, 239, 115, 229,
    55, 13, 250, 124, 77, 188, 184, 183, 2, 225, 153, 95, 247, 160, 234, 96,
    153, 63, 116, 228, 254, 218, 179, 183, 160, 71, 62, 245, 113, 246, 187, 11,
    84, 98, 43, 200, 203, 213, 2, 183, 94, 44, 27, 185, 112, 248, 204, 186,
    52, 152, 110, 173, 47, 12, 226, 138, 190, 54, 53, 162, 154, 71, 44, 129,
    100, 158, 57, 58, 255, 150, 45, 247, 2, 250, 10, 7, 144, 56, 102, 155,
    210, 248, 49, 27, 97, 7, 105, 73, 157, 145, 227, 190, 150, 180, 137, 106,
    33, 193, 237, 220, 72, 42, 107, 211, 99, 224, 240, 58, 187, 0, 211, 196,
    73, 154, 90, 60, 167, 77, 145, 233, 66, 64, 67, 100, 200, 252, 170, 242,
    132, 159, 188, 119, 113, 203, 119, 115, 170, 89, 165, 190, 188, 200, 208, 98,
    55, 151, 68, 152, 163, 172, 86, 118, 48, 107, 127, 222, 222, 105, 165, 16,
    21, 165, 191, 152, 145, 111, 255, 85, 68, 179, 0, 233, 124, 168, 64, 148,
    195, 177, 68, 199, 213, 138, 1, 140, 139, 58, 43, 43, 100, 30, 232, 173,
    207, 94, 109, 178, 69, 89, 139, 210, 54, 174, 36, 127, 33, 8, 247, 247,
    111, 250, 90, 229, 91, 227, 80, 193, 181, 107, 223, 229, 112, 94, 111, 69,
    157, 229, 4, 138, 69, 242, 143, 44, 75, 149, 221, 178, 251, 117, 200, 103,
    113, 203, 92, 127, 92, 91, 109, 150, 65, 139, 74, 183, 154, 40, 170, 232,
    224, 90, 80, 132, 108, 42, 222, 104, 100, 125, 204, 2, 6, 44, 248, 90,
    146, 203, 153, 21, 67, 131, 219, 55, 75, 211, 220, 168, 191, 60, 7, 245,
    145, 78, 143, 125, 180, 154, 225, 209, 229, 48, 234, 87, 82, 12, 115, 129,
    109, 213, 55, 7, 231, 234, 226, 193, 34, 35, 136, 81, 233, 32, 230, 36,
    173, 154, 227, 124, 171, 80, 232, 104, 96, 10, 128, 70, 187, 78, 119, 250,
    229, 148, 155, 220, 105, 83, 230, 192, 163, 214, 60, 174, 173, 226, 202, 234,
    70, 66, 250, 3, 213, 41, 16, 139, 5, 190, 8, 147, 58, 9, 139, 174,
    237, 240, 189, 70, 152, 229, 233, 169, 124, 160, 168, 64, 242, 61, 172, 151,
    113, 8, 187, 8, 216, 250, 27, 146, 0, 214, 237, 184, 82, 67, 207, 122,
    135, 161, 64, 19, 1, 247, 254, 3, 238, 47, 26, 172, 29, 181, 20, 196,
    118, 212, 61, 102, 95, 144, 143, 94, 109, 64, 118, 202, 54, 135, 236, 125,
    83, 208, 120, 240, 245, 140, 232, 77, 86, 113, 132, 158, 85, 85, 217, 163,
};

// (a + b + c + d + 2) >> 2 of each 2 x 2 block of sc_srcData.
unsigned char const HalfResValidityTester::sc_expectedDstData[256] = {
    110, 150, 55, 131, 170, 109, 86, 109, 91, 105, 148, 147, 144, 77, 151, 117,
    166, 107, 255, 153, 137, 96, 102, 128, 120, 153, 172, 166, 133, 157, 137, 125,
    87, 142, 111, 103, 122, 155, 119, 102, 193, 133, 65, 142, 120, 158, 126, 149,
    139, 113, 127, 130, 122, 203, 133, 130, 110, 141, 113, 177, 89, 100, 95, 138,
    191, 159, 90, 109, 107, 169, 142, 81, 124, 97, 104, 131, 47, 157, 181, 150,
    90, 47, 185, 94, 208, 156, 84, 33, 157, 157, 122, 67, 181, 139, 160, 104,
    156, 77, 132, 110, 81, 101, 145, 164, 133, 168, 182, 136, 146, 97, 137, 192,
    186, 114, 158, 116, 131, 128, 131, 138, 112, 91, 201, 128, 129, 145, 200, 140,
    179, 161, 78, 173, 99, 138, 98, 175, 185, 91, 132, 120, 181, 135, 221, 160,
    63, 154, 170, 138, 91, 115, 192, 180, 105, 157, 133, 182, 119, 131, 146, 93,
    121, 143, 130, 153, 144, 79, 97, 166, 171, 57, 87, 139, 108, 146, 196, 164,
    119, 163, 143, 144, 127, 147, 170, 130, 145, 122, 172, 86, 88, 109, 114, 147,
    172, 107, 117, 134, 113, 141, 102, 199, 169, 135, 125, 133, 123, 177, 100, 146,
    134, 120, 121, 190, 126, 132, 36, 146, 168, 59, 166, 173, 89, 151, 129, 130,
    116, 151, 126, 123, 75, 88, 83, 171, 214, 159, 142, 206, 165, 117, 176, 190,
    113, 90, 176, 103, 97, 185, 85, 173, 147, 111, 158, 142, 121, 122, 95, 149,
};

} // namespace

DVR_SELF_CHECK(kMotionDetectionChecks, MotionDetection_pseudoRandomInput)
{
    static PictureRecord img[kPictureCount];
    makePseudoRandomPictures(352, 288, 0, img);
    CHECK_EQUAL(704, img[0].lineSize);
    for (Expected const& expected : kExpectedDifferences)
        CHECK_EQUAL(expected.difference, calcDiffTo(expected.picture, img));
    releasePictures(img);
}

DVR_SELF_CHECK(kMotionDetectionChecks, MotionDetection_linesizePadding)
{
    static PictureRecord img[kPictureCount];
    makePseudoRandomPictures(352, 288, 10, img);
    CHECK_EQUAL(724, img[0].lineSize);
    for (Expected const& expected : kExpectedDifferences)
        CHECK_EQUAL(expected.difference, calcDiffTo(expected.picture, img));
    releasePictures(img);
}

DVR_SELF_CHECK_FIXTURE(kImageScaleChecks, HalfResValidityTester, HalveBuf_byte)
{
    halveBuf_byte(m_src, m_dst, 32, 32, 32, 16, 1, 0);
    CHECK_ARRAY_EQUAL(m_expected, m_dst, 256);
}

DVR_SELF_CHECK_FIXTURE(kImageScaleChecks, HalfResValidityTester, HalveBuf_word)
{
    halveBuf_word(m_src, m_dst, 32, 32, 32, 16);
    CHECK_ARRAY_EQUAL(m_expected, m_dst, 256);
}

DVR_SELF_CHECK_FIXTURE(kImageScaleChecks, HalfResValidityTester, HalveBuf_SSE2)
{
    halveBuf_SSE2(m_src, m_dst, 32, 32, 32, 16);
    CHECK_ARRAY_EQUAL(m_expected, m_dst, 256);
}

namespace performance {

SpeedTestdoCalcDiff::SpeedTestdoCalcDiff(std::int32_t width, std::int32_t height) : m_width(width), m_height(height)
{
}

SpeedTestdoCalcDiff::~SpeedTestdoCalcDiff()
{
    doDeinit();
}

void SpeedTestdoCalcDiff::doInit()
{
    m_img = new PictureRecord[kPictureCount];
    makePseudoRandomPictures(m_width, m_height, 0, m_img);
}

void SpeedTestdoCalcDiff::doRun()
{
    calcDiffTo(11, m_img);
    calcDiffTo(252, m_img);
}

void SpeedTestdoCalcDiff::doDeinit()
{
    if (m_img == nullptr)
        return;
    releasePictures(m_img);
    delete[] m_img;
    m_img = nullptr;
}

SpeedTestHalveBuf::SpeedTestHalveBuf(Variant variant, std::int32_t width, std::int32_t height)
    : m_variant(variant), m_width(width), m_height(height)
{
}

SpeedTestHalveBuf::~SpeedTestHalveBuf()
{
    doDeinit();
}

void SpeedTestHalveBuf::doInit()
{
    // The size of a planar 4:2:0 picture: the half-size plane written at 5/4 of the plane ends it.
    m_buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(m_width) * m_height * 3 / 2));
}

void SpeedTestHalveBuf::doRun()
{
    if (m_buffer == nullptr)
        return;
    unsigned char* const half = m_buffer + static_cast<std::size_t>(m_width) * m_height * 5 / 4;
    unsigned const width = static_cast<unsigned>(m_width);
    unsigned const height = static_cast<unsigned>(m_height);
    switch (m_variant) {
    case Variant::Byte:
        halveBuf_byte(m_buffer, half, width, height, m_width, m_width / 2, 1, 0);
        break;
    case Variant::Word:
        halveBuf_word(m_buffer, half, width, height, m_width, m_width / 2);
        break;
    case Variant::SSE2:
        halveBuf_SSE2(m_buffer, half, width, height, m_width, m_width / 2);
        break;
    }
}

void SpeedTestHalveBuf::doDeinit()
{
    std::free(m_buffer);
    m_buffer = nullptr;
}

namespace {

SpeedTestdoCalcDiff s_calcDiffRun;
Adder const s_calcDiffAdder(&s_calcDiffRun, 1000, "doCalcDiff");
SpeedTestHalveBuf_byte s_halveByteRun;
Adder const s_halveByteAdder(&s_halveByteRun, 1000, "HalveBuf_byte");
SpeedTestHalveBuf_word s_halveWordRun;
Adder const s_halveWordAdder(&s_halveWordRun, 1000, "HalveBuf_word");
SpeedTestHalveBuf_SSE2 s_halveSSE2Run;
Adder const s_halveSSE2Adder(&s_halveSSE2Run, 1000, "HalveBuf_SSE2");

} // namespace

} // namespace performance
