// WebSocketFrame: one whole WebSocket message as the server sees it, a UTF-8 text or a block of binary
// data, with the header that describes it.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"
#include "websocket/websocket_header.h"

#include <cstdint>

// A frame carries at most one payload: setting the text clears the data and the reverse, and each
// setter replaces the header too (final, unmasked, the payload's byte length). Data the frame owns
// came from the C heap (malloc or realloc) and is released with free, exactly once; borrowed data
// (takeOwnership false) must outlive the frame and is never released by it or its copies. Received
// messages reach the connection's observers as notification data. One thread at a time; never
// assigned (copies are made by the copy constructor only).
class WebSocketFrame : public dvrNotifyData {
public:
    // No text, no data, the default header: what the connection answers when no message was read.
    WebSocketFrame() = default;
    // A final, unmasked text frame; its payload length is the text's UTF-8 byte length.
    explicit WebSocketFrame(dvr::UString const& text);
    // A final, unmasked binary frame over length bytes (a negative length counts as 0).
    WebSocketFrame(std::uint8_t* data, std::int32_t length, bool takeOwnership);
    // Copies header and text; data is duplicated into a block the copy owns, whoever owned the source's.
    WebSocketFrame(WebSocketFrame const& other);
    WebSocketFrame& operator=(WebSocketFrame const&) = delete;
    ~WebSocketFrame() override;

    void setText(dvr::UString const& text);
    void setData(std::uint8_t* data, std::uint32_t length, bool takeOwnership);

    // Replaces the header alone, as a received message's reader and the compression extension do:
    // the payload length and RSV1 of what came over the wire, or of what a rewrite made.
    void setHeader(WebSocketHeader const& header) { m_header = header; }

    bool hasTextData() const { return !m_text.empty(); }
    bool hasBinaryData() const { return m_data != nullptr; }
    WebSocketHeader header() const { return m_header; }
    std::uint8_t* data() const { return m_data; }
    std::uint32_t dataLength() const { return m_dataLength; }
    dvr::UString const& text() const { return m_text; }

private:
    void releaseData();

    std::uint8_t* m_data = nullptr;
    std::uint32_t m_dataLength = 0;
    bool m_ownsData = false;
    dvr::UString m_text;
    WebSocketHeader m_header;
};
