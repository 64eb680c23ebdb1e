// WebSocketHeader: the fixed part of one WebSocket frame header (the two leading bytes, the extended
// payload length and the masking key), read from received bytes, written for sending, and the mask.
#pragma once

#include <cstdint>
#include <string>

// A plain copyable value. Reading a received header takes three steps in this order: the two leading
// bytes (the reading constructor; stop when isOk() is false), the neededPayloadBytes() bytes of the
// extended length (setPayloadLength), and when isMasked() the 4 key bytes (setMaskingKey). RSV2 and
// RSV3 are not kept: ignored when read, written as 0. Lengths are payload bytes.
class WebSocketHeader {
public:
    enum Opcode : std::int32_t {
        ContinuationFrameCode = 0,
        TextFrameCode = 1,
        BinaryFrameCode = 2,
        CloseFrameCode = 8,
        PingFrameCode = 9,
        PongFrameCode = 10,
        InvalidFrameCode = 11, // the default, and every opcode value not listed here
    };

    // Not final, InvalidFrameCode, no RSV1, not masked, length 0, zero key.
    WebSocketHeader() = default;
    // Reads the two leading bytes only, whatever length is given. Throws std::out_of_range ("WebSocketHeader
    // buffer too short") when length is below 2.
    WebSocketHeader(std::uint8_t const* bytes, std::uint32_t length);
    // A header to send: no RSV1, zero key, the shortest length form.
    WebSocketHeader(bool final, Opcode opcode, std::uint64_t payloadLength, bool masked);

    // The wire bytes without the masking key: 2, 4 or 10 bytes, the length in its shortest form.
    std::string header() const;
    // How many extended-length bytes follow the two leading bytes: 2 for length code 126, 8 for 127,
    // else 0.
    std::uint32_t neededPayloadBytes() const;
    // Reads the big-endian extended length from the bytes after the two leading ones; with fewer bytes
    // than the length code needs, or a code below 126, nothing changes.
    void setPayloadLength(std::uint8_t const* bytes, std::uint32_t length);
    // Sets the length and chooses the length code: up to 125 in the 7-bit field, up to 65535 in the
    // 16-bit form, above that in the 64-bit form.
    void setPayloadLength(std::uint64_t length);
    // False while a length code of 126 or 127 still waits for its extended length (or it read as 0).
    bool isPayloadLengthSet() const;
    std::uint64_t payloadLength() const;
    // Copies the first min(length, 4) bytes into the key (the others keep theirs) and sets the mask bit.
    void setMaskingKey(std::uint8_t const* bytes, std::uint32_t length);
    std::uint8_t const* maskingKey() const { return key; }
    // XORs the key over the first min(length, payloadLength()) bytes in place; its own inverse.
    void mask(std::uint8_t* payload, std::uint32_t length) const;

    void setRSV1(bool value) { rsv1 = value; }
    bool isRSV1() const { return rsv1; }
    bool isFinalFragment() const { return final; }
    Opcode opcode() const { return code; }
    bool isMasked() const { return masked; }
    bool isOk() const { return code != InvalidFrameCode; }
    bool isTextFrame() const { return code == TextFrameCode; }
    bool isBinaryFrame() const { return code == BinaryFrameCode; }

private:
    bool final = false;
    Opcode code = InvalidFrameCode;
    bool rsv1 = false;
    bool masked = false;
    std::uint64_t extendedLength = 0; // 0 while unknown and whenever lengthCode is below 126
    std::uint8_t lengthCode = 0;      // the 7-bit length field: 0-125 the length, 126 and 127 the forms
    std::uint8_t key[4] = {0, 0, 0, 0};
};
