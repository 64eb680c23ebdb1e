// Tests of aligned allocation and secure zeroing.
#include "text/memory.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdint>
#include <cstring>

SUITE(Memory)
{
    TEST(AlignedMallocHonoursTheAlignment)
    {
        struct Case {
            unsigned size;
            unsigned alignment;
        } const cases[] = {{1584, 32}, {1, 16}, {4096, 4096}, {0, 64}, {100, sizeof(void*)}};
        for (Case const& c : cases) {
            void* memory = dvr::aligned_malloc(c.size, c.alignment);
            CHECK_CASE(c.alignment, reinterpret_cast<std::uintptr_t>(memory) % c.alignment == 0);
            if (c.size > 0) {
                CHECK_CASE(c.alignment, memory != nullptr);
                std::memset(memory, 0x5A, c.size); // the whole size is usable
            }
            dvr::aligned_free(memory);
        }
    }

    TEST(AlignedMallocRejectsBadAlignments)
    {
        unsigned const badAlignments[] = {0, 2, 3, 24, 33};
        for (unsigned alignment : badAlignments)
            CHECK_CASE(alignment, dvr::aligned_malloc(16, alignment) == nullptr);
        dvr::aligned_free(nullptr);
    }

    TEST(SecureZeroTouchesExactlyTheRange)
    {
        unsigned char buffer[256];
        for (int i = 0; i < 256; ++i)
            buffer[i] = static_cast<unsigned char>(i);
        dvr::secure_zero(buffer, 128);
        CHECK_EQUAL(0, buffer[127]);
        CHECK_EQUAL(-128, static_cast<signed char>(buffer[128]));
        for (int i = 129; i < 256; ++i)
            CHECK_CASE(i, buffer[i] == i);

        dvr::secure_zero(buffer + 200, 0);
        CHECK_EQUAL(200, buffer[200]);

        dvr::secure_zero(buffer, 256);
        unsigned char const zeros[256] = {};
        CHECK(std::memcmp(zeros, buffer, 256) == 0);
    }
}
