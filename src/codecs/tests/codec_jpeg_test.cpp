// The libjpeg codec: round trips, tiny pictures, appending, corrupt and truncated frames.
#include "codecs/codec_jpeg.h"

#include "codecs/codec_ffmpeg.h"

#include "codec_fixture.h"
#include "runtime/dynamic_buffer.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <jpeglib.h>

using codec_test::CodecFixture;

namespace {

// A one-component JPEG of width x height whose grey value at column x is x.
std::vector<unsigned char> greyJpeg(unsigned width, unsigned height)
{
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // libjpeg allocates this buffer and replaces it as it grows, so bytes and size hold their
    // final values only after jpeg_finish_compress.
    jpeg_mem_dest(&compressor, &bytes, &size);
    compressor.image_width = width;
    compressor.image_height = height;
    compressor.input_components = 1;
    compressor.in_color_space = JCS_GRAYSCALE;
    // jpeg_set_defaults derives its settings from in_color_space, so that field is set before it;
    // the quality comes after it, since the defaults bring their own quantisation tables.
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<unsigned char> row(width);
    // Values wrap past column 255, so the grey equals the column only for widths up to 256.
    for (unsigned x = 0; x < width; ++x)
        row[x] = static_cast<unsigned char>(x);
    // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row is written
    // each time.
    while (compressor.next_scanline < height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    // Destroying the compressor leaves the memory destination's buffer to the caller, so it is
    // copied here and then released with free.
    std::vector<unsigned char> result(bytes, bytes + size);
    std::free(bytes);
    return result;
}

// The frame with the size fields of its start-of-frame header set to width x height.
std::vector<unsigned char> claimingSize(std::vector<unsigned char> frame, unsigned width, unsigned height)
{
    // The search starts behind the two-byte start-of-image marker and looks for the baseline
    // header FF C0. Two length bytes and one precision byte follow the marker, which puts the
    // height at offsets 5 and 6 and the width at 7 and 8, high byte first: 16385 is written as 40
    // 01. The loop bound keeps those offsets inside the frame, and a frame without this marker
    // comes back unchanged.
    for (std::size_t at = 2; at + 9 < frame.size(); ++at)
        if (frame[at] == 0xFF && frame[at + 1] == 0xC0) {
            frame[at + 5] = static_cast<unsigned char>(height >> 8);
            frame[at + 6] = static_cast<unsigned char>(height);
            frame[at + 7] = static_cast<unsigned char>(width >> 8);
            frame[at + 8] = static_cast<unsigned char>(width);
            break;
        }
    return frame;
}

} // namespace

// UnitTest++ builds a new CodecFixture for each test, so the installed settings last for one test
// and nothing carries over to the next.
SUITE(JpegCodec)
{
    TEST_FIXTURE(CodecFixture, PicturesOfEverySizeRoundTrip)
    {
        struct Case {
            // The sizes include pictures smaller than one 8 x 8 block and, with 333 x 17, one that
            // leaves partial blocks at both edges (333 = 41 * 8 + 5, 17 = 2 * 8 + 1).
            unsigned width;
            unsigned height;
        } const cases[] = {{1, 1}, {2, 2}, {3, 1}, {16, 16}, {320, 240}, {333, 17}};
        dvrCodec_jpeg codec(dvrCodec::ENCODER | dvrCodec::DECODER);
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.width) + "x" + std::to_string(c.height);
            dvrImage const source = codec_test::gradient(c.width, c.height);
            dvrDynamicBuffer<unsigned char> output;
            bool keyframe = false;
            CHECK_CASE(name, codec.encode(source, output, &keyframe) && keyframe);
            CHECK_CASE(name, output.getSize() > 100 && output.getSize() <= output.getCapacity());
            dvrImage picture;
            unsigned consumed = 0;
            // Reset so that the check below proves that decode sets the flag, not that encode left
            // it true.
            keyframe = false;
            CHECK_CASE(name, codec.decode(output.getBuffer(), output.getSize(), picture, dvrTime(), &consumed,
                                          &keyframe));
            CHECK_CASE(name, consumed == output.getSize() && keyframe);
            CHECK_CASE(name, picture.getPixelFormat() == dvr::RGB24 && picture.getTime().has_value());
            // Pictures of a few pixels lose their colour detail to chroma subsampling.
            CHECK_CASE(name, codec_test::meanDifference(picture, source) < (c.width >= 16 ? 8 : 80));
        }
    }

    TEST_FIXTURE(CodecFixture, EncodingAppendsAndFollowsTheQuality)
    {
        dvrCodec_jpeg codec(dvrCodec::ENCODER);
        dvrImage const source = codec_test::gradient(64, 48);
        dvrDynamicBuffer<unsigned char> output;
        CHECK(codec.encode(source, output, nullptr));
        unsigned const first = output.getSize();
        CHECK(codec.encode(source, output, nullptr));
        // The second call must add behind the first frame instead of replacing it. The same
        // picture at the same quality gives the same bytes, so the size doubles exactly.
        CHECK_EQUAL(2 * first, output.getSize());
        CHECK_EQUAL(0, std::memcmp(output.getBuffer(), output.getBuffer() + first, first));
        // FF D8 is the JPEG start marker: the appended part is a whole frame of its own.
        CHECK(output.getBuffer()[first] == 0xFF && output.getBuffer()[first + 1] == 0xD8);
        codec.setQuality(90);
        dvrDynamicBuffer<unsigned char> better;
        CHECK(codec.encode(source, better, nullptr));
        // Finer quantisation at quality 90 leaves more data than the quality the codec started
        // with, for the same picture.
        CHECK(better.getSize() > first);
    }

    TEST_FIXTURE(CodecFixture, CorruptFramesFailWithWarnings)
    {
        dvr::testing::LogCapture log;
        dvrCodec_jpeg codec(dvrCodec::ENCODER | dvrCodec::DECODER);
        dvrDynamicBuffer<unsigned char> output;
        CHECK(codec.encode(codec_test::gradient(128, 96), output, nullptr));

        dvrImage picture;
        // A good frame comes first so that picture holds real content; only then can the
        // comparison with before show that a failed decode leaves the caller's picture alone.
        CHECK(codec.decode(output.getBuffer(), output.getSize(), picture, std::nullopt, nullptr, nullptr));
        dvrImage const before = picture;
        unsigned char const garbage[] = "not a jpeg at all";
        // sizeof counts the closing zero too, so 18 bytes are passed.
        CHECK(!codec.decode(garbage, sizeof garbage, picture, std::nullopt, nullptr, nullptr));
        CHECK(picture == before);
        CHECK(log.contains("libjpeg: "));
        CHECK(log.contains("Corrupt jpeg stream. Aborting frame."));

        dvrDynamicBuffer<unsigned char> empty;
        CHECK(!codec.encode(dvrImage(), empty, nullptr));
        // A failed encode must not leave a partial frame in the buffer, since callers append to
        // it.
        CHECK_EQUAL(0u, empty.getSize());
        CHECK(log.contains("JPEG compression failed."));
    }

    TEST_FIXTURE(CodecFixture, GreyPicturesDecodeToRgb)
    {
        // Width 200 stays below 256, so each column's grey value is its own index.
        std::vector<unsigned char> const jpeg = greyJpeg(200, 30);
        dvrCodec_jpeg codec(dvrCodec::DECODER);
        dvrImage picture;
        REQUIRE CHECK(codec.decode(jpeg.data(), unsigned(jpeg.size()), picture, std::nullopt, nullptr, nullptr));
        CHECK(picture.getPixelFormat() == dvr::RGB24);
        CHECK_EQUAL(200u, picture.getWidth());
        CHECK_EQUAL(30u, picture.getHeight());
        // Row 15, column 120, at three bytes per pixel; the expected grey is therefore 120, give
        // or take 2 for the lossy coding. Equal channels show that grey was spread over RGB.
        std::uint8_t const* pixel = picture.getPlane(0) + 15 * picture.getLinesize(0) + 3 * 120;
        CHECK(std::abs(pixel[0] - 120) <= 2 && pixel[0] == pixel[1] && pixel[1] == pixel[2]);
    }

    // A frame's header cannot make a decoder take more than the limit's memory: both MJPEG decoders
    // refuse a claimed size over 16384 on either side at once, and go on decoding good frames.
    TEST_FIXTURE(CodecFixture, ClaimedSizesOverTheLimitAreRefused)
    {
        // Only the header is changed for each case; the scan data still covers just 16 x 8 pixels.
        std::vector<unsigned char> const small = greyJpeg(16, 8);
        struct Case {
            char const* name;
            unsigned width;
            unsigned height;
            bool decodes;
        } const cases[] = {
            {"at the limit", 16384, 8, true},
            {"one wider", 16385, 8, false},
            {"one taller", 8, 16385, false},
            {"20000 x 20000", 20000, 20000, false},
            {"65535 x 65535", 65535, 65535, false},
        };
        dvr::testing::LogCapture log;
        // The order matters: the loop below tells libjpeg from libavcodec by comparing with
        // elements 0 and 1.
        std::unique_ptr<dvrCodec> const decoders[] = {std::make_unique<dvrCodec_jpeg>(dvrCodec::DECODER),
                                                      std::make_unique<dvrCodec_ffmpeg>(dvrCodec::DECODER,
                                                                                        dvrCodec::MJPG)};
        for (std::unique_ptr<dvrCodec> const& decoder : decoders) {
            REQUIRE CHECK(decoder->init(16, 8));
            for (Case const& c : cases) {
                std::string const name = std::string(c.name) + (decoder.get() == decoders[0].get() ? " libjpeg"
                                                                                                    : " libavcodec");
                std::vector<unsigned char> const frame = claimingSize(small, c.width, c.height);
                dvrImage picture;
                auto const start = std::chrono::steady_clock::now();
                bool const decoded =
                    decoder->decode(frame.data(), unsigned(frame.size()), picture, std::nullopt, nullptr, nullptr);
                // libavcodec refuses the grown picture for its missing scan data; libjpeg fills it in.
                bool const libavcodec = decoder.get() == decoders[1].get();
                // Only the "at the limit" case goes unchecked for libavcodec; every refusal is
                // checked for both decoders.
                if (!c.decodes || !libavcodec)
                    CHECK_CASE_EQUAL(name, c.decodes, decoded);
                // A decoder that believed 65535 x 65535 would need about 12.9 GB for the RGB24
                // picture, so the time limit catches one that starts on such work.
                CHECK_CASE(name, std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
                // picture is new for each case, so after a refusal it must still be empty.
                if (decoded)
                    CHECK_CASE_EQUAL(name, c.width, picture.getWidth());
                else
                    CHECK_CASE(name, !picture.isOk());
                // Decoding the unchanged frame after each case shows that a refusal leaves the
                // decoder usable.
                CHECK_CASE(name, decoder->decode(small.data(), unsigned(small.size()), picture, std::nullopt,
                                                 nullptr, nullptr));
            }
        }
        // The first refusal of a decoder is logged; the ones after it within the minute are left out.
        CHECK(log.contains("JPEG picture of 16385x8 refused."));
        // In the order of the cases this is the third refusal, so its missing message shows the
        // limit on logging. Reordering the cases would change which message appears.
        CHECK(!log.contains("JPEG picture of 20000x20000 refused."));
    }
}
