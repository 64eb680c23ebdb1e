// dvr::WebViewPictureCache: the JPEG pictures that view image pages send, compressed once per
// picture, size and quality and shared by every page that sends the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dvr {

// Every open view image page sends each of its cameras' current pictures at its own interval; many
// pages of the same cameras at the same size would each scale and compress the same picture. The
// cache keeps the last compressions by the picture's serial (unique in the process, shared by the
// picture's copies), the size asked for and the quality, so the first page to send a new picture
// compresses it and the others send its bytes.
//
// Bounded: at most sc_entries compressions are kept, the one used least recently making room; a
// picture larger than sc_largestBytes is sent but not kept. One per process (shared()); any thread.
// The lock is held only to look up and to insert: the compression runs outside it, so two pages that
// miss the same picture at once may both compress it, and the later insert replaces the earlier.
class WebViewPictureCache {
public:
    struct Key {
        std::uint64_t serial = 0;
        int width = 0;
        int height = 0;
        int quality = 0;
        bool operator==(Key const&) const = default;
    };
    using Jpeg = std::shared_ptr<std::string const>;

    // Sixteen cameras at two sizes and two qualities, a picture each, with room for the next ones.
    static constexpr std::size_t sc_entries = 128;
    static constexpr std::size_t sc_largestBytes = 1u << 20;

    static WebViewPictureCache& shared();

    // The kept compression of key; otherwise compress() is called (without the lock) and its result
    // kept when it is not empty. Empty (and nothing kept) when compress gives nothing. A key with
    // serial 0 (a picture made without one) is never kept.
    Jpeg find(Key const& key, std::function<std::string()> const& compress);
    // The compressions kept now.
    std::size_t size() const;
    void clear();

private:
    struct Entry {
        Key key;
        Jpeg jpeg;
        std::uint64_t lastUse = 0;
    };

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries; // guarded by m_lock
    std::uint64_t m_uses = 0;     // guarded by m_lock
};

} // namespace dvr
