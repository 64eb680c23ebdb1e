// WebSocket extensions: reading a client's offer, and per-message compression with raw DEFLATE.
#include "websocket/websocket_extension.h"

#include "text/string_tools.h"
#include "text/text_extraction.h"
#include "websocket/websocket_frame.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr char const* sc_extensionName = "permessage-deflate";
constexpr std::size_t sc_compressChunk = 16384;
// RFC 7692: the tail that ends a flushed block, left off every sent message and added to every
// received one.
constexpr std::uint8_t sc_tail[4] = {0x00, 0x00, 0xFF, 0xFF};

// A parameter written as "name=value" (blanks and quotes around the value allowed): its name and
// value; none for a bare name.
bool splitParameter(std::string const& piece, std::string& name, std::string& value)
{
    std::size_t const equals = piece.find('=');
    if (equals == std::string::npos)
        return false;
    auto trim = [](std::string text) {
        std::size_t const first = text.find_first_not_of(" \t");
        std::size_t const last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        return text;
    };
    name = trim(piece.substr(0, equals));
    value = trim(piece.substr(equals + 1));
    return true;
}

// A copy of bytes in a block of the C heap, for a frame to own; null when it cannot be had.
std::uint8_t* heapCopy(std::string const& bytes)
{
    auto* const block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (block != nullptr && !bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

} // namespace

struct WebSocketPerMessageCompressExtension::Inflater {
    z_stream stream{};
    bool ready = false;
};

WebSocketExtension* WebSocketExtension::create(dvr::UString const& offer)
{
    std::vector<std::string> const pieces = dvr::splitStdString(offer.getUTF8(), ';');
    if (pieces.empty() || pieces.front() != sc_extensionName)
        return nullptr;
    auto extension = std::make_unique<WebSocketPerMessageCompressExtension>(WebSocketPerMessageCompressExtension::Deflate);
    for (std::string const& raw : pieces) {
        std::string const piece = st::trimLeft(raw);
        // Every server message is compressed with a 15-bit window: an offer that limits the server's
        // window to fewer bits cannot be honoured, and accepting it would leave the client unable to
        // inflate what it gets.
        std::string name;
        std::string value;
        if (splitParameter(piece, name, value) && name == "server_max_window_bits" && value != "15")
            return nullptr;
        auto const type = WebSocketPerMessageCompressExtension::toParameterType(dvr::UString::fromUTF8(piece));
        if (type != WebSocketPerMessageCompressExtension::UnknownParameter)
            extension->addParameter(type);
    }
    return extension.release();
}

WebSocketPerMessageCompressExtension::WebSocketPerMessageCompressExtension(Method method)
    : m_method(method), m_inflater(std::make_unique<Inflater>())
{
    initZlib();
}

WebSocketPerMessageCompressExtension::WebSocketPerMessageCompressExtension(WebSocketPerMessageCompressExtension const& other)
    : WebSocketExtension(other), m_method(other.m_method), m_inflater(std::make_unique<Inflater>())
{
    initZlib();
}

WebSocketPerMessageCompressExtension::~WebSocketPerMessageCompressExtension()
{
    if (m_inflater->ready)
        inflateEnd(&m_inflater->stream);
}

WebSocketExtension* WebSocketPerMessageCompressExtension::clone() const
{
    return new WebSocketPerMessageCompressExtension(*this);
}

dvr::UString WebSocketPerMessageCompressExtension::responseHeaderLine() const
{
    if (m_method != Deflate)
        return {};
    // Every message goes out from a compressor of its own and ends its stream with a final block, so
    // the answer says that no message builds on an earlier one: a client that kept its inflater
    // across messages would read every message after the first as empty.
    return dvr::UString::fromUTF8(std::string("Sec-WebSocket-Extensions: ") + sc_extensionName + "; server_no_context_takeover");
}

int WebSocketPerMessageCompressExtension::initZlib()
{
    if (m_inflater->ready)
        inflateEnd(&m_inflater->stream);
    m_inflater->stream = z_stream{};
    m_inflater->stream.zalloc = Z_NULL;
    m_inflater->stream.zfree = Z_NULL;
    m_inflater->stream.opaque = Z_NULL;
    m_inflater->stream.next_in = Z_NULL;
    m_inflater->stream.avail_in = 0;
    int const result = inflateInit2(&m_inflater->stream, -15);
    m_inflater->ready = result == Z_OK;
    return result;
}

void WebSocketPerMessageCompressExtension::processResponse(WebSocketFrame& frame) const
{
    WebSocketHeader const before = frame.header();
    bool const message = before.opcode() == WebSocketHeader::TextFrameCode || before.opcode() == WebSocketHeader::BinaryFrameCode;
    if (!message || frame.hasBinaryData() || m_method == UnknownMethod)
        return;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    std::string const& input = frame.text().getUTF8();
    std::string output;
    std::uint8_t* block = nullptr;
    try {
        output.reserve(std::max<std::size_t>(input.size() / 2, 100));
        std::string chunk(sc_compressChunk, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, Z_FINISH);
            output.append(chunk.data(), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        deflateEnd(&stream);
        static constexpr char emptyBlock[5] = {0x00, 0x00, 0x00, static_cast<char>(0xFF), static_cast<char>(0xFF)};
        if (output.size() < 5 || output.compare(output.size() - 5, 5, emptyBlock, 5) != 0)
            output.append(emptyBlock, 5);
        output.resize(output.size() - 4);
        block = heapCopy(output);
    } catch (std::bad_alloc const&) {
        deflateEnd(&stream);
        return;
    }
    if (block == nullptr)
        return;
    frame.setData(block, static_cast<std::uint32_t>(output.size()), true);
    WebSocketHeader header = before;
    header.setRSV1(true);
    header.setPayloadLength(output.size());
    frame.setHeader(header);
}

bool WebSocketPerMessageCompressExtension::processRequest(WebSocketFrame& frame, std::uint8_t const* data,
                                                         std::uint32_t count) const
{
    WebSocketHeader const header = frame.header();
    if (!header.isRSV1())
        return false;
    if (!m_inflater->ready)
        return false;
    auto const length = static_cast<std::uint32_t>(header.payloadLength() & 0xFFFFFFFFu);
    std::string output;
    bool ended = false;
    try {
        // The input is copied first: data may be the frame's own block, which the frame replaces below.
        std::string input(static_cast<std::size_t>(length) + 4, '\0');
        if (data != nullptr)
            std::memcpy(input.data(), data, std::min(count, length));
        std::memcpy(input.data() + length, sc_tail, sizeof sc_tail);
        // Ten times the input at first, but never much past what a message may inflate to.
        std::size_t chunkSize = std::min<std::size_t>(10 * (static_cast<std::size_t>(length) + 4), m_maxInflatedBytes + 1);
        output.reserve(chunkSize);
        std::string chunk(chunkSize, '\0');
        z_stream& stream = m_inflater->stream;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            int const result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_MEM_ERROR || result == Z_DATA_ERROR || result == Z_NEED_DICT)
                return false;
            if (result == Z_BUF_ERROR) {
                chunkSize *= 2;
                if (chunkSize > 999999)
                    return false;
                chunk.resize(chunkSize);
            } else {
                output.append(chunk.data(), chunk.size() - stream.avail_out);
                if (output.size() > m_maxInflatedBytes)
                    return false;
                if (result == Z_STREAM_END)
                    ended = true;
            }
            if (stream.avail_out > 0 || ended)
                break;
        }
    } catch (std::bad_alloc const&) {
        return false;
    }
    // A client that ends its stream with a final block starts each message afresh: without a new
    // start every later message would inflate to nothing.
    if (ended)
        inflateReset(&m_inflater->stream);
    if (header.isBinaryFrame()) {
        std::uint8_t* const block = heapCopy(output);
        if (block == nullptr)
            return false;
        frame.setData(block, static_cast<std::uint32_t>(output.size()), true);
    } else {
        frame.setText(dvr::UString::fromUTF8(std::move(output)));
    }
    return true;
}

dvr::UString WebSocketPerMessageCompressExtension::toString(Method method)
{
    return method == Deflate ? dvr::UString::fromASCII("deflate") : dvr::UString();
}

WebSocketPerMessageCompressExtension::Method WebSocketPerMessageCompressExtension::toMethod(dvr::UString const& text)
{
    return text.getUTF8() == "deflate" ? Deflate : UnknownMethod;
}

namespace {

constexpr char const* sc_parameterNames[] = {"server_no_context_takeover", "client_no_context_takeover",
                                             "server_max_window_bits", "client_max_window_bits"};

} // namespace

dvr::UString WebSocketPerMessageCompressExtension::toString(ParameterType type)
{
    if (type < ServerNoContextTakeover || type > ClientMaxWindowBits)
        return {};
    return dvr::UString::fromASCII(sc_parameterNames[type - 1]);
}

WebSocketPerMessageCompressExtension::ParameterType
WebSocketPerMessageCompressExtension::toParameterType(dvr::UString const& text)
{
    for (int i = 0; i < 4; ++i) {
        if (text.getUTF8() == sc_parameterNames[i])
            return static_cast<ParameterType>(i + 1);
    }
    return UnknownParameter;
}
