// dvrFileSystemPointer: the recording store's write cursor over its table of partitions.
#pragma once
#include <array>
#include <cstdint>

// One partition of the store: a recording space's letter and its number of 512 MiB pages.
struct dvrFileSystemData {
    char letter = 0; // 0 marks an empty entry
    std::uint32_t pages = 0;
};

// A position at page granularity: partition index and page number.
struct dvrFSLocator {
    std::uint8_t fs = 0;
    std::uint16_t page = 0;
    bool operator==(dvrFSLocator const& other) const { return fs == other.fs && page == other.page; }
};

// The write cursor (byte offset in the current page, partition index, page) with the partition table
// it walks. Entries 0 to count - 1 are in use, each with a letter; page numbers are 16-bit. Equality
// compares the position only, not the table. A plain value.
struct dvrFileSystemPointer {
    static constexpr int maxPartitions = 26;
    std::uint32_t current_pos = 0;
    dvrFSLocator current;
    std::array<dvrFileSystemData, maxPartitions> partitions{};
    std::int32_t count = 0;

    bool operator==(dvrFileSystemPointer const& other) const
    {
        return current_pos == other.current_pos && current == other.current;
    }
    // The letter of the current partition; 0 when the index is outside the table.
    char currentLetter() const { return current.fs < maxPartitions ? partitions[current.fs].letter : 0; }
    // The index of the first partition with this letter, ignoring case; 0 when none has it.
    int findIndexByLetter(char letter) const;
};

// p moved forward to the first existing page at or after its page, wrapping to partition 0 at most
// once; the offset is kept. With no pages at all only the page is set to 0.
dvrFileSystemPointer thisOrNextFS(dvrFileSystemPointer const& p);

// The start (offset 0) of the page after p's: the next page of the partition, else page 0 of the next
// partition with pages, from the last page of all back to the first.
dvrFileSystemPointer nextFS(dvrFileSystemPointer const& p);
