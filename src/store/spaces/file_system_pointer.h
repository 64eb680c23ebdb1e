// dvrFileSystemPointer: the recording store's write position over its table of recording spaces, and
// how the position moves on when a page is full or no longer exists.
#pragma once

#include <array>
#include <cstdint>

// One entry of the table of recording spaces: the space's letter (0 marks an empty entry) and its
// number of page files.
struct dvrFileSystemData {
    char letter = 0;
    std::uint32_t pages = 0;
};

// A page: the index of its recording space in the table and its number within that space.
struct dvrFSLocator {
    std::uint8_t fs = 0;
    std::uint16_t page = 0;

    bool operator==(dvrFSLocator const& other) const { return fs == other.fs && page == other.page; }
};

// The write position of the recording store: the byte offset within the current page, the current
// page, and the table of recording spaces in the order of the configured spaces (fs_count entries in
// use, at most 26). A plain value: copy it freely.
struct dvrFileSystemPointer {
    static constexpr int maxSpaces = 26;

    std::uint32_t current_pos = 0;
    dvrFSLocator current;
    std::array<dvrFileSystemData, maxSpaces> fs_data{};
    std::int32_t fs_count = 0;
};

// A copy of position whose page exists; the offset is copied unchanged. From the current space and
// page on, the first space with more pages than the page asked for is taken; each further space is
// tried from page 0, and after entry fs_count - 1 the search goes on once from entry 0, page 0. A
// valid position therefore comes back unchanged. When the first entry has no letter, or the lettered
// entries up to the first empty one have no pages at all, the space is kept and the page becomes 0;
// so it is when no entry below fs_count has pages.
dvrFileSystemPointer thisOrNextFS(dvrFileSystemPointer const& position);

// The start of the page after the current one: thisOrNextFS of the position with offset 0 and the page
// one higher (16-bit), moving on to the next space with pages and wrapping past the end of the table.
dvrFileSystemPointer nextFS(dvrFileSystemPointer const& position);
