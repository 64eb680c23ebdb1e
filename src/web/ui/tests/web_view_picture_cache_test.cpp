// The view image pages' shared compressions: one per picture, size and quality, bounded.
#include "web/ui/web_view_picture_cache.h"

#include <UnitTest++/UnitTest++.h>

#include <string>

namespace {

using Cache = dvr::WebViewPictureCache;

// A compression that counts its runs and gives the text it was made with.
struct Compressor {
    std::string bytes = "jpeg";
    int runs = 0;
    std::string operator()()
    {
        ++runs;
        return bytes;
    }
};

} // namespace

SUITE(WebViewPictureCache)
{
    TEST(EachPictureSizeAndQualityIsCompressedOnceForEveryPage)
    {
        Cache cache;
        Compressor compress;
        auto const run = [&compress] { return compress(); };
        Cache::Key const key{7, 320, 240, 50};
        Cache::Jpeg const first = cache.find(key, run);
        REQUIRE CHECK(first != nullptr);
        for (int page = 1; page < 20; ++page)
            CHECK(cache.find(key, run) == first);
        CHECK_EQUAL(1, compress.runs);
        // Another size, another quality or another picture is compressed on its own.
        static_cast<void>(cache.find({7, 640, 480, 50}, run));
        static_cast<void>(cache.find({7, 320, 240, 80}, run));
        static_cast<void>(cache.find({8, 320, 240, 50}, run));
        CHECK_EQUAL(4, compress.runs);
        CHECK_EQUAL(4u, cache.size());
    }

    TEST(NothingIsKeptOfAnEmptyCompressionAPictureWithoutSerialOrATooLargeOne)
    {
        Cache cache;
        Compressor compress;
        auto const run = [&compress] { return compress(); };
        compress.bytes.clear();
        CHECK(cache.find({1, 100, 100, 50}, run) == nullptr);
        compress.bytes = "jpeg";
        CHECK(cache.find({0, 100, 100, 50}, run) != nullptr);
        compress.bytes.assign(Cache::sc_largestBytes + 1, 'x');
        CHECK(cache.find({2, 100, 100, 50}, run) != nullptr);
        CHECK_EQUAL(0u, cache.size());
        // Each is compressed again when asked again.
        static_cast<void>(cache.find({2, 100, 100, 50}, run));
        CHECK_EQUAL(4, compress.runs);
    }

    TEST(TheCacheKeepsItsBoundAndLetsTheLeastRecentlyUsedGo)
    {
        Cache cache;
        Compressor compress;
        auto const run = [&compress] { return compress(); };
        for (std::uint64_t serial = 1; serial <= Cache::sc_entries; ++serial)
            static_cast<void>(cache.find({serial, 100, 100, 50}, run));
        // The first picture is used again: the second is now the least recently used.
        static_cast<void>(cache.find({1, 100, 100, 50}, run));
        static_cast<void>(cache.find({Cache::sc_entries + 1, 100, 100, 50}, run));
        CHECK_EQUAL(Cache::sc_entries, cache.size());
        int const runs = compress.runs;
        static_cast<void>(cache.find({1, 100, 100, 50}, run));
        CHECK_EQUAL(runs, compress.runs);
        static_cast<void>(cache.find({2, 100, 100, 50}, run));
        CHECK_EQUAL(runs + 1, compress.runs);
    }
}
