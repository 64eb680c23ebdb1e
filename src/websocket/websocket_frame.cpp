// WebSocket messages: text and binary frames and the ownership of their payload blocks.
#include "websocket/websocket_frame.h"

#include <cstdlib>
#include <cstring>
#include <new>

WebSocketFrame::WebSocketFrame(dvr::UString const& text)
{
    setText(text);
}

WebSocketFrame::WebSocketFrame(std::uint8_t* data, std::int32_t length, bool takeOwnership)
{
    setData(data, length > 0 ? static_cast<std::uint32_t>(length) : 0, takeOwnership);
}

WebSocketFrame::WebSocketFrame(WebSocketFrame const& other)
    : dvrNotifyData(other), m_text(other.m_text), m_header(other.m_header)
{
    if (other.m_data == nullptr)
        return;
    // malloc(0) may answer null: a block of at least one byte keeps "has binary data" true.
    auto* const copy = static_cast<std::uint8_t*>(std::malloc(other.m_dataLength > 0 ? other.m_dataLength : 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    if (other.m_dataLength > 0)
        std::memcpy(copy, other.m_data, other.m_dataLength);
    m_data = copy;
    m_dataLength = other.m_dataLength;
    m_ownsData = true;
}

WebSocketFrame::~WebSocketFrame()
{
    releaseData();
}

void WebSocketFrame::setText(dvr::UString const& text)
{
    releaseData();
    m_text = text;
    m_header = WebSocketHeader(true, WebSocketHeader::TextFrameCode, m_text.size(), false);
}

void WebSocketFrame::setData(std::uint8_t* data, std::uint32_t length, bool takeOwnership)
{
    // The same block given again must survive its own replacement.
    if (data != m_data)
        releaseData();
    m_text = dvr::UString();
    m_data = data;
    m_dataLength = length;
    m_ownsData = takeOwnership;
    m_header = WebSocketHeader(true, WebSocketHeader::BinaryFrameCode, length, false);
}

void WebSocketFrame::releaseData()
{
    if (m_ownsData)
        std::free(m_data);
    m_data = nullptr;
    m_dataLength = 0;
    m_ownsData = false;
}
