// The write cursor's moves over the partition table.
#include "store/file_system_pointer.h"

#include <cctype>

// Cursor moves work on a copy and return it, leaving the caller's cursor unchanged. nextFS only
// steps the page number, then thisOrNextFS carries a page past its partition's end over to a valid
// one.
int dvrFileSystemPointer::findIndexByLetter(char letter) const
{
    // toupper is undefined for negative values, which a plain char may hold.
    auto const upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    for (int i = 0; i < count && i < maxPartitions; ++i)
        if (upper(partitions[static_cast<std::size_t>(i)].letter) == upper(letter))
            return i;
    // Also the answer for a match at entry 0, so callers that must tell them apart compare the
    // letter.
    return 0;
}

dvrFileSystemPointer thisOrNextFS(dvrFileSystemPointer const& p)
{
    dvrFileSystemPointer result = p;
    std::uint64_t total = 0;
    for (auto const& entry : p.partitions) {
        if (entry.letter == 0)
            break;
        total += entry.pages;
    }
    if (p.partitions[0].letter == 0 || total == 0) {
        result.current.page = 0;
        return result;
    }
    bool wrapped = false;
    while (true) {
        if (result.current.fs < p.count && result.current.fs < dvrFileSystemPointer::maxPartitions &&
            result.current.page < p.partitions[result.current.fs].pages)
            return result;
        result.current.page = 0;
        if (result.current.fs + 1 < p.count) {
            ++result.current.fs;
        } else {
            // A second pass over the end stops the loop when no partition below count has pages.
            if (wrapped)
                return result;
            wrapped = true;
            result.current.fs = 0;
        }
    }
}

dvrFileSystemPointer nextFS(dvrFileSystemPointer const& p)
{
    dvrFileSystemPointer result = p;
    result.current_pos = 0;
    // With partitions of 3 and 2 pages, page 1 of partition 1 becomes 2, which wraps to page 0 of
    // partition 0.
    result.current.page = static_cast<std::uint16_t>(result.current.page + 1);
    return thisOrNextFS(result);
}
