// The per-thread cache of libswscale contexts.
#include "image/scale_context.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <array>
#include <climits>
#include <cstdint>

namespace dvr {

namespace {

// Keeps up to four libswscale contexts per thread and hands one out again when sizes, formats and
// flags all match. A request goes from cachedScaleContext to the thread's Cache, which returns the
// matching entry or builds a context in place of the least recently used one. A returned context
// stays valid only until its entry is replaced, so later requests with other keys can free it.
struct Key {
    unsigned sourceWidth = 0;
    unsigned sourceHeight = 0;
    PixelFormat sourceFormat = PIXFMT_NONE;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    PixelFormat targetFormat = PIXFMT_NONE;
    int flags = 0;

    bool operator==(Key const&) const = default;
};

struct Entry {
    Key key;
    SwsContext* context = nullptr;
    std::uint64_t lastUse = 0;
};

// Owned by its thread; frees its contexts when the thread ends.
class Cache {
public:
    Cache() = default;
    // A copy would free the same contexts a second time.
    Cache(Cache const&) = delete;
    Cache& operator=(Cache const&) = delete;
    ~Cache()
    {
        for (Entry& entry : m_entries)
            sws_freeContext(entry.context);
    }

    SwsContext* get(Key const& key)
    {
        // Counting before use makes the first stamp 1, so unused entries, stamped 0, are filled
        // before a live one is replaced.
        ++m_uses;
        Entry* oldest = &m_entries[0];
        for (Entry& entry : m_entries) {
            if (entry.context != nullptr && entry.key == key) {
                entry.lastUse = m_uses;
                return entry.context;
            }
            if (entry.lastUse < oldest->lastUse)
                oldest = &entry;
        }
        SwsContext* context = sws_getContext(
            static_cast<int>(key.sourceWidth), static_cast<int>(key.sourceHeight),
            static_cast<AVPixelFormat>(toFfmpegFormat(key.sourceFormat)), static_cast<int>(key.targetWidth),
            static_cast<int>(key.targetHeight), static_cast<AVPixelFormat>(toFfmpegFormat(key.targetFormat)),
            key.flags, nullptr, nullptr, nullptr);
        // Returning before the old context is freed leaves the cache unchanged on failure.
        if (context == nullptr)
            return nullptr;
        sws_freeContext(oldest->context);
        *oldest = Entry{key, context, m_uses};
        return context;
    }

private:
    std::array<Entry, 4> m_entries{};
    std::uint64_t m_uses = 0;
};

} // namespace

SwsContext* cachedScaleContext(unsigned sourceWidth, unsigned sourceHeight, PixelFormat sourceFormat,
                               unsigned targetWidth, unsigned targetHeight, PixelFormat targetFormat, int flags)
{
    // The sizes are passed to libswscale as int, so larger ones would turn negative.
    if (sourceWidth > INT_MAX || sourceHeight > INT_MAX || targetWidth > INT_MAX || targetHeight > INT_MAX)
        return nullptr;
    thread_local Cache cache;
    return cache.get(Key{sourceWidth, sourceHeight, sourceFormat, targetWidth, targetHeight, targetFormat, flags});
}

} // namespace dvr
