// Frame headers: the stored bytes against golden files, validity, audio play time, record layout.
#include "tools/image_headers.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// A golden file: hexadecimal bytes separated by white space; lines starting with "#" are comments.
Bytes readGolden(char const* name)
{
    std::ifstream in(std::string(VORELT_TOOLS_TEST_DATA) + "/" + name);
    Bytes bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("#"))
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

Bytes bytesOf(dvrImageHeader const& header)
{
    Bytes out(dvrImageHeader::SIZE);
    header.serialize(out.data());
    return out;
}

Bytes bytesOf(dvrExtendedImageHeader const& header)
{
    Bytes out(dvrExtendedImageHeader::SIZE);
    header.serialize(out.data());
    return out;
}

std::uint32_t le32(Bytes const& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

dvrImageHeader videoHeader()
{
    dvrImageHeader header;
    header.length = 4984;
    header.width = 320;
    header.height = 240;
    header.flags = dvrImageHeader::KEY | dvrImageHeader::EXTENDED;
    std::memcpy(header.codec.data(), "MPG4", 4);
    for (std::size_t i = 0; i < header.motion.size(); ++i)
        header.motion[i] = static_cast<std::uint8_t>(i);
    header.extHeaderSize = 32;
    return header;
}

dvrExtendedImageHeader extendedHeader()
{
    dvrExtendedImageHeader header;
    header.type = 1;
    header.timestamp.tv_sec = 1403867835;
    header.timestamp.tv_usec = 324000;
    header.cam_device = 1645346817;
    header.cam_input = 1;
    for (std::size_t i = 0; i < header.pad.size(); ++i)
        header.pad[i] = static_cast<std::uint8_t>(i);
    return header;
}

// A header that isValid accepts, for the validity table to spoil one field at a time.
dvrImageHeader validHeader()
{
    dvrImageHeader header;
    header.length = 1000;
    header.flags = dvrImageHeader::EXTENDED;
    header.extHeaderSize = 32;
    std::memcpy(header.codec.data(), "MJPG", 4);
    return header;
}

SUITE(ImageHeaders)
{
    TEST(FrameHeaderMatchesGoldenBytes)
    {
        Bytes const golden = readGolden("frame_header.expected");
        REQUIRE CHECK_EQUAL(dvrImageHeader::SIZE, golden.size());
        // The golden file follows the field table: length, width, height, flags, codec, motion, size.
        CHECK_EQUAL(4984u, le32(golden, 0));
        CHECK_EQUAL(0x8001u, le32(golden, 12));
        CHECK_EQUAL(0, std::memcmp(golden.data() + 16, "MPG4", 4));
        CHECK_EQUAL(197, golden[217]);
        CHECK_EQUAL(32, golden[218] | golden[219] << 8);

        dvrImageHeader const header = videoHeader();
        CHECK(bytesOf(header) == golden);

        // Any alignment of the destination and of the source.
        std::uint8_t buffer[dvrImageHeader::SIZE + 1] = {};
        header.serialize(buffer + 1);
        CHECK(Bytes(buffer + 1, buffer + 1 + dvrImageHeader::SIZE) == golden);

        dvrImageHeader const read = dvrImageHeader::deserialize(buffer + 1);
        CHECK_EQUAL(4984u, read.length);
        CHECK_EQUAL(320u, read.width);
        CHECK_EQUAL(240u, read.height);
        CHECK_EQUAL(0x8001u, read.flags);
        CHECK(std::string(read.codec.data(), 4) == "MPG4");
        CHECK(read.motion == header.motion);
        CHECK_EQUAL(32, read.extHeaderSize);
    }

    TEST(ExtendedHeaderMatchesGoldenBytes)
    {
        Bytes const golden = readGolden("extended_header.expected");
        REQUIRE CHECK_EQUAL(dvrExtendedImageHeader::SIZE, golden.size());
        CHECK_EQUAL(1403867835u, le32(golden, 4));
        CHECK_EQUAL(1645346817u, le32(golden, 12));

        dvrExtendedImageHeader const header = extendedHeader();
        CHECK(bytesOf(header) == golden);
        std::uint8_t buffer[dvrExtendedImageHeader::SIZE + 1] = {};
        header.serialize(buffer + 1);
        CHECK(Bytes(buffer + 1, buffer + 1 + dvrExtendedImageHeader::SIZE) == golden);

        dvrExtendedImageHeader read = dvrExtendedImageHeader::deserialize(buffer + 1);
        CHECK_EQUAL(1u, read.type);
        CHECK_EQUAL(1403867835, read.timestamp.tv_sec);
        CHECK_EQUAL(324000, read.timestamp.tv_usec);
        CHECK_EQUAL(1645346817u, read.cam_device);
        CHECK_EQUAL(1u, read.cam_input);
        CHECK(read.pad == header.pad);
        CHECK_EQUAL(256, read.nextHeaderSize());

        read.setNextHeaderSize(0);
        CHECK_EQUAL(0, read.pad[0]);
        CHECK_EQUAL(0, read.pad[1]);
        CHECK_EQUAL(2, read.pad[2]);
    }

    TEST(SignedTimeFieldsKeepTheirSign)
    {
        dvrExtendedImageHeader header;
        header.timestamp.tv_sec = -2;
        header.timestamp.tv_usec = -1;
        Bytes const bytes = bytesOf(header);
        CHECK_EQUAL(0xFFFFFFFEu, le32(bytes, 4));
        dvrExtendedImageHeader const read = dvrExtendedImageHeader::deserialize(bytes.data());
        CHECK_EQUAL(-2, read.timestamp.tv_sec);
        CHECK_EQUAL(-1, read.timestamp.tv_usec);
    }

    TEST(AudioRecordMatchesGoldenBytes)
    {
        Bytes const golden = readGolden("audio_record.expected");
        dvrCameraID const source = dvrCameraID(7, 3).createIdOfType(dvr::AUDIO, 2);
        Bytes const payload = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA};

        dvrImageHeader header;
        header.length = static_cast<std::uint32_t>(payload.size());
        header.width = 8000;
        header.height = 16;
        header.flags = dvrImageHeader::AUDIO_FRAME | dvrImageHeader::EXTENDED;
        std::memcpy(header.codec.data(), "PCM6", 4);
        header.extHeaderSize = 32;
        dvrExtendedImageHeader ext;
        ext.type = dvrExtendedImageHeader::TYPE_FRAME_TIME;
        ext.timestamp = {1700000000, 250000};
        ext.setCameraID(source);

        Bytes record(header.recordSize());
        header.serialize(record.data());
        ext.serialize(record.data() + dvrImageHeader::SIZE);
        std::memcpy(record.data() + dvrImageHeader::SIZE + dvrExtendedImageHeader::SIZE, payload.data(),
                    payload.size());
        CHECK(record == golden);

        auto const readHeader = dvrImageHeader::tryDeserialize(golden);
        REQUIRE CHECK(readHeader);
        CHECK(readHeader->isValid());
        CHECK_EQUAL(payload.size() + 252, readHeader->recordSize());
        auto const readExt = dvrExtendedImageHeader::tryDeserialize(std::span(golden).subspan(dvrImageHeader::SIZE));
        REQUIRE CHECK(readExt);
        CHECK(readExt->getCameraID() == source);
        CHECK(readExt->getCameraID().getType() == dvr::AUDIO);
    }

    TEST(RecordsFollowOneAnotherWithContiguousPayload)
    {
        // A picture larger than the writer's 8192-byte queue blocks still lies in one piece behind its
        // headers, and the next record starts right after it.
        Bytes page;
        std::uint32_t const lengths[] = {20000, 1};
        for (std::uint32_t length : lengths) {
            dvrImageHeader header = validHeader();
            header.length = length;
            header.flags |= dvrImageHeader::NEXT_FRAME_FOLLOWS;
            std::size_t const start = page.size();
            page.resize(start + header.recordSize());
            header.serialize(page.data() + start);
            dvrExtendedImageHeader ext;
            ext.type = 1;
            ext.serialize(page.data() + start + dvrImageHeader::SIZE);
            for (std::uint32_t i = 0; i < length; ++i)
                page[start + 252 + i] = static_cast<std::uint8_t>(i * 7);
        }
        CHECK_EQUAL(20000u + 252 + 1 + 252, page.size());

        std::size_t at = 0;
        for (std::uint32_t length : lengths) {
            auto const header = dvrImageHeader::tryDeserialize(std::span(page).subspan(at));
            REQUIRE CHECK(header);
            CHECK_EQUAL(length, header->length);
            CHECK(header->isValid());
            bool contiguous = true;
            for (std::uint32_t i = 0; i < length; ++i)
                contiguous = contiguous && page[at + 252 + i] == static_cast<std::uint8_t>(i * 7);
            CHECK(contiguous);
            at += header->recordSize();
        }
        CHECK_EQUAL(page.size(), at);

        // Without EXTENDED no extended header is counted.
        dvrImageHeader bare = validHeader();
        bare.flags = 0;
        CHECK_EQUAL(220u + 1000, bare.recordSize());
    }

    TEST(Validity)
    {
        struct Case {
            char const* name;
            void (*spoil)(dvrImageHeader&);
            bool valid;
        };
        Case const cases[] = {
            {"as made", [](dvrImageHeader&) {}, true},
            {"length 0", [](dvrImageHeader& h) { h.length = 0; }, false},
            {"length 1", [](dvrImageHeader& h) { h.length = 1; }, true},
            {"length 10485759", [](dvrImageHeader& h) { h.length = 10485759; }, true},
            {"length 10485760", [](dvrImageHeader& h) { h.length = 10485760; }, false},
            {"length all ones", [](dvrImageHeader& h) { h.length = 0xFFFFFFFF; }, false},
            {"EXTENDED clear", [](dvrImageHeader& h) { h.flags = dvrImageHeader::KEY; }, false},
            {"extHeaderSize 31", [](dvrImageHeader& h) { h.extHeaderSize = 31; }, false},
            {"extHeaderSize 33", [](dvrImageHeader& h) { h.extHeaderSize = 33; }, false},
            {"extHeaderSize 0", [](dvrImageHeader& h) { h.extHeaderSize = 0; }, false},
            {"audio codec", [](dvrImageHeader& h) { std::memcpy(h.codec.data(), "ALAW", 4); }, true},
            {"unknown codec", [](dvrImageHeader& h) { std::memcpy(h.codec.data(), "\x01?z\xFF", 4); }, true},
            {"huge width and height", [](dvrImageHeader& h) { h.width = h.height = 0xFFFFFFFF; }, true},
            {"undefined flag bits", [](dvrImageHeader& h) { h.flags = 0xFFFFFFFF; }, true},
        };
        for (auto const& c : cases) {
            dvrImageHeader header = validHeader();
            c.spoil(header);
            CHECK_CASE_EQUAL(c.name, c.valid, header.isValid());
            // Validity is a property of the stored bytes, so it survives the round trip.
            CHECK_CASE_EQUAL(c.name, c.valid, dvrImageHeader::deserialize(bytesOf(header).data()).isValid());
        }
    }

    TEST(TruncatedBuffersGiveNoHeader)
    {
        Bytes const frame = readGolden("frame_header.expected");
        Bytes const ext = readGolden("extended_header.expected");
        std::span<std::uint8_t const> const frameBytes(frame);
        std::span<std::uint8_t const> const extBytes(ext);
        CHECK(!dvrImageHeader::tryDeserialize({}));
        CHECK(!dvrImageHeader::tryDeserialize(frameBytes.first(219)));
        CHECK(dvrImageHeader::tryDeserialize(frameBytes));
        CHECK(!dvrExtendedImageHeader::tryDeserialize({}));
        CHECK(!dvrExtendedImageHeader::tryDeserialize(extBytes.first(31)));
        CHECK(dvrExtendedImageHeader::tryDeserialize(extBytes));
    }

    TEST(AudioBitDepthAndPlayTime)
    {
        struct Case {
            char const* name;
            std::uint32_t length;
            std::uint32_t width;
            std::uint32_t height;
            std::int32_t bitDepth;
            boost::optional<std::int64_t> playTimeMs;
        };
        Case const cases[] = {
            {"16-bit, one second", 16000, 8000, 16, 16, 1000},
            {"height 0 is 8-bit", 8000, 8000, 0, 8, 1000},
            {"rounded down", 799, 8000, 0, 8, 99},
            {"longest length", 0xFFFFFFFF, 1, 1, 1, std::int64_t{0xFFFFFFFF} * 8000},
            {"largest rate and depth", 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0},
            {"sample rate 0", 16000, 0, 16, 16, boost::none},
            {"bit depth beyond 31 bits", 16000, 8000, 0x80000000, std::int32_t(0x80000000), boost::none},
        };
        for (auto const& c : cases) {
            dvrImageHeader header = validHeader();
            header.length = c.length;
            header.width = c.width;
            header.height = c.height;
            CHECK_CASE_EQUAL(c.name, c.bitDepth, header.getAudioBitDepth());
            CHECK_CASE(c.name, header.getAudioPlayTimeMs() == c.playTimeMs);
        }
    }
}

} // namespace
