// WebSocketExtension: an extension agreed in the WebSocket opening handshake, and
// WebSocketPerMessageCompressExtension, per-message compression with raw DEFLATE ("permessage-deflate").
#pragma once

#include "text/ustring.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class WebSocketFrame;

// What an extension does to every message of one connection; the base changes nothing.
class WebSocketExtension {
public:
    virtual ~WebSocketExtension() = default;
    // A new heap copy, owned by the caller, with no state shared with this one.
    virtual WebSocketExtension* clone() const = 0;
    // The handshake's answer line for the extension; empty from the base.
    virtual dvr::UString responseHeaderLine() const { return {}; }
    // Rewrites a received message in place: data and count are its whole payload (count its length).
    // True when the frame's payload was replaced.
    virtual bool processRequest(WebSocketFrame& /*frame*/, std::uint8_t const* /*data*/, std::uint32_t /*count*/) const
    {
        return false;
    }
    // Rewrites a message about to be sent.
    virtual void processResponse(WebSocketFrame& /*frame*/) const {}

    // The extension of one comma-separated element of a client's offer (leading blanks removed), owned
    // by the caller; null when the offer is declined.
    static WebSocketExtension* create(dvr::UString const& offer);
};

// Outgoing text messages are compressed with a fresh compressor each (so no server message refers to
// an earlier one); incoming compressed messages are inflated by one decompressor kept for the
// connection, so a client may refer back to its earlier messages. The offer's parameters are recorded
// for inspection and change nothing; the answer line says only that server messages stand alone. processResponse may run on any
// sending thread at any time; processRequest only on the connection's reading thread, one message at a
// time.
class WebSocketPerMessageCompressExtension : public WebSocketExtension {
public:
    enum Method : std::int32_t { UnknownMethod = 0, Deflate = 1 };
    enum ParameterType : std::int32_t {
        UnknownParameter = 0,
        ServerNoContextTakeover = 1,
        ClientNoContextTakeover = 2,
        ServerMaxWindowBits = 3,
        ClientMaxWindowBits = 4,
    };
    struct Parameter {
        ParameterType type = UnknownParameter;
        std::int32_t value = 0; // values written after a name are not read
    };
    // The largest message, in bytes, that a compressed message may inflate to; beyond it the message
    // fails like corrupt data (the connection accepts no larger message either).
    static constexpr std::uint32_t sc_maxInflatedBytes = 1000000;

    explicit WebSocketPerMessageCompressExtension(Method method);
    // Copies the method only: no parameters, a decompressor of its own.
    WebSocketPerMessageCompressExtension(WebSocketPerMessageCompressExtension const& other);
    WebSocketPerMessageCompressExtension& operator=(WebSocketPerMessageCompressExtension const&) = delete;
    ~WebSocketPerMessageCompressExtension() override;

    WebSocketExtension* clone() const override;
    // "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover" for Deflate (whatever
    // was offered), else empty.
    dvr::UString responseHeaderLine() const override;
    // Inflates a message whose header has RSV1; false, frame unchanged, for RSV1 clear, corrupt data,
    // a message inflating past sc_maxInflatedBytes (or the lower limit set) or a decompressor that could not be set up. A text
    // message that inflates to bytes that are not UTF-8 becomes an empty text (still true). A client
    // stream that ended with a final block starts afresh with the next message.
    bool processRequest(WebSocketFrame& frame, std::uint8_t const* data, std::uint32_t count) const override;
    // Compresses a text message into owned binary data with RSV1 set (opcode, final and mask bits kept);
    // binary messages, frames that already carry data and UnknownMethod pass unchanged, and so does a
    // frame whose compression cannot be set up.
    void processResponse(WebSocketFrame& frame) const override;

    // Lowers the size a message may inflate to (bytes; at most sc_maxInflatedBytes), so that a small
    // compressed message costs no more work than a message of that size. Before the first message.
    void limitInflatedBytes(std::uint32_t bytes) { m_maxInflatedBytes = std::min(bytes, sc_maxInflatedBytes); }

    // Starts the raw-DEFLATE decompressor (15-bit window); zlib's result code, 0 on success.
    int initZlib();

    Method method() const { return m_method; }
    std::vector<Parameter> const& parameters() const { return m_parameters; }
    void addParameter(ParameterType type) { m_parameters.push_back({type, 0}); }

    static dvr::UString toString(Method method);
    static Method toMethod(dvr::UString const& text);
    static dvr::UString toString(ParameterType type);
    // Byte for byte against the four parameter names; UnknownParameter for any other text.
    static ParameterType toParameterType(dvr::UString const& text);

private:
    struct Inflater;

    Method const m_method;
    std::vector<Parameter> m_parameters;
    std::uint32_t m_maxInflatedBytes = sc_maxInflatedBytes;
    std::unique_ptr<Inflater> const m_inflater; // zlib stays out of this header
};
