// Dynamic buffers: power-of-two growth on 16-byte boundaries, adoption, copies and moves, and
// requests too large for 32-bit sizes.
#include "runtime/dynamic_buffer.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

bool aligned(void const* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

std::string text(dvrDynamicBuffer<char> const& buffer)
{
    return std::string(buffer.getBuffer(), buffer.getSize());
}

SUITE(DynamicBuffer)
{
    TEST(CreationCopiesAndMoves)
    {
        dvrDynamicBuffer<char> const empty;
        CHECK_EQUAL(0u, empty.getCapacity());
        CHECK_EQUAL(0u, empty.getSize());
        CHECK(empty.getBuffer() == nullptr);

        dvrDynamicBuffer<char> filled(100);
        CHECK_EQUAL(128u, filled.getCapacity());
        CHECK_EQUAL(0u, filled.getSize());
        CHECK(aligned(filled.getBuffer()));

        auto* block = static_cast<char*>(std::malloc(16));
        std::memcpy(block, "Tomaatti", 9);
        dvrDynamicBuffer<char> const adopted(block, 16, 9);
        CHECK(adopted.getBuffer() == block);
        CHECK_EQUAL("Tomaatti", adopted.getBuffer());
        CHECK_EQUAL(16u, adopted.getCapacity());
        CHECK_EQUAL(9u, adopted.getSize());

        filled.append("Banaani", 8);
        CHECK_EQUAL(8u, filled.getSize());
        CHECK_EQUAL("Banaani", filled.getBuffer());

        dvrDynamicBuffer<char> copy(filled);
        CHECK_EQUAL(8u, copy.getSize());
        CHECK_EQUAL(128u, copy.getCapacity());
        CHECK_EQUAL("Banaani", copy.getBuffer());
        CHECK(copy.getBuffer() != filled.getBuffer());

        dvrDynamicBuffer<char> big(1024);
        big = copy;
        CHECK_EQUAL(8u, big.getSize());
        CHECK_EQUAL(1024u, big.getCapacity());
        CHECK_EQUAL("Banaani", big.getBuffer());
        CHECK_EQUAL("Banaani", copy.getBuffer());

        dvrDynamicBuffer<char> moved(std::move(filled));
        CHECK_EQUAL(8u, moved.getSize());
        CHECK_EQUAL("Banaani", moved.getBuffer());
        CHECK_EQUAL(0u, filled.getSize());
        CHECK(filled.getBuffer() == nullptr);
        CHECK_EQUAL(8u, copy.getSize());

        dvrDynamicBuffer<char> target(1024);
        target = std::move(copy);
        CHECK_EQUAL(8u, target.getSize());
        CHECK_EQUAL("Banaani", target.getBuffer());
        CHECK_EQUAL(0u, copy.getSize());
        CHECK_EQUAL(0u, copy.getCapacity());

        target = target; // self-assignment keeps the contents
        CHECK_EQUAL("Banaani", text(target).c_str());
    }

    TEST(CapacityIsTheNextPowerOfTwo)
    {
        struct Case {
            unsigned start;
            unsigned reserve;
            unsigned capacity;
        };
        Case const cases[] = {
            {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 4}, {0, 100, 128}, {0, 128, 128},
            {0, 129, 256}, {128, 0, 128}, {128, 100, 128}, {128, 129, 256}, {0, 1u << 20, 1u << 20},
        };
        for (auto const& c : cases) {
            std::string const name = std::to_string(c.start) + " then " + std::to_string(c.reserve);
            dvrDynamicBuffer<unsigned char> buffer(c.start);
            unsigned char const* const before = buffer.getBuffer();
            buffer.reserve(c.reserve);
            CHECK_CASE_EQUAL(name, c.capacity, buffer.getCapacity());
            CHECK_CASE(name, aligned(buffer.getBuffer()));
            if (c.reserve <= c.start)
                CHECK_CASE(name, buffer.getBuffer() == before); // nothing happened
            if (buffer.getCapacity() != 0) // the spare bytes exist (the address sanitizer checks)
                std::memset(buffer.getBuffer() + buffer.getCapacity(), 0xAB, 32);
        }
    }

    TEST(GrowthKeepsContentsUpToTheOldCapacity)
    {
        dvrDynamicBuffer<char> buffer;
        std::string expected;
        for (int i = 0; i < 300; ++i) {
            char const piece[] = {char('a' + i % 26), char('0' + i % 10), 'x'};
            buffer.append(piece, 3);
            expected.append(piece, 3);
        }
        CHECK_EQUAL(900u, buffer.getSize());
        CHECK_EQUAL(1024u, buffer.getCapacity());
        CHECK(text(buffer) == expected);

        // Bytes written into the free space survive growth and become contents with setSize.
        buffer.getBuffer()[900] = 'Z';
        buffer.reserve(5000);
        buffer.setSize(901);
        CHECK_EQUAL('Z', buffer.getBuffer()[900]);
        CHECK_EQUAL(8192u, buffer.getCapacity());
        buffer.setSize(0);
        CHECK_EQUAL(0u, buffer.getSize());
        CHECK_EQUAL(8192u, buffer.getCapacity());
    }

    TEST(AppendFromItsOwnBlock)
    {
        dvrDynamicBuffer<char> buffer(4);
        buffer.append("abcd", 4);
        buffer.append(buffer.getBuffer(), 4); // grows while the source lies in the block
        CHECK_EQUAL("abcdabcd", text(buffer));
    }

    TEST(TooLargeRequestsThrowAndEmptyTheBuffer)
    {
        // Above 2^31 no 32-bit power of two fits, and a size plus a length may not fit 32 bits.
        struct Case {
            char const* name;
            void (*request)(dvrDynamicBuffer<char>&);
        };
        Case const cases[] = {
            {"reserve 2^31 + 1", [](dvrDynamicBuffer<char>& b) { b.reserve((1u << 31) + 1); }},
            {"reserve largest", [](dvrDynamicBuffer<char>& b) { b.reserve(UINT32_MAX); }},
            {"setSize largest", [](dvrDynamicBuffer<char>& b) { b.setSize(UINT32_MAX); }},
            {"append wraps", [](dvrDynamicBuffer<char>& b) { b.append(b.getBuffer(), UINT32_MAX - 4); }},
        };
        for (auto const& c : cases) {
            dvrDynamicBuffer<char> buffer(16);
            buffer.append("0123456789", 10);
            bool threw = false;
            try {
                c.request(buffer);
            } catch (std::bad_alloc const&) {
                threw = true;
            }
            CHECK_CASE(c.name, threw);
            CHECK_CASE_EQUAL(c.name, 0u, buffer.getCapacity());
            CHECK_CASE_EQUAL(c.name, 0u, buffer.getSize());
            CHECK_CASE(c.name, buffer.getBuffer() == nullptr);
            buffer.append("ok", 2); // usable again
            CHECK_CASE_EQUAL(c.name, "ok", text(buffer));
        }
    }
}

} // namespace
