// Tests of the MD5 digests of blocks and texts.
#include "text/digest.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstdio>
#include <cstring>
#include <string>

SUITE(Digest)
{
    TEST(Md5OfTextsAndBlocks)
    {
        struct Case {
            char const* text;
            char const* digest;
        } const cases[] = {
            {"", "d41d8cd98f00b204e9800998ecf8427e"},
            {"a", "0cc175b9c0f1b6a831c399e269772661"},
            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57edf4a22be3c955ac49da2e2107b67a"},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.text, std::string(c.digest), dvr::MD5(c.text));

            unsigned char raw[16];
            dvr::MD5(raw, c.text, static_cast<unsigned>(std::strlen(c.text)));
            std::string hex;
            for (unsigned char byte : raw) {
                char two[3];
                std::snprintf(two, sizeof two, "%02x", byte);
                hex += two;
            }
            CHECK_CASE_EQUAL(c.text, std::string(c.digest), hex);
        }
    }

    TEST(TextEndsAtItsFirstZeroByte)
    {
        char const text[] = "abc\0def";
        CHECK_EQUAL(dvr::MD5("abc"), dvr::MD5(text));
        unsigned char raw[16];
        dvr::MD5(raw, text, sizeof text - 1); // the block form reads every byte
        unsigned char short_[16];
        dvr::MD5(short_, "abc", 3);
        CHECK(std::memcmp(raw, short_, 16) != 0);
    }
}
