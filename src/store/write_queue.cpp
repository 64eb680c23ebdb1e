// Copying payloads into queue blocks, and the group-closing rule.
#include "store/write_queue.h"

#include "store/file_system.h"

#include <algorithm>
#include <cstring>

// Copies payload bytes into fixed-size blocks, with block and offset carried between calls so that
// successive pieces join up, and decides by age whether a frame group may close.
void fillPages(std::vector<char*> const& blocks, unsigned& block, unsigned& offset, unsigned char const* data,
               unsigned length)
{
    unsigned const blockSize = dvrFileSystem::s_queueBlockSize;
    while (length > 0 && block < blocks.size()) {
        unsigned const step = std::min(length, blockSize - offset);
        std::memcpy(blocks[block] + offset, data, step);
        data += step;
        length -= step;
        offset += step;
        if (offset == blockSize) {
            offset = 0;
            ++block;
        }
    }
}

bool mayCloseGOP(dvrFileQueueData const& oldest, dvrTime const& time)
{
    if ((oldest.head.flags & dvrImageHeader::KEY) == 0)
        return true;
    std::int64_t const age = time.toMilliSeconds() - oldest.time.toMilliSeconds();
    // A time before the keyframe's gives a negative age and allows closing, so a clock set back
    // cannot hold the group open.
    return age < 0 || age > 799;
}
