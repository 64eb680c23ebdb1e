// dvrMjpegCutter: cuts a byte stream of JPEG pictures (an HTTP multipart body read as plain bytes)
// into pictures by their start and end markers, within fixed bounds.
#pragma once

#include "runtime/dynamic_buffer.h"

#include <cstdint>
#include <vector>

// Holds the received bytes that no picture has taken yet and the state of the search: whether a
// picture start is located, where, and how far the end-marker search has come. Multipart boundary
// lines and part headers are not read: the start search passes over them. One picture is taken out
// per step (locate, then findEnd on pictureData, then consume).
//
// Bounds (bytes): a located picture that grows past maxPicture without an end marker is dropped, and
// no more than maxBuffered bytes are held (room tells the reader how much it may append), so a stream
// that never ends a picture, or sends faster than pictures are taken out, cannot fill memory.
//
// A transfer that ended (markStreamBreak) leaves its bytes in front of the next transfer's: a picture
// started before the break is only cut from the bytes before it, so the tail of one transfer is never
// glued to the head of the next.
//
// Owned by its camera and used by its capture thread alone.
class dvrMjpegCutter {
public:
    struct Limits {
        std::uint32_t maxPicture = 10u << 20;
        std::uint32_t maxBuffered = 24u << 20;
    };

    // The default start pattern FF D8 is registered.
    explicit dvrMjpegCutter(Limits limits);
    dvrMjpegCutter() : dvrMjpegCutter(Limits{}) {}

    // Appends a two-byte start pattern; only its first two bytes are read, and they must live as long
    // as the cutter.
    void registerPacketHeader(unsigned char const* pattern);

    // The received bytes; the reader appends to it, at most room() bytes at a time.
    dvrDynamicBuffer<unsigned char>& buffer() { return m_buffer; }
    std::uint32_t room() const;

    // The bytes held now are all the transfer that just ended will ever send.
    void markStreamBreak();

    // Locates a picture start unless one is located already: the first position where any registered
    // pattern begins. False when none is found: the buffer then keeps only its last byte (a pattern
    // split between two reads is still found), or stays empty.
    bool locate();
    // The located picture's bytes, from its start to the end of the buffer (or to the break, when the
    // picture started before one); at least 2 bytes after a successful locate.
    unsigned char* pictureData() { return m_buffer.getBuffer() + m_pictureStart; }
    std::uint32_t pictureLength() const;

    // The default picture end: searches data (from a located start) for FF D9, resuming after the
    // bytes already examined. The picture's length through the D9 byte, or 0 while no end arrived.
    // The first FF D9 ends the picture, even one of an embedded thumbnail.
    std::uint32_t findEnd(unsigned char const* data, std::uint32_t length);

    // Drops the bytes before the located start and `consumed` bytes from it (at most pictureLength),
    // and clears the search state.
    void consume(std::uint32_t consumed);
    // After a step that took nothing from the located picture: drops it when it cannot complete any
    // more (cut by a break, or over maxPicture). True when bytes were dropped; overLimit then tells
    // whether the picture was over maxPicture.
    bool dropIncomplete(bool& overLimit);

    bool headerFound() const { return m_headerFound; }
    std::uint32_t maxPicture() const { return m_limits.maxPicture; }

private:
    void dropFront(std::uint32_t bytes);
    void reset();
    // The end of the bytes of the transfer that sent the located start; the buffer's end when that
    // transfer is still running.
    std::uint32_t transferEnd() const;

    Limits const m_limits;
    std::vector<unsigned char const*> m_packetHeaders;
    dvrDynamicBuffer<unsigned char> m_buffer{1024};
    bool m_headerFound = false;
    std::uint32_t m_pictureStart = 0;
    // Offset, from the picture start, of the last byte the end search examined; 0 before a search.
    std::uint32_t m_endSearchPos = 0;
    // Offsets where the bytes of an ended transfer end, rising; those already dropped are gone.
    std::vector<std::uint32_t> m_breaks;
};
