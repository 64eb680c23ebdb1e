// dvrVlxkamPacket: the packets of the own camera line's video stream, and the schedule by which its
// stream thread reconnects.
#pragma once

#include "codecs/codec.h"

#include <cstdint>
#include <optional>

// The stream is one endless HTTP body of packets: a 20-byte header, then the payload. Header fields
// (little-endian): 0-3 the ASCII digits "3297", 5 the packet kind, 12-14 a 24-bit word whose bits 1
// to 23 are the payload length (bit 0 is not read); the other bytes are not read. Kind 0 carries the
// stream info (payload 10-11 the picture width, 12-13 its height); kinds 1, 2, 3, 4 and 9 carry one
// picture each; every other kind is skipped. A plain value; the functions read no byte past the
// length given.
struct dvrVlxkamPacket {
    static constexpr std::uint32_t headerSize = 20;
    static constexpr std::uint32_t magicSize = 4;
    // Payloads above this are taken for a broken stream, which is reopened: one picture may not
    // hold more memory than this (bytes).
    static constexpr std::uint32_t maxPayload = 4u << 20;

    std::uint8_t kind = 0;
    std::uint32_t payloadLength = 0;

    // Whether the first magicSize bytes (of at least that many) are the magic.
    static bool hasMagic(unsigned char const* data, std::uint32_t length);
    // The header at the start of data; none when fewer than headerSize bytes are given or the magic
    // is missing.
    static std::optional<dvrVlxkamPacket> readHeader(unsigned char const* data, std::uint32_t length);

    struct Size {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };
    // The picture size of a stream info payload; none for a payload shorter than 14 bytes.
    static std::optional<Size> readInfo(unsigned char const* payload, std::uint32_t length);

    // What the stream thread does with a packet of this kind.
    enum class Handling {
        Info,    // remember the picture size
        Picture, // hand the picture over
        Skip,    // a picture before the first of kind 1 or 4: dropped silently
        Unknown, // dropped with a debug line
    };
    struct Decision {
        Handling handling = Handling::Unknown;
        bool keyframe = false;
        // The packet starts the delivery: kinds 1 and 4.
        bool startsDelivery = false;
    };
    // For a packet of kind, with delivery started or not, in a stream of codec: kind 1 is always a
    // keyframe, every picture of an MJPG stream is one, the others are not.
    static Decision decide(std::uint8_t kind, bool deliveryStarted, dvrCodec::Type codec);

    // Reconnect delays (ms): the first is 50; each failed attempt doubles it while it is at most
    // 29999 (so the waits run 100, 200 ... 25600, then 51200 for good); a delivered picture sets it
    // back to 50.
    static constexpr int firstDelayMs = 50;
    static int nextDelay(int delayMs);
    // A delay above 50 is halved while no picture arrives, once the time since the last attempt
    // (s) exceeds 60 less the delay in whole seconds; otherwise the delay stays.
    static int relaxedDelay(int delayMs, std::int64_t secondsSinceAttempt);
};
