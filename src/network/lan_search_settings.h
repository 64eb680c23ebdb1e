// The installation's key of the LAN search for recorders: the 128-bit key under which a recorder
// proves to a searcher that it belongs to the same system.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace dvr {

// The XTEA key of the search proof as four 32-bit words, first word first.
using SearchKey = std::array<std::uint32_t, 4>;

// The search key as an installation value rather than a constant: the searching and the answering
// side read it here on every query, so an installation that sets its own key before it answers or
// searches uses that key on the wire. Until something sets it, the built-in default serves, so a
// recorder works before any settings file is read. Every recorder that is to find another must use
// the same key: recorders with different keys ignore each other's answers.
//
// One process-wide instance (instance()); any thread may read and set it, under its own lock.
class LanSearchSettings {
public:
    // The built-in key.
    static constexpr SearchKey defaultSearchKey = {0x6B3A9D21u, 0xC47E05F8u, 0x1D92B6E3u, 0x8F5C2A70u};

    // The process-wide values, made on first use with the defaults.
    static LanSearchSettings& instance();

    SearchKey searchKey() const;
    void setSearchKey(SearchKey const& key);

    // Back to the built-in key.
    void restoreDefaults();

private:
    LanSearchSettings() = default;

    mutable std::mutex m_lock;
    SearchKey m_key = defaultSearchKey;
};

} // namespace dvr
