// The view image pages' shared JPEG compressions.
#include "web/ui/web_view_picture_cache.h"

#include <algorithm>

namespace dvr {

// Gives callers that ask for the same picture, size and quality one shared copy of its compressed
// bytes. find() looks the key up under the lock, compresses outside it on a miss, then locks and
// looks again before storing, because another thread may have stored the key meanwhile. Hits and
// inserts stamp an entry from the counter m_uses, so the smallest lastUse marks the entry to
// replace when the cache is full.
WebViewPictureCache& WebViewPictureCache::shared()
{
    static WebViewPictureCache cache;
    return cache;
}

WebViewPictureCache::Jpeg WebViewPictureCache::find(Key const& key, std::function<std::string()> const& compress)
{
    if (key.serial != 0) {
        std::lock_guard lock(m_lock);
        auto const found =
            std::find_if(m_entries.begin(), m_entries.end(), [&key](Entry const& entry) { return entry.key == key; });
        if (found != m_entries.end()) {
            found->lastUse = ++m_uses;
            return found->jpeg;
        }
    }
    std::string bytes = compress();
    // The empty answer is a null pointer, not a pointer to empty text, so callers test it before
    // reading.
    if (bytes.empty())
        return {};
    auto jpeg = std::make_shared<std::string const>(std::move(bytes));
    if (key.serial == 0 || jpeg->size() > sc_largestBytes)
        return jpeg;
    std::lock_guard lock(m_lock);
    auto const found =
        std::find_if(m_entries.begin(), m_entries.end(), [&key](Entry const& entry) { return entry.key == key; });
    if (found != m_entries.end()) {
        found->jpeg = jpeg;
        found->lastUse = ++m_uses;
        return jpeg;
    }
    if (m_entries.size() >= sc_entries) {
        auto const oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                             [](Entry const& a, Entry const& b) { return a.lastUse < b.lastUse; });
        *oldest = Entry{key, jpeg, ++m_uses};
    } else {
        m_entries.push_back(Entry{key, jpeg, ++m_uses});
    }
    return jpeg;
}

std::size_t WebViewPictureCache::size() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

void WebViewPictureCache::clear()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

} // namespace dvr
