// Tests of reading another recorder's recorded-frame answers: several chunks, the grid taken out and
// cleared, and answers cut or malformed at every place, which end the walk inside the answer.
#include "cameras/recording_chunks.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// A chunk as another recorder writes it: the header line, the frame, the grid (every byte grid).
std::string chunk(std::string const& header, std::string const& frame, char grid)
{
    // The size at the end of the header must count frame and grid together, and nothing here works
    // it out: with the 198-byte grid, "abcde" needs 203 and an empty frame 198.
    return header + "\r\n" + frame + std::string(dvrRecordingChunks::MotionBytes, grid);
}

struct Seen {
    std::string codec;
    std::uint32_t width;
    std::string frame;
    // First byte of the chunk's grid, or -1 if any grid byte behind the frame was not yet zero
    // when the chunk was reported, so one comparison checks both.
    int grid;
};

std::vector<Seen> walk(std::string answer)
{
    // The walk gets a writable copy, since it zeroes the grids.
    std::vector<unsigned char> bytes(answer.begin(), answer.end());
    std::vector<Seen> seen;
    dvrRecordingChunks::forEachChunk(bytes.data(), bytes.size(), [&](dvrRecordingChunks::Chunk const& c) {
        bool cleared = true;
        for (std::size_t i = 0; i < dvrRecordingChunks::MotionBytes; ++i)
            cleared = cleared && c.frame[c.frameLength + i] == 0;
        // Frame and codec name are copied into strings, so the entries outlive the buffer, which
        // goes when this function returns.
        seen.push_back({c.codecName, c.width, std::string(reinterpret_cast<char const*>(c.frame), c.frameLength),
                        cleared ? c.motion[0] : -1});
        return true;
    });
    return seen;
}

} // namespace

SUITE(RecordingChunks)
{
    TEST(ChunksAreReadInOrderWithTheirGrids)
    {
        // Tab and newline also separate header tokens, as the second chunk shows; the third is
        // nothing but a grid, so its frame is empty.
        std::string const answer =
            chunk("MJPG 64 48 203", "abcde", 7) + chunk("H264\t320 240\n201", "xyz", 9) + chunk("MPG4 1 1 198", "", 1);
        std::vector<Seen> const seen = walk(answer);
        REQUIRE CHECK_EQUAL(3u, seen.size());
        CHECK_EQUAL("MJPG", seen[0].codec);
        CHECK_EQUAL(64u, seen[0].width);
        CHECK_EQUAL("abcde", seen[0].frame);
        CHECK_EQUAL(7, seen[0].grid);
        CHECK_EQUAL("xyz", seen[1].frame);
        CHECK_EQUAL(9, seen[1].grid);
        CHECK_EQUAL("", seen[2].frame);
    }

    // Each malformed second chunk ends the walk after the good first one.
    TEST(MalformedChunksEndTheWalk)
    {
        // 200 is 2 frame bytes plus the 198 of the grid.
        std::string const good = chunk("MJPG 64 48 200", "ab", 1);
        struct Case {
            char const* name;
            std::string second;
        } const cases[] = {
            {"size beyond the answer", chunk("MJPG 64 48 4000", "ab", 1)},
            {"size below the grid", "MJPG 64 48 10\r\n0123456789"},
            {"size not a number", chunk("MJPG 64 48 2x0", "ab", 1)},
            {"negative width", chunk("MJPG -64 48 200", "ab", 1)},
            {"number over 32 bits", chunk("MJPG 64 4294967296 200", "ab", 1)},
            {"missing token", "MJPG 64 48"},
            {"no line end", "MJPG 64 48 200"},
            {"one line end byte", "MJPG 64 48 200\r"},
            {"codec name too long", chunk("MJPGMJPGMJPGMJPGX 64 48 200", "ab", 1)},
        };
        for (Case const& test : cases) {
            // A count of 1 proves both that the good chunk was still reported and that the
            // malformed one was not.
            std::vector<Seen> const seen = walk(good + test.second);
            CHECK_CASE_EQUAL(test.name, 1u, seen.size());
        }
        CHECK_EQUAL(0u, walk("").size());
        // A line end with no tokens before it yields no chunk.
        CHECK_EQUAL(0u, walk(" \r\n").size());
    }

    TEST(AccessDeniedIsRecognised)
    {
        std::string const refusal = "access denied";
        auto denied = [](std::string const& text) {
            return dvrRecordingChunks::isAccessDenied(reinterpret_cast<unsigned char const*>(text.data()), text.size());
        };
        CHECK(denied(refusal));
        // The NUL is built by count because a "\0" literal would append nothing. Text after a NUL
        // is tolerated, while any other trailing byte, as in the next check, is not.
        CHECK(denied(refusal + std::string(1, '\0') + "x"));
        CHECK(!denied(refusal + "!"));
        CHECK(!denied("access"));
    }
}
