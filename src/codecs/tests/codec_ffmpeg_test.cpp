// Decoding frames made by libavcodec's own encoders, encoding and decoding our own frames, and the
// decoder's behaviour on bad input.
#include "codecs/codec_ffmpeg.h"

#include "codec_fixture.h"
#include "image/image_settings.h"
#include "objects/setting_set.h"
#include "runtime/dynamic_buffer.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using codec_test::CodecFixture;

namespace {

// Decodes every frame; the last picture that came out, and how many did.
dvrImage decodeAll(dvrCodec& decoder, std::vector<std::vector<unsigned char>> const& frames, int& pictures)
{
    dvrImage last;
    pictures = 0;
    // A frame that gives no picture is skipped and not counted, so callers decide how many
    // pictures are enough. The last picture stays when later frames give nothing.
    for (std::vector<unsigned char> const& frame : frames) {
        dvrImage picture;
        unsigned consumed = 0;
        // Every frame is given a capture time, which lets callers check that it arrives in the
        // decoded picture.
        if (decoder.decode(frame.data(), unsigned(frame.size()), picture, dvrTime(), &consumed, nullptr)) {
            ++pictures;
            last = picture;
        }
    }
    return last;
}

} // namespace

// The tests feed numbered gradient pictures through a codec and measure how far the result lies
// from the gradient of the same number. Streams come either from encodeFrames, which tests the
// decoder alone, or from the class's own encoder, which tests both directions. CHECK_CASE names
// the table row that failed and lets the loop go on, while REQUIRE ends the test where later lines
// could not run without the result.
SUITE(FfmpegCodec)
{
    // Every type whose stream can be made here decodes, in band, into pictures close to the source.
    // There is no encoder of MXPG streams, but their key pictures are plain JPEG pictures.
    TEST_FIXTURE(CodecFixture, FramesOfEveryMadeTypeDecode)
    {
        // The type picks our decoder and the encoder name picks the libavcodec encoder that makes
        // the stream. The two differ for MXPG, which is fed plain mjpeg frames.
        struct Case {
            dvrCodec::Type type;
            char const* encoder;
            char const* pixelFormat;
        } const cases[] = {
            {dvrCodec::MPEG4, "mpeg4", "yuv420p"},      {dvrCodec::MPEG2, "mpeg2video", "yuv420p"},
            {dvrCodec::MPEG1, "mpeg1video", "yuv420p"}, {dvrCodec::MJPG, "mjpeg", "yuvj420p"},
            {dvrCodec::H263, "h263", "yuv420p"},        {dvrCodec::H264, "libx264", "yuv420p"},
            {dvrCodec::VP8, "libvpx", "yuv420p"},       {dvrCodec::H264, "libx264", "yuv444p"},
            {dvrCodec::HYUV, "ffvhuff", "yuv422p"},     {dvrCodec::MXPG, "mjpeg", "yuvj420p"},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.encoder) + "/" + c.pixelFormat;
            std::vector<std::vector<unsigned char>> const frames = codec_test::encodeFrames(c.encoder, c.pixelFormat,
                                                                                            176, 144, 5);
            CHECK_CASE(name, !frames.empty());
            // A new decoder for each row, so no stream state passes from one type to the next.
            dvrCodec_ffmpeg decoder(dvrCodec::DECODER, c.type);
            CHECK_CASE(name, decoder.init(176, 144));
            int pictures = 0;
            dvrImage const last = decodeAll(decoder, frames, pictures);
            // Four of the five frames are enough, as a decoder may hold one back while it waits
            // for more input.
            CHECK_CASE(name, pictures >= 4);
            CHECK_CASE(name, last.isOk() && last.getTime().has_value());
            // Frames are numbered from 0, so number 4 is the last of five. The limit of 12 leaves
            // room for lossy compression.
            CHECK_CASE(name, codec_test::meanDifference(last, codec_test::gradient(176, 144, 4)) < 12);
        }
    }

    // Frames after the first through one decoder too: each is a whole picture of its own.
    TEST_FIXTURE(CodecFixture, OwnEncodingsDecodeBack)
    {
        // The tolerance follows the codec: 12 for the lossy ones, 3 for HYUV, whose YUV422P layout
        // keeps colour at half width, and 0 for PNG, which must return each value exactly.
        struct Case {
            dvrCodec::Type type;
            dvr::PixelFormat format;
            double tolerance;
        } const cases[] = {{dvrCodec::MPEG4, dvr::YUV420P, 12},
                           {dvrCodec::VP8, dvr::YUV420P, 12},
                           {dvrCodec::HYUV, dvr::YUV422P, 3},
                           {dvrCodec::PNG, dvr::RGB32, 0}};
        for (Case const& c : cases) {
            std::string const name = dvrCodec::getIdentifier(c.type);
            // The encoder gets no init call here: encode has to set it up from the first picture's
            // size. The decoder is initialised explicitly.
            dvrCodec_ffmpeg encoder(dvrCodec::ENCODER, c.type);
            dvrCodec_ffmpeg decoder(dvrCodec::DECODER, c.type);
            CHECK_CASE(name, decoder.init(160, 120));
            dvrImage last;
            bool sawKeyframe = false;
            for (unsigned i = 0; i < 3; ++i) {
                // encode appends to what the output holds, so a fresh buffer each round keeps one
                // frame's bytes apart from the next.
                dvrDynamicBuffer<unsigned char> output;
                bool keyframe = false;
                CHECK_CASE(name, encoder.encode(codec_test::gradient(160, 120, i), output, &keyframe));
                // One keyframe among the three frames is enough, since codecs with predicted
                // frames need not mark the later ones.
                sawKeyframe = sawKeyframe || keyframe;
                // encode may succeed without giving bytes, when the encoder keeps the frame back.
                // There is nothing to decode in that round.
                if (output.getSize() == 0)
                    continue;
                dvrImage picture;
                bool decodedKey = false;
                if (decoder.decode(output.getBuffer(), output.getSize(), picture, std::nullopt, nullptr, &decodedKey))
                    last = picture;
            }
            CHECK_CASE(name, sawKeyframe);
            CHECK_CASE(name, last.getPixelFormat() == c.format);
            // Compared with number 2, the last one encoded, so a decoder stuck on its first
            // picture is measured against the wrong gradient.
            CHECK_CASE(name, codec_test::meanDifference(last, codec_test::gradient(160, 120, 2)) <= c.tolerance);
        }
    }

    // Lossless frames give back exactly the source's values, whatever layout the frame arrives in.
    TEST_FIXTURE(CodecFixture, LosslessFramesDecodeToTheSourceValues)
    {
        // The same PNG type in three layouts: 8 bits per channel, the same with alpha, and 16 bits
        // per channel in big-endian order. The last has to come down to 8 bits without moving any
        // value.
        struct Case {
            dvrCodec::Type type;
            char const* encoder;
            char const* pixelFormat;
        } const cases[] = {
            {dvrCodec::PNG, "png", "rgb24"},
            {dvrCodec::PNG, "png", "rgba"},
            {dvrCodec::PNG, "png", "rgb48be"},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.encoder) + "/" + c.pixelFormat;
            std::vector<std::vector<unsigned char>> const frames = codec_test::encodeFrames(c.encoder, c.pixelFormat,
                                                                                            64, 48, 1);
            // frames[0] is read below, so an empty list has to end the test here.
            REQUIRE CHECK_CASE(name, !frames.empty());
            dvrCodec_ffmpeg decoder(dvrCodec::DECODER, c.type);
            // No size is given in advance: the decoder has to take 64x48 from the PNG stream
            // itself.
            CHECK_CASE(name, decoder.init(0, 0));
            dvrImage picture;
            CHECK_CASE(name, decoder.decode(frames[0].data(), unsigned(frames[0].size()), picture, std::nullopt,
                                            nullptr, nullptr));
            // A mean difference of exactly 0 leaves no room for rounding in any pixel.
            CHECK_CASE(name, codec_test::meanDifference(picture, codec_test::gradient(64, 48)) == 0);
        }
    }

    // The three header packets open the decoder when they come in band; frames before them give
    // nothing, and a stream's headers coming again start it afresh.
    TEST_FIXTURE(CodecFixture, TheoraDecodesOnceItsHeadersCame)
    {
        std::vector<unsigned char> block;
        std::vector<std::vector<unsigned char>> const frames =
            codec_test::encodeFrames("libtheora", "yuv420p", 176, 144, 5, &block);
        REQUIRE CHECK(!frames.empty());
        // The encoder's header block holds the three packets, each after its 16-bit big-endian size.
        std::vector<std::vector<unsigned char>> headers;
        // Each step reads a size and jumps over its packet. The bytes 0x00 0x2A at position 0 give
        // 0 << 8 | 42 = 42, so the packet covers bytes 2 to 43 and the next size is read at 44.
        // The loop ends when fewer than two bytes remain.
        for (std::size_t at = 0; at + 2 <= block.size();) {
            std::size_t const size = std::size_t(block[at]) << 8 | block[at + 1];
            // Checked before the iterators are formed, as a size running past the block would make
            // the range below invalid.
            REQUIRE CHECK(at + 2 + size <= block.size());
            headers.emplace_back(block.begin() + std::ptrdiff_t(at + 2), block.begin() + std::ptrdiff_t(at + 2 + size));
            at += 2 + size;
        }
        // Theora defines three header packets: identification, comment and setup. Fewer would not
        // open a decoder.
        REQUIRE CHECK_EQUAL(3u, headers.size());
        // 0x80 is the first byte of Theora's identification header, which has to come first in the
        // stream.
        CHECK_EQUAL(0x80, int(headers[0][0]));

        dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::THEORA);
        // The decoder counts as initialised before it has seen any header, although it cannot
        // decode a frame yet.
        CHECK(decoder.init(176, 144) && decoder.isInitialized());
        dvrImage picture;
        // A frame ahead of the headers must be turned down without spoiling the decoder, which is
        // used again in the rounds below.
        CHECK(!decoder.decode(frames[0].data(), unsigned(frames[0].size()), picture, std::nullopt, nullptr, nullptr));
        // The second round sends headers and frames to the same decoder again, so it must accept a
        // restart in the middle of its life.
        for (int round = 0; round < 2; ++round) {
            for (std::vector<unsigned char> const& header : headers) {
                unsigned consumed = 0;
                // A header is taken in but yields no picture, so decode returns false. Only the
                // consumed count, equal to the packet's size, tells this from a refusal.
                CHECK(!decoder.decode(header.data(), unsigned(header.size()), picture, std::nullopt, &consumed,
                                      nullptr));
                CHECK_EQUAL(unsigned(header.size()), consumed);
            }
            int pictures = 0;
            dvrImage const last = decodeAll(decoder, frames, pictures);
            // All five are expected in both rounds, so neither the first start nor the restart may
            // lose a picture.
            CHECK_EQUAL(5, pictures);
            CHECK(codec_test::meanDifference(last, codec_test::gradient(176, 144, 4)) < 12);
        }
    }

    // With direct decoding on, frames of the layouts the picture type holds are decoded into pooled
    // memory that the pictures share; pictures held stay as they were while later frames decode and
    // after the decoder is gone. Other layouts are converted.
    TEST(DirectDecodingSharesPooledMemory)
    {
        // Lives until the end of the test, so direct decoding stays on for every row.
        dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> const settings(true);
        struct Case {
            dvrCodec::Type type;
            char const* encoder;
            char const* pixelFormat;
            // Whether the pictures should lie in memory lent by the decoder. The line size tells:
            // a copied line of 160 bytes leaves 160 % 64 = 32, while 80 colour bytes kept at
            // 64-byte steps take 128 and leave 0.
            bool shared;
        } const cases[] = {
            {dvrCodec::H264, "libx264", "yuv420p", true},
            {dvrCodec::MPEG2, "mpeg2video", "yuv422p", true},
            {dvrCodec::H264, "libx264", "yuv444p", false},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.encoder) + "/" + c.pixelFormat;
            std::vector<std::vector<unsigned char>> const frames = codec_test::encodeFrames(c.encoder, c.pixelFormat,
                                                                                            160, 120, 8);
            REQUIRE CHECK_CASE(name, frames.size() == 8);
            // Declared outside the block below, so the pictures outlive the decoder that made
            // them. Holding them all also keeps the pool from reusing their memory for later
            // frames.
            std::vector<dvrImage> held;
            {
                dvrCodec_ffmpeg decoder(dvrCodec::DECODER, c.type);
                CHECK_CASE(name, decoder.init(160, 120));
                for (std::vector<unsigned char> const& frame : frames) {
                    dvrImage picture;
                    if (decoder.decode(frame.data(), unsigned(frame.size()), picture, std::nullopt, nullptr, nullptr))
                        held.push_back(picture);
                }
            }
            // Allows for one of the eight frames being held back, and makes sure held[0] exists
            // for the line size check.
            REQUIRE CHECK_CASE(name, held.size() >= 7);
            // Read only now, after all decoding is done and the decoder is gone. Picture i must
            // still match gradient i: one overwritten by a later frame would show that frame's
            // gradient.
            for (std::size_t i = 0; i < held.size(); ++i)
                CHECK_CASE(name + " picture " + std::to_string(i),
                           codec_test::meanDifference(held[i], codec_test::gradient(160, 120, unsigned(i))) < 12);
            // A copy has 32-byte lines (160 bytes here); lent memory keeps every plane's rows at 64 bytes.
            CHECK_CASE_EQUAL(name, c.shared, held[0].getLinesize(1) % 64 == 0);
        }
    }

    // The encoder converts RGB pictures itself: through a lossless codec its YUV planes are those of
    // the picture's own conversion, within a level of rounding.
    TEST_FIXTURE(CodecFixture, RgbPicturesReachTheEncoderInItsOwnColours)
    {
        // One source serves all formats, so they share the same expected planes.
        dvrImage const source = codec_test::gradient(160, 120, 7);
        dvr::PixelFormat const formats[] = {dvr::RGB24, dvr::RGB32, dvr::BGR24};
        for (dvr::PixelFormat const format : formats) {
            std::string const name = std::to_string(int(format));
            // HYUV is lossless, so a difference found below comes from the colour conversion and
            // not from compression.
            dvrCodec_ffmpeg encoder(dvrCodec::ENCODER, dvrCodec::HYUV);
            dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::HYUV);
            CHECK_CASE(name, decoder.init(160, 120));
            dvrDynamicBuffer<unsigned char> output;
            CHECK_CASE(name, encoder.encode(source.convert(format), output, nullptr));
            dvrImage picture;
            REQUIRE CHECK_CASE(name, decoder.decode(output.getBuffer(), output.getSize(), picture, std::nullopt, nullptr,
                                                    nullptr));
            // Converted from the source directly, so the encoder's conversion is measured against
            // the picture type's own.
            dvrImage const expected = source.convert(dvr::YUV422P);
            // The loops below walk both pictures with the plane sizes of YUV422P, so any other
            // layout has to stop the test first.
            REQUIRE CHECK_CASE_EQUAL(name, dvr::YUV422P, picture.getPixelFormat());
            // The largest difference is kept, not the mean, as a mean over the plane would hide a
            // few wrong values.
            int largest = 0;
            for (unsigned plane = 0; plane < 3; ++plane)
                for (int row = 0; row < expected.getPlaneHeight(plane); ++row)
                    for (int i = 0; i < dvr::getLineSize(dvr::YUV422P, 160, plane); ++i)
                        largest = std::max(largest, std::abs(int(picture.getPlane(plane)[row * picture.getLinesize(plane) + i]) -
                                                             int(expected.getPlane(plane)[row * expected.getLinesize(plane) + i])));
            CHECK_CASE(name, largest <= 1);
        }
    }

    TEST_FIXTURE(CodecFixture, EncoderFollowsThePictureSize)
    {
        dvrCodec_ffmpeg encoder(dvrCodec::ENCODER, dvrCodec::MPEG4);
        // Initialised for 640x480 on purpose, while the picture encoded below is 320x240: the
        // encoder has to set itself up again for the size it is given.
        CHECK(encoder.init(640, 480));
        dvrDynamicBuffer<unsigned char> output;
        // Four bytes stand in the output beforehand, to show that encode appends to them and
        // leaves them unchanged.
        output.append(reinterpret_cast<unsigned char const*>("head"), 4);
        CHECK(encoder.encode(codec_test::gradient(320, 240), output, nullptr));
        CHECK(output.getSize() > 4);
        CHECK_EQUAL(0, std::memcmp(output.getBuffer(), "head", 4));
        dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::MPEG4);
        CHECK(decoder.init(0, 0));
        dvrImage picture;
        // Decoding starts after the four bytes of the head, where the encoded frame begins.
        CHECK(decoder.decode(output.getBuffer() + 4, output.getSize() - 4, picture, std::nullopt, nullptr, nullptr));
        // The decoder was given no size, so 320 can only come from the stream, which shows that
        // the encoder did not stay at 640.
        CHECK_EQUAL(320u, picture.getWidth());
    }

    TEST_FIXTURE(CodecFixture, TypesWithoutEncoderSetUpRefuseToEncode)
    {
        dvr::testing::LogCapture log;
        // A codec made for decoding refuses to encode even after its init succeeded.
        dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::H264);
        CHECK(decoder.init(1920, 1080));
        dvrDynamicBuffer<unsigned char> output;
        CHECK(!decoder.encode(codec_test::gradient(64, 48), output, nullptr));
        dvrCodec_ffmpeg encoder(dvrCodec::ENCODER, dvrCodec::H264);
        // For H264 in the encoder role init already fails, and encode must then refuse too and not
        // try a setup of its own.
        CHECK(!encoder.init(64, 48));
        CHECK(!encoder.encode(codec_test::gradient(64, 48), output, nullptr));
        // One check after both refusals: neither may have added bytes to the output.
        CHECK_EQUAL(0u, output.getSize());
        // Asking for an encoder that is not there is no fault of the input, so it stays silent,
        // unlike the broken frames of the next test.
        CHECK(log.messages().empty());
    }

    // Broken frames and absurd sizes end in false with a log line; the decoder goes on afterwards.
    TEST_FIXTURE(CodecFixture, BadInputIsRefusedAndTheDecoderStaysUsable)
    {
        dvr::testing::LogCapture log;
        std::vector<std::vector<unsigned char>> const frames = codec_test::encodeFrames("png", "rgb24", 64, 48, 1);
        REQUIRE CHECK(!frames.empty());
        dvrCodec_ffmpeg decoder(dvrCodec::DECODER, dvrCodec::PNG);
        CHECK(decoder.init(64, 48));
        // Starts as a valid 8x8 picture, with a copy kept beside it, so that a failed decode
        // writing to its output would be noticed.
        dvrImage picture = codec_test::gradient(8, 8);
        dvrImage const before = picture;
        std::vector<unsigned char> broken = frames[0];
        // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes keep the whole
        // header and 7 bytes of what follows. The size can be read but the pixels are missing.
        broken.resize(40);
        // Starts at 99, so the 0 checked below must have been written by decode.
        unsigned consumed = 99;
        CHECK(!decoder.decode(broken.data(), unsigned(broken.size()), picture, std::nullopt, &consumed, nullptr));
        CHECK(!decoder.decode(nullptr, 0, picture, std::nullopt, &consumed, nullptr));
        CHECK_EQUAL(0u, consumed);
        // A picture header claiming 100000 x 100000 pixels.
        std::vector<unsigned char> huge = frames[0];
        // Bytes 16 to 19 of a PNG hold the width and 20 to 23 the height, highest byte first:
        // 0x000186A0 is 65536 + 134 * 256 + 160 = 100000.
        huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
        huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xA0;
        CHECK(!decoder.decode(huge.data(), unsigned(huge.size()), picture, std::nullopt, nullptr, nullptr));
        // Covers the three failed calls together: none of them may touch the caller's picture.
        CHECK(picture == before);
        CHECK(!log.messages().empty());
        bool keyframe = false;
        // The same decoder gets the intact frame, so nothing left over from the failed calls may
        // stand in its way.
        CHECK(decoder.decode(frames[0].data(), unsigned(frames[0].size()), picture, std::nullopt, &consumed,
                             &keyframe));
        CHECK_EQUAL(unsigned(frames[0].size()), consumed);
        CHECK(keyframe);
        // Here init itself refuses, before any data: a width of 100000 is too much even with a
        // height of only 100.
        CHECK(!dvrCodec_ffmpeg(dvrCodec::DECODER, dvrCodec::H264).init(100000, 100));
    }

    TEST(QualityAndBitRate)
    {
        // The last argument picks the direction: true turns a quality into a bit rate, false a bit
        // rate into a quality. Quality 50 at 640x480 gives 307200 pixels times 10, and the next
        // line leads that rate back to 50.
        CHECK_EQUAL(640 * 480 * 10, dvrCodec_ffmpeg::convertQualityBitrate(640, 480, 50, true));
        CHECK_EQUAL(50, dvrCodec_ffmpeg::convertQualityBitrate(640, 480, 640 * 480 * 10, false));
        // The highest rate tried, 8294400 * 100 = 829440000, still fits a 32-bit int.
        CHECK_EQUAL(3840 * 2160 * 100, dvrCodec_ffmpeg::convertQualityBitrate(3840, 2160, 100, true));
        // A rate far below one bit per pixel ends at quality 0 and not below it.
        CHECK_EQUAL(0, dvrCodec_ffmpeg::convertQualityBitrate(640, 480, 1, false));
        // Mapping a type to libavcodec's id and back must give the same type.
        CHECK_EQUAL(int(dvrCodec::MPEG2), dvrCodec_ffmpeg::ffmpegToDvrFormat(dvrCodec_ffmpeg::dvrToFfmpegFormat(dvrCodec::MPEG2)));
        CHECK_EQUAL(13, dvrCodec_ffmpeg::ffmpegToDvrFormat(99999));
    }
}
