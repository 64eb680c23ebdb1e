// WebMessage: the base of every message the server sends a browser page over its WebSocket, written
// as one JSON text frame {"message": {...}, "type": ...} and, for some kinds, one binary frame.
#pragma once

#include "runtime/dynamic_buffer.h"
#include "text/ustring.h"

namespace Json {
class Value;
}

class WebPage;

// A plain value: built, sent and destroyed on the sending thread. Each kind names its JSON type and
// fills its message object; the page connection writes the text frame and, when hasBinaryData, the
// binary frame right after it.
class WebMessage {
public:
    // The page the message belongs to; every kind of the pages passes null.
    explicit WebMessage(WebPage const* page);
    WebMessage(WebMessage const&) = default;
    WebMessage& operator=(WebMessage const&) = default;
    virtual ~WebMessage();

    // False unless the kind carries a binary frame.
    virtual bool hasBinaryData() const;
    // The bytes of the binary frame; by default an empty buffer (1024 bytes reserved).
    virtual dvrDynamicBuffer<unsigned char> binaryData() const;
    // The kind's wire name ("command", "window", ...).
    virtual dvr::UString typeName() const = 0;
    // Fills the message object (it starts as a JSON null).
    virtual void onJson(Json::Value& message) const = 0;

    // The envelope: "type" the kind's name, "message" the object that onJson filled.
    Json::Value toJson() const;
    // toString(toJson()).
    dvr::UString toString() const;
    // The value as compact JSON: no white space, object members in byte order of their keys, one
    // line feed at the end; characters beyond ASCII are written as \u escapes.
    static dvr::UString toString(Json::Value const& value);

    WebPage const* page() const { return m_page; }

private:
    WebPage const* m_page;
};
