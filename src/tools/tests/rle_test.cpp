// Run-length coding: the pair layout, the bounds on both sides, and the stored motion-mask form.
#include "tools/rle.h"

#include "tools/base64.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Runs a coder into a destination of `destSize` bytes followed by guard bytes, all first set to
// 0xEE, and returns the result with the destination and the guard as they are afterwards.
struct Output {
    unsigned result = 0;
    std::string dest;
    bool guardIntact = true;
};

template <class Coder>
Output run(Coder coder, std::string const& src, unsigned destSize)
{
    constexpr unsigned guard = 8;
    std::vector<unsigned char> memory(destSize + guard, 0xEE);
    Output out;
    out.result = coder(memory.data(), destSize, reinterpret_cast<unsigned char const*>(src.data()),
                       static_cast<unsigned>(src.size()));
    out.dest.assign(reinterpret_cast<char const*>(memory.data()), destSize);
    for (unsigned i = destSize; i < destSize + guard; ++i)
        out.guardIntact = out.guardIntact && memory[i] == 0xEE;
    return out;
}

struct Case {
    char const* name;
    std::string src;
    unsigned destSize;
    unsigned result;
    std::string dest; // the whole destination afterwards; 0xEE marks untouched bytes
};

std::string const untouched2 = bytes({0xEE, 0xEE});
std::string const untouched4 = untouched2 + untouched2;
std::string const untouched8 = untouched4 + untouched4;

TEST(Rle_Encoding)
{
    Case const cases[] = {
        {"single byte", "A", 8, 2, bytes({1, 'A'}) + untouched2 + untouched4},
        {"one run", "AAAAAA", 8, 2, bytes({6, 'A'}) + untouched2 + untouched4},
        {"two bytes", "AB", 8, 4, bytes({1, 'A', 1, 'B'}) + untouched4},
        {"three runs", "AAAAAABBBCCCCC", 8, 6, bytes({6, 'A', 3, 'B', 5, 'C'}) + untouched2},
        {"run longer than 255", std::string(500, '\0'), 8, 4, bytes({255, 0, 245, 0}) + untouched4},
        {"run of exactly 255", std::string(255, 'x') + "y", 4, 4, bytes({255, 'x', 1, 'y'})},
        {"odd capacity, cut short", "AAABBB", 3, 2, bytes({3, 'A', 0xEE})},
        {"cut short at the capacity", "ABC", 4, 4, bytes({1, 'A', 1, 'B'})},
        {"exact fit", "AABBB", 4, 4, bytes({2, 'A', 3, 'B'})},
        {"empty source", "", 8, 0, untouched8},
        {"destination of one byte", "A", 1, 0, bytes({0xEE})},
        {"destination of no bytes", "A", 0, 0, ""},
    };
    for (Case const& c : cases) {
        Output const out = run(dvr::rleEncode, c.src, c.destSize);
        CHECK_CASE_EQUAL(c.name, c.result, out.result);
        CHECK_CASE(c.name, c.dest == out.dest);
        CHECK_CASE(c.name, out.guardIntact);
    }
}

TEST(Rle_Decoding)
{
    Case const cases[] = {
        {"one run", bytes({4, 'A'}), 8, 4, "AAAA" + untouched4},
        {"two runs", bytes({4, 'A', 3, 'B'}), 8, 7, "AAAABBB" + bytes({0xEE})},
        {"empty run skipped", bytes({0, 'A', 1, 'B'}), 8, 1, "B" + bytes({0xEE}) + untouched2 + untouched4},
        {"odd last byte ignored", bytes({2, 'A', 9}), 8, 2, "AA" + untouched2 + untouched4},
        {"empty source", "", 8, 0, untouched8},
        {"one-byte source", bytes({4}), 8, 0, untouched8},
        {"first run does not fit", bytes({4, 'A', 3, 'B'}), 2, 0, untouched2},
        {"later run does not fit", bytes({4, 'A', 3, 'B'}), 6, 4, "AAAA" + untouched2},
        {"no run after one that does not fit", bytes({4, 'A', 3, 'B', 1, 'C'}), 6, 4, "AAAA" + untouched2},
        {"run ends at the end", bytes({4, 'A'}), 4, 4, "AAAA"},
        {"empty run into no room", bytes({0, 'A'}), 0, 0, ""},
    };
    for (Case const& c : cases) {
        Output const out = run(dvr::rleDecode, c.src, c.destSize);
        CHECK_CASE_EQUAL(c.name, c.result, out.result);
        CHECK_CASE(c.name, c.dest == out.dest);
        CHECK_CASE(c.name, out.guardIntact);
    }
}

// A camera's motion mask is 44 x 36 cells packed into 198 bytes and kept in its settings as the
// base64 text of its run-length code, coded into 2048 bytes and decoded back into 198.
TEST(Rle_MotionMaskRoundTrips)
{
    constexpr unsigned maskSize = 44 * 36 / 8;
    static_assert(maskSize == 198);

    std::vector<std::string> masks;
    masks.emplace_back(maskSize, '\0');        // nothing masked
    masks.emplace_back(maskSize, '\xFF');      // everything masked
    std::string alternating(maskSize, '\x55'); // the worst case: one pair per byte
    for (unsigned i = 1; i < maskSize; i += 2)
        alternating[i] = '\xAA';
    masks.push_back(alternating);
    std::string region(maskSize, '\0'); // a block of cells, its last byte set too
    for (unsigned row = 10; row < 20; ++row)
        region[row * 44 / 8] = region[row * 44 / 8 + 1] = '\x3C';
    region[maskSize - 1] = '\x01';
    masks.push_back(region);

    for (std::size_t m = 0; m < masks.size(); ++m) {
        std::string const& mask = masks[m];
        unsigned char code[2048];
        unsigned const codeSize =
            dvr::rleEncode(code, sizeof code, reinterpret_cast<unsigned char const*>(mask.data()), maskSize);
        CHECK_CASE(m, codeSize > 0 && codeSize <= 2 * maskSize && codeSize % 2 == 0);
        std::string const setting = dvr::base64encode(code, codeSize);

        unsigned char readBack[2048];
        unsigned readSize = 0;
        CHECK_CASE(m, dvr::base64decode(setting.c_str(), readBack, sizeof readBack, &readSize));
        CHECK_CASE_EQUAL(m, codeSize, readSize);

        std::string restored(maskSize, '?');
        unsigned const restoredSize =
            dvr::rleDecode(reinterpret_cast<unsigned char*>(restored.data()), maskSize, readBack, readSize);
        CHECK_CASE_EQUAL(m, maskSize, restoredSize);
        CHECK_CASE(m, restored == mask);
    }
}

} // namespace
