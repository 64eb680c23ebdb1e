// Camera identifiers: order, packing into the index number, switching between video and audio ids.
#include "tools/camera_id.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <limits>
#include <ostream>

// Lets the equality checks print an id. It stands outside the unnamed namespace because the test
// library's templates find it through the namespace of its argument type.
std::ostream& operator<<(std::ostream& out, dvrCameraID const& id)
{
    return out << "(" << id.device << ", " << id.channel << ")";
}

namespace
{

constexpr std::int32_t s_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t s_max = std::numeric_limits<std::int32_t>::max();
// The factor is a 64-bit number, so products such as s_max * s_2p32 are worked out in 64 bits and
// do not overflow.
constexpr std::int64_t s_2p32 = std::int64_t{1} << 32;

// Channel words with bit 31 set do not fit a signed 32-bit number as literals, and braces would
// refuse the narrowing. The cast keeps the bits: 0x80000000 becomes s_min, 0xFFFFFFFF becomes -1.
std::int32_t word(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits);
}

SUITE(CameraID)
{
    TEST(OrderIsLexicographicOnSignedDeviceThenChannel)
    {
        struct Case {
            char const* name;
            dvrCameraID a;
            dvrCameraID b;
            int order; // -1: a < b, 0: a == b, 1: a > b
        };
        // The comparison is signed, which matters for channel words: 0x40000100 is positive and
        // sorts after channel 0 of the device, whereas 0x80000000 is the lowest number and sorts
        // before it.
        Case const cases[] = {
            {"equal zero", {0, 0}, {0, 0}, 0},
            {"device decides", {0, 0}, {1, 0}, -1},
            {"device before channel", {0, 2}, {1, 0}, -1},
            {"channel on same device", {1, 2}, {1, 0}, 1},
            {"negative device", {0, 0}, {-1, 0}, 1},
            {"negative device, negative channel", {0, -2}, {-1, 0}, 1},
            {"negative channel", {-1, -2}, {-1, 0}, -1},
            {"audio channel above video", {4, word(0x40000100)}, {4, 0}, 1},
            {"bit 31 channel is negative", {4, word(0x80000000)}, {4, 0}, -1},
            {"extremes", {s_min, s_max}, {s_max, s_min}, -1},
        };
        for (auto const& c : cases) {
            // All six operators are checked against the one expected order, so that none of them
            // can disagree with the others.
            CHECK_CASE(c.name, (c.a < c.b) == (c.order < 0));
            CHECK_CASE(c.name, (c.a > c.b) == (c.order > 0));
            CHECK_CASE(c.name, (c.a <= c.b) == (c.order <= 0));
            CHECK_CASE(c.name, (c.a >= c.b) == (c.order >= 0));
            CHECK_CASE(c.name, (c.a == c.b) == (c.order == 0));
            CHECK_CASE(c.name, (c.a != c.b) == (c.order != 0));
            // The index sorts by the packed number: it must keep the same order.
            CHECK_CASE(c.name, (c.a.toInt64() < c.b.toInt64()) == (c.order < 0));
            CHECK_CASE(c.name, (c.a.toInt64() == c.b.toInt64()) == (c.order == 0));
        }
    }

    TEST(PackedNumberIsDeviceTimesTwoToThe32PlusSignedChannel)
    {
        struct Case {
            dvrCameraID id;
            std::int64_t packed;
        };
        // The channel is added with its sign: {5, -1} is 5 * 2^32 - 1, not 5 * 2^32 + 0xFFFFFFFF.
        // Device s_min with channel 0 is -2^31 * 2^32 = -2^63, exactly the lowest 64-bit number.
        Case const cases[] = {
            {{0, 0}, 0},
            {{5, 7}, 5 * s_2p32 + 7},
            {{5, -1}, 5 * s_2p32 - 1},
            {{-1, -1}, -s_2p32 - 1},
            {{0, s_min}, s_min},
            {{s_max, s_max}, s_max * s_2p32 + s_max},
            {{s_min, 0}, std::numeric_limits<std::int64_t>::min()},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.id, c.packed, c.id.toInt64());

        // A negative channel borrows from the upper half: the halves alone do not give the id back.
        auto const packed = static_cast<std::uint64_t>(dvrCameraID(5, -1).toInt64());
        // 5 * 2^32 - 1 is 4 * 2^32 + 0xFFFFFFFF, so the upper half reads 4 although the device is
        // 5.
        CHECK_EQUAL(4u, packed >> 32);
        CHECK_EQUAL(0xFFFFFFFFu, packed & 0xFFFFFFFFu);
    }

    TEST(UnpackingGivesBackEveryId)
    {
        // Getting an id back means taking the channel from the low half first and removing it
        // before reading the device: for {5, -1} the low half is -1, and the number plus 1 is 5 *
        // 2^32. Device s_min with a negative channel would lie below -2^63, outside 64 bits, yet
        // must come back as well; such ids are therefore tried here and not among the cases for
        // the order or the packed value.
        dvrCameraID const ids[] = {
            {0, 0},
            {5, 7},
            {5, -1},
            {-1, -1},
            {-1, 0},
            {0, -1},
            {s_min, s_min},
            {s_min, -1},
            {s_min, s_max},
            {s_max, s_min},
            {s_max, s_max},
            {s_max, -1},
            {0, s_min},
            {1863778305, word(0x40000F0F)},
            {7, word(0xC0000203)},
        };
        for (auto const& id : ids)
            CHECK_CASE_EQUAL(id, id, dvrCameraID::fromInt64(id.toInt64()));
    }

    TEST(VideoAndAudioIdsOfOneInput)
    {
        // The inputs include ids of both kinds: channel -2 is 0xFFFFFFFE and has bit 30 set, so it
        // is an audio id already, with track 255.
        dvrCameraID const ids[] = {
            {91684865, 0}, {1863778305, 0}, {1863778305, 15}, {3, word(0x8ABC0012)}, {-7, -2},
        };
        for (auto const& id : ids) {
            dvrCameraID const video = id.createIdOfType(dvr::VIDEO);
            dvrCameraID const audio = id.createIdOfType(dvr::AUDIO);
            CHECK_CASE(id, video != audio);
            CHECK_CASE(id, video.getType() == dvr::VIDEO);
            CHECK_CASE(id, audio.getType() == dvr::AUDIO);
            CHECK_CASE_EQUAL(id, id.device, video.device);
            CHECK_CASE_EQUAL(id, id.device, audio.device);
            // Changing the type gives the same id whether it starts from the original or from the
            // other type. This holds for an id that is audio already because its old track is
            // replaced, not kept.
            CHECK_CASE_EQUAL(id, audio, video.createIdOfType(dvr::AUDIO));
            CHECK_CASE_EQUAL(id, video, audio.createIdOfType(dvr::VIDEO));
            CHECK_CASE_EQUAL(id, video, dvrCameraID::fromInt64(video.toInt64()));
            CHECK_CASE_EQUAL(id, audio, dvrCameraID::fromInt64(audio.toInt64()));
        }
        // For channels of 0 or more the halves of the packed number are device and channel.
        dvrCameraID const audio = dvrCameraID(1863778305, 15).createIdOfType(dvr::AUDIO);
        auto const packed = static_cast<std::uint64_t>(audio.toInt64());
        CHECK_EQUAL(1863778305u, packed >> 32);
        CHECK_EQUAL(static_cast<std::uint32_t>(audio.channel), packed & 0xFFFFFFFFu);
    }

    TEST(ChannelWordBits)
    {
        struct Case {
            char const* name;
            std::int32_t channel;
            dvr::MediaType type;
            unsigned track;
            std::int32_t expected;
        };
        // Bit 30 marks audio, bits 8 to 15 hold the track, and the rest belongs to the input. For
        // 0x8ABC0012 with track 9, setting the flag gives 0xCABC0012 and the track adds 0x900:
        // 0xCABC0912. Going to video clears 0x4000FF00, so 0xFFFFFFFF becomes 0xBFFF00FF.
        Case const cases[] = {
            {"audio track 3 of channel 2", 2, dvr::AUDIO, 3, word(0x40000302)},
            {"video of that", word(0x40000302), dvr::VIDEO, 0, 2},
            {"audio track 255", 2, dvr::AUDIO, 255, word(0x4000FF02)},
            {"other track replaces the old one", word(0x40000302), dvr::AUDIO, 1, word(0x40000102)},
            {"input bits 16-29 and 31 kept", word(0x8ABC0012), dvr::AUDIO, 9, word(0xCABC0912)},
            {"video clears flag and track only", word(0xFFFFFFFF), dvr::VIDEO, 0, word(0xBFFF00FF)},
        };
        for (auto const& c : cases) {
            dvrCameraID const made = dvrCameraID(11, c.channel).createIdOfType(c.type, c.track);
            CHECK_CASE_EQUAL(c.name, dvrCameraID(11, c.expected), made);
        }

        // A media type that is neither video nor audio gives the id (-1, -1); the device is
        // dropped as well, with or without a track.
        CHECK_EQUAL(dvrCameraID(-1, -1), dvrCameraID(11, 2).createIdOfType(static_cast<dvr::MediaType>(2)));
        CHECK_EQUAL(dvrCameraID(-1, -1), dvrCameraID(11, 2).createIdOfType(static_cast<dvr::MediaType>(-1), 3));

        // Only bit 30 tells the media.
        CHECK(dvrCameraID(0, word(0x40000000)).getType() == dvr::AUDIO);
        // 0xBFFFFFFF has every bit set except bit 30: neither track bits nor the sign make an id
        // audio.
        CHECK(dvrCameraID(0, word(0xBFFFFFFF)).getType() == dvr::VIDEO);
    }

    TEST(TrackOutsideEightBitsCannotChangeTheInput)
    {
        // Must exist before the call, as it catches the assertion that the track number sets off.
        // Shifted as it is, 0x1FF would reach bit 16, which is part of the input; the result has
        // track 255 and still channel 2.
        dvr::testing::ExpectAsserts expect;
        dvrCameraID const made = dvrCameraID(11, 2).createIdOfType(dvr::AUDIO, 0x1FF);
        CHECK_EQUAL(1u, expect.count());
        CHECK_EQUAL(dvrCameraID(11, word(0x4000FF02)), made);
    }
}

} // namespace
