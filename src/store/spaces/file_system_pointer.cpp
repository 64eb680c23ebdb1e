// Moving the recording store's write position from page to page and from space to space.
#include "store/spaces/file_system_pointer.h"

#include <algorithm>

namespace {

// Whether the lettered entries at the start of the table hold any page.
bool hasLeadingPages(dvrFileSystemPointer const& position)
{
    std::uint64_t pages = 0;
    for (dvrFileSystemData const& entry : position.fs_data) {
        if (entry.letter == 0)
            break;
        pages += entry.pages;
    }
    return pages != 0;
}

} // namespace

dvrFileSystemPointer thisOrNextFS(dvrFileSystemPointer const& position)
{
    dvrFileSystemPointer result = position;
    if (!hasLeadingPages(position)) {
        result.current.page = 0;
        return result;
    }
    int const count = std::clamp(position.fs_count, 0, dvrFileSystemPointer::maxSpaces);
    std::uint32_t page = position.current.page;
    for (int fs = position.current.fs; fs < count; ++fs, page = 0) {
        if (position.fs_data[static_cast<std::size_t>(fs)].pages > page) {
            result.current = dvrFSLocator{static_cast<std::uint8_t>(fs), static_cast<std::uint16_t>(page)};
            return result;
        }
    }
    for (int fs = 0; fs < count; ++fs) {
        if (position.fs_data[static_cast<std::size_t>(fs)].pages > 0) {
            result.current = dvrFSLocator{static_cast<std::uint8_t>(fs), 0};
            return result;
        }
    }
    // No entry in use has pages although the lettered ones do: fs_count disagrees with the table.
    result.current.page = 0;
    return result;
}

dvrFileSystemPointer nextFS(dvrFileSystemPointer const& position)
{
    dvrFileSystemPointer next = position;
    next.current_pos = 0;
    next.current.page = static_cast<std::uint16_t>(next.current.page + 1);
    return thisOrNextFS(next);
}
