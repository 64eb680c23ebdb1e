// dvrFileQueueData and dvrWriteQueue: frames as producers hand them to the recording store, and the
// queues that hold them, as 8192-byte blocks of the store's pool, until the writer takes them.
#pragma once
#include "tools/camera_id.h"
#include "tools/image_headers.h"
#include "tools/time.h"

#include <cstdint>
#include <deque>
#include <vector>

// One frame record: its image header (payload length, size, flags, codec, motion grid), capture
// time and camera. The producer fills the header's length, flags and a four-character codec; the
// writer sets the extended-header size and the EXTENDED flag. A plain value.
struct dvrFileQueueData {
    dvrImageHeader head;
    dvrTime time;
    dvrCameraID camera{-1, -1};
};

// A first-in-first-out queue of frames, each a record and its payload blocks, with the number of
// blocks it holds. Popping a frame hands its record and blocks to the caller: the queue owns neither.
// Guarded by the store's queue lock.
class dvrWriteQueue {
public:
    class Frame {
    public:
        Frame(dvrFileQueueData* info, std::vector<char*>&& blocks) : m_info(info), m_blocks(std::move(blocks)) {}
        dvrFileQueueData* info() const { return m_info; }
        std::vector<char*> const& blocks() const { return m_blocks; }

    private:
        dvrFileQueueData* m_info;
        std::vector<char*> m_blocks;
    };

    void push(Frame&& frame)
    {
        m_blockCount += static_cast<std::uint32_t>(frame.blocks().size());
        m_frames.push_back(std::move(frame));
    }
    void pop()
    {
        m_blockCount -= static_cast<std::uint32_t>(m_frames.front().blocks().size());
        m_frames.pop_front();
    }
    Frame& front() { return m_frames.front(); }
    Frame& back() { return m_frames.back(); }
    bool empty() const { return m_frames.empty(); }
    std::size_t size() const { return m_frames.size(); }
    std::uint32_t blockCount() const { return m_blockCount; }

private:
    std::deque<Frame> m_frames;
    std::uint32_t m_blockCount = 0;
};

// Copies length bytes from data into the blocks from block index block and byte offset on, going on
// at the start of the next block whenever one is full. On return block and offset name the first byte
// not written (offset stays below the block size: filling a block to its end moves to the next).
void fillPages(std::vector<char*> const& blocks, unsigned& block, unsigned& offset, unsigned char const* data,
               unsigned length);

// Whether a camera's open group may be closed at time: false exactly when its oldest frame is a
// keyframe and time lies from that frame's capture time to 799 ms after it.
bool mayCloseGOP(dvrFileQueueData const& oldest, dvrTime const& time);
